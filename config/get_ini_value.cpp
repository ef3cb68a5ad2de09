// GetINIValue: the value of one key in the node's profile QV.INI.
//
// The profile is found along DPATH and read whole through the services
// record; FindProfileValue, which the stand-in node uses too, reads the
// value from its text.
#include <string.h>

#include "config/config.h"
#include "node/services.h"

uint32_t GetINIValue(const char *keyword, char *value) {
    if (!keyword || !value) return INI_READ_FAILED;
    const ZEPH_SERVICES *svc = GetServices();

    char profilePath[ZEPH_PATH_MAX];
    int found = svc->find_on_path(svc->context, "DPATH", "QV.INI", profilePath, sizeof profilePath);
    if (found == SVC_PATH_TOO_LONG) return INI_READ_FAILED; // never the next entry's
    if (found != SVC_PATH_FOUND) return INI_NO_PROFILE;
    profilePath[sizeof profilePath - 1] = '\0';

    char *data = nullptr;
    size_t size = 0;
    if (svc->read_whole_file(svc->context, profilePath, ZEPH_PROFILE_MAX_SIZE, &data, &size) != 0)
        return INI_READ_FAILED;
    if (!data) return INI_READ_FAILED;
    uint32_t rc = FindProfileValue(data, size, keyword, value);
    svc->release_buffer(svc->context, data);
    return rc;
}
