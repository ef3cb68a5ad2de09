// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// interrupt_note.h - a long verb interrupted (SIGINT, SIGTERM, SIGHUP)
// says, before zephctl ends by the signal, in what state it left the node
// and how to look: the verb cannot be cut short cleanly, and a silent exit
// leaves the administrator guessing whether the node runs.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include <signal.h>

namespace zephctl {

class InterruptNote {
  public:
    // While it lives, the three signals are taken by a thread of its own
    // (blocked in the caller's thread and in threads it starts later; the
    // library's programs start with a clean mask). what names the verb.
    explicit InterruptNote(std::string what);
    // Gives the signals back as they were.
    ~InterruptNote();
    InterruptNote(const InterruptNote &) = delete;
    InterruptNote &operator=(const InterruptNote &) = delete;

  private:
    void Watch();

    std::string what_;
    sigset_t signals_{}, oldMask_{};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The note for a verb interrupted with the node home in this state (text
// without the line end); home is "" when none is along DPATH.
std::string InterruptedText(const std::string &what, const std::string &home);

} // namespace zephctl
