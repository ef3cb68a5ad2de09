// Command word checks and suggestions.
#include "tools/zephctl/command_words.h"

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

// Global options, taken by the app itself wherever they stand.
bool IsGlobalOptionWithValue(const std::string &word) {
    return word == "--home";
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

std::string CheckCommandWords(const CLI::App &app, int argc, char **argv) {
    const CLI::App *group = &app;
    std::string path = "zephctl";
    for (int i = 1; i < argc && group; i++) {
        std::string word = argv[i];
        if (word == "--") return "";
        if (group == &app && IsGlobalOptionWithValue(word)) {
            i++; // its value
            continue;
        }
        if (word.empty() || word[0] == '-') {
            if (group == &app) continue; // --json, --home=DIR, --version before the command
            return "";                   // options of the command: CLI11's business
        }
        std::vector<std::string> names;
        const CLI::App *sub = nullptr;
        for (const CLI::App *s : VisibleSubcommands(group))
            names.push_back(s->get_name());
        for (const CLI::App *s : group->get_subcommands({}))
            if (s->get_name() == word) sub = s;
        if (!sub) {
            std::string known;
            for (const std::string &n : names)
                known += (known.empty() ? "" : ", ") + n;
            std::string near = NearestName(word, names);
            return "unknown command '" + word + "' for '" + path + "'" +
                   (near.empty() ? "" : "; did you mean '" + near + "'?") +
                   "\nThe commands are: " + known + "\nRun 'zephctl help' for more information.";
        }
        if (VisibleSubcommands(sub).empty()) return "";
        path += " " + word;
        group = sub;
    }
    return "";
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
