// The book the benchmarks read: Psalms of the imported texts when
// LECTORAN_TEXTS names their folder, else a generated book of the same size.
#pragma once

#include <string>
#include <vector>

#include "scripture/translation.h"

namespace lectoran::bench {

struct BenchBook {
    std::string path;                        // the book file print_passage opens
    std::string origin;                      // the file or "generated", and its size
    std::vector<std::string> pieces;         // the file cut as the reader cuts it
    size_t bytes = 0;                        // the file's size
    Translation edition = Translation::Web;  // the edition whose book it is
};

// Finds or generates the book on first use and points LECTORAN_TEXTS at its
// folder. Book number: bench_book_number.
const BenchBook& bench_book();

inline constexpr int bench_book_number = 19;

}  // namespace lectoran::bench
