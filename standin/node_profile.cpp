// The node's profile QV.INI: where the node home is (the first directory
// along DPATH that holds it) and the values of its keys.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/path_list.h"
#include "standin/node_state.h"

// A profile larger than this is not one of ours.
static const off_t maxProfileSize = 1024 * 1024;

int FindNodeHome(char *home, size_t homeSize) {
    const char *list = getenv("DPATH");
    if (!list || !*list) return NODE_HOME_NOT_FOUND;
    const char *entry;
    size_t entryLen;
    for (const char *cursor = list; NextPathEntry(&cursor, &entry, &entryLen);) {
        std::string dir(entry, entryLen);
        std::string profile = dir + "/" NODE_PROFILE;
        struct stat st;
        if (stat(profile.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        char real[PATH_MAX];
        if (!realpath(dir.c_str(), real)) continue;
        return CopyString(home, homeSize, real) == 0 ? NODE_HOME_OK : NODE_HOME_BAD_ARGUMENT;
    }
    return NODE_HOME_NOT_FOUND;
}

int CheckNodeHome(const char *dir) {
    char path[NODE_PATH_LEN];
    if (!dir || FormHomePath(path, sizeof path, dir, NODE_PROFILE) != NODE_HOME_OK)
        return NODE_HOME_BAD_ARGUMENT;
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode) ? NODE_HOME_OK : NODE_HOME_NOT_FOUND;
}

static std::string Trim(const std::string &s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

int GetProfileValue(const char *home, const char *key, char *value, size_t valueSize) {
    char path[NODE_PATH_LEN];
    if (FormHomePath(path, sizeof path, home, NODE_PROFILE) != NODE_HOME_OK)
        return NODE_HOME_BAD_ARGUMENT;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? NODE_HOME_NOT_FOUND : NODE_HOME_IO_ERROR;
    std::string data;
    char buf[4096];
    ssize_t got;
    while ((got = read(fd, buf, sizeof buf)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 || (off_t)(data.size() + (size_t)got) > maxProfileSize) {
            close(fd);
            return got < 0 ? NODE_HOME_IO_ERROR : NODE_HOME_CORRUPT;
        }
        data.append(buf, (size_t)got);
    }
    close(fd);
    // CR LF lines of key=value; keys in any case.
    size_t pos = 0;
    while (pos < data.size()) {
        size_t end = data.find('\n', pos);
        if (end == std::string::npos) end = data.size();
        std::string line = data.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        if (strcasecmp(Trim(line.substr(0, eq)).c_str(), key) != 0) continue;
        return CopyString(value, valueSize, Trim(line.substr(eq + 1))) == 0
                   ? NODE_HOME_OK
                   : NODE_HOME_BAD_ARGUMENT;
    }
    return NODE_HOME_CORRUPT;
}
