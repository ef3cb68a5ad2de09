// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Command word checks and suggestions.
#include "tools/zephctl/cli/command_words.h"

#include <algorithm>

namespace zephctl {

std::vector<const CLI::App *> VisibleSubcommands(const CLI::App *group) {
    return group->get_subcommands([](const CLI::App *s) { return !s->get_group().empty(); });
}

namespace {

size_t EditDistance(const std::string &a, const std::string &b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); j++)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); i++) {
        size_t diag = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); j++) {
            size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

} // namespace

std::string NearestName(const std::string &word, const std::vector<std::string> &names) {
    std::string best;
    size_t bestDistance = std::string::npos;
    for (const std::string &n : names) {
        // A prefix of a name ("def") means that name when only one has it.
        size_t d = n.compare(0, word.size(), word) == 0 ? 1 : EditDistance(word, n);
        if (d < bestDistance) {
            bestDistance = d;
            best = n;
        }
    }
    // Up to a third of the word's letters may be wrong, at least two.
    size_t allowed = std::max<size_t>(2, word.size() / 3);
    return bestDistance <= allowed ? best : "";
}

std::string UnknownCommand(const CLI::App &app) {
    // The command group CLI11 reached: the deepest one parsed.
    const CLI::App *group = &app;
    std::string path = app.get_name();
    for (;;) {
        const CLI::App *next = nullptr;
        for (const CLI::App *s : group->get_subcommands({}))
            if (s->parsed()) next = s;
        if (!next) break;
        group = next;
        path += " " + group->get_name();
    }
    std::vector<const CLI::App *> subs = VisibleSubcommands(group);
    if (subs.empty()) return ""; // a command's own words: CLI11's message
    std::string word;
    for (const std::string &w : app.remaining(true))
        if (!w.empty() && w[0] != '-') {
            word = w;
            break;
        }
    if (word.empty()) return "";
    std::vector<std::string> names;
    std::string known;
    for (const CLI::App *s : subs) {
        names.push_back(s->get_name());
        known += (known.empty() ? "" : ", ") + s->get_name();
    }
    std::string near = NearestName(word, names);
    return "unknown command '" + word + "' for '" + path + "'" +
           (near.empty() ? "" : "; did you mean '" + near + "'?") + "\nThe commands are: " + known +
           "\nRun 'zephctl help' for more information.";
}

bool JsonRequested(int argc, char **argv) {
    for (int i = 1; i < argc; i++) {
        std::string word = argv[i];
        if (word == "--") return false;
        if (word == "--json") return true;
    }
    return false;
}

} // namespace zephctl
