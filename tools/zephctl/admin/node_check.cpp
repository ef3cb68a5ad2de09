// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node checks. Each looks through the library's own routines where the
// library has one (profile search and lookup, kernel query, response-file
// reader, resolver), so that a check passes exactly when the verb would get
// past that point; the operating system is asked only for the reason.
#include "tools/zephctl/admin/node_check.h"

#include <netinet/in.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "api/tool_door.h"
#include "base/regular_file.h"
#include "base/path_list.h"
#include "tools/zephctl/vocabulary/block_fields.h"
#include "tools/zephctl/admin/node_view.h"
#include "tools/zephctl/start/program_lookup.h"
#include "tools/zephctl/report/return_codes.h"
#include "tools/zephctl/cli/home_choice.h"

namespace zephctl {

namespace {

// Goes through what a node needs before it can be started, step by step, and returns one result
// per step with its subject and, on failure, the reason. RunNodeChecks drives it: the environment,
// the profile, the configuration directory, the default configuration, the programs and the host
// address. Later steps use what earlier ones found, and a step whose input is missing is reported
// as failed rather than left out. The library's routines decide most results; the Why functions
// then ask the system for an explanation and do not change the verdict.
NodeCheck Pass(const std::string &what, const std::string &subject) {
    return {what, true, subject, ""};
}

NodeCheck Fail(const std::string &what, const std::string &subject, const std::string &reason) {
    return {what, false, subject, reason};
}

// Callers pass errno straight after the failed call, before another call can overwrite it.
std::string Reason(int err) {
    return std::strerror(err);
}

// Adds a slash only where one is missing: "/a" and "/a/" both give "/a/QV.INI". An empty directory
// gives "/QV.INI", in the root.
std::string JoinPath(const std::string &dir, const std::string &name) {
    return dir + (!dir.empty() && dir.back() == '/' ? "" : "/") + name;
}

// Why no directory of DPATH offered a QV.INI, one reason per directory.
std::string WhyNoProfile(const std::string &dpath) {
    std::string why;
    for (const std::string &dir : SplitPathList(dpath)) {
        std::string path = JoinPath(dir, "QV.INI");
        struct stat st;
        // A regular file can turn up here although the search refused it; stat alone cannot say
        // why, hence the vague "not usable".
        std::string r = stat(path.c_str(), &st) != 0 ? Reason(errno)
                        : S_ISREG(st.st_mode)        ? "not usable"
                                                     : "not a regular file";
        why += (why.empty() ? "" : "; ") + Printable(path) + ": " + r;
    }
    // Nothing was collected only when the list had no entries.
    return why.empty() ? "DPATH names no directory" : why;
}

// The library stops at a DPATH entry it cannot join with QV.INI rather than
// pass over it to another node home's profile: name that entry.
std::string WhyTooLong(const std::string &dpath) {
    // The first entry that is too long is the one reported. The test is >= because the terminating
    // null needs a byte: a joined path of ZEPH_PATH_MAX characters no longer fits, one shorter
    // does.
    for (const std::string &dir : SplitPathList(dpath))
        if (JoinPath(dir, "QV.INI").size() >= ZEPH_PATH_MAX)
            return "the DPATH entry '" + Printable(dir.substr(0, 60)) + "...' (" +
                   std::to_string(dir.size()) + " characters) is too long to be joined with " +
                   "QV.INI in " + std::to_string(ZEPH_PATH_MAX - 1) +
                   " characters; the library stops there";
    return "a DPATH entry is too long to be joined with QV.INI";
}

// Opens a file the way the library does (not waiting, regular files only)
// and reports why it cannot be read. size receives its size. The library
// reads the profile through links and a response file never.
std::string WhyUnreadable(const std::string &path, off_t *size,
                          REGULAR_FILE_LINKS links = REGULAR_FILE_FOLLOW_LINK) {
    // An empty result means readable. EINVAL and ELOOP get wording of their own, since the
    // system's texts for them would not tell an administrator what is wrong with the file.
    int fd = OpenRegularFile(path.c_str(), O_RDONLY, 0, links);
    if (fd < 0)
        return errno == EINVAL  ? "not a regular file"
               : errno == ELOOP ? "a symbolic link, which the library does not follow"
                                : Reason(errno);
    struct stat st;
    std::string why;
    // size is written only when fstat succeeds, so callers set it to 0 beforehand.
    if (fstat(fd, &st) != 0)
        why = Reason(errno);
    else {
        char byte;
        // Opening does not prove that the content can be read, so one byte is tried. An empty file
        // is asked for 0 bytes and passes.
        if (read(fd, &byte, st.st_size > 0 ? 1 : 0) < 0) why = Reason(errno);
        *size = st.st_size;
    }
    close(fd);
    return why;
}

std::string DescribeKernelResult(uint32_t rc) {
    // A code without a text is reported by its number, so that it is not lost.
    if (const char *text = NodeQueryResultText(rc)) return text;
    return "the node's kernel query failed with code " + std::to_string(rc);
}

// The first executable regular file of that name along PATH, as the
// library's program start finds it.
NodeCheck CheckProgram(const char *program) {
    std::string what = std::string(program) + " found on PATH and executable";
    const char *path = getenv("PATH");
    // An unset and an empty PATH are treated alike, and neither reaches the lookup.
    if (!path || !*path) return Fail(what, program, "PATH is not set");
    ProgramLookup found = FindProgram(program);
    if (!found.path.empty()) return Pass(what, found.path);
    // A candidate that was found but refused is the more useful reason, so it goes ahead of "in no
    // directory".
    return Fail(what, program,
                found.refused.empty() ? "in no directory of PATH (" + Printable(path) + ")"
                                      : Printable(found.refused));
}

bool IsLoopback(uint32_t networkOrder) {
    return (ntohl(networkOrder) >> 24) == 127;
}

// Why the host name gave no address that is not loopback.
std::string WhyNoAddress(const std::string &host) {
    struct addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    // IPv4 only. No socket type is given, so getaddrinfo may list the same address once for each
    // type; the loop below therefore looks for repeats.
    hints.ai_family = AF_INET;
    struct addrinfo *res = nullptr;
    int rc = getaddrinfo(host.c_str(), nullptr, &hints, &res);
    if (rc != 0) return std::string("it does not resolve: ") + gai_strerror(rc);
    std::string loopback;
    for (struct addrinfo *a = res; a; a = a->ai_next) {
        uint32_t addr = reinterpret_cast<struct sockaddr_in *>(a->ai_addr)->sin_addr.s_addr;
        if (IsLoopback(addr) && loopback.find(FormatDotted(addr)) == std::string::npos)
            loopback += (loopback.empty() ? "" : ", ") + FormatDotted(addr);
    }
    freeaddrinfo(res);
    // The system's resolver did answer here, without a loopback address, yet the library's call
    // gave no usable one; so the message names the library's resolver.
    if (loopback.empty()) return "the library's resolver finds no IPv4 address for it";
    return "it resolves only to the loopback address " + loopback +
           ", which every host shares; map the host name to this host's own address in "
           "/etc/hosts or DNS";
}

NodeCheck CheckHostAddress() {
    const std::string what = "host name resolves to an IPv4 address that is not loopback";
    // Starts empty, so that the first byte tells afterwards whether GetIpAddr got as far as the
    // host name.
    char host[ZEPH_LOCAL_HOSTNAME_MAX] = "";
    uint32_t addr = 0;
    // An address alone is not enough: a loopback one fails too, because other hosts could not
    // reach this node by it.
    if (GetIpAddr(&addr, host) == 0 && !IsLoopback(addr))
        return Pass(what, Printable(host) + " (" + FormatDotted(addr) + ")");
    if (!host[0]) {
        char own[256] = "";
        // Cleared so that an error left by an earlier call is not given as the reason.
        errno = 0;
        if (LocalHostName(own, sizeof own) != 0)
            return Fail(what, "host name", "the host name cannot be had: " + Reason(errno));
        // At most one byte less than the buffer is copied, which leaves room for the terminating
        // null; a longer name is cut.
        std::memcpy(host, own, std::min(sizeof host - 1, std::strlen(own)));
    }
    return Fail(what, Printable(host), WhyNoAddress(host));
}

} // namespace

// Each path through this function adds the same 11 results in the same order: DPATH 1, profile 2,
// configuration directory 2, default configuration 2, programs 3, host address 1. A new branch
// should keep to that, with a failed result for a step that cannot be tried.
std::vector<NodeCheck> RunNodeChecks() {
    std::vector<NodeCheck> checks;
    // zephctl sets DPATH as the service does when the shell has none; a
    // program of the administrator's own needs it set to find the home.
    const char *dpath = getenv("DPATH");
    const HomeSearch &search = CurrentHomeSearch();
    const std::string dpathWhat = "DPATH is set";
    // Says where DPATH came from: the service's default, a file, or, when no file is named,
    // nothing, so the result shows the bare value.
    const std::string from = search.foundBy == "default" ? " (the service's default: DPATH is not "
                                                           "set, nor in " +
                                                               Printable(search.file) + ")"
                             : search.file.empty() ? ""
                                                   : " (from " + Printable(search.file) + ")";
    // Null means not set, and an empty value counts as a failure of its own; only the wording
    // differs.
    if (!dpath || !*dpath)
        checks.push_back(Fail(dpathWhat, "DPATH", dpath ? "it is empty" : "it is not set"));
    else
        checks.push_back(Pass(dpathWhat, Printable(dpath) + from));

    // The profile, found by the library's own search.
    const std::string foundWhat = "QV.INI found along DPATH";
    const std::string fileWhat = "QV.INI is a regular readable file of sane size";
    char profile[ZEPH_PATH_MAX] = "";
    bool haveProfile = false;
    PROFILE_SEARCH found = FindNodeProfile(profile, sizeof profile);
    if (found == PROFILE_FOUND) {
        checks.push_back(Pass(foundWhat, Printable(profile)));
        off_t size = 0;
        std::string why = WhyUnreadable(profile, &size);
        // Looked at only when the file is readable, as size means nothing otherwise. A file of
        // exactly the maximum size passes.
        if (why.empty() && size > (off_t)ZEPH_PROFILE_MAX_SIZE)
            why = std::to_string(size) + " bytes, more than the " +
                  std::to_string(ZEPH_PROFILE_MAX_SIZE) + " a profile may have";
        // Remembered for the QVCONFIGPATH check below, which names this file when it fails.
        haveProfile = why.empty();
        checks.push_back(haveProfile ? Pass(fileWhat, Printable(profile))
                                     : Fail(fileWhat, Printable(profile), why));
    } else {
        // DPATH is tested first because both Why functions take a std::string, which must not be
        // made from a null pointer.
        std::string why = !dpath || !*dpath                ? "DPATH is not set"
                          : found == PROFILE_PATH_TOO_LONG ? WhyTooLong(dpath)
                                                           : WhyNoProfile(dpath);
        checks.push_back(Fail(foundWhat, "QV.INI", why));
        checks.push_back(Fail(fileWhat, "QV.INI", "no QV.INI was found"));
    }

    // The configuration directory, by the library's own lookup.
    const std::string keyWhat = "QVCONFIGPATH is set in QV.INI";
    const std::string dirWhat = "the configuration directory is a writable directory";
    char configDir[ZEPH_PATH_MAX] = "";
    // The code decides more than the next two results: the response file further down can be
    // looked for only if this gave a directory.
    uint32_t iniRc = LookUpConfigDir(configDir);
    if (iniRc == INI_OK) {
        checks.push_back(Pass(keyWhat, Printable(configDir)));
        struct stat st;
        std::string why;
        // From the plainest cause to the finest: not there, not a directory, no permission.
        // Creating a file in a directory takes both write and search permission, hence W_OK with
        // X_OK.
        if (stat(configDir, &st) != 0)
            why = Reason(errno);
        else if (!S_ISDIR(st.st_mode))
            why = "not a directory";
        else if (access(configDir, W_OK | X_OK) != 0)
            why = Reason(errno);
        checks.push_back(why.empty() ? Pass(dirWhat, Printable(configDir))
                                     : Fail(dirWhat, Printable(configDir), why));
    } else {
        checks.push_back(
            Fail(keyWhat, haveProfile ? Printable(profile) : "QV.INI", DescribeIniResult(iniRc)));
        checks.push_back(Fail(dirWhat, "QVCONFIGPATH", "QVCONFIGPATH gives no directory"));
    }

    // The default configuration, as the node's kernel query names it.
    const std::string nameWhat = "the node names its default configuration";
    const std::string rspWhat = "the default configuration's response file reads and parses";
    // The start verb's own query (verbs/start_plan.h).
    START_ZEPH codes;
    // Zeroed, so that no stray bytes in the block reach the query.
    std::memset(&codes, 0, sizeof codes);
    LOOK_NODE_CONFIGS configs;
    (void)LookNodeConfigs(&codes, &configs);
    uint32_t qrc = configs.queryRc;
    // The name is taken only from a query that succeeded. A query that succeeds with an empty name
    // fails the check as well, with its own reason.
    std::string defName = qrc == 0 ? configs.defaultName : "";
    if (qrc != 0 || defName.empty()) {
        checks.push_back(
            Fail(nameWhat, "the node's kernel query",
                 qrc != 0 ? DescribeKernelResult(qrc) : "the node has no default configuration"));
        checks.push_back(Fail(rspWhat, "NAME.RSP", "the node names no default configuration"));
    } else {
        checks.push_back(Pass(nameWhat, Printable(defName)));
        if (iniRc != INI_OK) {
            checks.push_back(
                Fail(rspWhat, Printable(defName) + ".RSP", "QVCONFIGPATH gives no directory"));
        } else {
            std::string rsp = JoinPath(configDir, defName + ".RSP");
            off_t size = 0;
            // Links are refused here, unlike for the profile: a linked response file fails with
            // the symbolic link reason even when its target is fine.
            std::string why = WhyUnreadable(rsp, &size, REGULAR_FILE_NO_LINK);
            if (why.empty()) {
                // A throwaway block: the reader fills it, and only its two return codes are looked
                // at. It is zeroed because those codes are read back afterwards.
                START_ZEPH scratch;
                std::memset(&scratch, 0, sizeof scratch);
                ReadResponseFile(configDir, defName.c_str(), &scratch);
                // Both codes must be clear; a secondary code alone is enough to fail the file.
                if (scratch.primary_rc != PRC_OK || scratch.secondary_rc != 0) {
                    CodeDescription d =
                        DescribeCodes(OP_START_ZEPH, scratch.primary_rc, scratch.secondary_rc);
                    why = "the library's reader refuses it (" + d.primaryName +
                          (d.secondaryName.empty() ? "" : ", " + d.secondaryName) +
                          "): a line too long, unbalanced parentheses, or a value it "
                          "cannot take";
                }
            }
            checks.push_back(why.empty() ? Pass(rspWhat, Printable(rsp))
                                         : Fail(rspWhat, Printable(rsp), why));
        }
    }

    // One result per program, so that a single missing one is named and the others still show
    // where they were found.
    for (const char *program : {"QVSETUP.EXE", "QVSTART", "QVSTOP"})
        checks.push_back(CheckProgram(program));
    checks.push_back(CheckHostAddress());
    return checks;
}

std::string DescribeIniResult(uint32_t rc) {
    switch (rc) {
    case INI_NO_PROFILE:
        return "no QV.INI along DPATH";
    case INI_NO_KEY:
        return "QV.INI holds no QVCONFIGPATH with a value";
    // Takes in every other code, INI_OK too, so call this only after a failed lookup. Two causes
    // share the text because the code does not tell them apart here.
    default:
        return "QV.INI cannot be read, or its QVCONFIGPATH value is longer than " +
               std::to_string(ZEPH_PATH_MAX - 1) + " characters";
    }
}

} // namespace zephctl
