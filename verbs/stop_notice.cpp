// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The stop notice (stop_notice.h): written beside the node's profile, read
// by a start that waits for the node.
#include <stdio.h>
#include <string.h>

#include "services/services.h"
#include "verbs/stop_notice.h"

// The notice's path in the node home: the profile's directory.
static bool NoticePath(const ZEPH_SERVICES *svc, char *path, size_t size) {
    if (svc->find_on_path(svc->context, "DPATH", "QV.INI", path, size) != SVC_PATH_FOUND)
        return false;
    char *slash = strrchr(path, '/');
    if (slash == nullptr) return false;
    size_t dirLen = (size_t)(slash - path);
    if (dirLen + 1 + sizeof STOP_NOTICE_FILE > size) return false;
    memcpy(slash + 1, STOP_NOTICE_FILE, sizeof STOP_NOTICE_FILE);
    return true;
}

void PostStopNotice(void) {
    const ZEPH_SERVICES *svc = GetServices();
    char path[4096];
    if (!NoticePath(svc, path, sizeof path)) return;
    char dir[4096];
    memcpy(dir, path, sizeof dir);
    *strrchr(dir, '/') = '\0';
    int64_t utc = 0, mono = 0;
    svc->read_clock(svc->context, &utc, &mono);
    char line[STOP_NOTICE_MAX];
    int n = snprintf(line, sizeof line, "stopped by pid %d at %lld (monotonic %lld)",
                     svc->get_pid(svc->context), (long long)utc, (long long)mono);
    if (n <= 0 || (size_t)n >= sizeof line) return;
    char temp[4096];
    FILE *f = svc->create_temp(svc->context, dir, STOP_NOTICE_FILE ".", 0644, temp, sizeof temp);
    if (f == nullptr) return;
    bool written = svc->write_line(svc->context, line, (size_t)n, f) >= 0;
    if (svc->close_stream(svc->context, f) != 0) written = false;
    if (!written || svc->replace_file(svc->context, temp, path) != 0)
        (void)svc->remove_file(svc->context, temp);
}

void ReadStopNotice(char text[STOP_NOTICE_MAX]) {
    text[0] = '\0';
    const ZEPH_SERVICES *svc = GetServices();
    char path[4096];
    if (!NoticePath(svc, path, sizeof path)) return;
    char *data = nullptr;
    size_t size = 0;
    if (svc->read_whole_file(svc->context, path, STOP_NOTICE_MAX - 1, &data, &size) != 0) return;
    memcpy(text, data, size < STOP_NOTICE_MAX - 1 ? size : STOP_NOTICE_MAX - 1);
    text[size < STOP_NOTICE_MAX - 1 ? size : STOP_NOTICE_MAX - 1] = '\0';
    svc->release_buffer(svc->context, data);
}
