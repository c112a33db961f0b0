// Writes an edition's versification map (see scripture/versification_map.h)
// from libsword's own mapping between the module's versification and the
// King James one with the Apocrypha (KJVA).
#pragma once

#include <string>
#include <vector>

#include "import/book_sources.h"
#include "scripture/translation.h"

namespace lectoran::import {

// The King James versification the maps are made against.
inline constexpr const char* kjv_versification = "KJVA";

// Writes the map of `edition` to `path`: `versification` is the module's
// versification ("Vulg"), `spans[p]` the span book p of the list was read
// from (null for a book the module lacks). Lists only verses that differ
// from identity. False with `why` when the versification is unknown or the
// file cannot be written.
bool write_versification_map(const char* versification, Translation edition,
                             const std::vector<const ChapterSpan*>& spans, const std::string& path,
                             std::string& why);

struct SwordModule;

// Writes the map of `edition`, read from `module`, where the reader looks for
// it (relative_versification_map_path); a failure is reported on stderr and
// gives false.
bool write_edition_map(const SwordModule& module, Translation edition,
                       const std::vector<const ChapterSpan*>& spans);

}  // namespace lectoran::import
