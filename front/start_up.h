// Start-up: the invocation name picks the translation.
#pragma once

#include "scripture/translation.h"

namespace lectoran {

// The start-up translation, picked from the whole invocation name,
// directories included: w wins, then a (announced), then k, then d; Web
// otherwise.
Translation choose_translation_from_name(const char* name);

}  // namespace lectoran
