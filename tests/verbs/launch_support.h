// Small helpers for the tests that run real programs: temporary
// directories, files, and scripts that stand in for the node's tools.
#pragma once

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>

namespace launchtest {

inline std::string MakeTempDir(const char *tag) {
    std::string tmpl = std::string("/tmp/zeph-") + tag + "-XXXXXX";
    const char *d = mkdtemp(tmpl.data());
    return d ? d : "";
}

inline std::string Slurp(const std::string &path) {
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return "";
    std::string s;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    fclose(f);
    return s;
}

inline bool WriteFile(const std::string &path, const std::string &content, mode_t mode = 0644) {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(content.data(), 1, content.size(), f) == content.size();
    ok = fclose(f) == 0 && ok;
    return ok && chmod(path.c_str(), mode) == 0;
}

inline bool Exists(const std::string &path) {
    return access(path.c_str(), F_OK) == 0;
}

// Removes a directory tree the test made (no symlinks are followed).
inline void RemoveTree(const std::string &path) {
    DIR *d = opendir(path.c_str());
    if (d) {
        while (struct dirent *e = readdir(d)) {
            if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
            std::string p = path + "/" + e->d_name;
            struct stat st;
            if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                RemoveTree(p);
            else
                unlink(p.c_str());
        }
        closedir(d);
    }
    rmdir(path.c_str());
}

inline int CountOpenFds() {
    int n = 0;
    DIR *d = opendir("/proc/self/fd");
    if (!d) return -1;
    while (struct dirent *e = readdir(d))
        if (e->d_name[0] != '.') ++n;
    closedir(d);
    return n - 1; // the directory's own descriptor
}

// Puts dir first on PATH (or makes it the whole PATH) for the life of
// the object.
struct PathFirst {
    std::string saved;
    bool had;
    explicit PathFirst(const std::string &dir, bool only = false) {
        const char *old = getenv("PATH");
        had = old != nullptr;
        saved = old ? old : "";
        std::string path = dir + (had && !only ? ":" + saved : std::string());
        setenv("PATH", path.c_str(), 1);
    }
    ~PathFirst() {
        if (had)
            setenv("PATH", saved.c_str(), 1);
        else
            unsetenv("PATH");
    }
    PathFirst(const PathFirst &) = delete;
    PathFirst &operator=(const PathFirst &) = delete;
};

} // namespace launchtest
