// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * tool_door.h - all that a tool built with the library (zephctl) may call
 * of it besides ZEPHAPI: the steps of the verbs run as a look that does
 * not act, the verb's account handed to the tool, the profile and
 * response-file reads that a node check needs, the name routines, and the
 * host as the library sees it (its name, its programs). The node itself is
 * seen through the node seam (node/node_queries.h).
 *
 * The door declares what it offers and includes nothing of the library's
 * layers: only the public headers. A tool may also include the leaf
 * routines every part shares (base/, except the profile reader
 * base/profile_value.h); tests/layers/check_tools_door.sh refuses any
 * other header of the repository under tools/, as the compiler opens
 * them. The names declared here that the layers also declare are the same
 * routines (api/tool_door.cpp sees both declarations).
 *
 * A look runs in the tool's thread, one at a time and never while a verb
 * runs, as the verbs do under ZEPHAPI's entry lock.
 */
#ifndef ZEPH_TOOL_DOOR_H
#define ZEPH_TOOL_DOOR_H

#include <stddef.h>
#include <stdint.h>

#include "api/ZEPHAPI.h"
#include "node/QVNCODES.h" /* the node's codes, to name them */

/* --- the node's profile and the response files --- */

/* The size of every path the configuration code forms; the profile's
   value buffer. */
#define ZEPH_PATH_MAX 260
/* The largest profile the library reads. */
#define ZEPH_PROFILE_MAX_SIZE (1024u * 1024u)

/* Profile lookup results (the node's own values). */
#define INI_OK 0u
#define INI_NO_PROFILE 47u   /* no QV.INI along DPATH */
#define INI_NO_KEY 48u       /* no key, no '=' after it, or an empty value */
#define INI_READ_FAILED 255u /* the profile cannot be read, or the value does not fit */

/* Where the library finds the node's profile QV.INI along DPATH. */
typedef enum profile_search {
    PROFILE_FOUND,
    PROFILE_NOT_FOUND,
    PROFILE_PATH_TOO_LONG, /* a DPATH entry cannot be joined with QV.INI */
} PROFILE_SEARCH;
PROFILE_SEARCH FindNodeProfile(char *path, size_t size);

/* 1 when dir holds a node profile QV.INI (a regular file), as the lookup
   along DPATH would take it; 0 otherwise. */
int HoldsNodeProfile(const char *dir);

/* The configuration directory, QV.INI's QVCONFIGPATH, as the start verb
   looks it up: INI_OK, INI_NO_PROFILE, INI_NO_KEY or INI_READ_FAILED.
   dir holds ZEPH_PATH_MAX bytes. */
uint32_t LookUpConfigDir(char dir[ZEPH_PATH_MAX]);

/* Reads dir/name.RSP into block as the start verb reads a running
   configuration; the failure in block's return codes. */
void ReadResponseFile(const char *dir, const char *name, START_ZEPH *block);

/* --- the blocks' fields --- */

/* The START_ZEPH fields a response file carries, as the keyword table maps
   them, in its order. */
typedef enum start_field_kind {
    START_FIELD_FQ_NAME, /* 17 bytes EBCDIC */
    START_FIELD_TEXT,    /* ASCII, blank-filled */
    START_FIELD_TIMER,   /* unsigned 16 bits; 0 takes defaultValue */
} START_FIELD_KIND;

typedef struct start_field {
    const char *name; /* the START_ZEPH member */
    START_FIELD_KIND kind;
    uint16_t offset, width; /* of that member */
    uint16_t defaultValue;  /* START_FIELD_TIMER: what a 0 in the request becomes */
} START_FIELD;

/* *count receives how many. */
const START_FIELD *StartRequestFields(size_t *count);

/* The domain-name suffix START_ZEPH puts in a request that leaves
   domain_name_suffix empty. */
const char *DefaultDomainSuffix(void);

/* --- names --- */

/* Converts n bytes through the library's tables; d may equal s. Returns n. */
uint32_t Asc2Bcd(unsigned char *d, const unsigned char *s, uint32_t n);
uint32_t Bcd2Asc(unsigned char *d, const unsigned char *s, uint32_t n);

/* The widths of a name (or of either part of a fully qualified one) and of
   a fully qualified name. */
#define NAME_PART_LEN 8
#define FQ_NAME_LEN 17

/* 0 when the 8-byte ASCII LU name is valid, 1 when not. */
uint16_t ValidateLuName(const unsigned char *luName);

/* 0 when the 17-byte ASCII name is a valid fully qualified name, 1 when
   not; netId and name (8 bytes each) receive its blank-padded parts. */
uint16_t ParseFqName(const unsigned char *fqName, unsigned char *netId, unsigned char *name);

/* Fills the '*' wildcards of nameTemplate from the host bits of addr under
   mask (both network byte order), rightmost wildcard from the lowest bits.
   generatedName may equal nameTemplate. */
void SxMap(unsigned char *generatedName, const unsigned char *nameTemplate, uint32_t templateLength,
           uint32_t addr, uint32_t mask);

/* The host bits of addr under mask, packed from bit 0 upward. */
uint32_t ExtractHostBits(uint32_t addr, uint32_t mask);

/* --- the host, as the library sees it --- */

/* Size of the host-name buffer that GetIpAddr fills for the local host. */
#define ZEPH_LOCAL_HOSTNAME_MAX 200

/* Resolves hostName (the local host when empty, whose name is then written
   into the caller's buffer of ZEPH_LOCAL_HOSTNAME_MAX bytes) to its first
   IPv4 address that is not loopback, network byte order: 0 found; 1 not
   found or only loopback, *ipAddrP unchanged. */
uint16_t GetIpAddr(uint32_t *ipAddrP, char *hostName);

/* The local host's name as the library takes it: 0, and name terminated;
   1 when it cannot be had. */
int LocalHostName(char *name, size_t size);

/* The file the library would run for program (found along PATH as its
   program start finds it; a name with '/' as it is): 0 and its path; -1
   when there is none (or it does not fit size). */
int FindProgramToRun(const char *program, char *path, size_t size);

/* The address of the node's APPC verb entry, that the loader names the
   node's library from. */
const void *NodeEntryAddress(void);

/* --- looks: a verb's own steps run without acting --- */

typedef enum look_status { LOOK_OK = 0, LOOK_FAILED = 1 } LOOK_STATUS;

/* The library's part of DEFINE_LOCAL_LU_ZEPH and DEFINE_PARTNER_LU, before
   the node is called: the block completed in place (name checked,
   wildcards filled, alias defaulted, a partner's routing preference
   forced); LOOK_FAILED with the library's codes in the block. */
LOOK_STATUS LookDefineLocalLu(DEFINE_LOCAL_LU_ZEPH *block);
LOOK_STATUS LookDefinePartnerLu(DEFINE_PARTNER_LU *block);

/* The way START_ZEPH takes under its lock. */
typedef enum look_branch {
    LOOK_BRANCH_NONE,    /* not decided: a step before it failed */
    LOOK_BRANCH_START,   /* the node runs no configuration: rewrite, set up, start */
    LOOK_BRANCH_COMPARE, /* it runs one: compare the request with it */
} LOOK_BRANCH;

/* The branch as the library's branch event names it ("start",
   "compare"); NULL for LOOK_BRANCH_NONE. LookBranchOfName is its inverse
   (LOOK_BRANCH_NONE for any other text). */
const char *LookBranchName(LOOK_BRANCH branch);
LOOK_BRANCH LookBranchOfName(const char *name);

/* The step of START_ZEPH's plan that failed. */
typedef enum look_step {
    LOOK_STEP_NONE,         /* none failed */
    LOOK_STEP_COMPLETE,     /* the request's name or its wildcards */
    LOOK_STEP_PROFILE,      /* the profile lookup: profileRc */
    LOOK_STEP_KERNEL_QUERY, /* the node's configurations */
    LOOK_STEP_COMPARE,      /* reading the running configuration */
    LOOK_STEP_REWRITE,      /* the rewrite of the default configuration */
} LOOK_STEP;

/* A configuration name, as the node's kernel query gives it (NUL ended). */
#define ZEPH_CONFIG_NAME_MAX 261

/* The node's configurations, by its kernel query. */
typedef struct look_node_configs {
    uint32_t queryRc; /* the query's result (0: the names hold) */
    char defaultName[ZEPH_CONFIG_NAME_MAX];
    char activeName[ZEPH_CONFIG_NAME_MAX]; /* "" when the node runs none */
} LOOK_NODE_CONFIGS;

/* The kernel query as START_ZEPH makes it; LOOK_FAILED (the codes in
   block) when it fails. */
LOOK_STATUS LookNodeConfigs(START_ZEPH *block, LOOK_NODE_CONFIGS *configs);

/* START_ZEPH's steps up to its branch, as the verb runs them: the request
   completed, the profile's configuration directory, the node's
   configurations, and in the comparison branch the comparison (in
   outcome). The start branch's rewrite waits for LookRewriteForStart. */
typedef struct start_look {
    LOOK_STEP failedStep;
    uint32_t profileRc;   /* the profile lookup's result (INI_*) */
    START_ZEPH completed; /* the request as completed (name, wildcards, defaults) */
    START_ZEPH outcome;   /* the block as the verb reports it: compared, and its codes */
    char configPath[ZEPH_PATH_MAX];
    LOOK_NODE_CONFIGS configs;
    LOOK_BRANCH branch;
    void *plan; /* the library's own, for the rewrite; EndStartLook frees it */
} START_LOOK;

/* LOOK_OK when every step succeeded; outcome holds what the verb would
   report up to there. EndStartLook must follow, whatever the result. */
LOOK_STATUS LookAtStart(const START_ZEPH *request, START_LOOK *look);
/* The start branch's rewrite of the default configuration with the
   completed request into outputDir/ZEPH.RSP; LOOK_FAILED with the codes in
   look->outcome. */
LOOK_STATUS LookRewriteForStart(START_LOOK *look, const char *outputDir);
void EndStartLook(START_LOOK *look);

/* The request as the verb completes it (its name, wildcards and defaults),
   with the codes of a refusal. */
void CompleteStartRequestLook(const START_ZEPH *request, START_ZEPH *completed);

/* --- the verb's account, handed to the tool --- */

/* One event of the verb in progress. The strings live until the sink
   returns. */
typedef struct verb_event {
    const char *verb;  /* START_ZEPH, ... */
    const char *event; /* verb_start, branch, failure, verb_end, ... */
    const char *json;  /* the event as ZEPH_TRACE_EVENT writes it, '\n' included */
    size_t jsonLength;
} VERB_EVENT;

typedef void (*VERB_EVENT_SINK)(void *context, const VERB_EVENT *event);

/* Every event from the next verb on goes to sink (with context) as well as
   to the caller's trace targets; NULL: none. Set before a verb and cleared
   after it, never while one runs. */
void SetVerbEventSink(VERB_EVENT_SINK sink, void *context);

/* The bracket of a look that issues no verb: its account goes to the sink
   alone, never to the caller's targets; closed with the codes the verb
   would report. */
void LookStart(const char *verb);
void LookEnd(uint16_t primaryRc, uint32_t secondaryRc);

/* The account of a transaction of LU steps that the tool hands the node
   through its view (apply): a bracket of its own, verb "LU_TRANSACTION",
   to the caller's targets and the sink alike. The start names the steps
   by kind; the end says "committed" or "rolled_back", a rollback's cause
   and the step (from 1) the node refused (0 for none), with the codes
   given (0 for a commit). */
typedef struct lu_transaction_steps {
    size_t steps, localDeletes, partnerDeletes, localDefines, partnerDefines;
} LU_TRANSACTION_STEPS;
void LuTransactionStart(const LU_TRANSACTION_STEPS *steps);
void LuTransactionEnd(int committed, const char *cause, size_t failedStep, uint16_t primaryRc,
                      uint32_t secondaryRc);

#endif /* ZEPH_TOOL_DOOR_H */
