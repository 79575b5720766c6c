#include "close_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace zifferon {

namespace {

int wakePipe[2] = {-1, -1};
volatile sig_atomic_t closing = 0;

// A second signal while the close is under way (the clipboard hand-off can take a second) ends the program at
// once, still with 0: it was asked to close, twice.
void closeOnSignal(int) {
    if (closing) _exit(0);
    closing = 1;
    const int saved = errno;
    const char byte = 0;
    if (write(wakePipe[1], &byte, 1) < 0) {
        // a full pipe already holds a wake-up
    }
    errno = saved;
}

void endAtAlarm(int) { _exit(0); }

}  // namespace

bool catchCloseSignals() {
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction action{};
    action.sa_handler = closeOnSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        if (sigaction(signal, &action, nullptr) != 0) return false;
    }
    return true;
}

bool closeRequested() { return closing != 0; }

int closeWakeFd() { return wakePipe[0]; }

void boundTheClose(long milliseconds) {
    // From here on a close signal is the second request of the close under way.
    closing = 1;
    struct sigaction alarmAction {};
    alarmAction.sa_handler = endAtAlarm;
    sigemptyset(&alarmAction.sa_mask);
    sigaction(SIGALRM, &alarmAction, nullptr);
    itimerval alarm{};
    alarm.it_value = {milliseconds / 1000, milliseconds % 1000 * 1000};
    setitimer(ITIMER_REAL, &alarm, nullptr);
}

}  // namespace zifferon
