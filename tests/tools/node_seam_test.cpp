// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node seam: zephctl's view of a node comes from the record of node
// queries alone. This test is another node: it provides the default record
// itself (as a real node's library would, instead of the stand-in's) and
// installs a second one over it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "node/node_queries.h"
#include "tools/zephctl/admin/node_view.h"

namespace {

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
int Locals(void *ctx, const char *, std::vector<NODE_LOCAL_LU> *lus) {
    NODE_LOCAL_LU lu{};
    strcpy(lu.lu_name, static_cast<const FakeNode *>(ctx)->luName);
    lus->assign(1, lu);
    return NODE_HOME_OK;
}
int Partners(void *, const char *, std::vector<NODE_PARTNER_LU> *lus) {
    lus->clear();
    return NODE_HOME_OK;
}
int Dropped(void *, const char *, const char *, std::vector<std::string> *d) {
    d->assign(1, "OLDALT");
    return NODE_HOME_OK;
}
int Init(void *, const char *, const char *, std::vector<std::string> *) {
    return NODE_HOME_BAD_ARGUMENT;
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
    q.get_log = LogPath;
    return q;
}

const NODE_QUERIES defaultRecord = Record(&defaultNode);

} // namespace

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
int ShortTrial(void *, const char *, const std::vector<NODE_LU_STEP> &steps,
               std::vector<int> *answers) {
    answers->assign(steps.size() - 1, NODE_HOME_OK);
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
    // A plan takes one answer a step: fewer is no answer at all.
    std::vector<int> answers;
    EXPECT_EQ(home.TrySteps(std::vector<NODE_LU_STEP>(2), &answers), NODE_HOME_IO_ERROR);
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
