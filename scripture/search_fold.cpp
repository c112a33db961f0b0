#include "scripture/search_fold.h"

#include <sys/mman.h>
#include <utf8proc.h>

#include <cstdint>
#include <cstring>
#include <new>

namespace lectoran {

namespace {

// What utf8proc does to one character: canonical decomposition, the marks
// stripped, the case folded.
constexpr utf8proc_option_t fold_options =
    static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_STRIPMARK | UTF8PROC_CASEFOLD);

// Writes the spelling of `c` that search uses after utf8proc's folding: the
// ligatures spelled out, the apostrophes and quotes as ASCII. Returns the
// bytes written.
size_t put_spelled(utf8proc_int32_t c, char* out) {
    switch (c) {
        case 0x00E6:  // æ
            out[0] = 'a', out[1] = 'e';
            return 2;
        case 0x0153:  // œ
            out[0] = 'o', out[1] = 'e';
            return 2;
        case 0x02BC:  // ʼ
        case 0x2018:  // ‘
        case 0x2019:  // ’
            out[0] = '\'';
            return 1;
        case 0x201C:  // “
        case 0x201D:  // ”
            out[0] = '"';
            return 1;
        default:
            return static_cast<size_t>(
                utf8proc_encode_char(c, reinterpret_cast<utf8proc_uint8_t*>(out)));
    }
}

// The size of a FoldCache's table: a byte per character of the Basic
// Multilingual Plane.
constexpr size_t fold_cache_size = 0x10000;

}  // namespace

void FoldCache::Unmap::operator()(uint8_t* p) const {
    ::munmap(p, fold_cache_size);
}

size_t fold_character(const unsigned char* p, size_t n, char* out, size_t& written) {
    if (n == 0 || p[0] < 0x80) return 0;
    if (n >= 3 && p[0] == 0xE2 && p[1] == 0x80 && (p[2] & 0xFA) == 0x98) {
        // The quotes of most texts, ‘ ’ “ ” (E2 80 98, 99, 9C, 9D), first.
        out[0] = p[2] < 0x9C ? '\'' : '"';
        written = 1;
        return 3;
    }
    utf8proc_int32_t c;
    const utf8proc_ssize_t length = utf8proc_iterate(p, static_cast<utf8proc_ssize_t>(n), &c);
    if (length <= 0) return 0;
    utf8proc_int32_t parts[8];
    int boundclass = 0;
    const utf8proc_ssize_t count = utf8proc_decompose_char(c, parts, 8, fold_options, &boundclass);
    if (count < 0 || count > 8) {
        // Nothing utf8proc can fold: the character as it is.
        std::memcpy(out, p, static_cast<size_t>(length));
        written = static_cast<size_t>(length);
        return static_cast<size_t>(length);
    }
    size_t at = 0;
    for (utf8proc_ssize_t i = 0; i < count; ++i) {
        if (at + 4 > max_fold) break;
        at += put_spelled(parts[i], out + at);
    }
    written = at;
    return static_cast<size_t>(length);
}

int ascii_word_kind_slow(const unsigned char* p, size_t n, FoldCache& cache) {
    // The cache is looked up by the character's first two or three bytes
    // as they stand; what they begin is checked when it is filled.
    if (!cache.kinds) {
        void* const pages = ::mmap(nullptr, fold_cache_size, PROT_READ | PROT_WRITE,
                                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED) throw std::bad_alloc();
        cache.kinds.reset(static_cast<uint8_t*>(pages));
    }
    uint8_t* const ascii_word_cache = cache.kinds.get();
    uint8_t* known = nullptr;
    if (p[0] >= 0xC2 && p[0] < 0xE0 && n >= 2 && (p[1] & 0xC0) == 0x80) {
        known = &ascii_word_cache[(p[0] & 0x1F) << 6 | (p[1] & 0x3F)];
    } else if (p[0] >= 0xE0 && p[0] < 0xF0 && n >= 3 && (p[1] & 0xC0) == 0x80 &&
               (p[2] & 0xC0) == 0x80) {
        known = &ascii_word_cache[(p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F)];
    }
    if (known != nullptr && *known != 0) return *known - 1;
    utf8proc_int32_t c;
    const utf8proc_ssize_t length = utf8proc_iterate(p, static_cast<utf8proc_ssize_t>(n), &c);
    if (length <= 0) return 0;
    if (known != nullptr && (c >= 0x10000 || known != &ascii_word_cache[c])) known = nullptr;
    if (known != nullptr && *known != 0) return *known - 1;
    char out[max_fold];
    size_t written = 0;
    int kind = 0;
    if (fold_character(p, n, out, written) != 0) {
        if (written == 0) kind = 2;  // a mark joins what stands around it
        for (size_t i = 0; i < written; ++i) {
            const unsigned char u = static_cast<unsigned char>(out[i]);
            if ((u >= '0' && u <= '9') || ((u | 0x20) >= 'a' && (u | 0x20) <= 'z')) kind = 1;
        }
    }
    if (known != nullptr) *known = static_cast<uint8_t>(kind + 1);
    return kind;
}

std::string fold_text(std::string_view text) {
    std::string folded;
    const unsigned char* const u = reinterpret_cast<const unsigned char*>(text.data());
    char out[max_fold];
    for (size_t i = 0; i < text.size();) {
        size_t written = 0;
        if (const size_t length = fold_character(u + i, text.size() - i, out, written)) {
            folded.append(out, written);
            i += length;
        } else {
            folded.push_back(text[i++]);
        }
    }
    return folded;
}

}  // namespace lectoran
