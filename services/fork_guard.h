// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * fork_guard.h - the library's one fork handler. A process may fork in one
 * thread while another is inside the library; each part of the library
 * that holds per-process state across calls joins the guard with what it
 * does before the fork, in the parent after it, and in the child.
 *
 * Before the fork the parties run in the order of FORK_PARTY (a lock taken
 * there is taken in that order by the library too), after it in the
 * reverse order. A party joins once, on its first use: loading the
 * library runs no code of ours; glibc drops the handler at unload.
 */
#ifndef ZEPH_SERVICES_FORK_GUARD_H
#define ZEPH_SERVICES_FORK_GUARD_H

typedef enum fork_party {
    FORK_PARTY_ENTRY,    /* ZEPHAPI's entry lock */
    FORK_PARTY_PROGRAMS, /* the watches of the programs started */
    FORK_PARTY_SESSIONS, /* the queues and child sessions */
    FORK_PARTY_COUNT
} FORK_PARTY;

typedef struct fork_hooks {
    void (*prepare)(void); /* each may be NULL */
    void (*parent)(void);
    void (*child)(void);
} FORK_HOOKS;

/* hooks must live as long as the process. */
void JoinForkGuard(FORK_PARTY party, const FORK_HOOKS *hooks);

#endif /* ZEPH_SERVICES_FORK_GUARD_H */
