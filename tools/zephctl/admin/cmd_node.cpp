// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zephctl node: the stand-in node's home. "init" creates or completes a
// home and prints the DPATH and PATH settings to use with it; "check" looks
// at everything START_ZEPH needs; "status" shows the node's state, its
// configurations and its LU definitions, with an exit status as service
// managers read it; "reset" erases the definitions and the running and
// prepared state; "log" shows the node's log.
#include <dirent.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>

#include <nlohmann/json.hpp>

#include "tools/zephctl/admin/node_changes.h"
#include "tools/zephctl/admin/drift.h"
#include "tools/zephctl/admin/metrics.h"
#include "tools/zephctl/vocabulary/block_fields.h"
#include "tools/zephctl/cli/command_error.h"
#include "api/tool_door.h"
#include "tools/zephctl/report/json_out.h"
#include "tools/zephctl/report/report.h"
#include "tools/zephctl/cli/exit_codes.h"
#include "tools/zephctl/admin/node_check.h"
#include "tools/zephctl/admin/node_log_view.h"
#include "tools/zephctl/admin/node_view.h"
#include "tools/zephctl/admin/node_programs.h"
#include "tools/zephctl/admin/node_reports.h"
#include "tools/zephctl/cli/home_choice.h"
#include "tools/zephctl/lu/lu_listing.h"
#include "tools/zephctl/report/shell_quote.h"
#include "tools/zephctl/vocabulary/verb_options.h"

namespace zephctl {

namespace {

// Registers the node subcommands and carries out init, check, home, status, reset and log. Parsing
// fills one NodeOptions and stores a closure in ctx.run; the work happens when that closure is
// called, and its return value is the exit status. The handlers that work on an existing home
// resolve it first, gather what they need through the node and library calls, then hand a report
// struct to PrintReport or a message to ReportError. Since exactly one subcommand is accepted per
// run, they can share the one option struct.
struct NodeOptions {
    std::string dir;
    std::string defaultConfig; // empty: the home's own, else DEFAULT
    bool force = false;
    long lines = -1; // node log: all
    bool follow = false;
    bool yes = false;    // node reset: without asking
    bool dryRun = false; // node reset: only say what it would erase
};

// The last resort in RunInit, used when neither the option nor an existing home gives a name.
const char *const fallbackDefaultConfig = "DEFAULT";

// Builds "what 'dir': meaning", adding the system's error text only for an I/O result with a
// nonzero err. Callers therefore clear errno before the node call, so that a leftover value is not
// reported as the cause; a caller with no errno to offer passes 0.
std::string NodeResultText(const char *what, const std::string &dir, int rc, int err) {
    std::string text = std::string(what) + " '" + Printable(dir) + "': " + NodeResultMeaning(rc);
    if (rc == NODE_HOME_IO_ERROR && err != 0) text += " (" + std::string(strerror(err)) + ")";
    return text;
}

// A directory with entries of its own (dot files count). false when it is
// missing or empty.
bool HoldsEntries(const std::string &dir) {
    // A directory that cannot be opened for another reason, such as missing permission, also
    // counts as holding nothing here.
    DIR *d = opendir(dir.c_str());
    if (!d) return false;
    bool any = false;
    // Every directory lists "." and "..", so these two are passed over; the first other entry
    // settles the answer.
    while (struct dirent *e = readdir(d)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) {
            any = true;
            break;
        }
    }
    closedir(d);
    return any;
}

// RunInit uses the answer both to allow a directory that is not empty and to keep the home's own
// default configuration.
bool IsNodeHome(const std::string &dir) {
    return HoldsNodeProfile(dir.c_str()) != 0;
}

// Compares the resolved path, so "/srv/.." or a symbolic link to the root is caught too. realpath
// fails for a directory that does not exist yet, which gives false and lets init go on to create
// it.
bool IsRootDirectory(const std::string &dir) {
    char real[PATH_MAX];
    return realpath(dir.c_str(), real) && strcmp(real, "/") == 0;
}

// Refuses unsuitable directories before anything is written, settles the default configuration's
// name, lets NodeInitHome create what is needed, then reads the home back for the report.
int RunInit(const NodeOptions &o, bool json) {
    if (IsRootDirectory(o.dir))
        return ReportError(json, ExitUsage,
                           "node init: '" + Printable(o.dir) +
                               "' is the root directory; a node home needs a directory of "
                               "its own, e.g. zephctl node init /srv/zeph-node");
    // Must be asked before NodeInitHome runs, since afterwards a new home could not be told from
    // one that was there before.
    const bool existing = IsNodeHome(o.dir);
    if (!existing && !o.force && HoldsEntries(o.dir))
        return ReportError(json, ExitFailure,
                           "node init: '" + Printable(o.dir) +
                               "' is not empty and is no node home (it holds no QV.INI); "
                               "give an empty or new directory, or --force to add a node "
                               "home beside what it holds");
    // An existing home keeps its default configuration unless one is asked for.
    std::string name = o.defaultConfig;
    NODE_STATUS st;
    // A status that cannot be read is no error yet: the name stays empty and the fallback below
    // applies.
    if (name.empty() && existing && NodeStatus(o.dir.c_str(), &st) == NODE_HOME_OK)
        name = st.default_config;
    if (name.empty()) name = fallbackDefaultConfig;

    std::vector<std::string> created;
    errno = 0;
    int rc = NodeInitHome(o.dir.c_str(), name.c_str(), &created);
    // Saved at once, because building the message or any later library call may change errno.
    int err = errno;
    // Only a profile that was there beforehand gets this advice; the same result for a new home
    // falls through to the general message below.
    if (rc == NODE_HOME_CORRUPT && existing)
        return ReportError(json, ExitFailure,
                           "node init: the profile '" + Printable(o.dir + "/QV.INI") +
                               "' names no configuration directory (QVCONFIGPATH=DIR); it is "
                               "kept as it is: add the key or remove the file");
    if (rc != NODE_HOME_OK)
        return ReportError(json, rc == NODE_HOME_BAD_ARGUMENT ? ExitUsage : ExitFailure,
                           NodeResultText("cannot set up the node home", o.dir, rc, err));
    // Reads the finished home, so the report shows what is on disk rather than what was asked for.
    if ((rc = NodeStatus(o.dir.c_str(), &st)) != NODE_HOME_OK)
        return ReportError(json, ExitFailure,
                           NodeResultText("cannot read the node home", o.dir, rc, errno));

    InitReport r;
    r.status = st;
    r.dir = o.dir;
    r.existing = existing;
    r.created = created;
    r.programDir = FindNodeProgramDir();
    const std::string &bin = r.programDir;
    // Takes the home's path from the status, not as typed, and quotes it so that a path with
    // spaces survives evaluation by the shell.
    r.dpathLine = "export DPATH=" + ShellQuote(st.home);
    // PATH gets the directory only when it is not on it yet, so that the
    // line may be evaluated again and again.
    if (!bin.empty())
        r.pathLine = "case :\"$PATH\": in *:" + ShellQuote(bin) +
                     ":*) ;; *) export PATH=\"$PATH\":" + ShellQuote(bin) + " ;; esac";
    PrintReport(r, json);
    // The home itself is set up by now, so missing programs bring a warning and still exit 0;
    // pathLine stays empty in the report.
    if (bin.empty())
        std::cerr << "zephctl: the node's programs (QVSETUP.EXE, QVSTART, QVSTOP) are neither "
                     "beside zephctl nor along PATH; put their directory on PATH\n";
    return ExitOk;
}

// The report is printed whether or not checks failed; a single failed check is enough for the
// failure status.
int RunCheck(const Context &ctx) {
    CheckReport r{RunNodeChecks()};
    PrintReport(r, ctx.json);
    return r.Failed() == 0 ? ExitOk : ExitFailure;
}

// The configuration directory by the library's own profile lookup.
std::string LibraryConfigDir(std::string *why) {
    // Starts as an empty string, and is returned only when the lookup succeeds. On failure the
    // caller gets "" and the reason in why, which RunStatus shows in its report instead of giving
    // up.
    char value[ZEPH_PATH_MAX] = "";
    uint32_t rc = LookUpConfigDir(value);
    if (rc != INI_OK) {
        *why = DescribeIniResult(rc);
        return "";
    }
    return value;
}

// Has three outcomes: no active configuration leaves found false and why empty; a configuration
// whose names cannot be had leaves found false with a reason in why; otherwise found is true and
// the names are set.
RunningNames ReadRunningNames(const std::string &configDir, const NODE_STATUS &st) {
    RunningNames n;
    if (!st.active_config[0]) return n;
    if (configDir.empty()) {
        n.why = "no configuration directory";
        return n;
    }
    START_ZEPH scratch;
    // Zeroed first, so that fields the response file does not set hold no stray bytes. The block
    // serves only to receive the file's values here; no START_ZEPH is issued.
    std::memset(&scratch, 0, sizeof scratch);
    ReadResponseFile(configDir.c_str(), st.active_config, &scratch);
    // The read reports its outcome in the block's own primary code, not by a return value.
    if (scratch.primary_rc != PRC_OK) {
        n.why = "its response file cannot be read";
        return n;
    }
    n.found = true;
    // The qualified name is held in EBCDIC in the block while the alias and the suffix are ASCII,
    // so each needs its own conversion. The field's size goes along, as these are fixed-length
    // fields.
    n.fqcpName = GetEbcdic(scratch.fqcp_name, sizeof scratch.fqcp_name);
    n.cpAlias = GetAscii(scratch.cp_alias, sizeof scratch.cp_alias);
    n.suffix = GetAscii(scratch.domain_name_suffix, sizeof scratch.domain_name_suffix);
    return n;
}

// Either part may stay empty: the address is set only when the lookup returns 0, while the host
// name is taken over in both cases.
LocalAddress FindLocalAddress() {
    char host[ZEPH_LOCAL_HOSTNAME_MAX] = "";
    uint32_t addr = 0;
    LocalAddress a;
    if (GetIpAddr(&addr, host) == 0) a.address = FormatDotted(addr);
    // Ends the buffer whatever the call left in it, so the assignment to a string below cannot run
    // past its end.
    host[sizeof host - 1] = '\0';
    a.host = host;
    return a;
}

// The words of a search's origin, as "found by" shows it.
std::string FoundByText(const HomeSearch &search) {
    // What matches none of the three origins is taken as a DPATH setting read from search.file,
    // which the last return names.
    if (search.foundBy == "option") return "--home";
    if (search.foundBy == "DPATH") return "DPATH";
    if (search.foundBy == "default")
        return "the service's default (DPATH is not set, nor in " + Printable(search.file) + ")";
    return "DPATH of " + Printable(search.file);
}

// node home: where the home is and how it was found, the question the
// console and the Ansible modules ask rather than read the settings
// themselves.
int RunHome(const Context &ctx) {
    // Describes where the search looked and what led to it, which the report needs even when no
    // home was found.
    const HomeSearch &search = CurrentHomeSearch();
    const NodeHome node = NodeHome::Find();
    const std::vector<std::string> looked = PlacesLookedAt(search);
    HomeReport r;
    r.found = node.Found();
    r.home = r.found ? node.Path() : "";
    r.foundBy = search.foundBy;
    r.foundByText = FoundByText(search);
    r.lookedAt = looked;
    r.directories = SplitPathList(search.dpath);
    // A home that is not found is a normal answer here, not an error report: the reason goes to
    // stderr and into the report, which is still printed, and the exit status tells the two cases
    // apart.
    r.why = r.found ? "" : HomeResultText(node.FindResult());
    if (!r.why.empty()) std::cerr << "zephctl: " << r.why << "\n";
    PrintReport(r, ctx.json);
    return r.found ? int(ExitOk) : int(ExitNodeUnknown);
}

// Failure to find or read the node gives ExitNodeUnknown, kept apart from ExitNodeStopped, so that
// a service manager does not take an unreadable home for a stopped node.
int RunStatus(const Context &ctx) {
    NodeHome node;
    std::string why;
    if (!ResolveNodeHome(ctx, &node, &why)) return ReportError(ctx.json, ExitNodeUnknown, why);
    const std::string &home = node.Path();
    StatusReport r;
    // A reference into the report, so filling st below fills what PrintReport shows.
    NODE_STATUS &st = r.status;
    errno = 0;
    int rc = NodeStatus(home.c_str(), &st);
    if (rc != NODE_HOME_OK)
        return ReportError(ctx.json, ExitNodeUnknown,
                           NodeResultText("cannot read the node home", home, rc, errno));
    // Cleared again, so that an error left by the status call is not blamed on reading the LUs.
    errno = 0;
    if ((rc = node.ReadLus(&r.lus)) != NODE_HOME_OK)
        return ReportError(ctx.json, ExitNodeUnknown,
                           NodeResultText("cannot read the LU definitions of", home, rc, errno));
    // From here on nothing ends the command: a missing configuration directory or unreadable
    // response file is carried in the report as a reason.
    r.configDir = LibraryConfigDir(&r.configDirWhy);
    r.running = ReadRunningNames(r.configDir, st);
    r.local = FindLocalAddress();
    r.drift = ReadDrift(st.home);
    PrintReport(r, ctx.json);
    // Only the active phase counts as running; a node in any other phase gives ExitNodeStopped,
    // though its report has been printed in full.
    return st.phase == NODE_PHASE_ACTIVE ? ExitOk : ExitNodeStopped;
}

// Only 1 takes the singular, so 0 gives "0 local LUs".
std::string Plural(size_t n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Whether the administrator, asked on the terminal, says yes.
bool Confirmed(const std::string &question) {
    // The question goes to stderr, which keeps stdout free for the report, and is flushed because
    // no newline follows it.
    std::cerr << "zephctl: " << question << " [y/N] " << std::flush;
    std::string answer;
    // End of input, such as Ctrl-D, counts as no; the newline ends the prompt's line.
    if (!std::getline(std::cin, answer)) {
        std::cerr << "\n";
        return false;
    }
    // Just these four spellings agree. An empty line, "Yes" or "y " with a trailing space
    // declines, so a slip erases nothing.
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES";
}

// Reads the node first, words what would go, then needs either --yes or a typed consent before it
// resets. Up to node.Reset() nothing is changed.
int RunReset(const NodeOptions &o, const Context &ctx) {
    NodeHome node;
    std::string why;
    if (!ResolveNodeHome(ctx, &node, &why)) return ReportError(ctx.json, ExitFailure, why);
    const std::string &home = node.Path();
    // What it erases, said before it does: the node's state and its LUs.
    NODE_STATUS st;
    NodeLus lus;
    errno = 0;
    int rc = NodeStatus(home.c_str(), &st);
    // The LUs are read only after a good status, so the one check below covers both calls and
    // errno belongs to the one that failed.
    if (rc == NODE_HOME_OK) rc = node.ReadLus(&lus);
    if (rc != NODE_HOME_OK)
        return ReportError(ctx.json, ExitFailure,
                           NodeResultText("cannot read the node", home, rc, errno));
    // Any phase but stopped counts, so a node that is still on its way up or down is also
    // announced as one to be stopped.
    const bool running = st.phase != NODE_PHASE_STOPPED;
    // Worded to follow "would" as well as to stand in the question. A stopped node with one local
    // and two partner LUs and nothing prepared gives "erase 1 local LU and 2 partner LUs of the
    // node in /srv/n".
    std::string what =
        std::string(running ? "stop the node (" + std::string(PhaseName(st.phase)) +
                                  (st.pid ? ", pid " + std::to_string(st.pid) : "") + ") and "
                            : "") +
        "erase " + Plural(lus.locals.size(), "local LU", "local LUs") + " and " +
        Plural(lus.partners.size(), "partner LU", "partner LUs") +
        (st.prepared_config[0]
             ? " (and the prepared configuration " + std::string(st.prepared_config) + ")"
             : "") +
        " of the node in " + Printable(home);
    // Comes before the consent check, so a dry run needs neither --yes nor a terminal.
    if (o.dryRun) {
        PrintReport(ResetReport{home, true, what, st, lus.locals.size(), lus.partners.size()},
                    ctx.json);
        return ExitOk;
    }
    if (!o.yes) {
        // With JSON output or with stdin not a terminal nobody can be asked, so the command
        // refuses and says what it would have done rather than erase unasked.
        if (ctx.json || !isatty(STDIN_FILENO))
            return ReportError(ctx.json, ExitUsage,
                               "node reset would " + what +
                                   "; give --yes to do it without being asked (--dry-run "
                                   "shows it and changes nothing)");
        // JSON output was ruled out just above, hence the plain error with false.
        if (!Confirmed("node reset: " + what + "?"))
            return ReportError(false, ExitFailure,
                               "node reset: not confirmed; nothing was changed");
    }
    errno = 0;
    rc = node.Reset();
    if (rc != NODE_HOME_OK)
        return ReportError(ctx.json, ExitFailure,
                           NodeResultText("cannot reset the node", home, rc, errno));
    // What the last drift check found is no longer so.
    ForgetDrift(home);
    ResetReport done;
    done.home = home;
    PrintReport(done, ctx.json);
    return ExitOk;
}

// The journal's view of the service: journalctl in zephctl's place, with
// journalctl's own -n and -f.
int ShowJournal(const NodeOptions &o) {
    // The count is needed only when -n is passed: -1 with --follow gives 10, and an explicit 0
    // stays 0. The string is a named variable because argv keeps a pointer into it until execvp.
    std::string count = std::to_string(o.lines < 0 ? (o.follow ? 10 : 0) : o.lines);
    std::vector<const char *> argv = {"journalctl", "--no-pager", "-u", nodeServiceUnit};
    if (o.lines >= 0 || o.follow) {
        argv.push_back("-n");
        argv.push_back(count.c_str());
    }
    if (o.follow) argv.push_back("-f");
    // execvp finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    // A successful execvp replaces the process and drops whatever is still buffered, so output is
    // flushed first.
    std::cout.flush();
    execvp(argv[0], const_cast<char *const *>(argv.data()));
    // Reached only when execvp fails, since on success it does not return.
    std::cerr << "zephctl: the node logs to the journal, and journalctl cannot be run: "
              << strerror(errno) << "\n";
    return ExitFailure;
}

// An empty log path means that the node logs to the journal; otherwise the file's last lines are
// printed and, with --follow, the new ones after them.
int RunLog(const NodeOptions &o, const Context &ctx) {
    NodeHome node;
    std::string why;
    if (!ResolveNodeHome(ctx, &node, &why)) return ReportError(ctx.json, ExitFailure, why);
    const std::string &home = node.Path();
    // Refused before the log is looked up, so the rest may take JSON and following as exclusive.
    if (ctx.json && o.follow)
        return ReportError(ctx.json, ExitUsage, "node log: --follow prints lines, not JSON");
    char path[NODE_PATH_LEN] = "";
    int rc = NodeLogPath(home.c_str(), path, sizeof path);
    if (rc != NODE_HOME_OK)
        return ReportError(ctx.json, ExitFailure,
                           NodeResultText("cannot find the log of the node", home, rc, 0));
    if (!path[0]) {
        // Plain output hands over to journalctl, --follow included; JSON names just the unit, so
        // that the caller can query the journal itself.
        if (!ctx.json) return ShowJournal(o);
        PrintJson({{"home", home}, {"log", "journal"}, {"unit", nodeServiceUnit}});
        return ExitOk;
    }
    // Following without -n starts with the last ten lines, as journalctl -f does.
    long count = o.lines < 0 && o.follow ? 10 : o.lines;
    // Measured before the lines are read: what the node appends in between lies beyond this size,
    // where following starts, and so is not lost.
    long long size = LogFileSize(path);
    std::vector<std::string> lines;
    if (!ReadLastLogLines(path, count, &lines, &why))
        return ReportError(ctx.json, ExitFailure, why);
    if (ctx.json) {
        PrintJson({{"home", home}, {"log", path}, {"lines", lines}});
        return ExitOk;
    }
    for (const std::string &line : lines)
        std::cout << line << "\n";
    // Puts the old lines out before the wait for new ones begins.
    std::cout.flush();
    if (!o.follow) return ExitOk;
    const long pollMs = 250;
    int status = FollowLogFile(path, size, std::cout, pollMs, &why);
    if (status != 0) return ReportError(false, ExitFailure, why);
    return ExitOk;
}

} // namespace

// Wires each subcommand to its handler. The callbacks only set ctx.run, so nothing is done while
// the command line is still being parsed. They hold ctx by reference, so it must outlive both the
// app and the stored closure.
void AddNodeCommand(CLI::App &app, Context &ctx) {
    // Shared ownership, because CLI11 writes into these fields and the closures read them after
    // this function has returned; the closures copy the pointer to keep the struct alive.
    auto o = std::make_shared<NodeOptions>();
    CLI::App *node = app.add_subcommand("node", "Set up, check and look at the node's home");
    Describe(node, "The stand-in node keeps its profile QV.INI, its response files and its "
                   "state in a\nnode home; the library and the node find it along DPATH "
                   "('zephctl node home' shows\nwhere it is).");
    // Exactly one subcommand: a bare "zephctl node" is an error.
    node->require_subcommand(1, 1);

    CLI::App *init = node->add_subcommand("init", "Create or complete a node home and print the "
                                                  "DPATH and PATH settings for it");
    DescribeFromManual(init);
    init->add_option("dir", o->dir, "The node home to create or complete")->required();
    init->add_option("-d,--default", o->defaultConfig,
                     "Name of the default configuration (1-8 characters, not ZEPH); default: "
                     "the home's own, else DEFAULT");
    init->add_flag("--force", o->force,
                   "Make a node home also in a directory that holds other files");
    AddJsonFlag(init, ctx);
    // The outer lambda runs on parsing, the inner one when the command is carried out; both copy
    // o.
    init->callback([&ctx, o] { ctx.run = [&ctx, o] { return RunInit(*o, ctx.json); }; });

    CLI::App *check = node->add_subcommand(
        "check", "Check everything START_ZEPH needs; exit 0 when all is there");
    DescribeFromManual(check);
    AddJsonFlag(check, ctx);
    check->callback([&ctx] { ctx.run = [&ctx] { return RunCheck(ctx); }; });

    CLI::App *home =
        node->add_subcommand("home", "Show where the node home is and how it was found");
    DescribeFromManual(home);
    AddJsonFlag(home, ctx);
    home->callback([&ctx] { ctx.run = [&ctx] { return RunHome(ctx); }; });

    CLI::App *status =
        node->add_subcommand("status", "Show the node's state, configurations and LUs");
    DescribeFromManual(status);
    AddJsonFlag(status, ctx);
    status->callback([&ctx] { ctx.run = [&ctx] { return RunStatus(ctx); }; });
    AddNodeChangesCommand(node, ctx);

    CLI::App *log = node->add_subcommand("log", "Show the node's log");
    DescribeFromManual(log);
    // The check turns negative counts away, which leaves -1 free to mean that no count was given.
    log->add_option("-n,--lines", o->lines, "Show only the last N lines")
        ->check(CLI::NonNegativeNumber);
    log->add_flag("-f,--follow", o->follow,
                  "Keep printing the lines the node adds, until interrupted (Ctrl-C)");
    AddJsonFlag(log, ctx);
    log->callback([&ctx, o] { ctx.run = [&ctx, o] { return RunLog(*o, ctx); }; });

    AddNodeDriftCommand(node, ctx);
    AddNodeMetricsCommand(node, ctx);

    CLI::App *reset = node->add_subcommand(
        "reset", "Stop the node and erase its definitions and prepared configuration");
    DescribeFromManual(reset);
    reset->add_flag("-y,--yes", o->yes, "Erase without asking");
    reset->add_flag("--dry-run", o->dryRun, "Say what would be erased; change nothing");
    AddJsonFlag(reset, ctx);
    // RunReset takes ctx itself, not just the JSON flag, because it has to resolve the home from
    // it.
    reset->callback([&ctx, o] { ctx.run = [&ctx, o] { return RunReset(*o, ctx); }; });
}

} // namespace zephctl
