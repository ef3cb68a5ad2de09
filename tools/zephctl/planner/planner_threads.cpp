// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Worker threads of the planner: a shared counter hands out chunks.
#include "tools/zephctl/planner/planner_threads.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace zephctl {

unsigned UsableCores() {
    // A machine may have more CPUs than one cpu_set_t holds: grow the set
    // until the affinity mask fits.
    for (size_t cpus = CPU_SETSIZE; cpus <= (size_t(1) << 16); cpus *= 2) {
        cpu_set_t *set = CPU_ALLOC(cpus);
        if (!set) break;
        const size_t size = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(size, set);
        const int rc = sched_getaffinity(0, size, set);
        const int count = rc == 0 ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (rc == 0) return count > 0 ? (unsigned)count : 1;
        if (errno != EINVAL) break;
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

void RunChunks(uint64_t chunks, unsigned threads, const std::function<void(uint64_t)> &work) {
    std::atomic<uint64_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex errorLock;
    auto run = [&] {
        try {
            for (uint64_t c; !failed.load(std::memory_order_relaxed) &&
                             (c = next.fetch_add(1, std::memory_order_relaxed)) < chunks;)
                work(c);
        } catch (...) {
            std::lock_guard<std::mutex> hold(errorLock);
            if (!error) error = std::current_exception();
            failed = true;
        }
    };
    std::vector<std::thread> workers;
    const uint64_t wanted = std::min<uint64_t>(threads, chunks);
    try {
        workers.reserve(wanted);
        for (uint64_t i = 1; i < wanted; i++)
            workers.emplace_back(run);
    } catch (const std::exception &) {
        // No more threads: those already started and this one share the work.
    }
    run();
    for (std::thread &w : workers)
        w.join();
    if (error) std::rethrow_exception(error);
}

} // namespace zephctl
