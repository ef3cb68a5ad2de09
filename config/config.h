/*
 * config.h - the node's profile lookup and the response-file reader and
 * rewriter.
 */
#ifndef ZEPH_CONFIG_H
#define ZEPH_CONFIG_H

#include <stdint.h>

#include "ZEPHAPI.h"

/* Profile lookup results. */
#define INI_OK 0u
#define INI_NO_PROFILE 47u
#define INI_NO_KEY 48u
#define INI_READ_FAILED 255u

/* Size of the value buffer the start verb passes; also the size of every
   path the configuration code forms (at most 259 characters and a NUL for
   the profile, at most 260 and a NUL for the response files). */
#define ZEPH_PATH_MAX 260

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

/* Reads (outputConfig NULL) or rewrites (into ZEPH.RSP) the response file
   configPath/inputConfig.RSP; reports failures in vcbP's return codes and
   leaves them alone on success. */
void ParseConfig(START_ZEPH *vcbP, const char *configPath, const char *inputConfig,
                 const char *outputConfig);

/* Results of the last parse, read by the start verb and the setup launch. */
extern int foundQvUserCfg;
extern int foundLocalCp;
extern int foundSnaDefaults;
extern int foundKorvel;
extern char outputFileName[261];

#endif /* ZEPH_CONFIG_H */
