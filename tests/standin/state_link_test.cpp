// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// A symbolic link planted at the name of a state file (in a home others
// can write, a privileged caller would follow it): every operation of the
// node refuses it or leaves it as it is, and never creates or writes the
// file the link points at.
#include <gtest/gtest.h>

#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "standin/lu_db.h"
#include "standin/lu_store.h"
#include "standin/node_home.h"
#include "standin/node_state.h"
#include "tests/standin/standin_support.h"

namespace {

struct Operation {
    const char *name;
    std::function<int(const TempNodeHome &)> run; // its result, unused but shown
};

const Operation operations[] = {
    {"init", [](const TempNodeHome &h) { return InitNodeHome(h.dir.c_str(), "OTHER"); }},
    {"reset", [](const TempNodeHome &h) { return ResetNode(h.dir.c_str()); }},
    {"define a local LU",
     [](const TempNodeHome &h) {
         NODE_LOCAL_LU lu{};
         strcpy(lu.lu_name, "LOCAL1");
         strcpy(lu.lu_alias, "ALIAS1");
         return DefineLocalLu(h.dir.c_str(), &lu);
     }},
    {"define a partner LU",
     [](const TempNodeHome &h) {
         NodePartnerLu lu{};
         strcpy(lu.fqplu_name, "NETA.PART1");
         strcpy(lu.plu_alias, "PALIAS1");
         return DefinePartnerLu(h.dir.c_str(), &lu);
     }},
    {"status",
     [](const TempNodeHome &h) {
         NODE_STATUS s;
         return GetNodeStatus(h.dir.c_str(), &s);
     }},
    {"QVSTART",
     [](const TempNodeHome &h) {
         return RunProgram({NodeProgram("QVSTART"), h.configDir + "/SAMPLE.RSP"}).exitCode;
     }},
    {"QVSTOP", [](const TempNodeHome &) { return RunProgram({NodeProgram("QVSTOP")}).exitCode; }},
};

// The LU store's own names, and the files an older home kept LUs in.
const char *const stateFiles[] = {
    NODE_STATE_LOCK_FILE, NODE_PROCESS_LOCK_FILE, NODE_CFG_FILE,
    NODE_RUNNING_FILE,    NODE_LU_STORE_FILE,     NODE_LU_STORE_WAL,
    NODE_LU_STORE_SHM,    NODE_LOCAL_LUS_FILE,    NODE_PARTNER_LUS_FILE};

TEST(PlantedStateLink, NeverFollowed) {
    for (const char *file : stateFiles) {
        for (const Operation &op : operations) {
            SCOPED_TRACE(std::string(file) + ", " + op.name);
            TempNodeHome home;
            std::string outside = home.dir + "/outside";
            ASSERT_TRUE(std::filesystem::create_directory(outside));
            std::string absent = outside + "/created-through-the-link";
            std::string present = outside + "/written-through-the-link";
            std::ofstream(present) << "precious\n";
            std::string link = home.dir + "/" NODE_STATE_DIR "/" + file;
            for (const std::string &target : {absent, present}) {
                std::filesystem::remove(link);
                ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << strerror(errno);
                int rc = op.run(home);
                EXPECT_FALSE(std::filesystem::exists(absent)) << "result " << rc;
                EXPECT_EQ(ReadFile(present), "precious\n") << "result " << rc;
                // The link is refused, not replaced by a file of the node's.
                EXPECT_TRUE(std::filesystem::is_symlink(link)) << "result " << rc;
            }
            std::filesystem::remove(link);
            RunProgram({NodeProgram("QVSTOP")});
        }
    }
}

} // namespace
