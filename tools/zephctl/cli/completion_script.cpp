// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The bash completion script: four lookup functions generated from the
// command tree (commands, options, options taking a value and the kind of
// value, the kind of a command's positional argument: a directory, a file,
// or the node's LU names), and one fixed function that walks the words
// typed so far.
#include "tools/zephctl/cli/completion_script.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "tools/zephctl/cli/command_words.h"

namespace zephctl {

namespace {

struct Node {
    std::string path; // "" for zephctl itself, "node init"
    const CLI::App *app;
};

void Collect(const CLI::App *app, const std::string &path, std::vector<Node> &out) {
    out.push_back({path, app});
    for (const CLI::App *s : VisibleSubcommands(app))
        Collect(s, path.empty() ? s->get_name() : path + " " + s->get_name(), out);
}

// What a command's positional argument is, by its name; "" for none the
// completion knows. A "name" argument is the name of a defined LU.
std::string PositionalKind(const CLI::Option *o) {
    const std::string &name = o->get_name();
    if (name == "dir") return "dir";
    if (name == "file") return "file";
    if (name == "name") return "lu";
    return "";
}

bool TakesValue(const CLI::Option *o) {
    return o->get_type_size_max() > 0 && o->get_expected_max() > 0;
}

// What a value of o is, for the completion of its value.
std::string ValueKind(const CLI::Option *o) {
    std::string t = o->get_type_name();
    if (t == "DIR") return "dir";
    if (t == "FILE") return "file";
    if (t == "MASK") return "mask";
    return "";
}

std::vector<std::string> Names(const CLI::Option *o) {
    std::vector<std::string> n;
    for (const std::string &s : o->get_snames())
        n.push_back("-" + s);
    for (const std::string &l : o->get_lnames())
        n.push_back("--" + l);
    return n;
}

std::string Join(const std::vector<std::string> &words) {
    std::string s;
    for (const std::string &w : words)
        s += (s.empty() ? "" : " ") + w;
    return s;
}

const char walker[] =
    R"BASH(# The masks offered for a mask's value: the usual subnets, dotted and as
# prefix lengths (any other is typed).
_zephctl_masks="255.255.255.0 255.255.254.0 255.255.252.0 255.255.248.0 255.255.240.0
255.255.0.0 255.0.0.0 /24 /23 /22 /21 /20 /16 /8"

# The names of the LUs defined at the node (of --home DIR when given), as
# zephctl lu list reports them.
_zephctl_lu_names() {
    local args=(--json)
    [ -n "$1" ] && args+=(--home "$1")
    zephctl "${args[@]}" lu list 2>/dev/null |
        sed -n -E 's/^ *"(lu_name|fqplu_name)": "([^"]*)",?$/\2/p'
}

_zephctl() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev="" path="" helping="" home="" i w
    [ "$COMP_CWORD" -gt 0 ] && prev=${COMP_WORDS[COMP_CWORD-1]}
    for ((i = 1; i < COMP_CWORD; i++)); do
        w=${COMP_WORDS[i]}
        if [[ $w == -* ]]; then
            if [ "$w" = --home ]; then
                home=${COMP_WORDS[i + 1]}
                i=$((i + 1))
            elif _zephctl_takes_value "$path" "$w"; then
                i=$((i + 1))
            fi
            continue
        fi
        if [ -z "$path" ] && [ -z "$helping" ] && [ "$w" = help ]; then
            helping=yes
            continue
        fi
        if [[ " $(_zephctl_commands "$path") " == *" $w "* ]]; then
            path=${path:+$path }$w
        fi
    done
    COMPREPLY=()
    if [ "$prev" = --home ]; then
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        return 0
    fi
    if [[ $prev == -* ]] && _zephctl_takes_value "$path" "$prev"; then
        case $(_zephctl_value_kind "$path" "$prev") in
        dir) mapfile -t COMPREPLY < <(compgen -d -- "$cur") ;;
        file) mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
        mask) mapfile -t COMPREPLY < <(compgen -W "$_zephctl_masks" -- "$cur") ;;
        esac
        return 0
    fi
    if [[ $cur == -* ]]; then
        [ -n "$helping" ] && return 0
        mapfile -t COMPREPLY < <(compgen -W "$(_zephctl_options "$path")" -- "$cur")
        return 0
    fi
    local commands
    commands=$(_zephctl_commands "$path")
    if [ -n "$commands" ]; then
        mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
    elif [ -z "$helping" ]; then
        case $(_zephctl_positional "$path") in
        dir) mapfile -t COMPREPLY < <(compgen -d -- "$cur") ;;
        file) mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
        lu) mapfile -t COMPREPLY < <(compgen -W "$(_zephctl_lu_names "$home")" -- "$cur") ;;
        esac
    fi
    return 0
}
complete -F _zephctl zephctl
)BASH";

} // namespace

std::string BashCompletionScript(const CLI::App &app) {
    std::vector<Node> nodes;
    Collect(&app, "", nodes);
    // The global options, which every command takes.
    std::vector<std::string> globals;
    for (const CLI::Option *o : app.get_options())
        for (const std::string &name : Names(o))
            if (name == "--json" || name == "--home") globals.push_back(name);
    std::ostringstream commands, options, valued, kinds, positional;
    for (const Node &n : nodes) {
        std::vector<std::string> subs, opts;
        for (const CLI::App *s : VisibleSubcommands(n.app))
            subs.push_back(s->get_name());
        for (const CLI::Option *o : n.app->get_options()) {
            if (!o->nonpositional()) {
                if (!PositionalKind(o).empty())
                    positional << "    \"" << n.path << "\") echo " << PositionalKind(o) << " ;;\n";
                continue;
            }
            for (const std::string &name : Names(o)) {
                if (std::find(opts.begin(), opts.end(), name) != opts.end()) continue;
                opts.push_back(name);
                if (!TakesValue(o)) continue;
                valued << "    \"" << n.path << " " << name << "\") return 0 ;;\n";
                if (!ValueKind(o).empty())
                    kinds << "    \"" << n.path << " " << name << "\") echo " << ValueKind(o)
                          << " ;;\n";
            }
        }
        for (const std::string &g : globals)
            if (std::find(opts.begin(), opts.end(), g) == opts.end()) opts.push_back(g);
        if (!subs.empty())
            commands << "    \"" << n.path << "\") echo \"" << Join(subs) << "\" ;;\n";
        options << "    \"" << n.path << "\") echo \"" << Join(opts) << "\" ;;\n";
    }
    std::ostringstream s;
    // No path of the source tree: the file is installed, and made again
    // from the zephctl it belongs to.
    s << "# bash completion for zephctl.\n"
         "# Made by zephctl from its own commands and options (zephctl "
      << completionCommand
      << "); do not edit.\n\n"
         "_zephctl_commands() {\n    case $1 in\n"
      << commands.str() << "    esac\n}\n\n_zephctl_options() {\n    case $1 in\n"
      << options.str() << "    esac\n}\n\n_zephctl_takes_value() {\n    case \"$1 $2\" in\n"
      << valued.str()
      << "    esac\n    return 1\n}\n\n_zephctl_value_kind() {\n    case \"$1 $2\" in\n"
      << kinds.str() << "    esac\n}\n\n_zephctl_positional() {\n    case $1 in\n"
      << positional.str() << "    esac\n}\n\n"
      << walker;
    return s.str();
}

} // namespace zephctl
