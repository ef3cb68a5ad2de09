// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zephctl's records in the node home, each one JSON file replaced whole.
#include "tools/zephctl/admin/node_records.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "api/tool_door.h"
#include "base/atomic_file.h"
#include "base/flock_wait.h"
#include "base/regular_file.h"

namespace zephctl {

namespace {

// A record is a few hundred bytes; anything much larger is not one of ours.
constexpr std::streamsize recordLimit = 1 << 20;

// A record's read-modify-write takes a few milliseconds; a holder past
// this is stuck, and the update goes ahead without the lock.
constexpr uint32_t recordsLockWaitMs = 5000;

std::string RecordPath(const std::string &home, const char *name) {
    return home + "/zephctl-" + name + ".json";
}

// The lock of the home's records: a file of its own, since each record is
// replaced whole (a lock on it would go with the file it replaced). Opened
// for reading where it may not be created, as flock needs no more; as the
// node's files are (base/regular_file.h): no link, no FIFO.
class RecordsLock {
  public:
    explicit RecordsLock(const std::string &home) {
        const std::string path = home + "/zephctl-records.lock";
        fd_ = OpenRegularFile(path.c_str(), O_RDWR | O_CREAT, 0644, REGULAR_FILE_NO_LINK);
        if (fd_ < 0) fd_ = OpenRegularFile(path.c_str(), O_RDONLY, 0, REGULAR_FILE_NO_LINK);
        if (fd_ >= 0 && FlockWait(fd_, recordsLockWaitMs, 20) != FLOCK_WAIT_LOCKED) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~RecordsLock() {
        if (fd_ < 0) return;
        (void)flock(fd_, LOCK_UN);
        close(fd_);
    }
    RecordsLock(const RecordsLock &) = delete;
    RecordsLock &operator=(const RecordsLock &) = delete;

  private:
    int fd_ = -1;
};

} // namespace

nlohmann::ordered_json ReadNodeRecord(const std::string &home, const char *name) {
    std::ifstream in(RecordPath(home, name), std::ios::binary);
    if (!in) return nullptr;
    std::string text;
    char chunk[4096];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, size_t(in.gcount()));
        if (std::streamsize(text.size()) > recordLimit) return nullptr;
    }
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(text, nullptr, false);
    return j.is_object() ? j : nlohmann::ordered_json();
}

std::string RecordText(const nlohmann::ordered_json &j, const char *key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : "";
}

uint64_t RecordCount(const nlohmann::ordered_json &j, const char *key) {
    auto it = j.find(key);
    return it != j.end() && it->is_number_unsigned() ? it->get<uint64_t>() : 0;
}

bool RecordFlag(const nlohmann::ordered_json &j, const char *key) {
    auto it = j.find(key);
    return it != j.end() && it->is_boolean() && it->get<bool>();
}

bool ReplaceFile(const std::string &path, const std::string &text, std::string *why) {
    ATOMIC_FILE f;
    if (AtomicFileBegin(&f, path.c_str(), 0644) != 0 ||
        AtomicFileWrite(&f, text.data(), text.size()) != 0) {
        const int err = errno;
        AtomicFileRollback(&f);
        *why = "cannot write '" + path + "': " + strerror(err);
        return false;
    }
    if (AtomicFileCommit(&f) != 0) {
        *why = "cannot write '" + path + "': " + strerror(errno);
        return false;
    }
    return true;
}

void RemoveNodeRecord(const std::string &home, const char *name) {
    unlink(RecordPath(home, name).c_str());
}

bool WriteNodeRecord(const std::string &home, const char *name, const nlohmann::ordered_json &j,
                     std::string *why) {
    return ReplaceFile(RecordPath(home, name), j.dump(2) + "\n", why);
}

bool UpdateNodeRecord(const std::string &home, const char *name,
                      const std::function<void(nlohmann::ordered_json &)> &change,
                      std::string *why) {
    RecordsLock lock(home);
    nlohmann::ordered_json j = ReadNodeRecord(home, name);
    change(j);
    return WriteNodeRecord(home, name, j, why);
}

std::string UtcTime(int64_t seconds) {
    const time_t t = time_t(seconds);
    struct tm tm;
    char buf[32];
    if (!gmtime_r(&t, &tm) || !strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm)) return "";
    return buf;
}

int64_t ParseUtcTime(const std::string &text) {
    struct tm tm;
    std::memset(&tm, 0, sizeof tm);
    const char *end = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm);
    if (!end || *end) return -1;
    return int64_t(timegm(&tm));
}

std::string RecordedFileName(const std::string &file) {
    if (file.empty() || file == "-") return file;
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(file, ec);
    return ec ? file : p.lexically_normal().string();
}

int64_t NowSeconds() {
    return int64_t(time(nullptr));
}

} // namespace zephctl
