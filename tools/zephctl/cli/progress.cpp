// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The progress line. It rewrites one line of the terminal in place twice a
// second and erases it when the verb returns, so the report that follows
// starts on a clean line.
#include "tools/zephctl/cli/progress.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace zephctl {

bool ProgressLine::Wanted() {
    return isatty(STDERR_FILENO) == 1;
}

ProgressLine::ProgressLine(std::function<std::string()> phase) : phase_(std::move(phase)) {
    if (Wanted()) thread_ = std::thread([this] { Loop(); });
}

ProgressLine::~ProgressLine() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
    fputs("\r\033[K", stderr);
    fflush(stderr);
}

void ProgressLine::Loop() {
    const auto t0 = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        lock.unlock();
        std::string phase = phase_ ? phase_() : std::string("working");
        lock.lock();
        if (stop_) break;
        long secs = (long)std::chrono::duration_cast<std::chrono::seconds>(
                        std::chrono::steady_clock::now() - t0)
                        .count();
        fprintf(stderr, "\r\033[K%s ... %ld:%02ld elapsed", phase.c_str(), secs / 60, secs % 60);
        fflush(stderr);
        wake_.wait_for(lock, std::chrono::milliseconds(500), [this] { return stop_; });
    }
}

} // namespace zephctl
