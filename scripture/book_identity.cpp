/*
 * Relates the book numbers of the editions to one shared table of identities, so that a book found
 * in one edition can be found in another whose order differs. The lists of OSIS ids are resolved
 * against the table at compile time into two lookups, position to identity and identity to
 * position, and an id missing from the table stops the build. At run time a name or number becomes
 * a pointer into the table, and that pointer is the key for the next lookup. The data is constant,
 * so the functions need no set-up and no order of calls.
 */
#include "scripture/book_identity.h"

#include <cstring>
#include <functional>

#include "scripture/ascii.h"

namespace lectoran {
namespace {

// clang-format off
constexpr BookIdentity identities[] = {
    {"Gen", {"Genesis"}},
    {"Exod", {"Exodus"}},
    {"Lev", {"Leviticus"}},
    {"Num", {"Numbers"}},
    {"Deut", {"Deuteronomy"}},
    {"Josh", {"Joshua", "Josue"}},
    {"Judg", {"Judges"}},
    {"Ruth", {"Ruth"}},
    {"1Sam", {"1 Samuel", "1 Kingdoms"}},
    {"2Sam", {"2 Samuel", "2 Kingdoms"}},
    {"1Kgs", {"1 Kings", "3 Kingdoms"}},
    {"2Kgs", {"2 Kings", "4 Kingdoms"}},
    {"1Chr", {"1 Chronicles", "1 Paralipomenon"}},
    {"2Chr", {"2 Chronicles", "2 Paralipomenon"}},
    {"Ezra", {"Ezra"}},
    {"Neh", {"Nehemiah"}},
    {"Esth", {"Esther"}},
    {"Job", {"Job"}},
    {"Ps", {"Psalms", "Psalm", "Psalter"}},
    {"Prov", {"Proverbs"}},
    {"Eccl", {"Ecclesiastes", "Qoheleth"}},
    {"Song", {"Song of Songs", "Song of Solomon", "Canticle of Canticles", "Canticles"}},
    {"Isa", {"Isaiah", "Isaias"}},
    {"Jer", {"Jeremiah", "Jeremias"}},
    {"Lam", {"Lamentations"}},
    {"Ezek", {"Ezekiel", "Ezechiel"}},
    {"Dan", {"Daniel"}},
    {"Hos", {"Hosea", "Osee"}},
    {"Joel", {"Joel"}},
    {"Amos", {"Amos"}},
    {"Obad", {"Obadiah", "Abdias"}},
    {"Jonah", {"Jonah", "Jonas"}},
    {"Mic", {"Micah", "Micheas"}},
    {"Nah", {"Nahum"}},
    {"Hab", {"Habakkuk", "Habacuc"}},
    {"Zeph", {"Zephaniah", "Sophonias"}},
    {"Hag", {"Haggai", "Aggeus"}},
    {"Zech", {"Zechariah", "Zacharias"}},
    {"Mal", {"Malachi", "Malachias"}},
    {"Tob", {"Tobit", "Tobias"}},
    {"Jdt", {"Judith"}},
    {"AddEsth", {"Additions to Esther", "Greek Esther", "Esther (Greek)"}},
    {"Wis", {"Wisdom", "Wisdom of Solomon"}},
    {"Sir", {"Sirach", "Ecclesiasticus", "Ben Sira"}},
    {"Bar", {"Baruch"}},
    {"EpJer", {"Letter of Jeremiah", "Epistle of Jeremiah", "Epistle of Jeremy"}},
    {"PrAzar", {"Prayer of Azariah", "Song of the Three"}},
    {"Sus", {"Susanna"}},
    {"Bel", {"Bel and the Dragon"}},
    {"1Macc", {"1 Maccabees", "1 Machabees"}},
    {"2Macc", {"2 Maccabees", "2 Machabees"}},
    {"1Esd", {"1 Esdras", "3 Esdras"}},
    {"PrMan", {"Prayer of Manasseh", "Prayer of Manasses"}},
    {"2Esd", {"2 Esdras", "4 Esdras"}},
    {"AddPs", {"Psalm 151"}},
    {"EpLao", {"Laodiceans", "Epistle to the Laodiceans"}},
    // The Latin psalter translated from the Hebrew, beside the Gallican one
    // (`Ps`). OSIS has no id of its own for it.
    {"PsHeb", {"Psalms iuxta Hebraeos", "Hebrew Psalter"}},
    {"Matt", {"Matthew"}},
    {"Mark", {"Mark"}},
    {"Luke", {"Luke"}},
    {"John", {"John"}},
    {"Acts", {"Acts", "Acts of the Apostles"}},
    {"Rom", {"Romans"}},
    {"1Cor", {"1 Corinthians"}},
    {"2Cor", {"2 Corinthians"}},
    {"Gal", {"Galatians"}},
    {"Eph", {"Ephesians"}},
    {"Phil", {"Philippians"}},
    {"Col", {"Colossians"}},
    {"1Thess", {"1 Thessalonians"}},
    {"2Thess", {"2 Thessalonians"}},
    {"1Tim", {"1 Timothy"}},
    {"2Tim", {"2 Timothy"}},
    {"Titus", {"Titus"}},
    {"Phlm", {"Philemon"}},
    {"Heb", {"Hebrews"}},
    {"Jas", {"James"}},
    {"1Pet", {"1 Peter"}},
    {"2Pet", {"2 Peter"}},
    {"1John", {"1 John"}},
    {"2John", {"2 John"}},
    {"3John", {"3 John"}},
    {"Jude", {"Jude"}},
    {"Rev", {"Revelation", "Apocalypse", "Revelation of John"}},
};

// The OSIS ids of each list, by position (element 0 unused).
#define OLD_TESTAMENT                                                                         \
    "Gen", "Exod", "Lev", "Num", "Deut", "Josh", "Judg", "Ruth", "1Sam", "2Sam", "1Kgs",      \
        "2Kgs", "1Chr", "2Chr", "Ezra", "Neh", "Esth", "Job", "Ps", "Prov", "Eccl", "Song",   \
        "Isa", "Jer", "Lam", "Ezek", "Dan", "Hos", "Joel", "Amos", "Obad", "Jonah", "Mic",    \
        "Nah", "Hab", "Zeph", "Hag", "Zech", "Mal"
#define NEW_TESTAMENT                                                                         \
    "Matt", "Mark", "Luke", "John", "Acts", "Rom", "1Cor", "2Cor", "Gal", "Eph", "Phil",      \
        "Col", "1Thess", "2Thess", "1Tim", "2Tim", "Titus", "Phlm", "Heb", "Jas", "1Pet",     \
        "2Pet", "1John", "2John", "3John", "Jude", "Rev"

// A position here is the book number callers pass: the Old Testament fills 1 to 39, so Matt is 40
// and John is 43.
constexpr const char* web_ids[] = {"", OLD_TESTAMENT, NEW_TESTAMENT};

// The 15 books between the testaments push the New Testament back: Matt is 55 and John 58, against
// 40 and 43 in web_ids.
constexpr const char* kjv_ids[] = {
    "", OLD_TESTAMENT,
    "Tob", "Jdt", "AddEsth", "Wis", "Sir", "Bar", "EpJer", "PrAzar", "Sus", "Bel", "1Macc",
    "2Macc", "1Esd", "PrMan", "2Esd",
    NEW_TESTAMENT,
};

// This list does not follow the biblical order: Gen, for example, is book 23. Moving an entry
// changes which book a number means.
constexpr const char* drv_ids[] = {
    "",
    "Ezra", "1Sam", "1Macc", "1Chr", "Neh", "2Sam", "2Macc", "2Chr", "1Kgs",
    "2Kgs", "Obad", "Hag", "Amos", "Bar", "Song", "Dan", "Deut", "Sir",
    "Eccl", "Esth", "Exod", "Ezek", "Gen", "Hab", "Isa", "Jer", "Job",
    "Joel", "Jonah", "Josh", "Judg", "Jdt", "Lam", "Lev", "Mal", "Mic", "Nah",
    "Num", "Hos", "Prov", "Ps", "Ruth", "Zeph", "Tob", "Wis", "Zech",
    "1Cor", "1John", "1Pet", "1Thess", "1Tim", "2Cor", "2John", "2Pet", "2Thess",
    "2Tim", "3John", "Acts", "Rev", "Col", "Eph", "Gal", "Heb", "Jas",
    "John", "Jude", "Luke", "Mark", "Matt", "Phlm", "Phil", "Rom", "Titus",
};

// Both Latin psalters are listed, PsHeb as 66 and Ps as 67. They need separate identities because
// an identity can hold just one position per list.
constexpr const char* lat_ids[] = {
    "",
    "1Cor", "Ezra", "1John", "1Sam", "1Macc", "1Chr", "1Pet",
    "1Thess", "1Tim", "2Cor", "Neh", "2John", "2Sam", "2Macc",
    "2Chr", "2Pet", "2Thess", "2Tim", "3John", "1Kgs", "2Kgs", "Obad",
    "Acts", "Hag", "Amos", "Rev", "Bar", "Song", "Col", "Dan",
    "Deut", "Sir", "Eccl", "Eph", "Esth", "Exod", "Ezek",
    "Gal", "Gen", "Hab", "Heb", "Isa", "Jas", "Jer", "Job", "Joel",
    "John", "Jonah", "Josh", "Jude", "Judg", "Jdt", "Lam", "Lev", "Luke",
    "Mal", "Mark", "Matt", "Mic", "Nah", "Num", "Hos", "Phlm", "Phil",
    "Prov", "PsHeb", "Ps", "AddPs", "Rom", "Ruth", "Zeph", "Titus", "Tob",
    "Wis", "Zech", "1Esd", "2Esd", "EpLao",
};
// clang-format on

#undef OLD_TESTAMENT
#undef NEW_TESTAMENT

// Each size is the number of books plus one for the unused element 0, so these lists hold 66, 81,
// 73 and 78 books. An entry dropped or added by accident stops the build here.
static_assert(sizeof(web_ids) / sizeof(web_ids[0]) == 67);
static_assert(sizeof(kjv_ids) / sizeof(kjv_ids[0]) == 82);
static_assert(sizeof(drv_ids) / sizeof(drv_ids[0]) == 74);
static_assert(sizeof(lat_ids) / sizeof(lat_ids[0]) == 79);

// The length of the longest list, kjv_ids, with its element 0. A longer list needs a larger value,
// since resolve writes one entry of ids per element.
constexpr int max_books = 82;

constexpr int identity_count = static_cast<int>(sizeof identities / sizeof identities[0]);
static_assert(identity_count <= max_identities);

// FNV-1a over the OSIS ids in order, each ended by a zero byte.
constexpr uint64_t catalogue_sum = [] {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (const BookIdentity& id : identities) {
        for (const char* c = id.osis;; ++c) {
            // The zero byte is hashed before the loop ends, so the borders between ids count:
            // "ab", "c" and "a", "bc" feed different bytes. The sum depends on the ids and their
            // order, not on the usual names.
            h = (h ^ static_cast<unsigned char>(*c)) * 0x100000001b3ULL;
            if (*c == '\0') break;
        }
    }
    return h;
}();

// Stands in for strcmp, which is not usable in constant expressions.
constexpr bool same_text(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    // The loop stops at the first difference or at the end of a. For "Ps" and "PsHeb" it stops
    // with '\0' against 'H', so a prefix is not a match.
    return *a == *b;
}

// The index in `identities` of OSIS id `osis`; -1 when none.
constexpr int index_of(const char* osis) {
    for (int i = 0; i < identity_count; ++i)
        if (same_text(identities[i].osis, osis)) return i;
    return -1;
}

// Each list's identities by position and positions by identity, worked out
// when compiling.
struct ResolvedList {
    // Entries past count stay 0, which is also the index of the first identity, so count must be
    // checked before reading one.
    int ids[max_books] = {};  // index in `identities`, -1 for none
    int count = 0;
    int positions[identity_count] = {};  // by identity, its book's position or 0
    bool complete = true;                // every book has an identity
};

// Fills both directions in one pass: Gen is identity 0 and element 23 of drv_ids, so there ids[23]
// becomes 0 and positions[0] becomes 23. If an id stood twice in a list, the later position would
// win.
template <int N>
constexpr ResolvedList resolve(const char* const (&osis)[N]) {
    ResolvedList list;
    list.count = N - 1;
    list.ids[0] = -1;
    for (int i = 1; i < N; ++i) {
        list.ids[i] = index_of(osis[i]);
        if (list.ids[i] < 0) {
            // An unknown id must not index positions with -1; the flag makes the static_assert on
            // every_list_complete fail instead.
            list.complete = false;
        } else {
            list.positions[list.ids[i]] = i;
        }
    }
    return list;
}

// resolved indexes this array by the numeric value of Translation, so the order must be that of
// the enumerators. The assertion below checks the number of lists, not their order.
constexpr ResolvedList lists[] = {resolve(web_ids), resolve(kjv_ids), resolve(drv_ids),
                                  resolve(lat_ids)};
static_assert(sizeof lists / sizeof lists[0] == edition_count, "one list per edition");
constexpr bool every_list_complete() {
    for (const ResolvedList& list : lists)
        if (!list.complete) return false;
    return true;
}
static_assert(every_list_complete(), "every book of every list has an identity");

const ResolvedList& resolved(Translation t) {
    return lists[static_cast<int>(t)];
}

// True when `a` and `b` are equal ignoring ASCII case and blanks.
bool equal_loosely(const char* a, const char* b) {
    for (;;) {
        // Blanks are skipped before each comparison, so "1samuel" and " 1 Samuel " both equal "1
        // Samuel". Other white space, such as a tab, is compared like a letter.
        while (*a == ' ')
            ++a;
        while (*b == ' ')
            ++b;
        // Trailing blanks are already skipped here, so the texts are equal only if both have
        // ended.
        if (*a == '\0' || *b == '\0') return *a == *b;
        if (ascii_lower(static_cast<unsigned char>(*a)) !=
            ascii_lower(static_cast<unsigned char>(*b)))
            return false;
        ++a;
        ++b;
    }
}

}  // namespace

const BookIdentity* identity_of_osis(const char* osis) {
    for (const BookIdentity& id : identities) {
        // Unlike identity_named, this match is exact in case and blanks. Comparing the first
        // character spares most calls of strcmp; osis must not be null.
        if (id.osis[0] == osis[0] && std::strcmp(id.osis, osis) == 0) return &id;
    }
    return nullptr;
}

const BookIdentity* book_identity(Translation t, int book) {
    const ResolvedList& list = resolved(t);
    // Rejects element 0, whose index is -1, and the unfilled tail of ids.
    if (book < 1 || book > list.count) return nullptr;
    return &identities[list.ids[book]];
}

int book_with_identity(Translation t, const BookIdentity* id) {
    // std::less orders unrelated pointers too, which the built-in < does not promise. The
    // subtraction below is valid only inside the table, so a copy of an identity is not
    // recognised, and the null that book_named passes on for an unknown name gives 0.
    std::less<const BookIdentity*> before;
    if (before(id, identities) || !before(id, identities + identity_count)) return 0;
    return resolved(t).positions[id - identities];
}

uint64_t identity_catalogue() {
    return catalogue_sum;
}

int identity_number(const BookIdentity* id) {
    std::less<const BookIdentity*> before;
    // Outside the table the answer is -1, because 0 is the number of a real identity, Genesis.
    if (before(id, identities) || !before(id, identities + identity_count)) return -1;
    return static_cast<int>(id - identities);
}

// The inverse of identity_number. A number is an index in the table, so reordering the table
// changes its meaning; identity_catalogue changes with it.
const BookIdentity* identity_of_number(int n) {
    return n >= 0 && n < identity_count ? &identities[n] : nullptr;
}

const BookIdentity* identity_named(const char* name) {
    if (name == nullptr) return nullptr;
    for (const BookIdentity& id : identities) {
        // The first match in table order wins, with the OSIS id tried before the usual names.
        // Unused name slots are null and are passed over.
        if (equal_loosely(id.osis, name)) return &id;
        for (const char* usual : id.names) {
            if (usual != nullptr && equal_loosely(usual, name)) return &id;
        }
    }
    return nullptr;
}

// Gives 0 both for an unknown name and for a known book the edition lacks: "Tobit" is 40 in
// kjv_ids but 0 for web_ids.
int book_named(Translation t, const char* name) {
    return book_with_identity(t, identity_named(name));
}

}  // namespace lectoran
