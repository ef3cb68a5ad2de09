// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// progress.h - a progress line on stderr while a long verb runs: the phase
// and the elapsed time, refreshed by a thread of zephctl's own (the library
// itself creates no threads). Shown only when stderr is a terminal.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace zephctl {

class ProgressLine {
  public:
    // phase() names what is going on now; it is called from the thread.
    explicit ProgressLine(std::function<std::string()> phase);
    // Stops the thread and clears the line.
    ~ProgressLine();
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

    // True when progress is shown on this process's stderr.
    static bool Wanted();

  private:
    void Loop();

    std::function<std::string()> phase_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace zephctl
