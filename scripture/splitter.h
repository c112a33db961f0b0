// The source splitter: breaks the single-file King James or World English
// source into the per-book files that the passage printer reads.
#pragma once

#include <string_view>

namespace lectoran {

// Position of the first `marker` in `piece` ignoring ASCII case, or -1. Only
// positions before length(piece) - length(marker) are tried, so a marker
// that ends exactly at the end of the piece is not seen.
int find_marker(std::string_view piece, std::string_view marker);

// Splits KJV.GBF (King James current) or WEB.GBF into kjv.dir/N.kjv or
// web.dir/N.web, one file per book marker. Returns 0 when every book file
// was written, 1 when the source or a book file failed (reported on stderr).
int split_source();

}  // namespace lectoran
