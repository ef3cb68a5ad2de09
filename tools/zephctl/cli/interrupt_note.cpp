// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The interrupted verb's note: the signal is waited for by a thread (so the
// note may read the node's state, which no signal handler could), then the
// process ends by that signal as it would have without the note.
#include "tools/zephctl/cli/interrupt_note.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/zephctl/admin/node_view.h"

namespace zephctl {

std::string InterruptedText(const std::string &what, const std::string &home) {
    std::string text = "zephctl: " + what + " interrupted; ";
    NODE_STATUS st;
    const bool known = !home.empty() && NodeStatus(home.c_str(), &st) == NODE_HOME_OK;
    if (!known) {
        text += "the node's state cannot be read now";
    } else if (st.phase == NODE_PHASE_ACTIVE) {
        text += "the node is active";
        if (st.active_config[0]) text += std::string(", running configuration ") + st.active_config;
        text += " (pid " + std::to_string(st.pid) + ")";
    } else if (st.phase == NODE_PHASE_STARTING) {
        text += "the node is starting (pid " + std::to_string(st.pid) +
                ") and may become active on its own";
    } else {
        text += "the node is stopped";
        if (st.prepared_config[0])
            text += std::string(", configuration ") + st.prepared_config + " prepared";
    }
    text += ". Look with: zephctl node status; zephctl node log";
    if (known && st.phase != NODE_PHASE_STOPPED) text += "; zephctl stop stops it";
    return text;
}

InterruptNote::InterruptNote(std::string what) : what_(std::move(what)) {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    sigaddset(&signals_, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals_, &oldMask_);
    thread_ = std::thread([this] { Watch(); });
}

InterruptNote::~InterruptNote() {
    stop_ = true;
    thread_.join();
    // A signal that came as the verb ended is still pending: unblocking
    // delivers it as it would have been without the note.
    pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
}

void InterruptNote::Watch() {
    const struct timespec tick = {0, 100 * 1000 * 1000};
    while (!stop_) {
        int sig = sigtimedwait(&signals_, nullptr, &tick);
        if (sig < 0) continue; // EAGAIN at each tick, EINTR
        const NodeHome found = NodeHome::Find();
        std::string text = InterruptedText(what_, found.Found() ? found.Path() : "") + "\n";
        ssize_t n = write(2, text.data(), text.size());
        (void)n;
        // Ends the process by the signal: its default action, unblocked
        // in this thread only, and sent to this thread.
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigaction(sig, &dfl, nullptr);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, sig);
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        pthread_kill(pthread_self(), sig);
        _exit(128 + sig); // not reached
    }
}

} // namespace zephctl
