// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Fuzz target: the profile lookup. The input gives a key (QVCONFIGPATH or
// one of its own) and, after it, the profile QV.INI, written into a scratch
// directory that DPATH names after a directory without a profile. The
// lookup runs with the real file services into a value buffer of exactly
// 260 bytes. Its answer is checked against a plain model of the lookup:
// the first place where the key occurs in the upper-cased text (up to a
// NUL), the rest of that line up to a CR, the value after the first '='
// with its leading blanks skipped, in the file's own case; an empty value
// counts as none, one that does not fit is refused. No descriptor stays
// open.
#include <stdlib.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "config/config.h"
#include "fuzz/fuzz_support.h"

namespace {

std::string profileDir;

struct Expected {
    uint32_t rc;
    std::string value;
};

Expected Model(const std::string &profile, const std::string &key) {
    std::string text = profile.substr(0, profile.find('\0'));
    std::string upper = text;
    for (char &c : upper)
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    size_t hit = upper.find(key);
    if (hit == std::string::npos) return {INI_NO_KEY, ""};
    size_t end = text.find('\r', hit);
    std::string rest = text.substr(hit, end == std::string::npos ? std::string::npos : end - hit);
    size_t eq = rest.find('=');
    if (eq == std::string::npos) return {INI_NO_KEY, ""};
    size_t v = rest.find_first_not_of(' ', eq + 1);
    if (v == std::string::npos) return {INI_NO_KEY, ""};
    std::string value = rest.substr(v);
    if (value.size() >= ZEPH_PATH_MAX) return {INI_READ_FAILED, ""};
    return {INI_OK, value};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    std::string scratch = FuzzScratchDir();
    profileDir = scratch + "/home";
    std::string dpath = scratch + "/nowhere:" + profileDir;
    FUZZ_CHECK(mkdir(profileDir.c_str(), 0700) == 0);
    setenv("DPATH", dpath.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzReader in(data, size);
    uint8_t keyLen = in.Byte() % 17;
    std::string key;
    static const char keyChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_=";
    for (uint8_t i = 0; i < keyLen; ++i)
        key += keyChars[in.Byte() % (sizeof keyChars - 1)];
    if (key.empty()) key = "QVCONFIGPATH";
    std::string profile = in.Rest();
    FUZZ_CHECK(FuzzWriteFile(profileDir + "/QV.INI", profile));

    std::unique_ptr<char[]> value(new char[ZEPH_PATH_MAX]);
    memset(value.get(), 0x5A, ZEPH_PATH_MAX);
    int fds = FuzzCountFds();
    uint32_t rc = GetINIValue(key.c_str(), value.get());
    FUZZ_CHECK(FuzzCountFds() == fds);

    Expected want = Model(profile, key);
    FUZZ_CHECK(rc == want.rc);
    if (rc == INI_OK || rc == INI_NO_KEY) {
        FUZZ_CHECK(memchr(value.get(), '\0', ZEPH_PATH_MAX) != nullptr);
        FUZZ_CHECK(value.get() == want.value);
    } else {
        for (size_t i = 0; i < ZEPH_PATH_MAX; ++i)
            FUZZ_CHECK(value[i] == 0x5A);
    }
    return 0;
}
