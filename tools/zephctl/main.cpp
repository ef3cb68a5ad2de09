// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zephctl: the command-line front end of the zeph verb library. Parses the
// command line, runs the one command it names and exits with a status that
// tells scripts the outcome (exit_codes.h).
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/zephctl/admin/verb_record.h"
#include "tools/zephctl/cli/command_error.h"
#include "tools/zephctl/cli/command_words.h"
#include "tools/zephctl/cli/completion_script.h"
#include "tools/zephctl/cli/context.h"
#include "tools/zephctl/cli/exit_codes.h"
#include "tools/zephctl/report/json_out.h"
#include "tools/zephctl/admin/node_programs.h"
#include "tools/zephctl/report/terminal_text.h"
#include "tools/zephctl/vocabulary/verb_options.h"
#include "tools/zephctl/cli/version_info.h"
#include "tools/zephctl/cli/home_choice.h"

using namespace zephctl;

// The footer of zephctl --help: the global options' place, the exit
// statuses (exit_codes.h), where to read on.
static std::string MainFooter() {
    return "--json and --home may stand before or after the command words, on every "
           "command.\n\n" +
           ExitStatusHelp() +
           "\n\nRun 'zephctl help COMMAND' for the options of a command; see also zephctl(1).";
}

namespace {

// --version: zephctl's version and the library's.
int PrintVersion(bool json) {
    VersionInfo v = GetVersionInfo();
    if (json) {
        PrintJson({{"version", v.version},
                   {"library_version", v.libraryVersion},
                   {"library_linkage", v.linkage},
                   {"library_path", v.libraryPath},
                   {"node_library_soname", v.nodeSoname},
                   {"node_library_path", v.nodePath}});
        return ExitOk;
    }
    // The library is zephctl's own copy, linked in: its file is zephctl's,
    // which --json names.
    std::cout << "zephctl " << v.version << "\n"
              << "library zeph " << v.libraryVersion << ", linked into zephctl";
    std::cout << "\nnode " << v.nodeSoname;
    if (!v.nodePath.empty()) std::cout << " (" << v.nodePath << ")";
    std::cout << "\n";
    return ExitOk;
}

// Help text of the command that words name, below app.
int PrintHelpFor(const CLI::App &app, const std::vector<std::string> &words, bool json) {
    const CLI::App *cmd = &app;
    std::string path = app.get_name();
    for (const std::string &w : words) {
        const CLI::App *sub = nullptr;
        std::vector<std::string> names;
        for (const CLI::App *s : VisibleSubcommands(cmd)) {
            names.push_back(s->get_name());
            if (s->get_name() == w) sub = s;
        }
        if (!sub) {
            std::string near = NearestName(w, names);
            return ReportError(json, ExitUsage,
                               "help: no command '" + w + "'" +
                                   (near.empty() ? "" : "; did you mean '" + near + "'?") +
                                   " (for example: zephctl help start)");
        }
        path += " " + w;
        cmd = sub;
    }
    std::string text = cmd->get_formatter()->make_help(cmd, path, CLI::AppFormatMode::Normal);
    if (json)
        PrintJson({{"help", text}});
    else
        std::cout << text;
    return ExitOk;
}

void AddHelpCommand(CLI::App &app, Context &ctx) {
    auto words = std::make_shared<std::vector<std::string>>();
    CLI::App *cmd = app.add_subcommand("help", "Show the help of zephctl or of one command");
    cmd->add_option("command", *words, "The command words, as in: zephctl help node init");
    cmd->callback([&app, &ctx, words] {
        ctx.run = [&app, &ctx, words] { return PrintHelpFor(app, *words, ctx.json); };
    });
}

// The hidden command that prints the bash completion script, made from the
// app itself so that it lists every command and option there is.
void AddCompletionCommand(CLI::App &app, Context &ctx) {
    CLI::App *cmd = app.add_subcommand(completionCommand, "Print the bash completion script");
    cmd->group("");
    cmd->callback([&app, &ctx] {
        ctx.run = [&app] {
            std::cout << BashCompletionScript(app);
            return int(ExitOk);
        };
    });
}

// The node home's directories (--home DIR, DPATH, /etc/default/zeph or the
// service's default) become the process's DPATH, along which the library
// and the node find the home. ':' in DIR would split it into two.
int ApplyHome(const Context &ctx, bool given) {
    // An empty --home (an unset variable expanded) must not fall back to
    // DPATH: the command would act on another node.
    if (given && ctx.home.empty())
        return ReportError(ctx.json, ExitUsage,
                           "--home '': an empty node home; give a directory, for example: "
                           "--home /srv/zeph/node");
    if (ctx.home.find(':') != std::string::npos)
        return ReportError(ctx.json, ExitUsage,
                           "--home '" + ctx.home +
                               "': a node home cannot hold ':' (DPATH separates directories "
                               "with it); for example: --home /srv/zeph/node");
    std::string dir;
    if (!ctx.home.empty()) {
        std::error_code ec;
        dir = std::filesystem::absolute(ctx.home, ec);
        if (ec)
            return ReportError(ctx.json, ExitFailure, "--home '" + ctx.home + "': " + ec.message());
    }
    std::string why;
    if (!SetUpHomeSearch(dir, &why)) return ReportError(ctx.json, ExitFailure, why);
    return ExitOk;
}

} // namespace

int main(int argc, char **argv) {
    FilterTerminalText();
    const bool jsonEarly = JsonRequested(argc, argv);
    CLI::App app{"zephctl - configure the ZEPH feature of the SNA node through the zeph library.\n"
                 "Issues the verbs START_ZEPH, STOP_ZEPH, DEFINE_LOCAL_LU_ZEPH and "
                 "DEFINE_PARTNER_LU,\nsets up a stand-in node home, and plans the names that "
                 "wildcards derive from addresses.",
                 "zephctl"};
    app.formatter(std::make_shared<HelpFormatter>());
    app.require_subcommand(1, 1);
    // The global options are the app's; every command passes them up to it,
    // so they may stand before or after the command words.
    Context ctx;
    app.fallthrough();
    app.add_flag("--json", ctx.json,
                 "Print one JSON object on stdout instead of text, errors included");
    CLI::Option *homeOption =
        app.add_option("--home", ctx.home,
                       "The node home (holding QV.INI); default: the first directory of DPATH "
                       "holding it; without DPATH, DPATH of /etc/default/zeph, else "
                       "/var/lib/zeph")
            ->type_name("DIR")
            // "--home=" with nothing after '=' would take the next word as
            // the directory: a value that looks like an option is refused.
            ->check(CLI::Validator(
                [](std::string &value) -> std::string {
                    return !value.empty() && value[0] == '-'
                               ? "a node home directory is needed, not an option"
                               : "";
                },
                ""));
    // CLI11's version flag; the text is printed below, with --json as JSON.
    app.set_version_flag("--version", std::string(ZEPHCTL_VERSION),
                         "Print zephctl's version and the library's, and exit");

    // A command that cannot be built (a field without its option) is a
    // fault of zephctl's own: said as such, never std::terminate.
    try {
        AddStartCommand(app, ctx);
        AddStopCommand(app, ctx);
        AddDefineLocalLuCommand(app, ctx);
        AddDefinePartnerLuCommand(app, ctx);
        AddNodeCommand(app, ctx);
        AddLuCommand(app, ctx);
        AddNamesCommand(app, ctx);
        AddApplyCommand(app, ctx);
        AddVocabularyCommand(app, ctx);
        AddFleetCommand(app, ctx);
        AddHelpCommand(app, ctx);
        AddCompletionCommand(app, ctx);
        // After the commands, which would inherit it: the table stands once.
        app.footer(MainFooter());
    } catch (const std::exception &e) {
        return ReportError(jsonEarly, ExitFailure,
                           std::string("zephctl cannot build its commands: ") + e.what());
    }

    try {
        app.parse(argc, argv);
        // The key is read: the programs the library starts (the node's
        // daemon among them) must not find it in their environment.
        unsetenv("ZEPH_KEY");
    } catch (const CLI::CallForVersion &) {
        return PrintVersion(jsonEarly);
    } catch (const CLI::CallForHelp &e) {
        if (!jsonEarly) return app.exit(e);
        PrintJson({{"help", app.help()}});
        return ExitOk;
    } catch (const CLI::CallForAllHelp &e) {
        if (!jsonEarly) return app.exit(e);
        PrintJson({{"help", app.help("", CLI::AppFormatMode::All)}});
        return ExitOk;
    } catch (const CLI::ParseError &e) {
        std::string unknown = UnknownCommand(app);
        if (!unknown.empty()) return ReportError(jsonEarly, ExitUsage, unknown);
        return ReportError(jsonEarly, ExitUsage,
                           std::string(e.what()) + "\nRun 'zephctl help' for more information.");
    }
    if (!ctx.run) // a command group given without its subcommand
        return ReportError(ctx.json, ExitUsage, "a subcommand is required");
    if (int rc = ApplyHome(ctx, homeOption->count() > 0); rc != ExitOk) return rc;
    PutInstalledNodeProgramsOnPath();
    int rc = ExitFailure;
    try {
        rc = ctx.run();
    } catch (const CommandError &e) {
        rc = ReportError(ctx.json, e.status, e.message);
    } catch (const std::exception &e) {
        rc = ReportError(ctx.json, ExitFailure, e.what());
    }
    // What the verbs issued left, on record for node metrics.
    SaveVerbResults();
    return rc;
}
