/*
 * Maps the invocation name to an edition by testing it for single letters in either case; the
 * first test that succeeds decides.
 */
#include "front/start_up.h"

#include "front/screens.h"
#include "scripture/translation.h"

namespace lectoran {

namespace {

bool has_letter(const char* text, char lower) {
    for (; *text; ++text) {
        if (*text == lower || *text == lower - ('a' - 'A')) return true;
    }
    return false;
}

}  // namespace

// The order matters: "/opt/data/kjv" holds an a, so it gives Lat before k is tried.
Translation choose_translation_from_name(const char* name) {
    if (has_letter(name, 'w')) return Translation::Web;
    if (has_letter(name, 'a')) {
        announce_translation(Translation::Lat);
        return Translation::Lat;
    }
    if (has_letter(name, 'k')) return Translation::Kjv;
    if (has_letter(name, 'd')) return Translation::Drv;
    return Translation::Web;
}

}  // namespace lectoran
