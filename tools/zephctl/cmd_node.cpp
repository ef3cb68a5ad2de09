// zephctl node: the stand-in node's home. "init" creates a ready home and
// prints the DPATH and PATH settings to use with it; "status" shows the
// node's state, its configurations and its LU definitions; "reset" erases
// the definitions and the running and prepared state.
#include <ctime>
#include <iostream>
#include <memory>

#include <nlohmann/json.hpp>

#include "tools/zephctl/block_fields.h"
#include "tools/zephctl/json_out.h"
#include "tools/zephctl/exit_codes.h"
#include "standin/node_home.h"
#include "tools/zephctl/node_programs.h"
#include "tools/zephctl/shell_quote.h"
#include "tools/zephctl/verb_options.h"

namespace zephctl {

namespace {

struct NodeOptions {
    std::string dir;
    std::string defaultConfig = "DEFAULT";
    std::string home; // status and reset: the home, else along DPATH
};

// Prints the failure and returns the exit status, so that callers can return the call itself. Only
// a bad argument counts as wrong usage; other codes are plain failures.
int NodeFailure(const char *what, const std::string &dir, int rc) {
    std::cerr << "zephctl: " << what << " '" << Printable(dir)
              << "': " << DescribeNodeHomeResult(rc) << "\n";
    return rc == NODE_HOME_BAD_ARGUMENT ? ExitUsage : ExitFailure;
}

// The home to work on: --home, else the one along DPATH.
bool ResolveHome(const NodeOptions &o, std::string &home) {
    // An explicit home is taken as typed, with no look at the directory here; the node call that
    // follows reports one it cannot use.
    if (!o.home.empty()) {
        home = o.home;
        return true;
    }
    char found[NODE_PATH_LEN];
    // Whatever code the search gives, the user gets the same advice, and home is left as it was.
    if (FindNodeHome(found, sizeof found) != NODE_HOME_OK) {
        std::cerr << "zephctl: no node home along DPATH (no directory of it holds QV.INI); "
                     "give --home DIR or set DPATH as 'zephctl node init' prints it\n";
        return false;
    }
    home = found;
    return true;
}

// Gives the word for a phase in both output forms; a value outside the three known ones becomes
// unknown instead of an error.
const char *PhaseName(uint32_t phase) {
    switch (phase) {
    case NODE_PHASE_STOPPED:
        return "stopped";
    case NODE_PHASE_STARTING:
        return "starting";
    case NODE_PHASE_ACTIVE:
        return "active";
    default:
        return "unknown";
    }
}

int RunInit(const NodeOptions &o, bool json) {
    int rc = InitNodeHome(o.dir.c_str(), o.defaultConfig.c_str());
    if (rc != NODE_HOME_OK) return NodeFailure("cannot set up the node home", o.dir, rc);
    NODE_STATUS st;
    // The status is read back after the setup so that the output names the home and configuration
    // directory as the node records them, not as they were typed.
    rc = GetNodeStatus(o.dir.c_str(), &st);
    if (rc != NODE_HOME_OK) return NodeFailure("cannot read the node home", o.dir, rc);

    std::string bin = FindNodeProgramDir();
    // The values are quoted because the lines are run by a shell. $PATH stays outside ShellQuote,
    // in double quotes of its own, so that the evaluating shell expands it. The double quotes in
    // the suggested eval command matter too: without them the line breaks become spaces, and the
    // leading comment sign would hide the exports.
    std::string dpathLine = "export DPATH=" + ShellQuote(st.home);
    std::string pathLine = bin.empty() ? "" : "export PATH=" + ShellQuote(bin) + ":\"$PATH\"";
    if (json) {
        nlohmann::ordered_json j = {{"home", st.home},
                                    {"config_dir", st.config_dir},
                                    {"default_config", st.default_config},
                                    {"dpath", st.home},
                                    {"node_program_dir", bin},
                                    {"exports", nlohmann::ordered_json::array()}};
        // The array holds one line or two, as the PATH line is there only when the programs'
        // directory was found.
        j["exports"].push_back(dpathLine);
        if (!pathLine.empty()) j["exports"].push_back(pathLine);
        PrintJson(j);
    } else {
        // Comment lines, so that the whole output can go through eval.
        std::cout << "# node home " << st.home << " is ready; default configuration "
                  << st.default_config << " in " << st.config_dir << "\n"
                  << "# use it with: eval \"$(zephctl node init " << ShellQuote(o.dir) << ")\"\n"
                  << dpathLine << "\n";
        if (!pathLine.empty()) std::cout << pathLine << "\n";
    }
    // A missing program directory is only a warning, since the home is ready. It goes to stderr to
    // keep it out of what eval reads, and the exit status stays ExitOk.
    if (bin.empty())
        std::cerr << "zephctl: the node's programs (QVSETUP.EXE, QVSTART, QVSTOP) are neither "
                     "beside zephctl nor along PATH; put their directory on PATH\n";
    return ExitOk;
}

// Formats the start time in the local time zone, for the text output only; the JSON output gives
// the raw number. Zero or less means no start time and gives an empty string, as does a time that
// cannot be converted.
std::string Since(int64_t started) {
    if (started <= 0) return "";
    time_t t = (time_t)started;
    struct tm tm;
    char buf[64];
    if (!localtime_r(&t, &tm) || !strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm)) return "";
    return buf;
}

// For fields that are byte arrays of fixed width: the caller passes sizeof the field, so the
// length does not depend on a terminator.
std::string Bytes(const unsigned char *p, size_t n) {
    return Printable(GetAscii(p, n));
}

int RunStatus(const NodeOptions &o, bool json) {
    std::string home;
    if (!ResolveHome(o, home)) return ExitFailure;
    NODE_STATUS st;
    int rc = GetNodeStatus(home.c_str(), &st);
    if (rc != NODE_HOME_OK) return NodeFailure("cannot read the node home", home, rc);
    std::vector<NODE_LOCAL_LU> locals;
    std::vector<NODE_PARTNER_LU> partners;
    // Both lists are read before anything is printed, so a failure leaves stdout empty. The ||
    // stops at the first failure, and rc then holds that call's code.
    if ((rc = ListLocalLus(home.c_str(), &locals)) != NODE_HOME_OK ||
        (rc = ListPartnerLus(home.c_str(), &partners)) != NODE_HOME_OK)
        return NodeFailure("cannot read the LU definitions of", home, rc);

    if (json) {
        nlohmann::ordered_json j = {{"home", st.home},
                                    {"config_dir", st.config_dir},
                                    {"state", PhaseName(st.phase)},
                                    {"pid", st.pid},
                                    {"started", st.started},
                                    {"default_config", st.default_config},
                                    {"prepared_config", st.prepared_config},
                                    {"prepared_file", st.prepared_file},
                                    {"active_config", st.active_config},
                                    {"active_file", st.active_file}};
        // Created as arrays on purpose: a default JSON value with nothing pushed to it would print
        // as null, not as an empty list.
        nlohmann::ordered_json l = nlohmann::ordered_json::array(),
                               p = nlohmann::ordered_json::array();
        for (const NODE_LOCAL_LU &lu : locals)
            l.push_back({{"lu_name", Printable(lu.lu_name)},
                         {"lu_alias", Printable(lu.lu_alias)},
                         {"nau_address", lu.nau_address},
                         {"external_support", lu.external_support},
                         {"host_link_name", Bytes(lu.host_link_name, sizeof lu.host_link_name)},
                         {"lu_model_name", Bytes(lu.lu_model_name, sizeof lu.lu_model_name)},
                         {"register_to_dns", lu.register_to_dns}});
        for (const NODE_PARTNER_LU &lu : partners) {
            nlohmann::ordered_json alt = nlohmann::ordered_json::array();
            // The count in the record says how many entries of alt_aliases are in use; the entries
            // past it are not to be shown.
            for (unsigned i = 0; i < lu.num_of_alt_aliases; i++)
                alt.push_back(Printable(lu.alt_aliases[i]));
            p.push_back({{"fqplu_name", Printable(lu.fqplu_name)},
                         {"plu_alias", Printable(lu.plu_alias)},
                         {"default_routing_preference", lu.default_routing_preference},
                         {"alt_aliases", alt}});
        }
        // The object keeps insertion order, so the lists come after the single values.
        j["local_lus"] = l;
        j["partner_lus"] = p;
        PrintJson(j);
        return ExitOk;
    }

    // An empty name gives none, and an empty file leaves out the brackets: DEFAULT with no file
    // prints just DEFAULT. The default configuration is printed that way, with an empty file
    // passed for it.
    auto config = [](const char *name, const char *file) {
        if (!name[0]) return std::string("none");
        return std::string(name) + (file[0] ? std::string("  (") + file + ")" : "");
    };
    std::cout << "node home        " << st.home << "\n"
              << "config directory " << st.config_dir << "\n"
              << "state            " << PhaseName(st.phase);
    // A zero pid or start time is left out of the text line, while the JSON output shows the zero.
    if (st.pid) std::cout << ", pid " << st.pid;
    if (st.started) std::cout << ", since " << Since(st.started);
    std::cout << "\n"
              << "default config   " << config(st.default_config, "") << "\n"
              << "prepared config  " << config(st.prepared_config, st.prepared_file) << "\n"
              << "active config    " << config(st.active_config, st.active_file) << "\n"
              << "local LUs        " << locals.size() << "\n";
    for (const NODE_LOCAL_LU &lu : locals)
        std::cout << "  " << Printable(lu.lu_name) << "  alias " << Printable(lu.lu_alias) << "\n";
    std::cout << "partner LUs      " << partners.size() << "\n";
    for (const NODE_PARTNER_LU &lu : partners) {
        std::cout << "  " << Printable(lu.fqplu_name) << "  alias " << Printable(lu.plu_alias);
        // The alternate label appears only when there is at least one alias to follow it.
        if (lu.num_of_alt_aliases) {
            std::cout << "  alternate:";
            for (unsigned i = 0; i < lu.num_of_alt_aliases; i++)
                std::cout << " " << Printable(lu.alt_aliases[i]);
        }
        std::cout << "\n";
    }
    return ExitOk;
}

// Resets the home given by --home or found along DPATH, without asking for confirmation. The
// success message is printed only after ResetNode has returned NODE_HOME_OK.
int RunReset(const NodeOptions &o, bool json) {
    std::string home;
    if (!ResolveHome(o, home)) return ExitFailure;
    int rc = ResetNode(home.c_str());
    if (rc != NODE_HOME_OK) return NodeFailure("cannot reset the node", home, rc);
    if (json)
        PrintJson({{"home", home}, {"reset", true}});
    else
        std::cout << "node in " << home
                  << " reset: stopped, definitions and prepared "
                     "configuration erased\n";
    return ExitOk;
}

} // namespace

void AddNodeCommand(CLI::App &app, Context &ctx) {
    // One options object serves all three subcommands. That works because exactly one of them
    // runs, and the closures share ownership of it past the end of this function.
    auto o = std::make_shared<NodeOptions>();
    CLI::App *node = app.add_subcommand("node", "Set up and look at the stand-in node's home");
    Describe(node, "The stand-in node keeps its profile QV.INI, its response files and its "
                   "state in a\nnode home; the library and the node find it along DPATH.");
    node->require_subcommand(1, 1);

    CLI::App *init = node->add_subcommand("init", "Create a ready node home and print the "
                                                  "DPATH and PATH settings for it");
    Describe(
        init,
        "Creates DIR (its parent must exist) with QV.INI, a configuration directory holding a\n"
        "sample default configuration, and the node's state; an existing home keeps its\n"
        "files and definitions. Prints shell lines that set DPATH to the home and put the\n"
        "node's programs on PATH:  eval \"$(zephctl node init DIR)\"");
    init->add_option("dir", o->dir, "The node home to create")->required();
    // The default shown in the help is taken from the field's initial value, so the two cannot
    // differ.
    init->add_option("-d,--default", o->defaultConfig,
                     "Name of the default configuration (1-8 characters, not ZEPH)")
        ->capture_default_str();
    AddJsonFlag(init, ctx);
    // The callback only records the work in ctx.run. ctx is captured by reference, so it must
    // outlive the parser, and ctx.json is read when the work runs, not when it is registered.
    init->callback([&ctx, o] { ctx.run = [&ctx, o] { return RunInit(*o, ctx.json); }; });

    CLI::App *status =
        node->add_subcommand("status", "Show the node's state, configurations and LUs");
    Describe(status, "Shows whether the node is stopped, starting or active, its default,\n"
                     "prepared and active configurations and the LUs defined at it.");
    status->add_option("--home", o->home, "The node home; default: the one along DPATH");
    AddJsonFlag(status, ctx);
    status->callback([&ctx, o] { ctx.run = [&ctx, o] { return RunStatus(*o, ctx.json); }; });

    CLI::App *reset = node->add_subcommand(
        "reset", "Stop the node and erase its definitions and prepared configuration");
    // Writes to the same field as the --home of status, so ResolveHome treats both commands alike.
    reset->add_option("--home", o->home, "The node home; default: the one along DPATH");
    AddJsonFlag(reset, ctx);
    reset->callback([&ctx, o] { ctx.run = [&ctx, o] { return RunReset(*o, ctx.json); }; });
}

} // namespace zephctl
