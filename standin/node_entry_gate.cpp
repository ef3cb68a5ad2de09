// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The gate of the node library's entries (node_entry_gate.h). The thread
// that forks may itself be inside an entry: it does not wait for itself.
#include "standin/node_entry_gate.h"

#include <pthread.h>
#include <string.h>

namespace {

pthread_mutex_t gateLock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t gateChanged = PTHREAD_COND_INITIALIZER;
int inside = 0;             // threads inside an entry
int forking = 0;            // forks being made
thread_local int depth = 0; // entries of this thread (an entry may call another)
pthread_once_t registered = PTHREAD_ONCE_INIT;

// Held from here through the fork, so the child's copy is whole.
void BeforeFork(void) {
    pthread_mutex_lock(&gateLock);
    ++forking;
    while (inside > (depth > 0 ? 1 : 0))
        pthread_cond_wait(&gateChanged, &gateLock);
}

void InParent(void) {
    --forking;
    pthread_cond_broadcast(&gateChanged);
    pthread_mutex_unlock(&gateLock);
}

// The child's only thread is the one that forked.
void InChild(void) {
    pthread_mutex_t freshLock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t freshCond = PTHREAD_COND_INITIALIZER;
    memcpy(&gateLock, &freshLock, sizeof gateLock);
    memcpy(&gateChanged, &freshCond, sizeof gateChanged);
    forking = 0;
    inside = depth > 0 ? 1 : 0;
}

// On the first entry, not at load; glibc drops it at unload.
void Register(void) {
    (void)pthread_atfork(BeforeFork, InParent, InChild);
}

} // namespace

NodeEntry::NodeEntry() {
    pthread_once(&registered, Register);
    if (depth++ > 0) return;
    pthread_mutex_lock(&gateLock);
    while (forking > 0)
        pthread_cond_wait(&gateChanged, &gateLock);
    ++inside;
    pthread_mutex_unlock(&gateLock);
}

NodeEntry::~NodeEntry() {
    if (--depth > 0) return;
    pthread_mutex_lock(&gateLock);
    if (--inside == 0) pthread_cond_broadcast(&gateChanged);
    pthread_mutex_unlock(&gateLock);
}
