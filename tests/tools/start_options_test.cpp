// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
//
// The start command has an option for every field a response file carries:
// a field the library adds without one would leave zephctl unable to build
// its commands (main reports that, but no command would run).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "api/tool_door.h"
#include "tools/zephctl/vocabulary/start_options.h"

using namespace zephctl;

TEST(StartOptions, EveryRequestFieldHasItsOwnOption) {
    size_t count = 0;
    const START_FIELD *fields = StartRequestFields(&count);
    ASSERT_GT(count, 0u);
    std::set<std::string> options;
    for (size_t i = 0; i < count; i++) {
        SCOPED_TRACE(fields[i].name);
        const FieldOption *o = StartFieldOption(fields[i].name);
        ASSERT_NE(o, nullptr) << "no option in tools/zephctl/vocabulary/start_options.cpp";
        EXPECT_TRUE(options.insert(o->option).second) << "two fields share " << o->option;
    }
    EXPECT_EQ(StartFieldOption(nullptr), nullptr);
    EXPECT_EQ(StartFieldOption("key"), nullptr);
}
