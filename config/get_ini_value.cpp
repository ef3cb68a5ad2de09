// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// GetINIValue: the value of one key in the node's profile QV.INI.
//
// The profile is found along DPATH and read whole through the services
// record; FindProfileValue, which the stand-in node uses too, reads the
// value from its text. Each result but INI_OK is the verb's failure, and
// its trace says which step it was.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "config/config.h"
#include "services/services.h"
#include "trace/trace.h"

// The failure event of a lookup: the message, the profile (once found)
// and the errno of a failed read.
static void TraceLookupFailure(const char *message, const char *profile, int err) {
    TraceFailureAbout(message, "file", profile, err);
}

static void TraceNoProfile(const ZEPH_SERVICES *svc) {
    if (!TraceOn()) return;
    const char *const name = "DPATH";
    const char *dpath = nullptr;
    svc->read_env(svc->context, &name, &dpath, 1);
    if (!dpath || !*dpath) {
        TraceLookupFailure("DPATH is not set, so the profile QV.INI cannot be found", nullptr, 0);
        return;
    }
    TraceFailureAbout("no directory of DPATH holds the profile QV.INI", "dpath", dpath, 0);
}

static void TraceNoValue(const char *keyword, const char *profile, uint32_t rc) {
    if (!TraceOn()) return;
    char message[160];
    if (rc == INI_NO_KEY)
        snprintf(message, sizeof message, "the profile gives no value for %s", keyword);
    else
        snprintf(message, sizeof message, "the profile's value for %s is longer than %d characters",
                 keyword, ZEPH_PATH_MAX - 1);
    TraceLookupFailure(message, profile, 0);
}

uint32_t GetINIValue(const char *keyword, char *value) {
    if (!keyword || !value) return INI_READ_FAILED;
    const ZEPH_SERVICES *svc = GetServices();

    char profilePath[ZEPH_PATH_MAX];
    int found = svc->find_on_path(svc->context, "DPATH", "QV.INI", profilePath, sizeof profilePath);
    if (found == SVC_PATH_TOO_LONG) { // never the next entry's
        TraceLookupFailure("an entry of DPATH is too long to be joined with QV.INI", nullptr, 0);
        return INI_READ_FAILED;
    }
    if (found != SVC_PATH_FOUND) {
        TraceNoProfile(svc);
        return INI_NO_PROFILE;
    }
    profilePath[sizeof profilePath - 1] = '\0';

    char *data = nullptr;
    size_t size = 0;
    errno = 0;
    if (svc->read_whole_file(svc->context, profilePath, ZEPH_PROFILE_MAX_SIZE, &data, &size) != 0 ||
        !data) {
        int err = errno;
        TraceLookupFailure(err == EFBIG ? "the profile is larger than 1 MiB"
                                        : "the profile cannot be read",
                           profilePath, err);
        return INI_READ_FAILED;
    }
    uint32_t rc = FindProfileValue(data, size, keyword, value);
    svc->release_buffer(svc->context, data);
    if (rc != INI_OK) TraceNoValue(keyword, profilePath, rc);
    return rc;
}
