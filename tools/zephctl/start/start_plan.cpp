// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// START_ZEPH looked at without acting: the verb's own steps
// (verbs/start_plan.h), in the order the verb runs them, without its lock
// (the look changes nothing that a running start could mind); only the
// rewrite writes, into a scratch directory of its own, so that ZEPH.RSP and
// the configuration directory stay as they are.
#include "tools/zephctl/start/start_plan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "api/tool_door.h"
#include "base/regular_file.h"
#include "tools/zephctl/start/scratch_dir.h"
#include "tools/zephctl/start/unified_diff.h"
#include "tools/zephctl/report/verb_events.h"

namespace zephctl {

namespace {

// The text of a regular file as the node's reader sees it (CR LF as '\n'),
// opened as the library opens the node's files: a FIFO must not hold
// zephctl up, and a link planted at the name is not followed (a privileged
// dry run would show its target). false and reason when it cannot be read.
bool ReadResponseText(const std::string &path, std::string &text, std::string &reason) {
    int fd = OpenRegularFile(path.c_str(), O_RDONLY, 0, REGULAR_FILE_NO_LINK);
    if (fd < 0) {
        reason = errno == ELOOP    ? "a symbolic link, not read"
                 : errno == EINVAL ? "not a regular file"
                                   : strerror(errno);
        return false;
    }
    std::string raw;
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            reason = strerror(errno);
            close(fd);
            return false;
        }
        if (n == 0) break;
        raw.append(buf, (size_t)n);
    }
    close(fd);
    text.clear();
    for (size_t i = 0; i < raw.size(); i++)
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) text += raw[i];
    return true;
}

bool Exists(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

void Fail(StartPlan &p, const std::string &problem, uint16_t prc = PRC_ZEPH_FAILURE,
          uint32_t src = SRC_CONFIG_FAILED) {
    p.ok = false;
    p.problem = problem;
    p.primaryRc = prc;
    p.secondaryRc = src;
}

// A failure of the look itself, at file (errno err when not 0).
void FailOwn(StartPlan &p, const std::string &problem, const std::string &file, int err) {
    Fail(p, problem, 0, 0);
    p.ownFailure = true;
    p.problemFile = file;
    p.problemErrno = err;
}

std::string ProfileProblem(uint32_t rc) {
    const char *dpath = getenv("DPATH");
    std::string along = std::string("DPATH=") + (dpath ? dpath : "(not set)");
    switch (rc) {
    case INI_NO_PROFILE:
        return "no node profile QV.INI in the directories of DPATH (" + along + ")";
    case INI_NO_KEY:
        return "the node profile QV.INI along DPATH has no QVCONFIGPATH value (" + along + ")";
    default:
        return "the node profile QV.INI along DPATH cannot be read, or its QVCONFIGPATH does not "
               "fit 259 characters (" +
               along + ")";
    }
}

// The start branch's rewrite, into a scratch directory of its own; when it
// fails, scratch names that directory (removed by then).
bool PlanRewrite(StartPlan &p, START_LOOK &plan, std::string &scratch) {
    const std::string inputPath = p.configDir + "/" + p.defaultConfig + ".RSP";
    std::string inputText, reason;
    if (!ReadResponseText(inputPath, inputText, reason)) {
        Fail(p, "the default configuration's response file " + inputPath + ": " + reason);
        return false;
    }
    p.rspPath = p.configDir + "/ZEPH.RSP";
    if (Exists(p.rspPath)) {
        // Only the look reads it (the verb replaces it whole).
        if (!ReadResponseText(p.rspPath, p.rspBefore, reason)) {
            FailOwn(p, "the dry run cannot read the response file " + p.rspPath + ": " + reason,
                    p.rspPath, 0);
            return false;
        }
        p.diffBasePath = p.rspPath;
    } else {
        p.diffBasePath = inputPath;
    }

    // The verb's rewrite itself, reading the default configuration where
    // it is and writing ZEPH.RSP (and its temporary file) in the scratch,
    // from the completed request (a restart's too: not the compared one).
    bool rewritten, readBack;
    {
        // Removed at the end of the block, and on the signals that end zephctl.
        ScratchDir dir("zephctl-dry-run");
        scratch = dir.Path();
        if (scratch.empty()) {
            int err = errno;
            FailOwn(p,
                    "the dry run cannot create its scratch directory in " + dir.Parent() +
                        " (TMPDIR): " + strerror(err),
                    dir.Parent(), err);
            return false;
        }
        rewritten = LookRewriteForStart(&plan, scratch.c_str()) == LOOK_OK;
        readBack = rewritten && ReadResponseText(scratch + "/ZEPH.RSP", p.rspAfter, reason);
    }
    const START_ZEPH &rewrite = plan.outcome;
    if (rewritten && !readBack) {
        FailOwn(p, "the dry run cannot read back its rewrite " + scratch + "/ZEPH.RSP: " + reason,
                scratch + "/ZEPH.RSP", 0);
        return false;
    }
    if (!rewritten) {
        Fail(p,
             "the default configuration's response file " + inputPath +
                 " cannot be rewritten (the verb would fail with SRC_CONFIG_FAILED)",
             rewrite.primary_rc ? rewrite.primary_rc : (uint16_t)PRC_ZEPH_FAILURE,
             rewrite.primary_rc ? rewrite.secondary_rc : (uint32_t)SRC_CONFIG_FAILED);
        return false;
    }
    p.diff = UnifiedDiff(p.diffBasePath == p.rspPath ? p.rspBefore : inputText, p.rspAfter,
                         p.diffBasePath, p.rspPath + " (as START_ZEPH would write it)");
    return true;
}

// The library's plan, ended however the look ends.
struct OwnedLook : START_LOOK {
    OwnedLook() : START_LOOK{} {}
    OwnedLook(const OwnedLook &) = delete;
    ~OwnedLook() { EndStartLook(this); }
};

StartPlan Look(const START_ZEPH &request, bool restart, std::string &scratch) {
    StartPlan p;
    // The steps up to the branch (and the comparison); the start branch's
    // rewrite waits for a scratch directory.
    OwnedLook plan;
    LOOK_STATUS planned = LookAtStart(&request, &plan);
    p.completed = plan.completed;
    p.configDir = plan.configPath;
    p.defaultConfig = plan.configs.defaultName;
    p.activeConfig = plan.configs.activeName;
    switch (planned == LOOK_OK ? LOOK_STEP_NONE : plan.failedStep) {
    case LOOK_STEP_COMPLETE:
        Fail(p, "the library refuses the request", plan.outcome.primary_rc,
             plan.outcome.secondary_rc);
        return p;
    case LOOK_STEP_PROFILE:
        Fail(p, ProfileProblem(plan.profileRc));
        return p;
    case LOOK_STEP_KERNEL_QUERY:
        Fail(p, "the node's kernel query failed: no usable node home along DPATH");
        return p;
    default:
        break;
    }

    if (plan.branch == LOOK_BRANCH_COMPARE) {
        // The comparison the verb made, on its copy of the completed request.
        p.running = plan.outcome;
        if (p.running.primary_rc != PRC_OK && p.running.secondary_rc != SRC_NOT_CONFIGURED) {
            std::string file = p.configDir + "/" + p.activeConfig + ".RSP", text, reason;
            Fail(p,
                 "the running configuration's response file " + file + " cannot be read: " +
                     (ReadResponseText(file, text, reason) ? "it is not in the node's format"
                                                           : reason),
                 p.running.primary_rc, p.running.secondary_rc);
            return p;
        }
        // Without its ZEPH sections the running configuration is not the request.
        const bool differs =
            p.running.primary_rc != PRC_OK || p.running.secondary_rc == SRC_VALUES_REPLACED;
        p.primaryRc = p.running.primary_rc;
        p.secondaryRc = p.running.secondary_rc;
        if (!(restart && differs)) {
            // What ZEPH.RSP holds now, shown alongside; unreadable: left out.
            p.rspPath = p.configDir + "/ZEPH.RSP";
            std::string reason;
            if (Exists(p.rspPath) && !ReadResponseText(p.rspPath, p.rspBefore, reason))
                p.rspBefore.clear();
            p.branch = LOOK_BRANCH_COMPARE;
            p.ok = true;
            return p;
        }
        p.restart = true;
    }
    p.branch = LOOK_BRANCH_START;
    if (!PlanRewrite(p, plan, scratch)) return p;
    p.ok = true;
    return p;
}

} // namespace

nlohmann::ordered_json BranchJson(LOOK_BRANCH branch, bool restart) {
    // A restart is the start branch taken after zephctl stopped the node.
    const char *name = LookBranchName(branch);
    if (!name) return nullptr;
    return restart && branch == LOOK_BRANCH_START ? "restart" : name;
}

START_ZEPH CompletedRequest(const START_ZEPH &request) {
    START_ZEPH completed;
    CompleteStartRequestLook(&request, &completed);
    return completed;
}

StartPlan PlanStart(const START_ZEPH &request, bool restart) {
    // The verb's steps give their own account of the look, as they do in
    // the verb: the trace bracketed as a START_ZEPH of zephctl's own and
    // collected for zephctl alone (no verb is issued).
    StartPlan p;
    std::string scratch;
    VerbEvents v = CollectVerbEvents([&] {
        LookStart("START_ZEPH");
        p = Look(request, restart, scratch);
        LookEnd(p.primaryRc, p.secondaryRc);
    });
    if (p.ok || !v.failure.is_object()) return p;
    p.failure = v.failure;
    // A fault at the scratch directory (the rewrite's output there) is the
    // look's own: the verb writes in the configuration directory.
    const std::string file = v.failure.value("file", "");
    if (!p.ownFailure && !scratch.empty() && file.rfind(scratch, 0) == 0) {
        const int err = v.failure.value("errno", 0);
        FailOwn(p,
                "the dry run's rewrite in its scratch directory " + scratch +
                    " failed: " + CauseSummary(v.failure),
                file, err);
    }
    return p;
}

} // namespace zephctl
