// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node seam: zephctl's view of a node comes from the record of node
// queries alone. This test is another node: it provides the default record
// itself (as a real node's library would, instead of the stand-in's) and
// installs a second one over it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "api/tool_door.h"
#include "node/node_queries.h"
#include "tools/zephctl/admin/node_view.h"
#include "tools/zephctl/report/return_codes.h"

namespace {

// Reaches the callbacks as ctx, so one set of functions can answer for two different nodes.
struct FakeNode {
    const char *home;
    uint32_t phase;
    const char *luName;
};

int FindHome(void *ctx, char *home, size_t size) {
    const FakeNode *n = static_cast<const FakeNode *>(ctx);
    if (strlen(n->home) >= size) return NODE_HOME_BAD_ARGUMENT;
    strcpy(home, n->home);
    return NODE_HOME_OK;
}
int Status(void *ctx, const char *home, NODE_STATUS *s) {
    const FakeNode *n = static_cast<const FakeNode *>(ctx);
    *s = NODE_STATUS{};
    strcpy(s->home, home);
    s->phase = n->phase;
    return NODE_HOME_OK;
}
int Locals(void *ctx, const char *, NODE_LOCAL_LU_FN each, void *arg) {
    NODE_LOCAL_LU lu{};
    strcpy(lu.lu_name, static_cast<const FakeNode *>(ctx)->luName);
    return each(arg, &lu);
}
int Partners(void *, const char *, NODE_PARTNER_LU_FN each, void *arg) {
    // One partner, whose aliases and address live only for the call.
    char alts[2][9] = {"ALT1", ""}, address[16] = "10.0.0.7";
    const char *list[2] = {alts[0], alts[1]};
    NODE_PARTNER_LU lu{};
    strcpy(lu.fqplu_name, "NETA.PART");
    strcpy(lu.plu_alias, "PART");
    lu.address_known = 1;
    lu.alt_alias_count = 2;
    lu.alt_aliases = list;
    lu.address = address;
    int rc = each(arg, &lu);
    memset(alts, 'x', sizeof alts);
    memset(address, 'x', sizeof address);
    return rc;
}
int Dropped(void *, const char *, const char *, NODE_TEXT_FN each, void *arg) {
    return each(arg, "OLDALT");
}
int Init(void *, const char *, const char *, NODE_TEXT_FN, void *) {
    return NODE_HOME_BAD_ARGUMENT;
}
// The fake node names one pair of its own.
int DescribeVerb(void *, uint16_t primary, uint32_t secondary, NODE_CODE_TEXT *text) {
    if (primary != 0x77 || secondary != 0x770001) return 0;
    *text = {"FAKE_PRC_FULL", "FAKE_SRC_NO_ROOM", "the fake node has no room", NODE_CODE_FAILURE};
    return 1;
}
int Reset(void *, const char *) {
    return NODE_HOME_OK;
}
int Delete(void *, const char *, const char *, int *deleted) {
    *deleted = 1;
    return NODE_HOME_OK;
}
const char *Describe(void *, int) {
    return "the fake node's text";
}
const char *DescribeQuery(void *, uint32_t rc) {
    return rc == 77 ? "the fake node's query text" : nullptr;
}
// The fake node logs to a file beside its home.
int LogPath(void *, const char *home, char *path, size_t size) {
    return snprintf(path, size, "%s.log", home) < (int)size ? NODE_HOME_OK : NODE_HOME_BAD_ARGUMENT;
}

FakeNode defaultNode = {"/fake/default", NODE_PHASE_ACTIVE, "DEFLU"};
FakeNode otherNode = {"/fake/other", NODE_PHASE_STOPPED, "OTHERLU"};

NODE_QUERIES Record(FakeNode *n) {
    NODE_QUERIES q{};
    q.context = n;
    q.find_home = FindHome;
    q.get_status = Status;
    q.list_local_lus = Locals;
    q.list_partner_lus = Partners;
    q.get_dropped_alt_aliases = Dropped;
    q.init_home = Init;
    q.reset = Reset;
    q.delete_local_lu = Delete;
    q.delete_partner_lu = Delete;
    q.describe_result = Describe;
    q.describe_query_result = DescribeQuery;
    q.describe_verb_result = DescribeVerb;
    q.get_log = LogPath;
    return q;
}

const NODE_QUERIES defaultRecord = Record(&defaultNode);

} // namespace

// Stands outside the unnamed namespace because it needs external linkage: zephctl's code must link
// to this definition.
const NODE_QUERIES *GetDefaultNodeQueries(void) {
    return &defaultRecord;
}

TEST(NodeSeam, ZephctlSeesTheNodeOnlyThroughTheRecord) {
    zephctl::NodeView v = zephctl::LookAtNode();
    ASSERT_TRUE(v.found) << v.problem;
    EXPECT_STREQ(v.status.home, "/fake/default");
    EXPECT_TRUE(v.Running());
    const zephctl::NodeHome home = zephctl::NodeHome::Find();
    EXPECT_EQ(home.Path(), "/fake/default");
    zephctl::NodeLus lus;
    ASSERT_EQ(home.ReadLus(&lus), NODE_HOME_OK);
    ASSERT_EQ(lus.locals.size(), 1u);
    EXPECT_STREQ(lus.locals[0].lu_name, "DEFLU");
    // A partner's aliases and address are copied while the node's call lasts.
    ASSERT_EQ(lus.partners.size(), 1u);
    EXPECT_STREQ(lus.partners[0].fqplu_name, "NETA.PART");
    EXPECT_EQ(lus.partners[0].alt_aliases, (std::vector<std::string>{"ALT1", ""}));
    EXPECT_EQ(lus.partners[0].address, "10.0.0.7");
    std::vector<std::string> dropped;
    EXPECT_EQ(home.DroppedAltAliases("NETA.P", &dropped), NODE_HOME_OK);
    EXPECT_EQ(dropped, std::vector<std::string>{"OLDALT"});
    EXPECT_STREQ(zephctl::NodeQueryResultText(77), "the fake node's query text");
    EXPECT_EQ(zephctl::NodeQueryResultText(1), nullptr);

    // A record installed over the default takes every call, until removed.
    const NODE_QUERIES other = Record(&otherNode);
    SetNodeQueries(&other);
    v = zephctl::LookAtNode();
    EXPECT_STREQ(v.status.home, "/fake/other");
    EXPECT_FALSE(v.Running());
    ASSERT_EQ(zephctl::NodeHome::Find().ReadLus(&lus), NODE_HOME_OK);
    EXPECT_STREQ(lus.locals[0].lu_name, "OTHERLU");
    SetNodeQueries(nullptr);
    EXPECT_STREQ(zephctl::LookAtNode().status.home, "/fake/default");
}

namespace {

int releases = 0;
int holdToken = 0;

// A node that answers for one step fewer than it was asked.
int ShortTrial(void *, const char *, const NODE_LU_STEP *, size_t count,
               NODE_STEP_RESULT *answers) {
    for (size_t i = 0; i + 1 < count; i++)
        answers[i] = NODE_STEP_RESULT{NODE_HOME_OK, 0, 0, 0};
    return NODE_HOME_OK;
}
int Hold(void *, const char *, int, void **hold) {
    *hold = &holdToken;
    return NODE_HOME_OK;
}
void Release(void *, void *hold) {
    if (hold == &holdToken) releases++;
}

} // namespace

TEST(NodeSeam, AShortTrialIsNoAnswerAndAHoldIsReleasedOnce) {
    NODE_QUERIES q = Record(&otherNode);
    q.trial_lu_steps = ShortTrial;
    q.hold_home = Hold;
    q.release_home = Release;
    SetNodeQueries(&q);
    const zephctl::NodeHome home = zephctl::NodeHome::Find();
    // A step the node leaves unanswered is not taken as accepted.
    std::vector<NODE_STEP_RESULT> answers;
    ASSERT_EQ(home.TrySteps(std::vector<NodeLuStep>(2), &answers), NODE_HOME_OK);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].result, NODE_HOME_OK);
    EXPECT_EQ(answers[1].result, NODE_HOME_IO_ERROR);
    // A record without the transaction call: its tools go one by one.
    EXPECT_FALSE(home.CanCommit());
    EXPECT_EQ(home.CommitSteps(std::vector<NodeLuStep>(1), &answers), NODE_HOME_NO_VIEW);
    {
        zephctl::NodeHome::Hold hold;
        ASSERT_EQ(home.TakeHold(10, &hold), NODE_HOME_OK);
        hold.Release();
        EXPECT_EQ(releases, 1);
    }
    EXPECT_EQ(releases, 1) << "released twice";
    SetNodeQueries(nullptr);
}

TEST(NodeSeam, TheNodeSaysWhereItsLogIs) {
    char path[64];
    ASSERT_EQ(zephctl::NodeLogPath("/fake/default", path, sizeof path), NODE_HOME_OK);
    EXPECT_STREQ(path, "/fake/default.log");
    // A node whose record has no log member keeps none.
    NODE_QUERIES noLog = Record(&otherNode);
    noLog.get_log = nullptr;
    SetNodeQueries(&noLog);
    EXPECT_EQ(zephctl::NodeLogPath("/fake/other", path, sizeof path), NODE_HOME_NOT_FOUND);
    SetNodeQueries(nullptr);
}

// The node's APPC codes are named by the node: zephctl keeps no table of a
// node's codes, so another node's pair reads as that node names it.
TEST(NodeSeam, TheNodeNamesItsOwnVerbCodes) {
    const zephctl::CodeDescription d = zephctl::DescribeCodes(OP_DEFINE_PARTNER_LU, 0x77, 0x770001);
    EXPECT_EQ(d.primaryName, "FAKE_PRC_FULL");
    EXPECT_EQ(d.secondaryName, "FAKE_SRC_NO_ROOM");
    EXPECT_EQ(d.meaning, "the fake node has no room");
    EXPECT_TRUE(d.fromNode);
    EXPECT_EQ(d.exitCode, zephctl::ExitFailure);
    // The stand-in's names are not zephctl's: this node does not know them.
    const zephctl::CodeDescription s =
        zephctl::DescribeCodes(OP_DEFINE_PARTNER_LU, QVN_PRC_STATE_CHECK, QVN_SRC_ALIAS_IN_USE);
    EXPECT_NE(s.secondaryName, "QVN_SRC_ALIAS_IN_USE");
    EXPECT_NE(s.meaning.find("does not know"), std::string::npos) << s.meaning;
}
