#include "close_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace zifferon {

namespace {

constexpr int CLOSE_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

int wakePipe[2] = {-1, -1};
volatile sig_atomic_t closing = 0;
// A POSIX timer rather than alarm(): the bound is counted in milliseconds, and timer_settime is as safe in a
// handler as alarm is.
timer_t closeTimer;
itimerspec requestBound{};

itimerspec afterMilliseconds(long milliseconds) {
    itimerspec bound{};
    bound.it_value = {milliseconds / 1000, milliseconds % 1000 * 1'000'000};
    return bound;
}

// The first signal asks for the close and starts its bound. A second one (a logout sends SIGHUP and SIGTERM
// a few milliseconds apart) changes nothing: ending at once would cut the clipboard hand-off, and the bound
// already limits the wait.
void closeOnSignal(int) {
    if (closing) return;
    closing = 1;
    const int saved = errno;
    timer_settime(closeTimer, 0, &requestBound, nullptr);
    const char byte = 0;
    if (write(wakePipe[1], &byte, 1) < 0) {
        // a full pipe already holds a wake-up
    }
    errno = saved;
}

void endAtAlarm(int) { _exit(0); }

}  // namespace

bool catchCloseSignals(long boundMilliseconds) {
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    requestBound = afterMilliseconds(boundMilliseconds);
    sigevent alarmAtBound{};
    alarmAtBound.sigev_notify = SIGEV_SIGNAL;
    alarmAtBound.sigev_signo = SIGALRM;
    if (timer_create(CLOCK_MONOTONIC, &alarmAtBound, &closeTimer) != 0) return false;

    // The alarm is the program's own, so an inherited SIG_IGN does not hold for it.
    struct sigaction alarmAction {};
    alarmAction.sa_handler = endAtAlarm;
    sigemptyset(&alarmAction.sa_mask);
    if (sigaction(SIGALRM, &alarmAction, nullptr) != 0) return false;

    struct sigaction action {};
    action.sa_handler = closeOnSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : CLOSE_SIGNALS) sigaddset(&action.sa_mask, signal);
    for (const int signal : CLOSE_SIGNALS) {
        struct sigaction inherited {};
        if (sigaction(signal, nullptr, &inherited) != 0) return false;
        if (inherited.sa_handler == SIG_IGN) continue;
        if (sigaction(signal, &action, nullptr) != 0) return false;
    }

    // Unblocked last, so that a signal that waited behind the inherited mask reaches the handler.
    sigset_t ours;
    sigemptyset(&ours);
    for (const int signal : CLOSE_SIGNALS) sigaddset(&ours, signal);
    sigaddset(&ours, SIGALRM);
    return sigprocmask(SIG_UNBLOCK, &ours, nullptr) == 0;
}

bool closeRequested() { return closing != 0; }

int closeWakeFd() { return wakePipe[0]; }

void boundTheClose(long milliseconds) {
    closing = 1;
    itimerspec left{};
    timer_gettime(closeTimer, &left);
    const bool running = left.it_value.tv_sec != 0 || left.it_value.tv_nsec != 0;
    const long leftMilliseconds = left.it_value.tv_sec * 1000 + left.it_value.tv_nsec / 1'000'000;
    if (running && leftMilliseconds <= milliseconds) return;
    const itimerspec bound = afterMilliseconds(milliseconds);
    timer_settime(closeTimer, 0, &bound, nullptr);
}

}  // namespace zifferon
