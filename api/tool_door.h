// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * tool_door.h - all that a tool built with the library (zephctl) may use
 * of it besides ZEPHAPI: the steps of the verbs run as a look that does
 * not act, the verb's account as records handed to the tool, the profile
 * and response-file reads that a node check needs, the name routines and
 * the leaf routines the library, the stand-in node and the tools share
 * (so that all of them read a field, a path list or a file alike).
 * The node itself is seen through the node seam (node/node_queries.h).
 * cmake/tools_seam.cmake refuses any other header of the library under
 * tools/.
 *
 * A look runs in the tool's thread, one at a time and never while a verb
 * runs, as the verbs do under ZEPHAPI's entry lock.
 */
#ifndef ZEPH_TOOL_DOOR_H
#define ZEPH_TOOL_DOOR_H

#include <stddef.h>
#include <stdint.h>

/* What the door offers is these headers' own (IWYU: exported). */
/* IWYU pragma: begin_exports */
#include "api/ZEPHAPI.h"
#include "base/atomic_file.h"    /* a file replaced whole, never torn */
#include "base/block_fields.h"   /* return codes and field rules of a block */
#include "base/partner_addr.h"   /* the address a partner LU block gives */
#include "base/path_list.h"      /* the walk along DPATH and PATH */
#include "base/regular_file.h"   /* the open of a node's file */
#include "base/sleep_ms.h"       /* a sleep that signals do not cut short */
#include "base/utf8_sequence.h"  /* where a UTF-8 character ends */
#include "config/start_fields.h" /* the request's fields, for its options */
#include "names/names.h"         /* conversion, name checks, wildcard fill */
#include "node/APPCCFG.h"        /* the node's return codes, to name them */
#include "trace/trace_sink.h"    /* SetTraceSink, TraceLookStart, TraceLookEnd */
#include "verbs/define_plan.h"   /* PlanDefineLocalLu, PlanDefinePartnerLu */
#include "verbs/start_plan.h"    /* START_PLAN, PlanStart, RewriteForStart */
/* IWYU pragma: end_exports */

/* Where the library finds the node's profile QV.INI along DPATH. */
typedef enum profile_search {
    PROFILE_FOUND,
    PROFILE_NOT_FOUND,
    PROFILE_PATH_TOO_LONG, /* a DPATH entry cannot be joined with QV.INI */
} PROFILE_SEARCH;
PROFILE_SEARCH FindNodeProfile(char *path, size_t size);

/* The configuration directory, QV.INI's QVCONFIGPATH, as the start verb
   looks it up: INI_OK, INI_NO_PROFILE, INI_NO_KEY or INI_READ_FAILED
   (base/profile_value.h). dir holds ZEPH_PATH_MAX bytes. */
uint32_t LookUpConfigDir(char dir[ZEPH_PATH_MAX]);

/* Reads dir/name.RSP into block as the start verb reads a running
   configuration; the failure in block's return codes. */
void ReadResponseFile(const char *dir, const char *name, START_ZEPH *block);

/* The domain-name suffix START_ZEPH puts in a request that leaves
   domain_name_suffix empty. */
const char *DefaultDomainSuffix(void);

/* The address of the node's APPC verb entry, that the loader names the
   node's library from. */
const void *NodeEntryAddress(void);

#endif /* ZEPH_TOOL_DOOR_H */
