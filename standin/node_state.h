// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * node_state.h - the stand-in node's state files: their record format,
 * the state lock, atomic replacement, the running node and its liveness.
 * Internal to the stand-in node.
 */
#ifndef ZEPH_STANDIN_NODE_STATE_H
#define ZEPH_STANDIN_NODE_STATE_H

#include <stdint.h>
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "standin/node_home.h"

/* State files, relative to the node home. */
#define NODE_STATE_DIR "state"
#define NODE_CFG_FILE "node.cfg"
#define NODE_RUNNING_FILE "running"
#define NODE_STATE_LOCK_FILE "lock"
#define NODE_PROCESS_LOCK_FILE "node.lock"
#define NODE_HOLD_FILE "hold"
#define NODE_PROFILE "QV.INI"
#define NODE_PROFILE_KEY "QVCONFIGPATH"

/* How long a writer waits for the state lock before giving up. */
#define NODE_STATE_LOCK_WAIT_MS 10000u

/*
 * One line of a state file: key=value fields separated by one blank, in
 * key order. Values are escaped: blanks, '%', '=', control characters and
 * bytes above 0x7E become %XX, so any bytes survive a round trip.
 */
typedef std::map<std::string, std::string> STATE_RECORD;

std::string FormatStateLine(const STATE_RECORD &record);
/* 0, or -1 when the line is not in the format. */
int ParseStateLine(const std::string &line, STATE_RECORD *record);
/* The value of key, or "" when the record has none. */
std::string GetStateField(const STATE_RECORD &record, const char *key);

/* <home>/<rel> into path; NODE_HOME_BAD_ARGUMENT when it does not fit. */
int FormHomePath(char *path, size_t size, const char *home, const char *rel);
/* <home>/state/<name>. */
int FormStatePath(char *path, size_t size, const char *home, const char *name);

/* Opens a file of the node home without waiting (O_NONBLOCK, cleared once
   open) and only if it is a regular file: a FIFO or a device at its name
   would otherwise block the open for good. flags as for open(2), O_CLOEXEC
   added. The descriptor, or -1 with errno set (EINVAL: not a regular file). */
int OpenStateFile(const char *path, int flags, mode_t mode);
/* The one opening of a file the node keeps open or locks in the state
   directory (the state lock, the hold, the node's life lock, the store):
   the directory made when missing, the file created 0644 and opened
   read-write as OpenStateFile does. NODE_HOME_CORRUPT for a link or
   anything but a regular file at the name, NODE_HOME_IO_ERROR else. */
int OpenStateDirFile(const char *home, const char *name, int *fd);

/* Reads every record of a state file; a missing file holds none, anything
   but a regular file is NODE_HOME_CORRUPT. */
int ReadStateFile(const char *home, const char *name, std::vector<STATE_RECORD> *records);
/* Replaces a state file atomically by these records. */
int WriteStateFile(const char *home, const char *name, const std::vector<STATE_RECORD> &records);
/* Writes data to path atomically (temporary file beside it, fsync,
   rename, fsync of the directory); mode for a newly created file. */
int ReplaceFileAtomically(const char *path, const std::string &data, mode_t mode);

/* The state lock around a read-modify-write; waits a bounded time. */
int LockNodeState(const char *home, int *lockFd);
void UnlockNodeState(int lockFd);

/* node.cfg */
typedef struct node_config {
    char default_config[NODE_CONFIG_NAME_LEN];
    char prepared_config[NODE_CONFIG_NAME_LEN];
    char prepared_file[NODE_PATH_LEN];
} NODE_CONFIG;

int ReadNodeConfig(const char *home, NODE_CONFIG *config);
/* Writes node.cfg; the caller holds the state lock. */
int WriteNodeConfig(const char *home, const NODE_CONFIG *config);
/* Records a configuration that QVSETUP.EXE accepted (takes the lock). */
int SetPreparedConfig(const char *home, const char *name, const char *file);

/* The running-node record: written by QVSTART, cleared by the node or QVSTOP. */
typedef struct running_node {
    int present;
    int32_t pid;
    uint32_t phase; /* NODE_PHASE_STARTING or NODE_PHASE_ACTIVE as recorded */
    int64_t started;
    char config[NODE_CONFIG_NAME_LEN];
    char file[NODE_PATH_LEN];
} RUNNING_NODE;

int ReadRunningNode(const char *home, RUNNING_NODE *node);
/* The caller holds the state lock for both. */
int WriteRunningNode(const char *home, const RUNNING_NODE *node);
int ClearRunningNode(const char *home);

/*
 * The node process holds a write lock on node.lock while it lives, so a
 * process that has died, even by SIGKILL, no longer holds it. The holder's
 * pid, 0 when nobody holds it, -1 when the lock file cannot be opened.
 */
pid_t GetNodeLockHolder(const char *home);
/* Taken by the node process; the descriptor stays open for its life. */
int HoldNodeLock(const char *home, int *lockFd);

/* The phase of the node: the recorded one when the recorded process still
   holds the node lock, NODE_PHASE_STOPPED otherwise (node cleared). */
int GetLiveNode(const char *home, RUNNING_NODE *node);

/* Stops the running node (SIGTERM, a bounded wait, then SIGKILL) and
   clears its record; NODE_HOME_OK also when no node runs. */
int StopNode(const char *home);

/* The configuration name of a response file: its base name without
   ".RSP" (any case); 0, or NODE_HOME_BAD_ARGUMENT when that is not 1 to 8
   characters of A-Z a-z 0-9 $ @ # _ -. */
int GetConfigName(const char *file, char *name, size_t nameSize);
/* 0 when name is a configuration name as above. */
int CheckConfigName(const char *name);

/* NODE_HOME_OK when dir holds the profile QV.INI, NODE_HOME_NOT_FOUND
   when not. */
int CheckNodeHome(const char *dir);

/* The value of key (in capitals) in the profile QV.INI of home, read as
   the library's lookup reads it (FindProfileValue: the first occurrence of
   the key's text counts, case and trailing blanks kept); NODE_HOME_CORRUPT
   when the library would find no value there. */
int GetProfileValue(const char *home, const char *key, char *value, size_t valueSize);

/* Bounded copy of a string into a fixed buffer; -1 when it does not fit. */
int CopyString(char *dst, size_t size, const std::string &src);

#endif /* ZEPH_STANDIN_NODE_STATE_H */
