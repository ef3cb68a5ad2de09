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
 *
 * The record crosses a dlopen boundary between programs built apart: it
 * holds C types only, lists come back through callbacks, and its layout
 * carries a version checked at binding. The header is usable from C; a
 * C++ tool's values of these records are node/node_values.h.
 */
#ifndef ZEPH_NODEVIEW_NODE_QUERIES_H
#define ZEPH_NODEVIEW_NODE_QUERIES_H

#include <stddef.h>
#include <stdint.h>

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
#define NODE_HOME_REFUSED 12           /* the node refused a step: nothing changed */
#define NODE_HOME_LAYOUT 13            /* the node's view is of another layout */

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
   NODE_MAX_ALT_ALIASES, as the verb's block counts them).

   The partner's address as the definition gave it: its host name when one
   was given (at most NODE_PARTNER_ADDRESS_MAX bytes), else its IPv4
   address in dotted form, else "" (none given). address_known is 0 when
   the node did not keep the address (a definition made before it did);
   address is then "".

   The aliases and the address are the passer's: a record handed to a
   callback is valid for that call only, one handed to the node for the
   call it is handed to. */
#define NODE_PARTNER_ADDRESS_MAX 220
#define NODE_MAX_ALT_ALIASES 255
typedef struct node_partner_lu {
    char fqplu_name[18];
    char plu_alias[9];
    uint8_t default_routing_preference;
    uint8_t address_known;
    uint8_t reserved[3];
    uint32_t alt_alias_count;       /* at most NODE_MAX_ALT_ALIASES */
    const char *const *alt_aliases; /* alt_alias_count NUL-terminated aliases */
    const char *address;            /* NUL-terminated; never NULL */
} NODE_PARTNER_LU;

/* One step of a trial or a transaction: a definition as the node's APPC
   verb makes it (every field the verb hands the node), or a deletion as
   delete_local_lu/delete_partner_lu makes it (of local.lu_name, of
   partner.fqplu_name). */
#define NODE_STEP_DEFINE_LOCAL 1
#define NODE_STEP_DEFINE_PARTNER 2
#define NODE_STEP_DELETE_LOCAL 3
#define NODE_STEP_DELETE_PARTNER 4
typedef struct node_lu_step {
    int32_t action;          /* NODE_STEP_* */
    NODE_LOCAL_LU local;     /* the local steps' LU */
    NODE_PARTNER_LU partner; /* the partner steps' LU */
} NODE_LU_STEP;

/* The node's answer to a step: result a NODE_HOME_* code, and the return
   codes the node's APPC verb gives the same definition (a delete's are
   those of success, or of the node's failure). */
typedef struct node_step_result {
    int32_t result;
    uint32_t secondary_rc;
    uint16_t primary_rc;
    uint16_t reserved;
} NODE_STEP_RESULT;

/* The node's names for a return code pair of its APPC verbs: static texts
   of the node's, valid while its library is loaded. kind tells a caller
   how to take it. */
#define NODE_CODE_OK 0u
#define NODE_CODE_PARAMETER_CHECK 1u /* the block holds what the node cannot define */
#define NODE_CODE_FAILURE 2u         /* a conflict, or the node could not do it */
typedef struct node_code_text {
    const char *primary_name;
    const char *secondary_name; /* "" for none */
    const char *meaning;
    uint32_t kind; /* NODE_CODE_* */
} NODE_CODE_TEXT;

/* Callbacks through which the node hands out what it lists: each gets the
   caller's arg and one item (valid for the call); a return other than 0
   ends the listing, which then returns that value. */
typedef int (*NODE_LOCAL_LU_FN)(void *arg, const NODE_LOCAL_LU *lu);
typedef int (*NODE_PARTNER_LU_FN)(void *arg, const NODE_PARTNER_LU *lu);
typedef int (*NODE_TEXT_FN)(void *arg, const char *text);

/* The record's layout: a node's record of another layout is refused when
   the view is bound. It changes with any change of the record or of the
   records above; layout stays the record's first member in every one. */
#define NODE_QUERIES_LAYOUT 2u

typedef struct node_queries {
    uint32_t layout; /* NODE_QUERIES_LAYOUT as the node was built */
    uint32_t reserved;
    void *context;
    /* The node home along DPATH, absolute. NODE_HOME_NOT_FOUND when none;
       NODE_HOME_BAD_ARGUMENT when an entry is too long to search (the
       library's rule: never passed over). */
    int (*find_home)(void *context, char *home, size_t homeSize);
    /* The node's state; a node process that has died is reported stopped. */
    int (*get_status)(void *context, const char *home, NODE_STATUS *status);
    /* The definitions, in the order they were made, one call of each a
       definition. */
    int (*list_local_lus)(void *context, const char *home, NODE_LOCAL_LU_FN each, void *arg);
    int (*list_partner_lus)(void *context, const char *home, NODE_PARTNER_LU_FN each, void *arg);
    /* The alternate aliases that the last definition of fqpluName dropped
       from the one it replaced, one call of each an alias; none when none
       or not defined. */
    int (*get_dropped_alt_aliases)(void *context, const char *home, const char *fqpluName,
                                   NODE_TEXT_FN each, void *arg);
    /* Creates or completes a node home in dir (missing parents made);
       each (may be NULL) gets every path it made. A failure leaves what
       was there. */
    int (*init_home)(void *context, const char *dir, const char *defaultConfigName,
                     NODE_TEXT_FN each, void *arg);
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
    /* The node's names for a return code pair its APPC entry gives the
       definition verbs: 1 and *text filled when the node knows the pair,
       else 0. */
    int (*describe_verb_result)(void *context, uint16_t primaryRc, uint32_t secondaryRc,
                                NODE_CODE_TEXT *text);

    /* Lookups, O(log n) in the LUs held. *found is 1 and lu the definition
       (for a partner LU: each called once with it) when there is one, else
       *found is 0. By alias, a partner LU is the one whose alias or one of
       whose alternate aliases is alias (the caller tells which by
       comparing); an empty alias finds nothing. */
    int (*find_local_lu)(void *context, const char *home, const char *luName, NODE_LOCAL_LU *lu,
                         int *found);
    int (*find_local_lu_by_alias)(void *context, const char *home, const char *alias,
                                  NODE_LOCAL_LU *lu, int *found);
    int (*find_partner_lu)(void *context, const char *home, const char *fqpluName,
                           NODE_PARTNER_LU_FN each, void *arg, int *found);
    int (*find_partner_lu_by_alias)(void *context, const char *home, const char *alias,
                                    NODE_PARTNER_LU_FN each, void *arg, int *found);
    /* Tries the steps in order by the node's own rules and changes nothing:
       results[i] (count of them, the caller's) is the node's answer to step
       i after the steps before it (NODE_HOME_OK, NODE_HOME_NAME_DEFINED,
       NODE_HOME_ALIAS_IN_USE, NODE_HOME_ALT_ALIAS_IS_ALIAS,
       NODE_HOME_ALT_ALIAS_IN_USE, NODE_HOME_BAD_ARGUMENT, ...). A refused
       step changes nothing for the steps after it; deleting a name not
       defined is NODE_HOME_OK. The return is NODE_HOME_OK when the trial
       could be made (every result then set), else the store's error. */
    int (*trial_lu_steps)(void *context, const char *home, const NODE_LU_STEP *steps, size_t count,
                          NODE_STEP_RESULT *results);
    /* Runs the steps in order as one transaction: when the node accepts
       every one, all of them land, durable when the call returns, and the
       return is NODE_HOME_OK; when it refuses one (NODE_HOME_REFUSED) or
       the store fails (its error), none does. results[i] is the node's
       answer to step i, as a trial gives it; a step the store failed at, or
       did not reach, has the store's error. May be NULL in the record of a
       node that cannot: its tools issue the steps one by one. */
    int (*commit_lu_steps)(void *context, const char *home, const NODE_LU_STEP *steps, size_t count,
                           NODE_STEP_RESULT *results);
    /* Removes these definitions all at once or none: *deleted receives the
       number there were (names not defined are passed over). */
    int (*delete_lus)(void *context, const char *home, const char *const *localNames,
                      size_t localCount, const char *const *partnerNames, size_t partnerCount,
                      int *deleted);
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

#if defined(__cplusplus)
#define NODE_QUERIES_ASSERT static_assert
#else
#define NODE_QUERIES_ASSERT _Static_assert
#endif
/* The records' layouts on the LP64 hosts the node runs on. */
NODE_QUERIES_ASSERT(sizeof(NODE_LOCAL_LU) == 36, "NODE_LOCAL_LU layout");
NODE_QUERIES_ASSERT(sizeof(NODE_PARTNER_LU) == 56, "NODE_PARTNER_LU layout");
NODE_QUERIES_ASSERT(offsetof(NODE_PARTNER_LU, alt_aliases) == 40, "NODE_PARTNER_LU layout");
NODE_QUERIES_ASSERT(sizeof(NODE_LU_STEP) == 96, "NODE_LU_STEP layout");
NODE_QUERIES_ASSERT(sizeof(NODE_STEP_RESULT) == 12, "NODE_STEP_RESULT layout");
NODE_QUERIES_ASSERT(offsetof(NODE_QUERIES, layout) == 0, "the layout comes first");
NODE_QUERIES_ASSERT(offsetof(NODE_QUERIES, get_log) == 23 * sizeof(void *), "NODE_QUERIES layout");

/* The C-linkage entry by which a node's library, or a plugin, offers its
   record at run time. layout is the caller's NODE_QUERIES_LAYOUT; the node
   returns its record whatever its layout, and the binding refuses a record
   whose layout is not the caller's (every member then answers
   NODE_HOME_LAYOUT, whose text names both). */
#define NODE_QUERIES_ENTRY "QvnNodeQueries"
typedef const NODE_QUERIES *(*NODE_QUERIES_ENTRY_FN)(uint32_t layout);

/* The profile key (in QV.INI, found along DPATH) naming a plugin that
   exports NODE_QUERIES_ENTRY, for a node whose library does not: an
   absolute path to a regular file writable by its owner only, owned by
   root or the user. Profiles larger than NODE_VIEW_PROFILE_MAX are not
   searched for it. */
#define NODE_VIEW_PROFILE_KEY "QVNODEVIEW"
#define NODE_VIEW_PROFILE_MAX (1u << 20)

#if defined(__cplusplus)
/* The node's own record. A tool links the run-time binding
   (node/node_view_binding.cpp, library zeph_node_seam_binding): the
   record of the node's library loaded in the process (its entry
   NODE_QUERIES_ENTRY), else of the plugin the node's profile names, else a
   record whose every member returns NODE_HOME_NO_VIEW. A node's own tests
   may link the node's record as this function instead. */
const NODE_QUERIES *GetDefaultNodeQueries(void);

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

#endif

#endif /* ZEPH_NODEVIEW_NODE_QUERIES_H */
