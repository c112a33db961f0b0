#include "scripture/search_text.h"

#include <algorithm>
#include <array>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "scripture/ascii.h"
#include "scripture/piece_reader.h"
#include "scripture/search_fold.h"

namespace lectoran {

namespace {

// The display lengths of what the verse, note-start and note-end tags put in
// the display text (line_formatter.h).
constexpr uint32_t verse_mark_length = static_cast<uint32_t>(verse_mark.size());
constexpr uint32_t note_open_length = static_cast<uint32_t>(note_open.size());
constexpr uint32_t note_close_length = static_cast<uint32_t>(note_close.size());

// The first '<' or carriage return at or after p, or `end`.
inline const char* next_special(const char* p, const char* end) {
#ifdef __SSE2__
    const __m128i open = _mm_set1_epi8('<');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; end - p >= 16; p += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(block, open), _mm_cmpeq_epi8(block, cr))));
        if (stops != 0) return p + __builtin_ctz(stops);
    }
#endif
    while (p < end && *p != '<' && *p != '\r')
        ++p;
    return p;
}

// The length of the longest prefix of u[0, n) made of ordinary characters
// and of single blanks that an ordinary character follows.
inline size_t ordinary_run(const unsigned char* u, size_t n) {
    size_t j = 0;
#ifdef __SSE2__
    // Sixteen at a time: below '!' or from 0x80 on (negative as signed bytes)
    // is not ordinary; a blank is allowed where the next byte is ordinary.
    const __m128i first_ordinary = _mm_set1_epi8('!');
    const __m128i blank = _mm_set1_epi8(' ');
    for (; j + 17 <= n; j += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + j));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + j + 1));
        const unsigned other =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(here, first_ordinary)));
        const unsigned other_next =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(next, first_ordinary)));
        const unsigned blanks =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, blank)));
        const unsigned bad = other & ~(blanks & ~other_next);
        if (bad != 0) {
            j += static_cast<size_t>(__builtin_ctz(bad));
            break;
        }
    }
#endif
    while (j < n) {
        if (u[j] > ' ' && u[j] < 0x80) {
            ++j;
        } else if (u[j] == ' ' && j + 1 < n && u[j + 1] > ' ' && u[j + 1] < 0x80) {
            j += 2;
        } else {
            break;
        }
    }
    return j;
}

// Walks the units of `piece` as format_line does: `visit.plain(p, n)` for
// characters it copies, `visit.mark(kind)` for the verse mark (2), a note's
// start (3) and its end (4); the tags advance `cursor`.
template <class Visit>
void walk_units(std::string_view piece, VerseCursor& cursor, Visit& visit) {
    const char* p = piece.data();
    const char* const end = p + piece.size();
    while (p < end) {
        const char* stop = next_special(p, end);
        if (stop != p) visit.plain(p, static_cast<size_t>(stop - p));
        if (stop == end) return;
        if (*stop == '<') {
            const int tag = tag_index(stop, static_cast<size_t>(end - stop));
            count_tag(tag, cursor);
            if (tag >= verse_tag) visit.mark(tag);
            p = past_tag(stop + 1, end);
            continue;
        }
        // A carriage return is dropped; a tag right after it is dropped
        // without its effect, and any other character is copied as it is.
        p = stop + 1;
        if (p == end) return;
        if (*p == '<') {
            p = past_tag(p + 1, end);
        } else {
            visit.plain(p, 1);
            ++p;
        }
    }
}

struct CountOnly {
    void plain(const char*, size_t) {}
    void mark(int) {}
};

// A blank waiting to be written before the next character of a segment: it
// stands for the display bytes [from, to), the plain blanks it began with.
struct PendingBlank {
    bool waiting = false;
    uint32_t from = 0, to = 0;

    void add(uint32_t at, bool plain) {
        if (!waiting) {
            waiting = true;
            from = to = at;
        }
        if (plain && at == to) to = at + 1;
    }
};

// Makes room for `need` bytes (and their origins) in `segment`, keeping
// the `size` bytes it holds.
void reserve(FoldedText& segment, size_t need) {
    if (need <= segment.capacity) return;
    const size_t grown = segment.capacity * 2 > need ? segment.capacity * 2 : need;
    auto text = std::make_unique<char[]>(grown);
    auto from = std::make_unique<uint32_t[]>(grown);
    auto to = std::make_unique<uint32_t[]>(grown);
    if (segment.size > 0) {
        std::memcpy(text.get(), segment.text.get(), segment.size);
        std::memcpy(from.get(), segment.from.get(), segment.size * sizeof(uint32_t));
        std::memcpy(to.get(), segment.to.get(), segment.size * sizeof(uint32_t));
    }
    segment.text = std::move(text);
    segment.from = std::move(from);
    segment.to = std::move(to);
    segment.capacity = grown;
}

// The pilcrow ¶ (C2 B6) that marks a paragraph at the start of a verse.
inline bool is_pilcrow(const unsigned char* u, size_t n) {
    return n >= 2 && u[0] == 0xC2 && u[1] == 0xB6;
}

inline bool is_ordinary(unsigned char c) {
    return c > ' ' && c < 0x80;
}

// Builds a SearchText while walking the units. Both segments have room for
// the whole display text, so nothing is checked or allocated per ASCII
// byte; a character that folds into more bytes than it has makes room.
struct Builder {
    SearchText& text;
    const bool origins;
    const bool fold;
    uint32_t display = 0;  // the display offset of the next unit
    bool in_note = false;
    size_t note_start = 0;
    PendingBlank words_blank, note_blank;
    bool split_sequence = false;  // a byte of 0x80 or above began no whole character

    void push(FoldedText& segment, char c, uint32_t from, uint32_t to) {
        segment.text[segment.size] = c;
        if (origins) {
            segment.from[segment.size] = from;
            segment.to[segment.size] = to;
        }
        ++segment.size;
    }

    // Writes the waiting blank, if any, before the next character.
    FoldedText& before_character() {
        FoldedText& segment = in_note ? text.notes : text.words;
        PendingBlank& blank = in_note ? note_blank : words_blank;
        if (blank.waiting) {
            if (segment.size > (in_note ? note_start : 0)) push(segment, ' ', blank.from, blank.to);
            blank.waiting = false;
        }
        return segment;
    }

    void blank(uint32_t at, bool plain) { (in_note ? note_blank : words_blank).add(at, plain); }

    void plain(const char* p, size_t n) {
        const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n;) {
            const uint32_t at = display + static_cast<uint32_t>(i);
            const unsigned char c = u[i];
            if (is_ordinary(c)) {
                // A run of ordinary characters and single blanks between
                // them is copied as it is.
                FoldedText& segment = before_character();
                const size_t j = i + 1 + ordinary_run(u + i + 1, n - i - 1);
                std::memcpy(segment.text.get() + segment.size, p + i, j - i);
                if (origins) {
                    for (size_t k = 0; k < j - i; ++k) {
                        segment.from[segment.size + k] = at + static_cast<uint32_t>(k);
                        segment.to[segment.size + k] = at + static_cast<uint32_t>(k) + 1;
                    }
                }
                segment.size += j - i;
                i = j;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\n') {
                blank(at, true);
                ++i;
                continue;
            }
            if (!in_note && text.words.size == 0 && is_pilcrow(u + i, n - i)) {
                // A pilcrow before the first word, and the blank after it,
                // are no text: "^And" finds "¶ And".
                i += 2;
                continue;
            }
            char folded[max_fold];
            size_t written = 0;
            const size_t length = fold ? fold_character(u + i, n - i, folded, written) : 0;
            if (length == 0) {
                // Not a whole character: it may be one once the tags
                // between its bytes are gone, which folding again sees.
                if (fold && c >= 0x80) split_sequence = true;
                push(before_character(), static_cast<char>(c), at, at + 1);
                ++i;
                continue;
            }
            const uint32_t to = at + static_cast<uint32_t>(length);
            if (written == 0) {
                // A mark: the character before it, not a blank, stands for it too.
                FoldedText& segment = in_note ? text.notes : text.words;
                if (origins && segment.size > (in_note ? note_start : 0) &&
                    segment.to[segment.size - 1] == at && segment.text[segment.size - 1] != ' ')
                    for (size_t k = segment.size; k-- > 0 && segment.to[k] == at;)
                        segment.to[k] = to;
            } else {
                FoldedText& segment = before_character();
                reserve(segment, segment.size + written + 3 * n);
                for (size_t k = 0; k < written; ++k)
                    push(segment, folded[k], at, to);
            }
            i += length;
        }
        display += static_cast<uint32_t>(n);
    }

    void end_note() {
        if (text.notes.size > note_start) text.note_ends.push_back(text.notes.size);
        in_note = false;
    }

    void mark(int kind) {
        if (kind == verse_tag) {
            blank(display, false);
            display += verse_mark_length;
        } else if (kind == note_start_tag) {
            blank(display, false);
            if (!in_note) {
                in_note = true;
                note_start = text.notes.size;
                note_blank = PendingBlank{};
            }
            display += note_open_length;
        } else {
            if (in_note) end_note();
            blank(display, false);
            display += note_close_length;
        }
    }
};

}  // namespace

// Folds again the characters of `segment` that a dropped tag or carriage
// return had split across runs, range by range: `ends` are where its ranges
// end (one range when empty), and are moved with them. `scratch` holds a
// copy of what is read.
void refold(FoldedText& segment, std::vector<size_t>* ends, bool origins, FoldedText& scratch) {
    const size_t n = segment.size;
    scratch.size = 0;
    reserve(scratch, n);
    if (n == 0) return;  // nothing to fold, and maybe no storage yet
    std::memcpy(scratch.text.get(), segment.text.get(), n);
    if (origins) {
        std::memcpy(scratch.from.get(), segment.from.get(), n * sizeof(uint32_t));
        std::memcpy(scratch.to.get(), segment.to.get(), n * sizeof(uint32_t));
    }
    const unsigned char* u = reinterpret_cast<const unsigned char*>(scratch.text.get());
    segment.size = 0;
    size_t range = 0;
    auto range_end = [&] { return ends == nullptr || ends->empty() ? n : (*ends)[range]; };
    size_t begin = 0;  // where the range being folded began in the segment
    for (size_t i = 0; i < n;) {
        const size_t end = range_end();
        char folded[max_fold];
        size_t written = 0;
        size_t length = u[i] >= 0x80 ? fold_character(u + i, end - i, folded, written) : 0;
        if (length == 0) {
            folded[0] = scratch.text[i];
            written = 1;
            length = 1;
        }
        reserve(segment, segment.size + written + (n - i));
        const uint32_t from = origins ? scratch.from[i] : 0;
        const uint32_t to = origins ? scratch.to[i + length - 1] : 0;
        if (written == 0 && origins && segment.size > begin &&
            segment.to[segment.size - 1] == from && segment.text[segment.size - 1] != ' ') {
            for (size_t k = segment.size; k-- > begin && segment.to[k] == from;)
                segment.to[k] = to;
        }
        for (size_t k = 0; k < written; ++k) {
            segment.text[segment.size] = folded[k];
            if (origins) {
                segment.from[segment.size] = from;
                segment.to[segment.size] = to;
            }
            ++segment.size;
        }
        i += length;
        if (ends != nullptr && !ends->empty() && i == end) {
            (*ends)[range++] = segment.size;
            begin = segment.size;
        }
    }
}

void build_search_text(std::string_view piece, VerseCursor& cursor, SearchText& text,
                       bool with_origins, bool fold) {
    // No unit's display text is longer than three times the unit; a
    // character that folds into more makes room for itself.
    for (FoldedText* segment : {&text.words, &text.notes}) {
        segment->size = 0;
        reserve(*segment, 3 * piece.size() + 1);
    }
    text.note_ends.clear();
    const VerseCursor before = cursor;
    Builder builder{text, with_origins, fold, 0, false, 0, PendingBlank{}, PendingBlank{}};
    walk_units(piece, cursor, builder);
    if (builder.in_note) builder.end_note();
    if (builder.split_sequence) {
        // Some bytes make a character only once the text is joined: the
        // text is built again unfolded, and then folded whole.
        for (FoldedText* segment : {&text.words, &text.notes})
            segment->size = 0;
        text.note_ends.clear();
        VerseCursor again = before;
        Builder raw{text, with_origins, false, 0, false, 0, PendingBlank{}, PendingBlank{}};
        walk_units(piece, again, raw);
        if (raw.in_note) raw.end_note();
        refold(text.words, nullptr, with_origins, text.scratch);
        refold(text.notes, &text.note_ends, with_origins, text.scratch);
    }
}

void count_tags(std::string_view piece, VerseCursor& cursor) {
    CountOnly none;
    walk_units(piece, cursor, none);
}

namespace {

// The ASCII letters and digits that are seldom in the books (each under 2%
// of the bytes of the King James and World English texts), the rarest first.
constexpr std::string_view seldom_bytes = "qxz9876543j210kpbcgvymwfu";

// Each byte's place in seldom_bytes, or the size of seldom_bytes.
constexpr auto seldom_rank = [] {
    std::array<uint8_t, 256> rank{};
    rank.fill(static_cast<uint8_t>(seldom_bytes.size()));
    for (size_t i = 0; i < seldom_bytes.size(); ++i)
        rank[static_cast<unsigned char>(seldom_bytes[i])] = static_cast<uint8_t>(i);
    return rank;
}();

}  // namespace

NeedleProbe probe_needle(std::string_view needle) {
    const size_t n = needle.size();
    auto rank = [&](size_t i) {
        return seldom_rank[ascii_lower(static_cast<unsigned char>(needle[i]))];
    };
    NeedleProbe places{0, n == 0 ? 0 : n - 1};
    size_t best = std::string_view::npos, second = std::string_view::npos;
    size_t best_rank = seldom_bytes.size(), second_rank = seldom_bytes.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t r = rank(i);
        if (r < best_rank) {
            second = best, second_rank = best_rank;
            best = i, best_rank = r;
        } else if (r < second_rank) {
            second = i, second_rank = r;
        }
    }
    if (best == std::string_view::npos) return places;
    if (second == std::string_view::npos) second = best == 0 ? n - 1 : 0;
    places.one = best;
    places.two = second;
    return places;
}

size_t find_nocase(std::string_view text, size_t from, std::string_view needle) {
    return find_nocase(text, from, needle, probe_needle(needle));
}

size_t find_nocase(std::string_view text, size_t from, std::string_view needle,
                   const NeedleProbe& probe) {
    const size_t n = needle.size();
    if (from > text.size() || n > text.size() - from) return std::string_view::npos;
    if (n == 0) return from;
    const char* const base = text.data();
    const size_t last_start = text.size() - n;  // the last place a match can begin
    // A byte of the text matches a lower-case needle byte when, with 0x20 set
    // for a letter, it equals it.
    auto mask_of = [](char c) -> unsigned char { return c >= 'a' && c <= 'z' ? 0x20 : 0; };
    // The two bytes looked for first, and where they stand in the needle.
    const unsigned char first = static_cast<unsigned char>(needle[probe.one]);
    const unsigned char last = static_cast<unsigned char>(needle[probe.two]);
    const unsigned char first_mask = mask_of(needle[probe.one]);
    const unsigned char last_mask = mask_of(needle[probe.two]);
    size_t i = from;
#ifdef __SSE2__
    // Candidate places are found sixteen at a time on the needle's two probe
    // bytes; each candidate is then compared whole.
    const __m128i first_value = _mm_set1_epi8(static_cast<char>(first));
    const __m128i first_or = _mm_set1_epi8(static_cast<char>(first_mask));
    const __m128i last_value = _mm_set1_epi8(static_cast<char>(last));
    const __m128i last_or = _mm_set1_epi8(static_cast<char>(last_mask));
    // A bit for each of the sixteen places from q on where the needle's two
    // probe bytes stand.
    auto candidates = [&](const char* q) {
        const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + probe.one));
        const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + probe.two));
        return static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(head, first_or), first_value),
                          _mm_cmpeq_epi8(_mm_or_si128(tail, last_or), last_value))));
    };
    // Sixty-four places at a time, then thirty-two, while they all may begin
    // a match.
    const char* p = base + i;
    for (const char* const stop = base + last_start; stop - p >= 63; p += 64) {
        uint64_t bits = candidates(p) | candidates(p + 16) << 16;
        bits |= uint64_t{candidates(p + 32) | candidates(p + 48) << 16} << 32;
        for (; bits != 0; bits &= bits - 1) {
            const char* const at = p + __builtin_ctzll(bits);
            if (equal_nocase_n(at, needle.data(), n)) return static_cast<size_t>(at - base);
        }
    }
    for (const char* const stop = base + last_start; stop - p >= 31; p += 32) {
        for (unsigned bits = candidates(p) | candidates(p + 16) << 16; bits != 0;
             bits &= bits - 1) {
            const char* const at = p + __builtin_ctz(bits);
            if (equal_nocase_n(at, needle.data(), n)) return static_cast<size_t>(at - base);
        }
    }
    i = static_cast<size_t>(p - base);
    for (; i + 15 <= last_start; i += 16) {
        for (unsigned bits = candidates(base + i); bits != 0; bits &= bits - 1) {
            size_t at = i + static_cast<size_t>(__builtin_ctz(bits));
            if (equal_nocase_n(base + at, needle.data(), n)) return at;
        }
    }
    if (i <= last_start && last_start >= 15) {
        // The last places, through the sixteen that end at the last one.
        const size_t block = last_start - 15;
        unsigned bits = candidates(base + block) >> (i - block) << (i - block);
        while (bits != 0) {
            size_t at = block + static_cast<size_t>(__builtin_ctz(bits));
            if (equal_nocase_n(base + at, needle.data(), n)) return at;
            bits &= bits - 1;
        }
        return std::string_view::npos;
    }
#endif
    for (; i <= last_start; ++i) {
        if ((static_cast<unsigned char>(base[i + probe.one]) | first_mask) == first &&
            (static_cast<unsigned char>(base[i + probe.two]) | last_mask) == last &&
            equal_nocase_n(base + i, needle.data(), n))
            return i;
    }
    return std::string_view::npos;
}

namespace {

// Where the first character in [p, end) begins that folds into an ASCII
// letter or digit or into nothing where it may join one
// (may_join_ascii_word), or `end`.
const char* first_folding(const char* p, const char* end, FoldCache& cache) {
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    const unsigned char* const stop = reinterpret_cast<const unsigned char*>(end);
    const unsigned char* const start = u;
#ifdef __SSE2__
    // Sixteen at a time, looking only at bytes that begin a character of
    // two bytes or more (0xC0 and above: -64 to -1 as signed bytes).
    const __m128i below_lead = _mm_set1_epi8(-65);
    for (; stop - u >= 16; u += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u));
        unsigned high = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi8(block, below_lead), block)));
        for (; high != 0; high &= high - 1) {
            const unsigned char* const at = u + __builtin_ctz(high);
            if (may_join_ascii_word(at, static_cast<size_t>(stop - at),
                                    at > start && at[-1] >= 0x80, cache))
                return reinterpret_cast<const char*>(at);
        }
    }
#endif
    for (; u < stop; ++u) {
        if (*u >= 0xC0 && may_join_ascii_word(u, static_cast<size_t>(stop - u),
                                              u > start && u[-1] >= 0x80, cache))
            return reinterpret_cast<const char*>(u);
    }
    return end;
}

}  // namespace

bool has_folded_letters(std::string_view fragment) {
    // A mark folds into nothing and so may join any two characters.
    return !fragment.empty();
}

bool piece_may_hold(std::string_view piece, std::string_view fragment) {
    VerseCursor unused;
    FoldCache cache;
    return !skip_piece(piece, fragment, has_folded_letters(fragment), unused, cache);
}

bool skip_piece(std::string_view piece, std::string_view fragment, bool folded_letters,
                VerseCursor& cursor, FoldCache& cache) {
    if (find_nocase(piece, 0, fragment) != std::string_view::npos) return false;
    return skip_piece_without(piece, folded_letters, cursor, cache);
}

bool skip_piece_without(std::string_view piece, bool folded_letters, VerseCursor& cursor,
                        FoldCache& cache) {
    const char* const begin = piece.data();
    const char* const end = begin + piece.size();
    if (folded_letters && first_folding(begin, end, cache) != end) return false;
    // The verse tag and a note's tags count as blanks, and nothing stands
    // before a tag at the start; any other tag or a carriage return may join
    // the characters around it. The tags are counted on the way, as
    // format_line does, on a copy that is kept only when the piece is skipped.
    VerseCursor counted = cursor;
    for (const char* p = next_special(begin, end); p < end; p = next_special(p, end)) {
        if (*p == '\r') return false;
        const int tag = tag_index(p, static_cast<size_t>(end - p));
        if (p != begin && tag < 2) return false;
        count_tag(tag, counted);
        p = past_tag(p + 1, end);
    }
    cursor = counted;
    return true;
}

namespace {

#ifdef __SSE2__
// A bit for each of the 16 bytes of `block` that begins or ends a tag ('<'
// or '>', which alone turn into '>' with 2 set) or is a control byte up to
// the carriage return (a newline among them), and, with the limit of folded
// letters, each byte that begins a character of two bytes or more (0xC0 and
// above). With 0x72 added, the control bytes are the signed bytes above 113,
// and they and 0xC0 to 0xFF those above 49.
inline unsigned line_stops(__m128i block, __m128i limit) {
    const __m128i tags = _mm_cmpeq_epi8(_mm_or_si128(block, _mm_set1_epi8(2)), _mm_set1_epi8('>'));
    const __m128i controls = _mm_cmpgt_epi8(_mm_add_epi8(block, _mm_set1_epi8(0x72)), limit);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(tags, controls)));
}
#endif

// The lines that skip_lines has read: where the one being read begins, the
// counters there and after what was read of it.
struct LineScan {
    const char* begin;       // the text
    const char* end;         // past its last newline
    const char* line;        // where the line being read begins
    const char* line_limit;  // a newline from here on ends too long a line
    VerseCursor at_line;     // the counters where the line begins
    VerseCursor counted;     // the counters after what was read of the line
    bool in_tag = false;     // a tag is open: only its '>' or the newline ends it
    FoldCache* cache;        // what is known of the characters' folding

    // Takes the byte at `at`, a '<', a '>', a control byte or (with folded
    // letters) the start of a character outside ASCII; false when its line
    // cannot be skipped.
    bool take(const char* at) {
        const unsigned char c = static_cast<unsigned char>(*at);
        if (c == '<') {
            if (in_tag) return true;
            // The verse tag and a note's tags count as blanks, and nothing
            // stands before a tag at the start; any other tag may join the
            // characters around it.
            const int tag = end - at >= 3 && at[1] == 'S' && at[2] == 'V'
                                ? verse_tag
                                : tag_index(at, static_cast<size_t>(end - at));
            if (at != line && tag < verse_tag) return false;
            count_tag(tag, counted);
            in_tag = true;
            return true;
        }
        if (c == '\n') {
            if (at >= line_limit) return false;
            line = at + 1;
            line_limit = line + max_piece;
            at_line = counted;
            in_tag = false;
            return true;
        }
        if (c >= 0xC0) {
            // The start of a character, which may fold into a letter; the
            // quotes and dashes of U+2000 to U+203F, the most common, cannot.
            if (at[1] == static_cast<char>(0x80) && c == 0xE2) return true;
            return !may_join_ascii_word(
                reinterpret_cast<const unsigned char*>(at), static_cast<size_t>(end - at),
                at > begin && static_cast<unsigned char>(at[-1]) >= 0x80, *cache);
        }
        if (c == '>') {
            in_tag = false;
            return true;
        }
        // A carriage return may join what stands around it, outside a tag;
        // another control byte is copied as it is.
        return c != '\r' || in_tag;
    }

    // Takes the bytes at p that `stops` has a bit for, in order; false when
    // a line cannot be skipped.
    [[gnu::always_inline]] bool take_stops(const char* p, uint64_t stops) {
        for (; stops != 0; stops &= stops - 1) {
            const char* const at = p + __builtin_ctzll(stops);
            if (!take(at)) return false;
            if (*at == '<' && in_tag) {
                // A tag's '>' is most often the next stop: it closes the tag
                // here.
                const uint64_t rest = stops & (stops - 1);
                if (rest != 0 && p[__builtin_ctzll(rest)] == '>') {
                    in_tag = false;
                    stops = rest;
                }
            } else if (*at == '\n') {
                // A line most often begins with its verse tag, whose '>' is
                // the stop after it: both are taken here.
                const uint64_t tag = stops & (stops - 1);
                if (tag != 0 && p + __builtin_ctzll(tag) == at + 1 && end - at > 3 &&
                    at[1] == '<' && at[2] == 'S' && at[3] == 'V') {
                    count_tag(verse_tag, counted);
                    const uint64_t rest = tag & (tag - 1);
                    if (rest != 0 && p[__builtin_ctzll(rest)] == '>') {
                        stops = rest;
                    } else {
                        in_tag = true;
                        stops = tag;
                    }
                }
            }
        }
        return true;
    }
};

// skip_lines_without. When `folded_letters` is set, a character that folds
// into an ASCII letter or digit or into nothing keeps its line from being
// skipped. The text is looked at 64 bytes at a time, and only where it
// holds a '<', a '>', a control byte or (then) the start of a character
// outside ASCII.
size_t skip_lines(std::string_view text, bool folded_letters, VerseCursor& cursor,
                  FoldCache& cache) {
    const char* const begin = text.data();
    // Only whole lines can be skipped: nothing past the last newline is
    // looked at.
    const void* last_newline = memrchr(begin, '\n', text.size());
    if (last_newline == nullptr) return 0;
    const char* end = static_cast<const char*>(last_newline) + 1;
    LineScan scan{begin, end, begin, begin + max_piece, cursor, cursor, false, &cache};
    const char* p = begin;
#ifdef __SSE2__
    if (end - begin >= 32) {
        const __m128i limit = _mm_set1_epi8(folded_letters ? 49 : 113);
        auto stops_at = [&](const char* q) {
            const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
            const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16));
            return uint64_t{line_stops(low, limit) | line_stops(high, limit) << 16};
        };
        // Sixty-four bytes at a time, then thirty-two. A line longer than a
        // piece is cut: it is not looked at past that.
        bool going = true;
        for (; going && end - p >= 64 && p <= scan.line_limit; p += 64)
            going = scan.take_stops(p, stops_at(p) | stops_at(p + 32) << 32);
        if (going && end - p >= 32 && p <= scan.line_limit) {
            going = scan.take_stops(p, stops_at(p));
            p += 32;
        }
        if (!going || end - p >= 32) {
            cursor = scan.at_line;
            return static_cast<size_t>(scan.line - begin);
        }
    }
#endif
    for (; p < end; ++p) {
        const unsigned char u = static_cast<unsigned char>(*p);
        if ((u == '<' || u == '>' || u <= '\r' || (folded_letters && u >= 0xC0)) && !scan.take(p))
            break;
    }
    cursor = scan.at_line;
    return static_cast<size_t>(scan.line - begin);
}

}  // namespace

size_t skip_lines_without(std::string_view text, bool folded_letters, VerseCursor& cursor,
                          FoldCache& cache) {
    return skip_lines(text, folded_letters, cursor, cache);
}

bool copied_as_is(std::string_view piece, size_t at) {
    const char* const base = piece.data();
    if (at > 0 && base[at - 1] == '\r') return false;
    // The last '<' or '>' before `at`: a '<' leaves a tag open there.
    size_t i = at;
#ifdef __SSE2__
    const __m128i open = _mm_set1_epi8('<');
    const __m128i close = _mm_set1_epi8('>');
    for (; i >= 16; i -= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i - 16));
        const unsigned marks = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(block, open), _mm_cmpeq_epi8(block, close))));
        if (marks != 0) return base[i - 16 + static_cast<size_t>(31 - __builtin_clz(marks))] == '>';
    }
#endif
    while (i-- > 0) {
        if (base[i] == '>') return true;
        if (base[i] == '<') return false;
    }
    return true;
}

bool plain_at(std::string_view piece, size_t at, VerseCursor& cursor) {
    // The units as format_line takes them: `at` is plain when no tag holds
    // it and no carriage return stands right before it.
    const char* const begin = piece.data();
    const char* const end = begin + piece.size();
    const char* const target = begin + at;
    VerseCursor counted = cursor;
    bool plain = true;
    for (const char* p = next_special(begin, end); p < end; p = next_special(p, end)) {
        const char* unit_end;
        if (*p == '<') {
            count_tag(tag_index(p, static_cast<size_t>(end - p)), counted);
            unit_end = past_tag(p + 1, end);
        } else {
            // A carriage return, and the tag or character after it.
            unit_end = p + 1;
            if (unit_end < end)
                unit_end = *unit_end == '<' ? past_tag(unit_end + 1, end) : unit_end + 1;
        }
        if (p <= target && target < unit_end) plain = false;
        p = unit_end;
    }
    if (!plain) return false;
    cursor = counted;
    return true;
}

}  // namespace lectoran
