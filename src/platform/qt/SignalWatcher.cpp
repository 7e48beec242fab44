/*
 * Carries signals from the handler to the event loop over a socket pair: OnSignal writes the
 * number as one byte, the notifier wakes readSignal, and that emits it. The pair is global because
 * a plain signal handler has no object to reach.
 */
#include "platform/qt/SignalWatcher.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ravelo {

namespace {
int g_pipe[2] = {-1, -1};

void OnSignal(int sig) {
    // Only async-signal-safe work here: hand the number to the event loop.
    const unsigned char b = static_cast<unsigned char>(sig);
    // The write end is non-blocking, so a full buffer cannot stall the handler.
    [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &b, 1);
}
} // namespace

SignalWatcher::SignalWatcher(QObject* parent) : QObject(parent) {
    // A later watcher reuses the pair. If creating it fails, no handlers are installed.
    if (g_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) return;
    ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
    notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalWatcher::readSignal);
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &sa, nullptr);
}

SignalWatcher::~SignalWatcher() {
    // From here the signals have their default action again.
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &sa, nullptr);
}

void SignalWatcher::readSignal() {
    unsigned char b = 0;
    if (::read(g_pipe[0], &b, 1) == 1) emit terminateRequested(b);
}

} // namespace ravelo
