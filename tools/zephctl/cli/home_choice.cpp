// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node home a command works on.
#include "tools/zephctl/cli/home_choice.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "api/tool_door.h"
#include "base/path_list.h"
#include "tools/zephctl/cli/environment_file.h"
#include "tools/zephctl/vocabulary/block_fields.h"

namespace zephctl {

namespace {

// Decides which directories are searched for the node home, hands that choice to the rest of the
// process through DPATH, and words the error when no home turns up. SetUpHomeSearch gathers the
// inputs, lets ChooseHomeSearch rank them and keeps the result here. It has to run before
// CurrentHomeSearch, HomeResultText or ResolveNodeHome, since until then this value is empty and
// DPATH is still the caller's.
HomeSearch chosen;

// Larger than any settings file of a few lines; more is not such a file.
constexpr std::streamsize maxSettingsSize = 1 << 20;

bool ReadSettingsFile(const std::string &path, std::string *text) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    // One byte more than the limit is asked for, so that a file of exactly 1048576 bytes is
    // accepted and one of 1048577 is refused rather than cut short.
    text->assign(maxSettingsSize + 1, '\0');
    f.read(text->data(), maxSettingsSize + 1);
    // A shorter file sets the stream's eof and fail bits, which is the normal case here, so only
    // bad() counts as an error.
    if (f.bad() || f.gcount() > maxSettingsSize) return false;
    text->resize(size_t(f.gcount()));
    return true;
}

bool HoldsProfile(const std::string &dir) {
    struct stat st;
    const std::string path = dir + (!dir.empty() && dir.back() == '/' ? "" : "/") + "QV.INI";
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string JoinPrintable(const std::vector<std::string> &items) {
    std::string text;
    for (const std::string &item : items)
        text += (text.empty() ? "" : ", ") + Printable(item);
    return text;
}

} // namespace

HomeSearch ChooseHomeSearch(const std::string &option, const char *envDpath,
                            const std::string &file, const std::string *fileText) {
    if (!option.empty()) return {"option", option, ""};
    if (envDpath && *envDpath) return {"DPATH", envDpath, ""};
    if (fileText) {
        const auto settings = ReadEnvironmentText(*fileText);
        auto it = settings.find("DPATH");
        // The label stays defaultsFile even when the environment names another settings file; the
        // third member carries the path in use, and NoHomeText prints that one.
        if (it != settings.end() && !it->second.empty()) return {defaultsFile, it->second, file};
    }
    return {"default", defaultNodeHome, file};
}

bool SetUpHomeSearch(const std::string &option, std::string *why) {
    const char *other = getenv(defaultsFileVariable);
    const std::string file = other && *other ? other : defaultsFile;
    std::string text;
    const char *dpath = getenv("DPATH");
    const bool needFile = option.empty() && !(dpath && *dpath);
    const bool read = needFile && ReadSettingsFile(file, &text);
    chosen = ChooseHomeSearch(option, dpath, file, read ? &text : nullptr);
    // Must follow the choice: dpath points into the environment, which setenv may change, and
    // chosen already holds its own copy. Overwriting lets --home win over an inherited DPATH.
    if (setenv("DPATH", chosen.dpath.c_str(), 1) != 0) {
        *why = "cannot set DPATH to the node home's directories";
        return false;
    }
    return true;
}

const HomeSearch &CurrentHomeSearch() {
    return chosen;
}

std::vector<std::string> SplitPathList(const std::string &list) {
    std::vector<std::string> dirs;
    const char *cursor = list.c_str(), *dir = nullptr;
    size_t len = 0;
    // dir and len mark an entry inside list, so each is copied by its length.
    while (NextPathEntry(&cursor, &dir, &len))
        dirs.emplace_back(dir, len);
    return dirs;
}

std::vector<std::string> PlacesLookedAt(const HomeSearch &search) {
    std::vector<std::string> places;
    if (!search.file.empty()) places.push_back(search.file);
    for (const std::string &dir : SplitPathList(search.dpath)) {
        places.push_back(dir);
        // Tested after the push, so the home itself ends the list: with QV.INI only in /b,
        // "/a:/b:/c" gives /a and /b.
        if (HoldsProfile(dir)) break;
    }
    return places;
}

std::string NoHomeText(const HomeSearch &search) {
    const std::vector<std::string> dirs = SplitPathList(search.dpath);
    // A DPATH of ":" counts as set yet has no entries; the text then says "no directory" and
    // suggests a plain DIR.
    const std::string where = dirs.empty() ? "no directory" : "no QV.INI in " + JoinPrintable(dirs);
    std::string from;
    if (search.foundBy == "option")
        return "no node home in '" + Printable(search.dpath) +
               "' (it holds no QV.INI); create one with 'zephctl node init DIR'";
    if (search.foundBy == "DPATH")
        from = " (the directories of DPATH)";
    else if (search.foundBy == "default")
        from = " (the service's default: DPATH is not set, and " + Printable(search.file) +
               " sets none)";
    else
        from = " (DPATH of " + Printable(search.file) + ")";
    return "no node home: " + where + from +
           "; give --home DIR or DPATH, or create one with 'zephctl node init " +
           (dirs.empty() ? std::string("DIR") : Printable(dirs.front())) + "'";
}

std::string HomeResultText(int rc) {
    if (rc == NODE_HOME_NOT_FOUND) return NoHomeText(chosen);
    if (rc == NODE_HOME_BAD_ARGUMENT)
        return "a DPATH entry is too long to be searched for QV.INI; the node and the library "
               "stop there rather than take a later entry's home";
    return NodeResultMeaning(rc);
}

// The context is not needed, as --home already acts through DPATH. *home is assigned on failure
// too.
bool ResolveNodeHome(const Context &, NodeHome *home, std::string *why) {
    *home = NodeHome::Find();
    const int rc = home->FindResult();
    if (rc == NODE_HOME_OK) return true;
    *why = HomeResultText(rc);
    return false;
}

} // namespace zephctl
