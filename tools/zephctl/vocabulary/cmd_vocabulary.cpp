// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zephctl vocabulary: the fields of the blocks and the keys of a state file,
// as the front ends build their forms and checks from them.
#include <iostream>

#include "tools/zephctl/cli/context.h"
#include "tools/zephctl/cli/exit_codes.h"
#include "tools/zephctl/report/json_out.h"
#include "tools/zephctl/vocabulary/verb_options.h"
#include "tools/zephctl/vocabulary/vocabulary.h"

namespace zephctl {

void AddVocabularyCommand(CLI::App &app, Context &ctx) {
    CLI::App *cmd = app.add_subcommand(
        "vocabulary", "List every field of the blocks and every key of a state file");
    DescribeFromManual(cmd);
    AddJsonFlag(cmd, ctx);
    cmd->callback([&ctx] {
        ctx.run = [&ctx] {
            if (ctx.json) {
                PrintJson(VocabularyJson());
                return int(ExitOk);
            }
            for (const std::string &line : VocabularyLines())
                std::cout << line << "\n";
            return int(ExitOk);
        };
    });
}

} // namespace zephctl
