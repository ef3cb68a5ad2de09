// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zephctl node changes: the node's state (phase, process, configurations)
// and the identities of its home's files, as one token. The LU store, the
// response files and the node's state files all live in the home, so any
// definition, start or stop changes some file's size or time there; the
// node process that ends without a word changes the phase. Files that
// change when the node is only read (the store's shared-memory index) are
// left out, or every look would be a change.
#include "tools/zephctl/admin/node_changes.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "tools/zephctl/cli/command_error.h"
#include "tools/zephctl/cli/exit_codes.h"
#include "tools/zephctl/cli/home_choice.h"
#include "tools/zephctl/report/json_out.h"
#include "tools/zephctl/admin/node_view.h"
#include "tools/zephctl/vocabulary/verb_options.h"

namespace zephctl {

namespace {

constexpr uint64_t fnvOffset = 1469598103934665603ull;
constexpr uint64_t fnvPrime = 1099511628211ull;

void Fold(uint64_t *h, const void *data, size_t n) {
    const auto *p = static_cast<const unsigned char *>(data);
    for (size_t i = 0; i < n; i++) {
        *h ^= p[i];
        *h *= fnvPrime;
    }
}

template <typename T> void FoldValue(uint64_t *h, const T &v) {
    Fold(h, &v, sizeof v);
}

void FoldText(uint64_t *h, const char *s) {
    Fold(h, s, strlen(s) + 1);
}

void FoldTree(uint64_t *h, const std::string &dir, int depthLeft) {
    DIR *d = opendir(dir.c_str());
    if (!d) {
        FoldValue(h, errno);
        return;
    }
    std::vector<std::string> names;
    while (struct dirent *e = readdir(d)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        // SQLite's shared-memory index changes on every read of the store.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, "-shm") == 0) continue;
        const std::string path = dir + "/" + name;
        struct stat st;
        FoldText(h, name.c_str());
        if (lstat(path.c_str(), &st) != 0) continue; // gone meanwhile: its name still counts
        FoldValue(h, st.st_ino);
        FoldValue(h, st.st_mode);
        FoldValue(h, st.st_size);
        FoldValue(h, st.st_mtim.tv_sec);
        FoldValue(h, st.st_mtim.tv_nsec);
        if (S_ISDIR(st.st_mode) && depthLeft > 1) FoldTree(h, path, depthLeft - 1);
    }
}

int RunChanges(const Context &ctx) {
    NodeHome node;
    std::string why;
    if (!ResolveNodeHome(ctx, &node, &why)) return ReportError(ctx.json, ExitFailure, why);
    NODE_STATUS st;
    errno = 0;
    const int rc = NodeStatus(node.Path().c_str(), &st);
    uint64_t h = HomeTreeToken(node.Path());
    FoldText(&h, node.Path().c_str());
    FoldValue(&h, rc);
    if (rc == NODE_HOME_OK) {
        FoldValue(&h, st.phase);
        FoldValue(&h, st.pid);
        FoldValue(&h, st.started);
        FoldText(&h, st.prepared_config);
        FoldText(&h, st.active_config);
    }
    char token[17];
    snprintf(token, sizeof token, "%016llx", static_cast<unsigned long long>(h));
    if (ctx.json) {
        nlohmann::ordered_json j = {{"home", node.Path()}, {"token", token}};
        PrintJson(j);
    } else {
        std::cout << token << "\n";
    }
    return ExitOk;
}

} // namespace

uint64_t HomeTreeToken(const std::string &home, int maxDepth) {
    uint64_t h = fnvOffset;
    FoldTree(&h, home, maxDepth);
    return h;
}

void AddNodeChangesCommand(CLI::App *node, Context &ctx) {
    CLI::App *changes =
        node->add_subcommand("changes", "Print a token that changes whenever the node does");
    DescribeFromManual(changes);
    AddJsonFlag(changes, ctx);
    changes->callback([&ctx] { ctx.run = [&ctx] { return RunChanges(ctx); }; });
}

} // namespace zephctl
