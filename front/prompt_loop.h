// Interactive mode: the prompt loop and its commands.
#pragma once

namespace lectoran {

struct ReadingState;

// Shows the help screen, then reads and answers lines until "*quit" or the
// end of input, reading with `state`. Returns the exit status: 0, or 1 when
// output was lost.
int run_prompt_loop(ReadingState& state);

}  // namespace lectoran
