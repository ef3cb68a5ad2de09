// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The key credential (key_credential.h).
#include "tools/zephctl/cli/key_credential.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zephctl {

namespace {

// A key's 8 bytes and a line end; one byte more tells a longer file.
constexpr size_t readLimit = 10;

} // namespace

bool TakeKeyCredential(std::string *why) {
    const char *dir = getenv("CREDENTIALS_DIRECTORY");
    if (getenv("ZEPH_KEY") != nullptr || dir == nullptr || *dir == '\0') return true;
    const std::string path = std::string(dir) + "/" + keyCredentialName;
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return true; // the service was given no key
        *why = "the key credential " + path + " cannot be read: " + strerror(errno);
        return false;
    }
    struct stat st;
    char text[readLimit + 1];
    ssize_t n = -1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) n = read(fd, text, sizeof text);
    int err = errno;
    close(fd);
    if (n < 0) {
        *why = "the key credential " + path +
               " cannot be read: " + (err ? strerror(err) : "not a regular file");
        return false;
    }
    std::string key(text, (size_t)n);
    if (!key.empty() && key.back() == '\n') key.pop_back();
    if (key.size() > 8 || key.find_first_of(std::string("\n\0", 2)) != std::string::npos) {
        // The message must not repeat the key.
        *why = "the key credential " + path + " holds no key: a key is one line of at most 8 bytes";
        return false;
    }
    if (!key.empty()) setenv("ZEPH_KEY", key.c_str(), 1);
    return true;
}

} // namespace zephctl
