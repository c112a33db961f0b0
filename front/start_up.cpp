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

void choose_translation_from_name(const char* name) {
    if (has_letter(name, 'w')) {
        select_translation(Translation::Web);
    } else if (has_letter(name, 'a')) {
        select_translation(Translation::Lat);
        announce_translation();
    } else if (has_letter(name, 'k')) {
        select_translation(Translation::Kjv);
    } else if (has_letter(name, 'd')) {
        select_translation(Translation::Drv);
    } else {
        select_translation(Translation::Web);
    }
}

}  // namespace lectoran
