// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The scratch directory and its removal on the signals that end a command.
// The handler may run at any point of the work in the directory, so it
// uses only system calls (getdents64, unlinkat, rmdir) on a path kept in a
// fixed buffer, then ends the process by the signal as before.
#include "tools/zephctl/start/scratch_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace zephctl {

namespace {

// One scratch directory at a time: the dry runs make one each.
char activePath[4096];
volatile sig_atomic_t active = 0;
const int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous[3];

struct LinuxDirent64 {
    uint64_t ino;
    int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[];
};

void RemoveActive() {
    int dir = open(activePath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir >= 0) {
        alignas(8) char buf[4096];
        long n;
        while ((n = syscall(SYS_getdents64, dir, buf, sizeof buf)) > 0) {
            for (long at = 0; at < n;) {
                const LinuxDirent64 *e = reinterpret_cast<const LinuxDirent64 *>(buf + at);
                if (strcmp(e->name, ".") != 0 && strcmp(e->name, "..") != 0)
                    unlinkat(dir, e->name, 0);
                at += e->reclen;
            }
        }
        close(dir);
    }
    rmdir(activePath);
}

// PID of a name PREFIX-PID-XXXXXX, or 0 when the name is not one.
pid_t OwnerOf(const std::string &name, const std::string &prefix) {
    if (name.compare(0, prefix.size() + 1, prefix + "-") != 0) return 0;
    const char *at = name.c_str() + prefix.size() + 1;
    char *end = nullptr;
    errno = 0;
    long pid = strtol(at, &end, 10);
    if (errno != 0 || *at < '1' || *at > '9' || pid > INT32_MAX || *end != '-' ||
        strlen(end + 1) != 6)
        return 0;
    return (pid_t)pid;
}

// The scratch directories a killed run left in parent: this user's own,
// named for a process that no longer exists. A live process, or one of
// another user, keeps its directory.
void RemoveLeftBehind(const std::string &parent, const std::string &prefix) {
    DIR *d = opendir(parent.c_str());
    if (!d) return;
    std::vector<std::string> gone;
    while (const dirent *e = readdir(d)) {
        const pid_t pid = OwnerOf(e->d_name, prefix);
        if (pid == 0 || pid == getpid()) continue;
        struct stat st;
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != geteuid())
            continue;
        if (kill(pid, 0) == 0 || errno != ESRCH) continue;
        gone.push_back(parent + "/" + e->d_name);
    }
    closedir(d);
    for (const std::string &path : gone) {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
}

void OnEndingSignal(int sig) {
    if (active) RemoveActive();
    active = 0;
    signal(sig, SIG_DFL);
    raise(sig);
}

} // namespace

ScratchDir::ScratchDir(const char *prefix) {
    const char *tmp = getenv("TMPDIR");
    parent_ = tmp && *tmp ? tmp : "/tmp";
    RemoveLeftBehind(parent_, prefix);
    std::string path = parent_ + "/" + prefix + "-" + std::to_string(getpid()) + "-XXXXXX";
    if (path.size() >= sizeof activePath) {
        errno = ENAMETOOLONG;
        return;
    }
    // The handlers are in place before the directory exists, and the path
    // is recorded with the signals blocked, so no signal finds it half set.
    sigset_t block, old;
    sigemptyset(&block);
    for (int sig : endingSignals)
        sigaddset(&block, sig);
    sigprocmask(SIG_BLOCK, &block, &old);
    if (mkdtemp(path.data())) {
        path_ = path;
        memcpy(activePath, path.c_str(), path.size() + 1);
        active = 1;
        for (size_t i = 0; i < std::size(endingSignals); ++i) {
            struct sigaction sa {};
            sa.sa_handler = OnEndingSignal;
            sigemptyset(&sa.sa_mask);
            for (int sig : endingSignals)
                sigaddset(&sa.sa_mask, sig);
            sigaction(endingSignals[i], nullptr, &previous[i]);
            // A signal the caller ignores stays ignored.
            if (previous[i].sa_handler != SIG_IGN) sigaction(endingSignals[i], &sa, nullptr);
        }
    }
    int err = errno;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    errno = err;
}

ScratchDir::~ScratchDir() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    active = 0;
    for (size_t i = 0; i < std::size(endingSignals); ++i)
        if (previous[i].sa_handler != SIG_IGN) sigaction(endingSignals[i], &previous[i], nullptr);
}

} // namespace zephctl
