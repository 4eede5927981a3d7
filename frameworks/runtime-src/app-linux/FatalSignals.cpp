#include "FatalSignals.h"

#include <csignal>
#include <cstddef>

#include <signal.h>
#include <unistd.h>

namespace {

// Only write(2), sigaction(2) and raise(3) run in the handler (all
// async-signal-safe): it writes the line prepared for its signal, puts back
// the action that was there before and raises the signal again, which that
// action then handles once the handler returns.
struct FatalSignal {
    int number;
    const char* line;
    struct sigaction previous;
};
FatalSignal g_fatalSignals[] = {
    {SIGSEGV, "ge-client: fatal signal SIGSEGV (invalid memory access); the process ends\n", {}},
    {SIGBUS, "ge-client: fatal signal SIGBUS (bus error); the process ends\n", {}},
    {SIGFPE, "ge-client: fatal signal SIGFPE (arithmetic error); the process ends\n", {}},
    {SIGILL, "ge-client: fatal signal SIGILL (illegal instruction); the process ends\n", {}},
    {SIGABRT, "ge-client: fatal signal SIGABRT (aborted); the process ends\n", {}},
};

// Room for this handler and for a sanitizer's report, which the signal raised
// again runs on the same stack.
constexpr size_t kAlternateStackBytes = 256 * 1024;
alignas(16) char g_alternateStack[kAlternateStackBytes];

void reportFatalSignal(int number) {
    for (FatalSignal& fatal : g_fatalSignals) {
        if (fatal.number != number) continue;
        const char* line = fatal.line;
        size_t length = 0;
        while (line[length] != '\0') ++length;
        while (length > 0) {
            const ssize_t written = ::write(STDERR_FILENO, line, length);
            if (written <= 0) break;
            line += written;
            length -= static_cast<size_t>(written);
        }
        ::sigaction(number, &fatal.previous, nullptr);
        break;
    }
    ::raise(number);
}

void useAlternateStack() {
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
    stack_t ours{};
    ours.ss_sp = g_alternateStack;
    ours.ss_size = sizeof(g_alternateStack);
    ours.ss_flags = 0;
    ::sigaltstack(&ours, nullptr);
}

}  // namespace

void reportFatalSignals() {
    useAlternateStack();
    for (FatalSignal& fatal : g_fatalSignals) {
        struct sigaction action {};
        action.sa_handler = reportFatalSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_ONSTACK;
        ::sigaction(fatal.number, &action, &fatal.previous);
    }
}
