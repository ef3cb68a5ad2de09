// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// planner_threads.h - the planner's worker threads: numbered chunks of work
// handed out to a few threads, the caller's thread among them. Results that
// the chunks store by their number come out the same whatever the number
// of threads.
#pragma once

#include <cstdint>
#include <functional>

namespace zephctl {

// The cores this process may run on (its affinity mask), at least 1.
unsigned UsableCores();

// Runs work(0) .. work(chunks - 1), each once, on up to threads threads.
// Should a thread fail to start, the others do its share. An exception
// from work ends the run and is thrown again here, after every thread has
// stopped.
void RunChunks(uint64_t chunks, unsigned threads, const std::function<void(uint64_t)> &work);

} // namespace zephctl
