// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// A process that forks while another of its threads is inside ZEPHAPI: the
// child's copies of the entry lock and of the queue lock are free, so the
// child's own verbs and queue calls run instead of hanging for good.
#include <gtest/gtest.h>

#include <atomic>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "api/ZEPHAPI.h"
#include "base/pidfd.h"
#include "services/services.h"
#include "tests/support/await_child.h"
#include "tests/support/fork_from_threads.h"
#include "tests/support/services_fixture.h"

namespace {

// The child: one verb (an unknown opcode, answered at once) and one queue.
[[noreturn]] void ChildIssuesVerbAndQueue() {
    unsigned char block[64];
    memset(block, 0, sizeof block);
    ZEPHAPI(block);
    uint16_t primary;
    memcpy(&primary, block + 8, 2);
    uintptr_t q = 0;
    int queueRc = PosixCreateQueue("\\QUEUES\\MORVA.QUE", 0, &q);
    if (queueRc == 0) PosixCloseQueue(q);
    _exit(primary == PRC_INVALID_VERB && queueRc == 0 ? 0 : 1);
}

std::atomic<bool> inside{false};
int release[2];

// The node's APPC entry, parked until the test lets it go.
void ParkedAppc(void *, void *) {
    inside = true;
    char c;
    while (read(release[0], &c, 1) < 0 && errno == EINTR) {
    }
}

TEST(Fork, ChildOfAThreadInsideZephapiCanIssueVerbs) {
    ScopedServices svc;
    svc.record.appc = ParkedAppc;
    svc.Install();
    ASSERT_EQ(pipe(release), 0);
    std::thread verb([] {
        DEFINE_LOCAL_LU_ZEPH lu;
        memset(&lu, 0, sizeof lu);
        lu.opcode = OP_DEFINE_LOCAL_LU_ZEPH;
        memset(lu.lu_name, 0x40, sizeof lu.lu_name); // blank: straight to the node
        ZEPHAPI(&lu);
    });
    for (int i = 0; i < 500 && !inside; ++i)
        usleep(10000);
    ASSERT_TRUE(inside);
    pid_t pid = fork();
    if (pid == 0) ChildIssuesVerbAndQueue();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(AwaitChild(pid, 10000), 0);
    ASSERT_EQ(write(release[1], "g", 1), 1);
    verb.join();
    close(release[0]);
    close(release[1]);
}

// The queue's lock is held only while a session starts or a queue changes:
// forks taken while a thread does that over and over catch it held.
TEST(Fork, ChildForkedWhileTheQueueIsBusyCanUseQueues) {
    ZEPH_SKIP_UNLESS_ALLOCATOR_FORK_SAFE();
    std::atomic<bool> stop{false};
    std::thread busy([&stop] {
        for (int i = 0; i < 2000 && !stop; ++i) {
            uintptr_t q = 0;
            if (PosixCreateQueue("\\QUEUES\\MORVA.QUE", 0, &q) != 0) continue;
            char prog[] = "true";
            char *argv[] = {prog, nullptr};
            uint32_t sid = 0, pid = 0;
            if (PosixStartSession(prog, argv, "\\QUEUES\\MORVA.QUE", &sid, &pid) == 0) {
                void *data = nullptr;
                uint32_t length = 0;
                if (PosixReadQueue(q, 10000, &data, &length, nullptr) == 0)
                    PosixReleaseElement(data);
            }
            PosixCloseQueue(q);
        }
    });
    int failed = 0;
    for (int i = 0; i < 30; ++i) {
        usleep(3000);
        pid_t pid = fork();
        if (pid == 0) ChildIssuesVerbAndQueue();
        ASSERT_GT(pid, 0);
        failed += AwaitChild(pid, 10000) != 0;
    }
    stop = true;
    busy.join();
    EXPECT_EQ(failed, 0);
}

} // namespace
