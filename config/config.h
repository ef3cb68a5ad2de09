// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * config.h - the node's profile lookup and the response-file reader and
 * rewriter.
 */
#ifndef ZEPH_CONFIG_H
#define ZEPH_CONFIG_H

#include <stdint.h>

#include "api/ZEPHAPI.h"
#include "base/profile_value.h"

/* A profile larger than this (1 MiB) is no profile of the node's: it is
   refused with INI_READ_FAILED before it is read. */
#define ZEPH_PROFILE_MAX_SIZE (1024u * 1024u)

/* Looks up keyword (in capitals) in the profile QV.INI found along the
   ':'-separated directories of DPATH. value must hold ZEPH_PATH_MAX bytes;
   it receives the value in the case it has in the file. INI_OK, or
   INI_NO_PROFILE (value untouched), INI_NO_KEY (no key, no '=' after it,
   or an empty value; value empty), INI_READ_FAILED (the profile cannot be
   read or is larger than ZEPH_PROFILE_MAX_SIZE, a DPATH entry is too long
   to be joined with "QV.INI", or the value does not fit; value
   untouched). */
uint32_t GetINIValue(const char *keyword, char *value);

/* Paths of a parse: at most 260 characters and a NUL. */
#define RSP_PATH_SIZE 261

/* What a parse hands back besides the block: the sections it met and the
   files it used. The found flags and inputFileName describe the last
   parse; outputFileName is set by a rewrite only (when the input could be
   opened: empty when the path does not fit) and otherwise left as it
   was, so that one record can follow a process's rewrites. */
typedef struct rsp_parse_result {
    int foundQvUserCfg;
    int foundLocalCp;
    int foundSnaDefaults;
    int foundKorvel;
    char inputFileName[RSP_PATH_SIZE];
    char outputFileName[RSP_PATH_SIZE]; /* ZEPH.RSP of the last rewrite */
} RSP_PARSE_RESULT;

/* What a parse does with the response file: reads it into the block, or
   rewrites it into ZEPH.RSP with the block's values. */
typedef enum rsp_mode { RSP_READ, RSP_REWRITE } RSP_MODE;

/* Reads (RSP_READ) or rewrites (RSP_REWRITE: into ZEPH.RSP beside it) the
   response file configPath/inputConfig.RSP; reports failures in vcbP's
   return codes and leaves them alone on success. result may be NULL. */
void ParseConfig(START_ZEPH *vcbP, const char *configPath, const char *inputConfig, RSP_MODE mode,
                 RSP_PARSE_RESULT *result);

/* The same with the output directory apart from the input's: rewrites
   inputDir/inputConfig.RSP into outputDir/ZEPH.RSP (its temporary file in
   outputDir too), or reads it when outputDir is NULL. For a look at what
   a rewrite would write, into a scratch directory. */
void ParseResponseFile(START_ZEPH *vcbP, const char *inputDir, const char *inputConfig,
                       const char *outputDir, RSP_PARSE_RESULT *result);

#endif /* ZEPH_CONFIG_H */
