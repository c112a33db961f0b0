// Entry point: the invocation name picks the edition; arguments make a
// one-shot request, no arguments the interactive prompt.
#include <cstdio>

#include "front/command_line.h"
#include "front/prompt_loop.h"
#include "front/start_up.h"
#include "scripture/program_name.h"

int main(int argc, char** argv) {
    lectoran::program_name = argc > 0 && argv[0] ? argv[0] : "snowler";
    static char out_buffer[1 << 16];
    std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
    lectoran::choose_translation_from_name(lectoran::program_name);
    if (argc <= 1) return lectoran::run_prompt_loop();
    return lectoran::run_command_line(argc - 1, argv + 1);
}
