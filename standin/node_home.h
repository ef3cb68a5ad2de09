// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * node_home.h - the stand-in node's home: what zephctl and the tests use to
 * set up a node home and to look at the node's state.
 *
 * A node home is a directory holding the node's profile QV.INI, whose key
 * QVCONFIGPATH names the configuration directory (response files NAME.RSP),
 * and the node's state in <home>/state:
 *   node.cfg     default configuration name, prepared configuration
 *   running      the running node: pid, configuration, file, start, phase
 *   lus.db       the LU definitions (SQLite, WAL: lus.db-wal, lus.db-shm)
 *   lock         taken (flock) around every read-modify-write
 *   node.lock    held (fcntl write lock) by the node process while it lives
 * Every state file is replaced atomically (temporary file, fsync, rename);
 * every change of lus.db is one transaction, durable when it returns.
 *
 * The node's programs and libqvnode.so find the home along the
 * ':'-separated environment variable DPATH: the first directory that holds
 * QV.INI. The routines below take the home directory explicitly.
 *
 * Every routine returns a NODE_HOME_* code (0 on success) and never prints.
 */
#ifndef ZEPH_STANDIN_NODE_HOME_H
#define ZEPH_STANDIN_NODE_HOME_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

/* The result codes, sizes, phases and records are the node seam's
   (node/node_queries.h): zephctl sees them through it. */
#include "node/node_values.h"

/* The home along DPATH: the first directory holding QV.INI, made absolute,
   searched as the library searches (base/path_list.h): an entry too long
   for the name ends the search, NODE_HOME_BAD_ARGUMENT. */
int FindNodeHome(char *home, size_t homeSize);

/*
 * Creates a ready node home in dir (created if missing, with its missing
 * parents, mode 0755), or completes one: QV.INI with QVCONFIGPATH=<dir>/config, the
 * configuration directory with a sample default configuration
 * <defaultConfigName>.RSP, and the state with that default configuration
 * name. What is there stays: an existing QV.INI is kept as it is and names
 * the configuration directory (NODE_HOME_CORRUPT when it names none);
 * existing response files and definitions are kept. created, when given,
 * receives the paths of the directories and files it created; a failed
 * init removes them again, leaving what it found. The name
 * has 1 to 8 characters of A-Z a-z 0-9 $ @ # _ - and is not ZEPH (the name
 * of the file START_ZEPH writes). dir must give a configuration path of at
 * most 259 characters and hold no ':' (it goes into DPATH) or control
 * characters.
 */
int InitNodeHome(const char *dir, const char *defaultConfigName,
                 std::vector<std::string> *created = nullptr);

/* Stops a running node and erases the definitions, the running and the
   prepared state; the default configuration name and the files stay. */
int ResetNode(const char *dir);

/* The node's state. A node process that has died is reported stopped. */
int GetNodeStatus(const char *dir, NODE_STATUS *status);

/* The definitions, in the order they were made. */
int ListLocalLus(const char *dir, std::vector<NODE_LOCAL_LU> *lus);
int ListPartnerLus(const char *dir, std::vector<NodePartnerLu> *lus);

/* Removes the definition of a local LU (its name, as listed) or of a
   partner LU (NETID.NAME, as listed), in one transaction. *deleted is 1
   when there was one, 0 when the name was not defined (not an error). */
int DeleteLocalLu(const char *dir, const char *luName, int *deleted);
int DeletePartnerLu(const char *dir, const char *fqpluName, int *deleted);
/* Removes all of these or none, in one transaction; *deleted the number
   there were. */
int DeleteLus(const char *dir, const std::vector<std::string> &localNames,
              const std::vector<std::string> &partnerNames, int *deleted);

/* Lookups by name and by alias (a partner LU also by an alternate alias),
   each one indexed query: *found 1 and lu the definition, or *found 0. */
int FindLocalLu(const char *dir, const char *luName, NODE_LOCAL_LU *lu, int *found);
int FindLocalLuByAlias(const char *dir, const char *alias, NODE_LOCAL_LU *lu, int *found);
int FindPartnerLu(const char *dir, const char *fqpluName, NodePartnerLu *lu, int *found);
int FindPartnerLuByAlias(const char *dir, const char *alias, NodePartnerLu *lu, int *found);

/* The steps as the node's definition verbs and deletes would take them,
   in one transaction rolled back at the end: one NODE_HOME_* code a step
   (see trial_lu_steps in node/node_queries.h). */
int TrialLuSteps(const char *dir, const std::vector<NodeLuStep> &steps, std::vector<int> *results);

/* The alternate aliases that the last definition of the partner LU
   fqpluName dropped from the definition it replaced; empty when it
   dropped none or the LU is not defined. */
int GetDroppedAltAliases(const char *dir, const char *fqpluName, std::vector<std::string> *dropped);

/* The administrator's hold on the node home: an exclusive flock on
   <home>/state/hold, apart from the state lock every verb takes, so the
   holder's own definitions still run. Waits up to waitMs, then
   NODE_HOME_BUSY; *hold is released by ReleaseNodeHome. */
int HoldNodeHome(const char *dir, int waitMs, void **hold);
void ReleaseNodeHome(void *hold);

/* A short English text for a NODE_HOME_* code. */
const char *DescribeNodeHomeResult(int rc);

#endif /* ZEPH_STANDIN_NODE_HOME_H */
