#include "front/start_up.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "scripture/diagnostics.h"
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
        select_translation(Translation::Web, false);
    } else if (has_letter(name, 'a')) {
        select_translation(Translation::Lat, true);
    } else if (has_letter(name, 'k')) {
        select_translation(Translation::Kjv, false);
    } else if (has_letter(name, 'd')) {
        select_translation(Translation::Drv, false);
    } else {
        select_translation(Translation::Web, false);
    }
}

int finish_stdout(int status) {
    int error = flush_stdout();
    if (error != 0) {
        report_error("cannot write standard output: %s", std::strerror(error));
        return 1;
    }
    return status;
}

}  // namespace lectoran
