// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * node_queries.h - what a tool may know of a node's state, and the one way
 * it asks: a record of functions, as the library's services record is.
 *
 * zephctl sees a node only through the record GetNodeQueries() returns:
 * where the node home is, the node's configurations, phase and pid, its
 * local and partner LU definitions, the alternate aliases a redefinition
 * dropped, and the node-home commands (init, reset, LU delete). The record
 * is bound at run time (GetDefaultNodeQueries below): the stand-in node's
 * library exports its own (standin/node_queries.cpp); another node exports
 * its record from its library or names a plugin in its profile; tests
 * install a record of their own with SetNodeQueries().
 *
 * Every member gets the record's context first and returns a NODE_HOME_*
 * code (0 on success); none prints. Strings are NUL-terminated.
 */
#ifndef ZEPH_NODEVIEW_NODE_QUERIES_H
#define ZEPH_NODEVIEW_NODE_QUERIES_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

/* Results of the queries. */
#define NODE_HOME_OK 0
#define NODE_HOME_NOT_FOUND 1          /* no node home in the directory, or none along DPATH */
#define NODE_HOME_BAD_ARGUMENT 2       /* a directory or name the node cannot use */
#define NODE_HOME_IO_ERROR 3           /* a file could not be created, read or written */
#define NODE_HOME_CORRUPT 4            /* a state file is not in the node's format */
#define NODE_HOME_BUSY 5               /* the state lock could not be had in time */
#define NODE_HOME_STOP_FAILED 6        /* the node process did not end */
#define NODE_HOME_ALIAS_IN_USE 7       /* the alias is defined for another name */
#define NODE_HOME_NAME_DEFINED 8       /* the name is defined with another alias */
#define NODE_HOME_ALT_ALIAS_IS_ALIAS 9 /* an alternate alias is the LU's own alias */
#define NODE_HOME_ALT_ALIAS_IN_USE 10  /* an alternate alias names another partner LU */
#define NODE_HOME_NO_VIEW 11           /* the node offers no view of its state */

/* Sizes: paths, configuration names (8 characters and a NUL). */
#define NODE_PATH_LEN 4096
#define NODE_CONFIG_NAME_LEN 9

/* Phases of the node; the values are those QvkQueryStatus reports. */
#define NODE_PHASE_STOPPED 0u
#define NODE_PHASE_STARTING 1u
#define NODE_PHASE_ACTIVE 2u

/* The node as a whole. Strings are empty when not set. */
typedef struct node_status {
    char home[NODE_PATH_LEN];                   /* the node home, absolute */
    char config_dir[NODE_PATH_LEN];             /* QVCONFIGPATH of QV.INI */
    char default_config[NODE_CONFIG_NAME_LEN];  /* default configuration */
    char prepared_config[NODE_CONFIG_NAME_LEN]; /* last accepted by QVSETUP.EXE */
    char prepared_file[NODE_PATH_LEN];          /* its response file */
    char active_config[NODE_CONFIG_NAME_LEN];   /* running configuration */
    char active_file[NODE_PATH_LEN];            /* its response file */
    int32_t pid;                                /* node process; 0 when stopped */
    uint32_t phase;                             /* NODE_PHASE_* */
    int64_t started;                            /* start time, Unix seconds; 0 stopped */
} NODE_STATUS;

/* A local LU definition as the node keeps it. Names and aliases are ASCII,
   without their trailing blanks; the other fields are as the block gave them. */
typedef struct node_local_lu {
    char lu_name[9];
    char lu_alias[9];
    uint8_t nau_address;
    uint8_t external_support;
    unsigned char host_link_name[8];
    unsigned char lu_model_name[7];
    uint8_t register_to_dns;
} NODE_LOCAL_LU;

/* A partner LU definition: fully qualified name NETID.NAME, alias and the
   alternate aliases (each without trailing blanks; may be empty; at most
   255, as the verb's block counts them). Only the aliases it has take
   room: a listed partner without any costs a few dozen bytes.

   The partner's address as the definition gave it: its host name when one
   was given (at most NODE_PARTNER_ADDRESS_MAX bytes), else its IPv4
   address in dotted form, else "" (none given). address_known is 0 when
   the node did not keep the address (a definition made before it did);
   address is then "". A short address takes no room of its own. */
#define NODE_PARTNER_ADDRESS_MAX 220
typedef struct node_partner_lu {
    char fqplu_name[18];
    char plu_alias[9];
    uint8_t default_routing_preference;
    uint8_t address_known;
    std::vector<std::string> alt_aliases;
    std::string address;
} NODE_PARTNER_LU;

/* The most alternate aliases a partner LU has (the block's count is a byte). */
#define NODE_MAX_ALT_ALIASES 255

/* One step of a trial (trial_lu_steps): a definition as the node's APPC
   verb makes it, or a deletion as delete_local_lu/delete_partner_lu makes
   it (of local.lu_name, of partner.fqplu_name). */
#define NODE_STEP_DEFINE_LOCAL 1
#define NODE_STEP_DEFINE_PARTNER 2
#define NODE_STEP_DELETE_LOCAL 3
#define NODE_STEP_DELETE_PARTNER 4
typedef struct node_lu_step {
    int action;              /* NODE_STEP_* */
    NODE_LOCAL_LU local;     /* the local steps' LU */
    NODE_PARTNER_LU partner; /* the partner steps' LU */
} NODE_LU_STEP;

typedef struct node_queries {
    void *context;
    /* The node home along DPATH, absolute. NODE_HOME_NOT_FOUND when none;
       NODE_HOME_BAD_ARGUMENT when an entry is too long to search (the
       library's rule: never passed over). */
    int (*find_home)(void *context, char *home, size_t homeSize);
    /* The node's state; a node process that has died is reported stopped. */
    int (*get_status)(void *context, const char *home, NODE_STATUS *status);
    /* The definitions, in the order they were made. */
    int (*list_local_lus)(void *context, const char *home, std::vector<NODE_LOCAL_LU> *lus);
    int (*list_partner_lus)(void *context, const char *home, std::vector<NODE_PARTNER_LU> *lus);
    /* The alternate aliases that the last definition of fqpluName dropped
       from the one it replaced; empty when none or not defined. */
    int (*get_dropped_alt_aliases)(void *context, const char *home, const char *fqpluName,
                                   std::vector<std::string> *dropped);
    /* Creates or completes a node home in dir (missing parents made);
       created receives what it made. A failure leaves what was there. */
    int (*init_home)(void *context, const char *dir, const char *defaultConfigName,
                     std::vector<std::string> *created);
    /* Stops a running node and erases its definitions and running state. */
    int (*reset)(void *context, const char *home);
    /* Removes one definition; *deleted 1 when there was one, else 0. */
    int (*delete_local_lu)(void *context, const char *home, const char *luName, int *deleted);
    int (*delete_partner_lu)(void *context, const char *home, const char *fqpluName, int *deleted);
    /* A short English text for a NODE_HOME_* code. */
    const char *(*describe_result)(void *context, int rc);
    /* A text for a failed kernel query's result (QvkQueryServices,
       QvkQueryStatus), or NULL when the node does not know it. */
    const char *(*describe_query_result)(void *context, uint32_t rc);

    /* Lookups, O(log n) in the LUs held. *found is 1 and lu the definition
       when there is one, else *found is 0. By alias, a partner LU is the one
       whose alias or one of whose alternate aliases is alias (the caller
       tells which by comparing); an empty alias finds nothing. */
    int (*find_local_lu)(void *context, const char *home, const char *luName, NODE_LOCAL_LU *lu,
                         int *found);
    int (*find_local_lu_by_alias)(void *context, const char *home, const char *alias,
                                  NODE_LOCAL_LU *lu, int *found);
    int (*find_partner_lu)(void *context, const char *home, const char *fqpluName,
                           NODE_PARTNER_LU *lu, int *found);
    int (*find_partner_lu_by_alias)(void *context, const char *home, const char *alias,
                                    NODE_PARTNER_LU *lu, int *found);
    /* Tries the steps in order by the node's own rules and changes nothing:
       (*results)[i] is the NODE_HOME_* code the node would give step i after
       the steps before it (NODE_HOME_OK, NODE_HOME_NAME_DEFINED,
       NODE_HOME_ALIAS_IN_USE, NODE_HOME_ALT_ALIAS_IS_ALIAS,
       NODE_HOME_ALT_ALIAS_IN_USE, NODE_HOME_BAD_ARGUMENT, ...). A refused step
       changes nothing for the steps after it; deleting a name not defined is
       NODE_HOME_OK. The return is NODE_HOME_OK when the trial could be made
       (results then has one code per step), else the store's error. */
    int (*trial_lu_steps)(void *context, const char *home, const std::vector<NODE_LU_STEP> &steps,
                          std::vector<int> *results);
    /* Removes these definitions all at once or none: *deleted receives the
       number there were (names not defined are passed over). */
    int (*delete_lus)(void *context, const char *home, const std::vector<std::string> &localNames,
                      const std::vector<std::string> &partnerNames, int *deleted);
    /* An administrator's exclusive hold on the node home, beside the node's
       own per-verb locking (the holder's own definition verbs still run):
       waits up to waitMs, then NODE_HOME_BUSY. *hold is the holder's token
       for release_home; a second hold, even in the same process, waits. */
    int (*hold_home)(void *context, const char *home, int waitMs, void **hold);
    void (*release_home)(void *context, void *hold);

    /* The node's log. path receives the file the node writes its log to,
       or "" when the log is in the system journal (a node run by
       systemd), where the unit's journal is read instead. May be NULL in
       a record of a node that keeps no log of its own. */
    int (*get_log)(void *context, const char *home, char *path, size_t size);
} NODE_QUERIES;

/* The node's own record. A tool links the run-time binding
   (node/node_view_binding.cpp, library zeph_node_seam_binding): the
   record of the node's library loaded in the process (its entry
   NODE_QUERIES_ENTRY), else of the plugin the node's profile names, else a
   record whose every member returns NODE_HOME_NO_VIEW. A node's own tests
   may link the node's record as this function instead. */
const NODE_QUERIES *GetDefaultNodeQueries(void);

/* The C-linkage entry by which a node's library, or a plugin, offers its
   record at run time: the record when recordSize is sizeof(NODE_QUERIES)
   as the caller was built, NULL when the node's record has another layout. */
#define NODE_QUERIES_ENTRY "QvnNodeQueries"
typedef const NODE_QUERIES *(*NODE_QUERIES_ENTRY_FN)(size_t recordSize);

/* The profile key (in QV.INI, found along DPATH) naming a plugin that
   exports NODE_QUERIES_ENTRY, for a node whose library does not: an
   absolute path to a regular file writable by its owner only, owned by
   root or the user. Profiles larger than NODE_VIEW_PROFILE_MAX are not
   searched for it. */
#define NODE_VIEW_PROFILE_KEY "QVNODEVIEW"
#define NODE_VIEW_PROFILE_MAX (1u << 20)

/* The record installed over the default; the header holds it, so that the
   seam is this header and the node's implementation, nothing else. */
inline const NODE_QUERIES *&InstalledNodeQueries(void) {
    static const NODE_QUERIES *installed = nullptr;
    return installed;
}
/* The record in use: the one installed, else the default. */
inline const NODE_QUERIES *GetNodeQueries(void) {
    const NODE_QUERIES *q = InstalledNodeQueries();
    return q ? q : GetDefaultNodeQueries();
}
/* Installs q (NULL: the default again); the caller keeps q alive. */
inline void SetNodeQueries(const NODE_QUERIES *q) {
    InstalledNodeQueries() = q;
}

#endif /* ZEPH_NODEVIEW_NODE_QUERIES_H */
