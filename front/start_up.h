// Start-up: the invocation name picks the translation.
#pragma once

namespace lectoran {

// Picks the start-up translation from the whole invocation name, directories
// included: w wins, then a (announced), then k, then d; Web otherwise.
void choose_translation_from_name(const char* name);

}  // namespace lectoran
