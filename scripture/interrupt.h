// The interrupt request: Ctrl-C at an interactive terminal sets it, and the
// printers stop at the next piece when it is set.
#pragma once

#include <csignal>

namespace lectoran {

// Set by the SIGINT handler (or request_interrupt), cleared by take_interrupt.
extern volatile std::sig_atomic_t interrupt_flag;

// True when an interrupt was requested and not yet taken: the printers call
// this once per piece and stop when it holds.
inline bool interrupted() {
    return interrupt_flag != 0;
}

// Sets the request, as Ctrl-C does.
void request_interrupt();

// Returns whether an interrupt was requested, and clears the request.
bool take_interrupt();

// Makes SIGINT set the request instead of ending the program (system calls
// under way are restarted; a book file that is a FIFO is waited for in a
// wait that the signal ends, see piece_reader.h). SIGINT stays ignored when it was ignored at
// start (a background job). Returns whether the handler is in place.
bool catch_interrupts();

}  // namespace lectoran
