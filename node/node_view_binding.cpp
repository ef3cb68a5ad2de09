// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node's view, bound when it is first asked for: from the node's own
// library loaded in this process (its entry QvnNodeQueries), else from the
// plugin that the node's profile names (QVNODEVIEW=/absolute/path.so),
// else a view that answers every question with NODE_HOME_NO_VIEW. A tool
// built on one host so sees the node of the host it runs on, never the
// stand-in's files in its place.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/path_list.h"
#include "base/profile_value.h"
#include "base/regular_file.h"
#include "node/node_queries.h"

namespace {

// --- the view of a node that offers none ---

int NoHome(void *, char *home, size_t homeSize) {
    if (homeSize) home[0] = '\0';
    return NODE_HOME_NO_VIEW;
}
int NoStatus(void *, const char *, NODE_STATUS *status) {
    *status = NODE_STATUS{};
    return NODE_HOME_NO_VIEW;
}
template <typename FN> int NoList(void *, const char *, FN, void *) {
    return NODE_HOME_NO_VIEW;
}
int NoDropped(void *, const char *, const char *, NODE_TEXT_FN, void *) {
    return NODE_HOME_NO_VIEW;
}
int NoInit(void *, const char *, const char *, NODE_TEXT_FN, void *) {
    return NODE_HOME_NO_VIEW;
}
int NoReset(void *, const char *) {
    return NODE_HOME_NO_VIEW;
}
int NoDelete(void *, const char *, const char *, int *deleted) {
    *deleted = 0;
    return NODE_HOME_NO_VIEW;
}
// Why there is no view: none offered, or one of another layout (the text
// then names both, made once at binding).
std::string refusedLayout;
const char *NoViewText(void *, int rc) {
    if (!refusedLayout.empty()) return refusedLayout.c_str();
    return rc == NODE_HOME_NO_VIEW
               ? "the node offers no view of its state: its library has no " NODE_QUERIES_ENTRY
                 " and its profile names no " NODE_VIEW_PROFILE_KEY " plugin"
               : "the node offers no view of its state";
}
const char *NoQueryText(void *, uint32_t) {
    return nullptr;
}
int NoVerbText(void *, uint16_t, uint32_t, NODE_CODE_TEXT *) {
    return 0;
}
int NoFindLocal(void *, const char *, const char *, NODE_LOCAL_LU *, int *found) {
    *found = 0;
    return NODE_HOME_NO_VIEW;
}
int NoFindPartner(void *, const char *, const char *, NODE_PARTNER_LU_FN, void *, int *found) {
    *found = 0;
    return NODE_HOME_NO_VIEW;
}
int NoTrial(void *, const char *, const NODE_LU_STEP *, size_t, NODE_STEP_RESULT *) {
    return NODE_HOME_NO_VIEW;
}
int NoDeleteMany(void *, const char *, const char *const *, size_t, const char *const *, size_t,
                 int *deleted) {
    *deleted = 0;
    return NODE_HOME_NO_VIEW;
}
int NoHold(void *, const char *, int, void **hold) {
    *hold = nullptr;
    return NODE_HOME_NO_VIEW;
}
void NoRelease(void *, void *) {}
int NoLog(void *, const char *, char *path, size_t size) {
    if (size) path[0] = '\0';
    return NODE_HOME_NO_VIEW;
}

NODE_QUERIES noView = {
    .layout = NODE_QUERIES_LAYOUT,
    .reserved = 0,
    .context = nullptr,
    .find_home = NoHome,
    .get_status = NoStatus,
    .list_local_lus = NoList<NODE_LOCAL_LU_FN>,
    .list_partner_lus = NoList<NODE_PARTNER_LU_FN>,
    .get_dropped_alt_aliases = NoDropped,
    .init_home = NoInit,
    .reset = NoReset,
    .delete_local_lu = NoDelete,
    .delete_partner_lu = NoDelete,
    .describe_result = NoViewText,
    .describe_query_result = NoQueryText,
    .describe_verb_result = NoVerbText,
    .find_local_lu = NoFindLocal,
    .find_local_lu_by_alias = NoFindLocal,
    .find_partner_lu = NoFindPartner,
    .find_partner_lu_by_alias = NoFindPartner,
    .trial_lu_steps = NoTrial,
    .commit_lu_steps = NoTrial,
    .delete_lus = NoDeleteMany,
    .hold_home = NoHold,
    .release_home = NoRelease,
    .get_log = NoLog,
};

// --- finding the node's own ---

// A record of another layout is not used: the view of no view answers in
// its place (NODE_HOME_LAYOUT), its text naming both layouts.
int LayoutHome(void *, char *home, size_t homeSize) {
    if (homeSize) home[0] = '\0';
    return NODE_HOME_LAYOUT;
}

const NODE_QUERIES *FromEntry(void *entry, const char *where) {
    if (!entry) return nullptr;
    NODE_QUERIES_ENTRY_FN fn;
    static_assert(sizeof fn == sizeof entry, "an entry is a code address");
    memcpy(&fn, &entry, sizeof fn);
    const NODE_QUERIES *q = fn(NODE_QUERIES_LAYOUT);
    if (!q || q->layout == NODE_QUERIES_LAYOUT) return q;
    refusedLayout = std::string("the node's view (") + where + ") has layout " +
                    std::to_string(q->layout) + ", this tool was built for layout " +
                    std::to_string(NODE_QUERIES_LAYOUT) +
                    ": the tool and the node are of different releases";
    noView.find_home = LayoutHome;
    return &noView;
}

// The profile's text, as much as a profile may hold.
bool ReadProfile(const char *path, std::string *text) {
    int fd = OpenRegularFile(path, O_RDONLY, 0, REGULAR_FILE_FOLLOW_LINK);
    if (fd < 0) return false;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0 && text->size() < NODE_VIEW_PROFILE_MAX)
        text->append(buf, (size_t)n);
    close(fd);
    return n == 0;
}

// Whoever may write a directory on the way to a file may put another
// file in its place: each one, from the root down, is root's or this
// user's and writable by no one else.
bool TrustedOwner(const struct stat &st) {
    return (st.st_uid == 0 || st.st_uid == geteuid()) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The plugin opened once, and everything checked on that descriptor:
// each directory is opened from the one above it without following a
// link, and so is the file itself; what is checked is what is loaded. A
// link on the way is resolved first (realpath): its target is then
// checked like any path. -1 when the file may not be loaded.
int OpenTrustedPlugin(const char *path) {
    if (path[0] != '/') return -1;
    char *real = realpath(path, nullptr);
    if (!real) return -1;
    std::string rest = real;
    free(real);
    int dir = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    size_t pos = 1;
    while (dir >= 0) {
        struct stat st;
        if (fstat(dir, &st) != 0 || !TrustedOwner(st)) break;
        size_t end = rest.find('/', pos);
        std::string name = rest.substr(pos, end == std::string::npos ? end : end - pos);
        if (name.empty()) break;
        if (end == std::string::npos) {
            int fd = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            close(dir);
            if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !TrustedOwner(st))) {
                close(fd);
                fd = -1;
            }
            return fd;
        }
        int next = openat(dir, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(dir);
        dir = next;
        pos = end + 1;
    }
    if (dir >= 0) close(dir);
    return -1;
}

// Loaded through the descriptor checked (the loader opens the very file
// again by its /proc name), never by the path, whose file may have
// changed since.
void *LoadTrustedPlugin(const char *path) {
    int fd = OpenTrustedPlugin(path);
    if (fd < 0) return nullptr;
    char name[32];
    snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
    void *plugin = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    close(fd);
    return plugin;
}

const NODE_QUERIES *FromProfilePlugin() {
    char profile[NODE_PATH_LEN];
    std::string text;
    char value[ZEPH_PATH_MAX];
    if (FindFileOnList(getenv("DPATH"), "QV.INI", profile, sizeof profile) != PATH_LIST_FOUND ||
        !ReadProfile(profile, &text) ||
        FindProfileValue(text.data(), text.size(), NODE_VIEW_PROFILE_KEY, value) != INI_OK)
        return nullptr;
    size_t len = strlen(value);
    while (len && (value[len - 1] == ' ' || value[len - 1] == '\t'))
        value[--len] = '\0';
    void *plugin = LoadTrustedPlugin(value);
    return plugin ? FromEntry(dlsym(plugin, NODE_QUERIES_ENTRY), value) : nullptr;
}

} // namespace

const NODE_QUERIES *GetDefaultNodeQueries(void) {
    static const NODE_QUERIES *bound = [] {
        const NODE_QUERIES *q =
            FromEntry(dlsym(RTLD_DEFAULT, NODE_QUERIES_ENTRY), "the node's library");
        if (!q) q = FromProfilePlugin();
        return q ? q : &noView;
    }();
    return bound;
}
