// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The one pthread_atfork of the library, running each party's hooks in
// the order fork_guard.h gives.
#include "services/fork_guard.h"

#include <pthread.h>

#include <atomic>

namespace {

std::atomic<const FORK_HOOKS *> parties[FORK_PARTY_COUNT];
pthread_once_t registered = PTHREAD_ONCE_INIT;

void BeforeFork(void) {
    for (int i = 0; i < FORK_PARTY_COUNT; ++i) {
        const FORK_HOOKS *h = parties[i].load();
        if (h && h->prepare) h->prepare();
    }
}

void InParent(void) {
    for (int i = FORK_PARTY_COUNT - 1; i >= 0; --i) {
        const FORK_HOOKS *h = parties[i].load();
        if (h && h->parent) h->parent();
    }
}

void InChild(void) {
    for (int i = FORK_PARTY_COUNT - 1; i >= 0; --i) {
        const FORK_HOOKS *h = parties[i].load();
        if (h && h->child) h->child();
    }
}

void Register(void) {
    (void)pthread_atfork(BeforeFork, InParent, InChild);
}

} // namespace

void JoinForkGuard(FORK_PARTY party, const FORK_HOOKS *hooks) {
    if (party < 0 || party >= FORK_PARTY_COUNT) return;
    pthread_once(&registered, Register);
    parties[party].store(hooks);
}
