// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The stand-in's side of the node seam, called through its record as a
// tool calls it: lookups by name and alias, a trial of steps that gives the
// node's own reason for each refusal and changes nothing, a batch delete
// that no reader sees half done, and the administrator's hold on the home
// between processes.
#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "node/node_values.h"
#include "standin/lu_store.h"
#include "standin/node_home.h"
#include "tests/standin/standin_support.h"

namespace {

// The record's functions take its own context as their first argument, so calls made through Q()
// pass Q().context back to it.
const NODE_QUERIES &Q() {
    return *GetDefaultNodeQueries();
}

// The record's calls with values, as a tool makes them (C records over
// values in, callbacks out).
int PushLocal(void *arg, const NODE_LOCAL_LU *lu) {
    // The cast from void * is unchecked: arg has to point to a vector of exactly this element
    // type, so each list call must be paired with the matching Push function.
    static_cast<std::vector<NODE_LOCAL_LU> *>(arg)->push_back(*lu);
    return 0;
}
int PushPartner(void *arg, const NODE_PARTNER_LU *lu) {
    // The C record is turned into a NodePartnerLu before it is kept, so the tests can compare
    // alternate aliases as a vector of strings.
    static_cast<std::vector<NodePartnerLu> *>(arg)->push_back(PartnerLuValue(*lu));
    return 0;
}
int PushText(void *arg, const char *text) {
    // push_back builds a std::string from the text, so the list keeps its own copy after the
    // callback returns.
    static_cast<std::vector<std::string> *>(arg)->push_back(text);
    return 0;
}
int ListLocals(const char *dir, std::vector<NODE_LOCAL_LU> *lus) {
    // The callback only appends, so without this a vector used twice would still hold the earlier
    // listing.
    lus->clear();
    return Q().list_local_lus(Q().context, dir, PushLocal, lus);
}
int ListPartners(const char *dir, std::vector<NodePartnerLu> *lus) {
    lus->clear();
    return Q().list_partner_lus(Q().context, dir, PushPartner, lus);
}
// Looks a partner up by name or by alias through the same callback as a listing. The caller's lu
// is written only when the call reports a find and exactly one record came back; otherwise it
// keeps what it held.
int FindPartner(const char *dir, const char *key, bool byAlias, NodePartnerLu *lu, int *found) {
    std::vector<NodePartnerLu> one;
    // The two lookups have the same signature, so the choice is only which function pointer of the
    // record gets called.
    int rc = (byAlias ? Q().find_partner_lu_by_alias
                      : Q().find_partner_lu)(Q().context, dir, key, PushPartner, &one, found);
    if (*found && one.size() == 1) *lu = one[0];
    return rc;
}
int Dropped(const char *dir, const char *name, std::vector<std::string> *dropped) {
    dropped->clear();
    return Q().get_dropped_alt_aliases(Q().context, dir, name, PushText, dropped);
}
using StepCall = int (*)(void *, const char *, const NODE_LU_STEP *, size_t, NODE_STEP_RESULT *);
// Runs a list of steps through a call of the record and returns its overall code; the code of each
// step goes to results, in the order of the steps.
int Steps(StepCall call, const char *dir, const std::vector<NodeLuStep> &steps,
          std::vector<int> *results, std::vector<NODE_STEP_RESULT> *full = nullptr) {
    LuRecords records(steps);
    // -1 marks a slot the call did not fill. Such a slot reaches results as -1 and fails the
    // comparison with the expected codes.
    std::vector<NODE_STEP_RESULT> r(steps.size(), NODE_STEP_RESULT{-1, 0, 0, 0});
    int rc = call(Q().context, dir, records.Steps(), records.Count(), r.data());
    // Codes for the steps are handed on only when the call got as far as judging them. After any
    // other code, such as NODE_HOME_NOT_FOUND, results stays empty.
    results->clear();
    if (rc == NODE_HOME_OK || rc == NODE_HOME_REFUSED)
        for (const NODE_STEP_RESULT &one : r)
            results->push_back(one.result);
    if (full) *full = r;
    return rc;
}
// The return value tells whether the trial could be run, not whether its steps would succeed: a
// refused step shows up in results while this still returns NODE_HOME_OK.
int Trial(const char *dir, const std::vector<NodeLuStep> &steps, std::vector<int> *results) {
    return Steps(Q().trial_lu_steps, dir, steps, results);
}
int DeleteMany(const char *dir, const std::vector<std::string> &locals,
               const std::vector<std::string> &partners, int *deleted) {
    // These arrays borrow the characters of the caller's strings, which have to stay unchanged
    // until delete_lus returns.
    std::vector<const char *> l, p;
    for (const std::string &n : locals)
        l.push_back(n.c_str());
    for (const std::string &n : partners)
        p.push_back(n.c_str());
    return Q().delete_lus(Q().context, dir, l.data(), l.size(), p.data(), p.size(), deleted);
}

NODE_LOCAL_LU Local(const char *name, const char *alias) {
    // Value initialization zeroes the fields not set here. strcpy checks no length, so name and
    // alias have to fit their fields with the closing NUL.
    NODE_LOCAL_LU lu{};
    strcpy(lu.lu_name, name);
    strcpy(lu.lu_alias, alias);
    return lu;
}

NodePartnerLu Partner(const char *name, const char *alias, std::vector<std::string> alts = {}) {
    NodePartnerLu lu{};
    strcpy(lu.fqplu_name, name);
    strcpy(lu.plu_alias, alias);
    // alts is taken by value and moved in, so a temporary list given by a test is not copied
    // again.
    lu.alt_aliases = std::move(alts);
    return lu;
}

NodeLuStep DefineLocal(const char *name, const char *alias) {
    NodeLuStep s{};
    s.action = NODE_STEP_DEFINE_LOCAL;
    s.local = Local(name, alias);
    return s;
}
NodeLuStep DefinePartner(const char *name, const char *alias, std::vector<std::string> alts = {}) {
    NodeLuStep s{};
    s.action = NODE_STEP_DEFINE_PARTNER;
    s.partner = Partner(name, alias, std::move(alts));
    return s;
}
NodeLuStep DeleteLocal(const char *name) {
    // A delete goes by name alone; the alias stays empty from the initialization.
    NodeLuStep s{};
    s.action = NODE_STEP_DELETE_LOCAL;
    strcpy(s.local.lu_name, name);
    return s;
}
NodeLuStep DeletePartner(const char *name) {
    NodeLuStep s{};
    s.action = NODE_STEP_DELETE_PARTNER;
    // The partner's name goes into the partner half of the step, not the local half, because the
    // action decides which half is read.
    strcpy(s.partner.fqplu_name, name);
    return s;
}

// The node every case starts from: LU1 (alias A1), LU2 (A2), NETA.P1 (P1,
// alternates X1 and X2), NETA.P2 (P2).
void DefineStartingNode(const char *dir) {
    // A failed ASSERT in a helper leaves only the helper, not the test that called it. A case may
    // therefore go on with a partly defined node, and its later failures then follow from the
    // first one reported.
    for (const NODE_LOCAL_LU &lu : {Local("LU1", "A1"), Local("LU2", "A2")})
        ASSERT_EQ(DefineLocalLu(dir, &lu), NODE_HOME_OK);
    for (const NodePartnerLu &lu :
         {Partner("NETA.P1", "P1", {"X1", "X2"}), Partner("NETA.P2", "P2")})
        ASSERT_EQ(DefinePartnerLu(dir, &lu), NODE_HOME_OK);
}

// Everything the node holds, as text, to compare before and after.
std::string Dump(const char *dir) {
    // The starting node gives "L LU1 A1;L LU2 A2;P NETA.P1 P1 X1 X2;P NETA.P2 P2;" when listed in
    // the order of its definition, and an empty node gives "". Comparing two dumps relies on the
    // same state being listed in the same order.
    std::vector<NODE_LOCAL_LU> locals;
    std::vector<NodePartnerLu> partners;
    // EXPECT and not ASSERT, since ASSERT returns without a value and so needs a function
    // returning void.
    EXPECT_EQ(ListLocals(dir, &locals), NODE_HOME_OK);
    EXPECT_EQ(ListPartners(dir, &partners), NODE_HOME_OK);
    std::string s;
    for (const NODE_LOCAL_LU &l : locals)
        s += std::string("L ") + l.lu_name + " " + l.lu_alias + ";";
    for (const NodePartnerLu &p : partners) {
        s += std::string("P ") + p.fqplu_name + " " + p.plu_alias;
        for (const std::string &a : p.alt_aliases)
            s += " " + a;
        s += ";";
    }
    return s;
}

TEST(NodeQueries, LookupsByNameAndAlias) {
    TempNodeHome home;
    const char *dir = home.dir.c_str();
    DefineStartingNode(dir);
    const struct {
        const char *what;
        int (*find)(const char *dir, const char *key, std::string *found);
        const char *key;
        const char *expected; // the name found, or "" for none
    } cases[] = {
        {"local by name", nullptr, "LU1", "LU1"},
        {"local by name, none", nullptr, "LU9", ""},
        {"local by alias", nullptr, "A2", "LU2"},
        {"local by a partner's alias", nullptr, "P1", ""},
        {"local by empty alias", nullptr, "", ""},
        {"partner by name", nullptr, "NETA.P2", "NETA.P2"},
        {"partner by name, a local's", nullptr, "LU1", ""},
        {"partner by alias", nullptr, "P1", "NETA.P1"},
        {"partner by alternate alias", nullptr, "X2", "NETA.P1"},
        {"partner by empty alias", nullptr, "", ""},
    };
    // The finders bring the differing lookups to one form: the name found, or "" for none, in *f
    // and the call's code as the result. They capture nothing, so they convert to the plain
    // function pointers the array below holds.
    auto localByName = [](const char *d, const char *k, std::string *f) {
        NODE_LOCAL_LU lu;
        int found = -1, rc = Q().find_local_lu(Q().context, d, k, &lu, &found);
        *f = found ? lu.lu_name : "";
        return rc;
    };
    auto localByAlias = [](const char *d, const char *k, std::string *f) {
        NODE_LOCAL_LU lu;
        int found = -1, rc = Q().find_local_lu_by_alias(Q().context, d, k, &lu, &found);
        *f = found ? lu.lu_name : "";
        return rc;
    };
    auto partnerByName = [](const char *d, const char *k, std::string *f) {
        NodePartnerLu lu;
        int found = -1, rc = FindPartner(d, k, false, &lu, &found);
        *f = found ? lu.fqplu_name : "";
        return rc;
    };
    auto partnerByAlias = [](const char *d, const char *k, std::string *f) {
        NodePartnerLu lu;
        int found = -1, rc = FindPartner(d, k, true, &lu, &found);
        *f = found ? lu.fqplu_name : "";
        return rc;
    };
    // This array runs parallel to cases: finder i is used with case i. A case added, removed or
    // moved needs the same change here, or a key goes to the wrong lookup.
    int (*finders[])(const char *, const char *, std::string *) = {
        localByName,   localByName,   localByAlias,   localByAlias,   localByAlias,
        partnerByName, partnerByName, partnerByAlias, partnerByAlias, partnerByAlias};
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE(cases[i].what);
        // "?" is neither a defined name nor the "" that stands for no match.
        std::string found = "?";
        EXPECT_EQ(finders[i](dir, cases[i].key, &found), NODE_HOME_OK);
        EXPECT_EQ(found, cases[i].expected);
    }
    // The whole definition comes back, alternate aliases included.
    NodePartnerLu p;
    int found = 0;
    // X1 is an alternate of NETA.P1, so the lookup starts from an alternate and must still return
    // the full list, not just the alias that matched.
    ASSERT_EQ(FindPartner(dir, "X1", true, &p, &found), NODE_HOME_OK);
    EXPECT_EQ(p.alt_aliases, (std::vector<std::string>{"X1", "X2"}));
    // A directory that is no node home is said to be one.
    std::string none = home.dir + "/config", name;
    EXPECT_EQ(localByName(none.c_str(), "LU1", &name), NODE_HOME_NOT_FOUND);
}

TEST(NodeQueries, TrialGivesTheNodesReasonsAndChangesNothing) {
    // One above the limit, so the refusal comes from the number of alternates. The steps' block
    // has room for NODE_MAX_ALT_ALIASES of them.
    const std::vector<std::string> tooMany(NODE_MAX_ALT_ALIASES + 1, "Y");
    const struct {
        const char *what;
        std::vector<NodeLuStep> steps;
        // One code for each step, in order. A step is judged against the node as the accepted
        // steps before it would leave it: taking A1 for LU3 before LU1 is deleted gives
        // NODE_HOME_ALIAS_IN_USE and then NODE_HOME_OK, while the other order gives NODE_HOME_OK
        // twice.
        std::vector<int> expected;
    } cases[] = {
        {"a new local LU", {DefineLocal("LU3", "A3")}, {NODE_HOME_OK}},
        {"the same again", {DefineLocal("LU1", "A1")}, {NODE_HOME_OK}},
        {"a name defined with another alias",
         {DefineLocal("LU1", "NEW")},
         {NODE_HOME_NAME_DEFINED}},
        {"an alias in use", {DefineLocal("LU3", "A1")}, {NODE_HOME_ALIAS_IN_USE}},
        {"an alias changed as delete and define",
         {DeleteLocal("LU1"), DefineLocal("LU1", "NEW")},
         {NODE_HOME_OK, NODE_HOME_OK}},
        {"an alias moved: freed before taken",
         {DeleteLocal("LU1"), DefineLocal("LU3", "A1")},
         {NODE_HOME_OK, NODE_HOME_OK}},
        {"an alias moved: taken before freed",
         {DefineLocal("LU3", "A1"), DeleteLocal("LU1")},
         {NODE_HOME_ALIAS_IN_USE, NODE_HOME_OK}},
        {"two new items of one alias",
         {DefineLocal("LU5", "Z"), DefineLocal("LU6", "Z")},
         {NODE_HOME_OK, NODE_HOME_ALIAS_IN_USE}},
        {"a refused step leaves nothing for the next",
         {DefineLocal("LU1", "FREE"), DefineLocal("LU7", "FREE")},
         {NODE_HOME_NAME_DEFINED, NODE_HOME_OK}},
        {"a name not defined deleted",
         {DeleteLocal("LU9"), DeletePartner("NETA.P9")},
         {NODE_HOME_OK, NODE_HOME_OK}},
        {"a partner's alternate alias is another's alias",
         {DefinePartner("NETA.P3", "P3", {"P2"})},
         {NODE_HOME_ALT_ALIAS_IN_USE}},
        {"a partner's alternate alias is another's alternate",
         {DefinePartner("NETA.P3", "P3", {"X1"})},
         {NODE_HOME_ALT_ALIAS_IN_USE}},
        {"a partner's alias is another's alternate",
         {DefinePartner("NETA.P3", "X2")},
         {NODE_HOME_ALIAS_IN_USE}},
        {"a partner's alternate alias is its own alias",
         {DefinePartner("NETA.P3", "P3", {"P3"})},
         {NODE_HOME_ALT_ALIAS_IS_ALIAS}},
        {"a partner's alternates moved to another after its delete",
         {DeletePartner("NETA.P1"), DefinePartner("NETA.P3", "P3", {"X1", "X2"})},
         {NODE_HOME_OK, NODE_HOME_OK}},
        {"a partner redefined without an alternate, another takes it",
         {DefinePartner("NETA.P1", "P1", {"X1"}), DefinePartner("NETA.P2", "P2", {"X2"})},
         {NODE_HOME_OK, NODE_HOME_OK}},
        {"a partner's name defined with another alias",
         {DefinePartner("NETA.P1", "NEW")},
         {NODE_HOME_NAME_DEFINED}},
        {"more alternate aliases than a block holds",
         {DefinePartner("NETA.P3", "P3", tooMany)},
         {NODE_HOME_BAD_ARGUMENT}},
        {"an action the node has not", {NodeLuStep{}}, {NODE_HOME_BAD_ARGUMENT}},
        {"no steps", {}, {}},
    };
    TempNodeHome home;
    const char *dir = home.dir.c_str();
    DefineStartingNode(dir);
    // The cases share one home that is defined once, so each of them relies on the trials before
    // it having left the node as it was.
    const std::string before = Dump(dir);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Filled beforehand so that the case with no steps shows an emptied list rather than one
        // that was empty from the start.
        std::vector<int> results = {-1};
        EXPECT_EQ(Trial(dir, c.steps, &results), NODE_HOME_OK);
        EXPECT_EQ(results, c.expected);
        // Checked after each case, so a trial that did write is reported under its own label and
        // not under a later one.
        EXPECT_EQ(Dump(dir), before);
    }
    std::vector<int> results;
    std::string none = home.dir + "/config";
    // When the directory is refused as a whole no step is judged, so there is no code for the step
    // either.
    EXPECT_EQ(Trial(none.c_str(), {DefineLocal("LU3", "A3")}, &results), NODE_HOME_NOT_FOUND);
    EXPECT_TRUE(results.empty());
}

TEST(NodeQueries, ATrialInAHomeWithoutDefinitionsMakesNoStore) {
    TempNodeHome home;
    const char *dir = home.dir.c_str();
    std::vector<int> results;
    EXPECT_EQ(Trial(dir,
                    {DefineLocal("LU1", "A1"), DefineLocal("LU2", "A1"), DeletePartner("NETA.P1")},
                    &results),
              NODE_HOME_OK);
    // LU2 is refused because of A1, which only the first step of this same trial has taken;
    // nothing is stored. Deleting a partner that is not defined counts as done.
    EXPECT_EQ(results, (std::vector<int>{NODE_HOME_OK, NODE_HOME_ALIAS_IN_USE, NODE_HOME_OK}));
    std::vector<std::string> state;
    // The names are gathered from the state directory itself, where a store would stand.
    for (const auto &e : std::filesystem::directory_iterator(home.dir + "/state"))
        state.push_back(e.path().filename());
    // Searching for part of the name also catches files whose names only contain lus.db, such as
    // side files with a suffix.
    for (const std::string &name : state)
        EXPECT_EQ(name.find("lus.db"), std::string::npos) << name;
}

// Two processes define, at the same moment, LUs of different names that
// share their aliases: for each alias exactly one of them wins, the other
// hears the alias is in use, and the store holds the winners only.
TEST(NodeQueries, TwoProcessesRacingForOneAliasOneWins) {
    TempNodeHome home;
    const char *dir = home.dir.c_str();
    // An exit status keeps only 8 bits, so the number of wins and the two codes below all have to
    // stay under 256.
    const int count = 40;
    // A child's exit status is the number of aliases it won, or one of
    // these, above any such number.
    const int otherRefusal = 200, notStarted = 201;
    static_assert(count < otherRefusal, "a count of wins is never a code");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        // Output still buffered at the fork would be copied into the child, so it is written out
        // first.
        fflush(nullptr);
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            char go;
            // A child has to close its own copy of the write end: read reports the end of the pipe
            // only once no process holds one, and the child would otherwise wait for itself.
            close(ready[1]);
            // The pipe carries no data. A result of 0 means that the parent has closed the last
            // write end, which is the start signal; anything else is a failed start.
            if (read(ready[0], &go, 1) != 0) _exit(notStarted);
            int won = 0;
            for (int i = 0; i < count; ++i) {
                char name[9], alias[9];
                // For i = 7 the first child defines NET.A007 and the second NET.B007, both with
                // alias S007. The names never meet, so the alias is the only thing the two can
                // collide on.
                snprintf(name, sizeof name, "%c%03d", c ? 'B' : 'A', i);
                snprintf(alias, sizeof alias, "S%03d", i);
                NodePartnerLu p = Partner((std::string("NET.") + name).c_str(), alias);
                int rc = DefinePartnerLu(dir, &p);
                if (rc == NODE_HOME_OK)
                    ++won;
                else if (rc != NODE_HOME_ALIAS_IN_USE)
                    _exit(otherRefusal);
            }
            // _exit ends the child without running the exit handlers or flushing the buffers it
            // inherited from the test program.
            _exit(won); // at most count: never one of the codes above
        }
    }
    close(ready[0]);
    close(ready[1]); // both start now
    int won = 0;
    for (pid_t pid : children) {
        int status = 0;
        // Both children must have ended before the store is listed, or the counts below could miss
        // a late definition.
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), otherRefusal) << "a refusal that is not the alias in use";
        ASSERT_NE(WEXITSTATUS(status), notStarted);
        won += WEXITSTATUS(status);
    }
    // The sum alone could hide an alias won twice beside one won by neither. Together with 40
    // stored partners and 40 different aliases among them, it shows one winner for each alias.
    EXPECT_EQ(won, count);
    std::vector<NodePartnerLu> partners;
    ASSERT_EQ(ListPartnerLus(dir, &partners), NODE_HOME_OK);
    EXPECT_EQ(partners.size(), (size_t)count);
    std::set<std::string> aliases;
    for (const NodePartnerLu &p : partners)
        aliases.insert(p.plu_alias);
    EXPECT_EQ(aliases.size(), (size_t)count);
}

// The real verbs, one after another on a fresh node, give what the trial
// said for the same steps.
TEST(NodeQueries, TrialAgreesWithTheRealVerbs) {
    // The steps build on each other. LU1 is refused while it has A1 and accepted with NEW once
    // deleted; A2 still belongs to LU2; X1 is refused until NETA.P1 is deleted. Then P3 is refused
    // as an alternate, being the new partner's alias, while X2 was freed along with NETA.P1.
    const std::vector<NodeLuStep> steps = {DefineLocal("LU1", "NEW"),
                                           DeleteLocal("LU1"),
                                           DefineLocal("LU1", "NEW"),
                                           DefineLocal("LU3", "A2"),
                                           DefinePartner("NETA.P3", "P3", {"X1"}),
                                           DeletePartner("NETA.P1"),
                                           DefinePartner("NETA.P3", "P3", {"X1"}),
                                           DefinePartner("NETA.P2", "P2", {"P3"}),
                                           DefinePartner("NETA.P2", "P2", {"X2"})};
    TempNodeHome home;
    const char *dir = home.dir.c_str();
    DefineStartingNode(dir);
    std::vector<int> trial;
    // The trial has to come first: it leaves the node as it was, while the verbs below change it,
    // and both must start from the same state.
    ASSERT_EQ(Trial(dir, steps, &trial), NODE_HOME_OK);
    std::vector<int> real;
    for (const NodeLuStep &s : steps) {
        int deleted = 0;
        switch (s.action) {
        case NODE_STEP_DEFINE_LOCAL:
            real.push_back(DefineLocalLu(dir, &s.local));
            break;
        case NODE_STEP_DEFINE_PARTNER:
            real.push_back(DefinePartnerLu(dir, &s.partner));
            break;
        case NODE_STEP_DELETE_LOCAL:
            real.push_back(Q().delete_local_lu(Q().context, dir, s.local.lu_name, &deleted));
            break;
        // The list above uses four actions, so only the delete of a partner is left here. A step
        // with another action would wrongly land in this branch.
        default:
            real.push_back(Q().delete_partner_lu(Q().context, dir, s.partner.fqplu_name, &deleted));
            break;
        }
    }
    EXPECT_EQ(trial, real);
    // Agreement alone would also pass if both sides gave the same wrong answer, so the codes are
    // spelled out too.
    EXPECT_EQ(trial,
              (std::vector<int>{NODE_HOME_NAME_DEFINED, NODE_HOME_OK, NODE_HOME_OK,
                                NODE_HOME_ALIAS_IN_USE, NODE_HOME_ALT_ALIAS_IN_USE, NODE_HOME_OK,
                                NODE_HOME_OK, NODE_HOME_ALT_ALIAS_IN_USE, NODE_HOME_OK}));
}

TEST(NodeQueries, ABatchDeleteIsSeenWholeOrNotAtAll) {
    TempNodeHome home;
    const char *dir = home.dir.c_str();
    // Many definitions make the delete long enough for the reader to have a chance of listing in
    // the middle of it.
    const int n = 300;
    std::vector<std::string> locals, partners;
    for (int i = 0; i < n; ++i) {
        char name[18], alias[9];
        snprintf(name, sizeof name, "L%05d", i);
        NODE_LOCAL_LU l = Local(name, name);
        ASSERT_EQ(DefineLocalLu(dir, &l), NODE_HOME_OK);
        locals.push_back(name);
        snprintf(name, sizeof name, "NETA.P%05d", i);
        snprintf(alias, sizeof alias, "P%05d", i);
        // alias + 1 skips the leading P, so partner NETA.P00007 has alias P00007 and alternate
        // X00007, and no two partners share either.
        NodePartnerLu p = Partner(name, alias, {std::string("X") + (alias + 1)});
        ASSERT_EQ(DefinePartnerLu(dir, &p), NODE_HOME_OK);
        partners.push_back(name);
    }
    // A name that is not defined must neither fail the batch nor be counted: 601 names are passed
    // and 600 deletions expected.
    locals.push_back("NOTDEF");
    std::atomic<bool> done{false};
    // Written by the reader thread alone and read here only after join, so it needs no lock.
    std::vector<size_t> seen;
    std::thread reader([&] {
        while (!done) {
            std::vector<NodePartnerLu> lus;
            // A listing that fails is left out; only complete listings are judged below.
            if (ListPartners(dir, &lus) == NODE_HOME_OK) seen.push_back(lus.size());
        }
    });
    int deleted = -1;
    // EXPECT and not ASSERT: leaving the test before join would destroy a running std::thread,
    // which ends the whole program.
    EXPECT_EQ(DeleteMany(dir, locals, partners, &deleted), NODE_HOME_OK);
    done = true;
    reader.join();
    EXPECT_EQ(deleted, 2 * n) << "names not defined are passed over";
    // A listing made before the delete has all 300 partners and one made after it has none; a
    // number in between would show a batch half done.
    for (size_t s : seen)
        EXPECT_TRUE(s == (size_t)n || s == 0) << s;
    EXPECT_EQ(Dump(dir), "");
    // The aliases are free again.
    NODE_LOCAL_LU again = Local("NEW", "P00001");
    EXPECT_EQ(DefineLocalLu(dir, &again), NODE_HOME_OK);
    NodePartnerLu p = Partner("NETB.NEW", "X00001");
    // X00001 was an alternate alias of a deleted partner and serves here as a first alias, so the
    // delete must have freed alternates as well.
    EXPECT_EQ(DefinePartnerLu(dir, &p), NODE_HOME_OK);
}

TEST(NodeQueries, DroppedAlternateAliasesOfTheLastDefinition) {
    TempNodeHome home;
    const char *dir = home.dir.c_str();
    DefineStartingNode(dir);
    const struct {
        std::vector<std::string> alts;
        // The alternates that the definition before had and this one lacks. They do not add up:
        // after {X2, X3} only X1 is dropped, and after {} it is X2 and X3, with X1 no longer
        // named.
        std::vector<std::string> dropped;
    } steps[] = {
        {{"X1", "X2"}, {}},
        {{"X2", "X3"}, {"X1"}},
        {{}, {"X2", "X3"}},
        {{"X1"}, {}},
    };
    // The order matters, since each step is compared with the one before it. The first repeats the
    // alternates of the starting node and so drops nothing.
    for (const auto &s : steps) {
        NodePartnerLu p = Partner("NETA.P1", "P1", s.alts);
        ASSERT_EQ(DefinePartnerLu(dir, &p), NODE_HOME_OK);
        std::vector<std::string> dropped = {"?"};
        EXPECT_EQ(Dropped(dir, "NETA.P1", &dropped), NODE_HOME_OK);
        EXPECT_EQ(dropped, s.dropped);
    }
    std::vector<std::string> dropped = {"?"};
    // A name that was never defined is no error; it just has nothing dropped.
    EXPECT_EQ(Dropped(dir, "NETA.NONE", &dropped), NODE_HOME_OK);
    EXPECT_TRUE(dropped.empty());
}

// A child process that holds the home until its pipe is closed or it is
// killed; returns once the hold is taken.
pid_t HoldInAnotherProcess(const char *dir, int *release) {
    // ready tells the parent that the hold is taken; go is only ever closed by the parent, and its
    // end tells the child to let go.
    int ready[2], go[2];
    if (pipe(ready) != 0 || pipe(go) != 0) return -1;
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        // Without this the child's own copy of the write end would keep its read on go from ever
        // ending.
        close(go[1]);
        void *hold = nullptr;
        // Exiting here closes the child's end of ready without a byte written, which the parent
        // sees as a failed hold.
        if (Q().hold_home(Q().context, dir, 1000, &hold) != NODE_HOME_OK) _exit(1);
        char c = 'h';
        if (write(ready[1], &c, 1) != 1) _exit(2);
        while (read(go[0], &c, 1) > 0) {
        }
        Q().release_home(Q().context, hold);
        _exit(0);
    }
    // The parent gives up its write end so that its read below ends with 0, instead of blocking,
    // when the child exits without a hold.
    close(ready[1]);
    close(go[0]);
    char c = 0;
    // Blocks until the child reports its hold. From here on the caller can count on the home being
    // held.
    if (pid < 0 || read(ready[0], &c, 1) != 1) pid = -1;
    close(ready[0]);
    *release = go[1];
    return pid;
}

TEST(NodeQueries, AHoldOnTheHomeKeepsOtherHoldersOutNotTheVerbs) {
    TempNodeHome home;
    const char *dir = home.dir.c_str();
    // Both rounds use the same home, so the second also shows that nothing of the first holder
    // stays behind.
    for (bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "holder killed" : "holder releases");
        int release = -1;
        pid_t holder = HoldInAnotherProcess(dir, &release);
        ASSERT_GT(holder, 0);
        void *hold = nullptr;
        // The holder keeps the home until told otherwise, so this wait has to run out, and hold
        // must stay null as there is nothing to release.
        EXPECT_EQ(Q().hold_home(Q().context, dir, 100, &hold), NODE_HOME_BUSY);
        EXPECT_EQ(hold, nullptr);
        // The node's own verbs go on under another's hold.
        NODE_LOCAL_LU lu = Local(killed ? "LU2" : "LU1", killed ? "A2" : "A1");
        EXPECT_EQ(DefineLocalLu(dir, &lu), NODE_HOME_OK);
        // The kill comes before the close: closing first would let the holder release in the
        // regular way, and the round would no longer test a hold ended by death.
        if (killed) kill(holder, SIGKILL);
        close(release);
        int status = 0;
        // Once this returns the holder is gone, so the next hold depends on what its end left
        // behind and not on timing.
        waitpid(holder, &status, 0);
        EXPECT_EQ(Q().hold_home(Q().context, dir, 5000, &hold), NODE_HOME_OK);
        ASSERT_NE(hold, nullptr);
        // A second hold in the same process waits like any other.
        void *second = nullptr;
        EXPECT_EQ(Q().hold_home(Q().context, dir, 50, &second), NODE_HOME_BUSY);
        Q().release_home(Q().context, hold);
        // The same request that was refused a moment ago succeeds, so it was the first hold that
        // kept it out.
        EXPECT_EQ(Q().hold_home(Q().context, dir, 50, &second), NODE_HOME_OK);
        Q().release_home(Q().context, second);
    }
    void *hold = nullptr;
    std::string none = home.dir + "/config";
    // With a wait of 0 the answer must still be that there is no home here, not that it is busy.
    EXPECT_EQ(Q().hold_home(Q().context, none.c_str(), 0, &hold), NODE_HOME_NOT_FOUND);
}

} // namespace
