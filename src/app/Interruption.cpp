/*
 * Turns SIGINT and SIGTERM into a last message and an exit status. Interruption::listen() blocks
 * both signals and starts a thread that sleeps until a signal or the destructor's stop event wakes
 * it; a signal makes it write the current message to standard error and end the process. The
 * message is shared between the threads, so setMessage() and the listener take the same mutex.
 * listen() and the destructor belong on one thread, since the mask they save and restore is per
 * thread.
 */
#include "app/Interruption.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>

#include "os/FileDescriptor.h"

struct Interruption::Listener {
    std::mutex mutex;
    Message message;
    os::FileDescriptor signals;
    os::FileDescriptor stop;  // written when the process ends on its own
    std::thread thread;
    sigset_t before;  // the making thread's mask, given back at the end

    void listen() {
        pollfd fds[2] = {{signals.get(), POLLIN, 0}, {stop.get(), POLLIN, 0}};
        while (::poll(fds, 2, -1) < 0)
            if (errno != EINTR) return;
        // When both are ready the signal wins: a Ctrl-C that arrives during the shutdown still
        // ends the process.
        if (!(fds[0].revents & POLLIN)) return;
        signalfd_siginfo heard{};
        const bool known = ::read(signals.get(), &heard, sizeof heard) == sizeof heard;
        const Stop ending = known && heard.ssi_signo == SIGTERM
                                ? Stop{"terminated (SIGTERM)", kTerminatedExitStatus}
                                : Stop{"interrupted (Ctrl-C)", kExitStatus};
        std::string said;
        {
            std::lock_guard lock(mutex);
            if (message) said = message(ending);
        }
        // A write may take only part of the text, so the rest is offered again.
        for (size_t at = 0; at < said.size();) {
            const ssize_t n = ::write(STDERR_FILENO, said.data() + at, said.size() - at);
            if (n <= 0) break;
            at += static_cast<size_t>(n);
        }
        ::_exit(ending.status);
    }
};

Interruption::Interruption(Message message) : listener_(std::make_unique<Listener>()) {
    listener_->message = std::move(message);
}

void Interruption::listen() {
    // A second call would save the already blocked mask in `before` and lose the one to give back.
    if (listener_->signals) return;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // Blocked before the thread is made, which inherits the mask; otherwise a signal could take
    // its default action there.
    pthread_sigmask(SIG_BLOCK, &set, &listener_->before);
    listener_->signals = os::FileDescriptor(::signalfd(-1, &set, SFD_CLOEXEC));
    listener_->stop = os::FileDescriptor(::eventfd(0, EFD_CLOEXEC));
    if (!listener_->signals || !listener_->stop) {
        // Without a listener the signals end the process as they always would.
        pthread_sigmask(SIG_SETMASK, &listener_->before, nullptr);
        listener_->signals.close();
        return;
    }
    // A thread that cannot start leaves the signals blocked until the end, where they are given
    // back.
    listener_->thread = std::thread([listener = listener_.get()] { listener->listen(); });
}

Interruption::~Interruption() {
    if (listener_->thread.joinable()) {
        const uint64_t one = 1;
        if (::write(listener_->stop.get(), &one, sizeof one) == sizeof one)
            listener_->thread.join();
        else
            listener_->thread.detach();
    }
    if (listener_->signals) pthread_sigmask(SIG_SETMASK, &listener_->before, nullptr);
}

void Interruption::setMessage(Message message) {
    std::lock_guard lock(listener_->mutex);
    listener_->message = std::move(message);
}
