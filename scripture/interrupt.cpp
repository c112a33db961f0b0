/*
 * Keeps one flag that SIGINT or a caller raises and take_interrupt reads and lowers, so several
 * requests before a take count as one.
 */
#include "scripture/interrupt.h"

#include <signal.h>

namespace lectoran {

volatile std::sig_atomic_t interrupt_flag = 0;

namespace {

extern "C" void on_interrupt(int) {
    interrupt_flag = 1;
}

}  // namespace

void request_interrupt() {
    interrupt_flag = 1;
}

bool take_interrupt() {
    bool was = interrupt_flag != 0;
    interrupt_flag = 0;
    return was;
}

bool catch_interrupts() {
    struct sigaction old {};
    // With a null new action this call only queries, so returning here leaves SIGINT's disposition
    // untouched.
    if (::sigaction(SIGINT, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return false;
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0;
}

}  // namespace lectoran
