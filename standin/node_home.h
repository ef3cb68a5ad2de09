/*
 * node_home.h - the stand-in node's home: what zephctl and the tests use to
 * set up a node home and to look at the node's state.
 *
 * A node home is a directory holding the node's profile QV.INI, whose key
 * QVCONFIGPATH names the configuration directory (response files NAME.RSP),
 * and the node's state in <home>/state:
 *   node.cfg     default configuration name, prepared configuration
 *   running      the running node: pid, configuration, file, start, phase
 *   local_lus    local LU definitions, one a line
 *   partner_lus  partner LU definitions, one a line
 *   lock         taken (flock) around every read-modify-write
 *   node.lock    held (fcntl write lock) by the node process while it lives
 * Every state file is replaced atomically (temporary file, fsync, rename).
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

/* Results of the node-home routines. */
#define NODE_HOME_OK 0
#define NODE_HOME_NOT_FOUND 1          /* no QV.INI in the directory, or none along DPATH */
#define NODE_HOME_BAD_ARGUMENT 2       /* a directory or name the node cannot use */
#define NODE_HOME_IO_ERROR 3           /* a file could not be created, read or written */
#define NODE_HOME_CORRUPT 4            /* a state file is not in the node's format */
#define NODE_HOME_BUSY 5               /* the state lock could not be had in time */
#define NODE_HOME_STOP_FAILED 6        /* the node process did not end */
#define NODE_HOME_ALIAS_IN_USE 7       /* the alias is defined for another name */
#define NODE_HOME_NAME_DEFINED 8       /* the name is defined with another alias */
#define NODE_HOME_ALT_ALIAS_IS_ALIAS 9 /* an alternate alias is the LU's own alias */
#define NODE_HOME_ALT_ALIAS_IN_USE 10  /* an alternate alias names another partner LU */

/* Sizes: paths, configuration names (8 characters and a NUL). */
#define NODE_PATH_LEN 4096
#define NODE_CONFIG_NAME_LEN 9

/* Phases of the node; the values are those QvkQueryStatus reports. */
#define NODE_PHASE_STOPPED 0u
#define NODE_PHASE_STARTING 1u
#define NODE_PHASE_ACTIVE 2u

/* The node as a whole. Strings are NUL-terminated; empty when not set. */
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
   alternate aliases (each without trailing blanks; may be empty). */
typedef struct node_partner_lu {
    char fqplu_name[18];
    char plu_alias[9];
    uint8_t default_routing_preference;
    uint8_t num_of_alt_aliases;
    char alt_aliases[255][9];
} NODE_PARTNER_LU;

/* The home along DPATH: the first directory holding QV.INI, made absolute. */
int FindNodeHome(char *home, size_t homeSize);

/*
 * Creates a ready node home in dir (created if missing, its parent must
 * exist), or completes one: QV.INI with QVCONFIGPATH=<dir>/config, the
 * configuration directory with a sample default configuration
 * <defaultConfigName>.RSP, and the state with that default configuration
 * name. What is there stays: an existing QV.INI is kept as it is and names
 * the configuration directory (NODE_HOME_CORRUPT when it names none);
 * existing response files and definitions are kept. created, when given,
 * receives the paths of the directories and files it created. The name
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
int ListPartnerLus(const char *dir, std::vector<NODE_PARTNER_LU> *lus);

/* Removes the definition of a local LU (its name, as listed) or of a
   partner LU (NETID.NAME, as listed), under the state lock. *deleted is 1
   when there was one, 0 when the name was not defined (not an error). */
int DeleteLocalLu(const char *dir, const char *luName, int *deleted);
int DeletePartnerLu(const char *dir, const char *fqpluName, int *deleted);

/* The alternate aliases that the last definition of the partner LU
   fqpluName dropped from the definition it replaced; empty when it
   dropped none or the LU is not defined. */
int GetDroppedAltAliases(const char *dir, const char *fqpluName, std::vector<std::string> *dropped);

/* A short English text for a NODE_HOME_* code. */
const char *DescribeNodeHomeResult(int rc);

#endif /* ZEPH_STANDIN_NODE_HOME_H */
