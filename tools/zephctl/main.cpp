// zephctl: the command-line front end of the zeph verb library. Parses the
// command line, runs the one command it names and exits with a status that
// tells scripts the outcome (exit_codes.h).
#include <exception>
#include <string>
#include <iostream>

#include <CLI/CLI.hpp>

#include "tools/zephctl/context.h"
#include "tools/zephctl/exit_codes.h"
#include "tools/zephctl/verb_options.h"

using namespace zephctl;

static const char exitStatusHelp[] = R"(Exit status:
  0  success
  1  failure: the verb failed (PRC_ZEPH_FAILURE or a node code) or the command could not work
  2  invalid invocation: unknown command or option, a malformed or too long value
  3  parameter check: the library or the node refused a parameter, or a template is no valid name
  4  names: hosts of the subnet would get the same name

Run 'zephctl COMMAND --help' for the options of a command; see also zephctl(1).)";

// CLI11 reports an unknown command as a missing one; name it instead. Looks
// at the first word after the program and after each command group.
static bool CheckCommandWords(CLI::App &app, int argc, char **argv) {
    CLI::App *group = &app;
    for (int i = 1; i < argc && group; i++) {
        std::string word = argv[i];
        if (word.empty() || word[0] == '-') return true; // options: CLI11's business
        CLI::App *sub = nullptr;
        for (CLI::App *s : group->get_subcommands({}))
            if (s->get_name() == word) sub = s;
        if (!sub) {
            std::string known;
            for (CLI::App *s : group->get_subcommands({}))
                known += (known.empty() ? "" : ", ") + s->get_name();
            std::cerr << "zephctl: unknown command '" << word << "'; the commands are: " << known
                      << "\nRun with --help for more information.\n";
            return false;
        }
        if (sub->get_subcommands({}).empty()) return true;
        group = sub;
    }
    return true;
}

int main(int argc, char **argv) {
    CLI::App app{"zephctl - configure the ZEPH feature of the SNA node through the zeph library.\n"
                 "Issues the verbs START_ZEPH, STOP_ZEPH, DEFINE_LOCAL_LU_ZEPH and "
                 "DEFINE_PARTNER_LU,\nsets up a stand-in node home, and plans the names that "
                 "wildcards derive from addresses.",
                 "zephctl"};
    app.formatter(std::make_shared<HelpFormatter>());
    app.footer(exitStatusHelp);
    app.require_subcommand(1, 1);

    Context ctx;
    AddStartCommand(app, ctx);
    AddStopCommand(app, ctx);
    AddDefineLocalLuCommand(app, ctx);
    AddDefinePartnerLuCommand(app, ctx);
    AddNodeCommand(app, ctx);
    AddLuCommand(app, ctx);
    AddNamesCommand(app, ctx);

    if (!CheckCommandWords(app, argc, argv)) return ExitUsage;
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        std::cerr << "zephctl: " << e.what() << "\n"
                  << "Run with --help for more information.\n";
        return ExitUsage;
    }
    if (!ctx.run) return ExitUsage; // a command group given without its subcommand
    try {
        return ctx.run();
    } catch (const std::exception &e) {
        std::cerr << "zephctl: " << e.what() << "\n";
        return ExitFailure;
    }
}
