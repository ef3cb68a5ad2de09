// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The stand-in node behind the node seam: each member passes the call on
// to the node home's own routine (standin/node_home.h). libqvnode.so
// exports the record (QvnNodeQueries); the stand-in's own tests link it as
// the default record.
#include "node/node_values.h"

#include <string.h>

#include "node/APPCCFG.h"
#include "node/APPCDEF.h"

#include "standin/appc_verbs.h"
#include "standin/lu_store.h"
#include "standin/node_codes.h"
#include "standin/node_entry_gate.h"
#include "standin/node_home.h"
#include "standin/node_log.h"

namespace {

// The gate is entered before anything else and left when the member returns, so a fork made by
// another thread cannot fall inside the call. The same opening line is needed in each member that
// reaches the node's state.
int FindHome(void *, char *home, size_t homeSize) {
    NodeEntry entry;
    return FindNodeHome(home, homeSize);
}

int Status(void *, const char *home, NODE_STATUS *status) {
    NodeEntry entry;
    return GetNodeStatus(home, status);
}

// Each listed definition handed to the caller; the caller's stop ends it.
int Locals(void *, const char *home, NODE_LOCAL_LU_FN each, void *arg) {
    // The gate stays held while the callback runs. The callback may call other members, because
    // NodeEntry counts its depth per thread, but a fork in another thread waits until the whole
    // listing is over.
    NodeEntry entry;
    // The list is complete before the first callback and is destroyed on return, so a callback
    // must copy whatever it wants to keep.
    std::vector<NODE_LOCAL_LU> lus;
    int rc = ListLocalLus(home, &lus);
    // rc is both the store's result and the callback's answer. With three definitions and a
    // callback that returns 7 on the second, the third is not visited and 7 is returned.
    for (size_t i = 0; rc == NODE_HOME_OK && i < lus.size(); i++)
        rc = each(arg, &lus[i]);
    return rc;
}

int Partners(void *, const char *home, NODE_PARTNER_LU_FN each, void *arg) {
    NodeEntry entry;
    std::vector<NodePartnerLu> lus;
    int rc = ListPartnerLus(home, &lus);
    for (size_t i = 0; rc == NODE_HOME_OK && i < lus.size(); i++) {
        // r lives for one turn of the loop, so the record taken from it is good only during this
        // call of each.
        LuRecords r(lus[i]);
        rc = each(arg, &r.Partner());
    }
    return rc;
}

// A null each skips the list and gives NODE_HOME_OK, so a caller that wants only the outcome need
// not supply a callback. Otherwise the first code other than NODE_HOME_OK ends the list and is
// returned.
int Texts(const std::vector<std::string> &texts, NODE_TEXT_FN each, void *arg) {
    int rc = NODE_HOME_OK;
    for (size_t i = 0; each && rc == NODE_HOME_OK && i < texts.size(); i++)
        rc = each(arg, texts[i].c_str());
    return rc;
}

int Dropped(void *, const char *home, const char *fqpluName, NODE_TEXT_FN each, void *arg) {
    NodeEntry entry;
    std::vector<std::string> dropped;
    int rc = GetDroppedAltAliases(home, fqpluName, &dropped);
    // The callback's own code can come back as the result here; a failed lookup returns before any
    // callback is made.
    return rc == NODE_HOME_OK ? Texts(dropped, each, arg) : rc;
}

int Init(void *, const char *dir, const char *defaultConfigName, NODE_TEXT_FN each, void *arg) {
    NodeEntry entry;
    std::vector<std::string> created;
    int rc = InitNodeHome(dir, defaultConfigName, &created);
    // What was made is told even when the caller stops listening.
    int told = Texts(created, each, arg);
    // A failed init takes precedence over the callback's code. When init succeeded but the
    // callback stopped, the caller sees the callback's code although the home has been made.
    return rc == NODE_HOME_OK ? told : rc;
}

int Reset(void *, const char *home) {
    NodeEntry entry;
    int rc = ResetNode(home);
    // Logged after the fact and only on success. NodeLog returns nothing, so a line that cannot be
    // written leaves rc as it was.
    if (rc == NODE_HOME_OK) NodeLog(home, "reset: stopped, definitions and prepared state erased");
    return rc;
}

int DeleteLocal(void *, const char *home, const char *luName, int *deleted) {
    NodeEntry entry;
    int rc = DeleteLocalLu(home, luName, deleted);
    // *deleted is read only once rc is NODE_HOME_OK. A name that was not defined gives
    // NODE_HOME_OK with 0, which changes nothing and so leaves no line in the log.
    if (rc == NODE_HOME_OK && *deleted) NodeLog(home, "deleted local LU %s", luName);
    return rc;
}

int DeletePartner(void *, const char *home, const char *fqpluName, int *deleted) {
    NodeEntry entry;
    int rc = DeletePartnerLu(home, fqpluName, deleted);
    if (rc == NODE_HOME_OK && *deleted) NodeLog(home, "deleted partner LU %s", fqpluName);
    return rc;
}

int LogPath(void *, const char *home, char *path, size_t size) {
    NodeEntry entry;
    return GetNodeLogPath(home, path, size);
}

// Takes no NodeEntry: it only picks a string literal and touches no shared state. The same holds
// for DescribeQuery and DescribeVerb, which read constants.
const char *Describe(void *, int rc) {
    return DescribeNodeHomeResult(rc);
}

const char *DescribeQuery(void *, uint32_t rc) {
    switch (rc) {
    case NODE_QVK_NO_NODE_HOME:
        return "the node finds no QV.INI along DPATH";
    case NODE_QVK_STATE_ERROR:
        return "the node's state files cannot be read";
    case NODE_QVK_BAD_ARGUMENT:
        return "the node refused the query";
    default:
        // Unlike DescribeNodeHomeResult, an unknown code gives null, which the caller must test
        // for before printing.
        return nullptr;
    }
}

int FindLocal(void *, const char *home, const char *luName, NODE_LOCAL_LU *lu, int *found) {
    NodeEntry entry;
    return FindLocalLu(home, luName, lu, found);
}

int FindLocalByAlias(void *, const char *home, const char *alias, NODE_LOCAL_LU *lu, int *found) {
    NodeEntry entry;
    return FindLocalLuByAlias(home, alias, lu, found);
}

// The definition travels through the callback, called at most once, so the record has to live only
// as long as that call.
int FindPartner(void *, const char *home, const char *fqpluName, NODE_PARTNER_LU_FN each, void *arg,
                int *found) {
    NodeEntry entry;
    NodePartnerLu lu;
    int rc = FindPartnerLu(home, fqpluName, &lu, found);
    if (rc != NODE_HOME_OK || !*found) return rc;
    LuRecords r(lu);
    // From here the result is the callback's, so a code other than NODE_HOME_OK can arrive
    // together with a nonzero *found.
    return each(arg, &r.Partner());
}

int FindPartnerByAlias(void *, const char *home, const char *alias, NODE_PARTNER_LU_FN each,
                       void *arg, int *found) {
    NodeEntry entry;
    NodePartnerLu lu;
    int rc = FindPartnerLuByAlias(home, alias, &lu, found);
    if (rc != NODE_HOME_OK || !*found) return rc;
    LuRecords r(lu);
    return each(arg, &r.Partner());
}

// The codes the node's APPC verbs give, from the one list of them.
struct VerbCodeRow {
    // The two codes form the key together: DescribeVerb needs both to match, since one primary
    // code can go with several secondary ones.
    uint16_t primary;
    uint32_t secondary;
    const char *primaryName, *secondaryName, *meaning;
    uint32_t kind;
};
// The list gives the kind as a bare word, which NODE_RESULT pastes onto NODE_CODE_KIND_:
// ParameterCheck becomes NODE_CODE_KIND_ParameterCheck and so NODE_CODE_PARAMETER_CHECK. A new
// word in the list needs a macro here, or the table does not compile.
#define NODE_CODE_KIND_Ok NODE_CODE_OK
#define NODE_CODE_KIND_ParameterCheck NODE_CODE_PARAMETER_CHECK
#define NODE_CODE_KIND_Failure NODE_CODE_FAILURE
// The success row is written by hand, the others come from the list. In NODE_RESULT the plain
// arguments give the values, while # keeps the names as they are spelled in the list.
const VerbCodeRow verbCodes[] = {
    {QVN_PRC_OK, QVN_SRC_OK, "QVN_PRC_OK", "",
     "the definition was made, or repeats an existing one exactly", NODE_CODE_OK},
#define NODE_RESULT(primary, secondary, exitCode, meaning)                                         \
    {primary, secondary, #primary, #secondary, meaning, NODE_CODE_KIND_##exitCode},
#include "api/return_codes.def"
};

// Returns 1 with text filled from the first matching row, or 0 with text left untouched.
int DescribeVerb(void *, uint16_t primaryRc, uint32_t secondaryRc, NODE_CODE_TEXT *text) {
    for (const VerbCodeRow &r : verbCodes)
        if (r.primary == primaryRc && r.secondary == secondaryRc) {
            *text = {r.primaryName, r.secondaryName, r.meaning, r.kind};
            return 1;
        }
    return 0;
}

// The caller's steps as values, one at a time, each define checked first
// as the node's verb checks its block: a step that fails the check is no
// step of the store's (it changes nothing) and has the verb's codes.
LuStepSource StepValues(const NODE_LU_STEP *steps, size_t count, std::vector<APPC_RESULT> *checks) {
    // Every step starts as passed, so PutResults can read checks[i] even for a step the store
    // never asked for.
    checks->assign(count, APPC_RESULT{QVN_PRC_OK, QVN_SRC_OK});
    // The function keeps the bare pointers steps and checks, so both must outlive it. Trial and
    // Commit use it within one call, while their checks vector is still alive.
    return [steps, checks](size_t i, NodeLuStep *v) {
        v->action = steps[i].action;
        v->local = steps[i].local;
        // Terminates the copy, not the caller's block, before anything reads the names as strings.
        // A name that fills its whole field loses its last byte.
        v->local.lu_name[sizeof v->local.lu_name - 1] =
            v->local.lu_alias[sizeof v->local.lu_alias - 1] = '\0';
        v->partner = PartnerLuValue(steps[i].partner);
        // Only defines are checked here; the names in a delete go to the store as they came.
        if (v->action == NODE_STEP_DEFINE_LOCAL) (*checks)[i] = CheckLocalLuFields(v->local);
        if (v->action == NODE_STEP_DEFINE_PARTNER) (*checks)[i] = CheckPartnerLuFields(v->partner);
        if ((*checks)[i].primary_rc != QVN_PRC_OK) v->action = 0; // the store refuses it
    };
}

void PutResults(const std::vector<int> &codes, const std::vector<APPC_RESULT> &checks, int rc,
                size_t count, NODE_STEP_RESULT *results) {
    for (size_t i = 0; i < count; i++) {
        const bool checked = checks[i].primary_rc != QVN_PRC_OK;
        // A failed check comes first, then the store's own code for the step, then the overall rc
        // for steps without one. With three steps that passed their checks, one entry in codes and
        // rc NODE_HOME_REFUSED, step 0 gets codes[0] and steps 1 and 2 get NODE_HOME_REFUSED.
        const int code = checked ? NODE_HOME_BAD_ARGUMENT : i < codes.size() ? codes[i] : rc;
        const APPC_RESULT a = checked ? checks[i] : GetStoreResult(code);
        // Filled by position, with the secondary code before the primary one, the reverse of the
        // order in which verb codes are usually paired.
        results[i] = {code, a.secondary_rc, a.primary_rc, 0};
    }
}

int Trial(void *, const char *home, const NODE_LU_STEP *steps, size_t count,
          NODE_STEP_RESULT *results) {
    NodeEntry entry;
    std::vector<APPC_RESULT> checks;
    std::vector<int> codes;
    int rc = RunLuStepsFrom(home, count, StepValues(steps, count, &checks), &codes, false, false);
    // On failure results stays unwritten, so a caller must look at rc first. Commit differs: it
    // fills results in every case.
    if (rc == NODE_HOME_OK) PutResults(codes, checks, rc, count, results);
    return rc;
}

// The names of a batch for its log line, which the log cuts at its length.
std::string Listed(const std::vector<std::string> &names) {
    std::string text;
    for (const std::string &n : names) {
        // Tested before a name is added, so the text may pass the limit by one name; this bounds
        // the work for a huge batch, and NodeLog does the exact cut.
        if (text.size() > NODE_LOG_LINE_MAX) break;
        text += " " + n;
    }
    return text;
}

// "LU" or "LUs" after "local", "partner" or nothing, as many as n.
std::string Lus(size_t n, const std::string &kind) {
    // Lus(1, "local") gives "local LU" and Lus(2, "") gives "LUs".
    return kind + (kind.empty() ? "" : " ") + (n == 1 ? "LU" : "LUs");
}

// The log line of a batch: how many went, and the names asked for by kind
// ("deleted 1 of 2 LUs asked" when some were not defined).
std::string BatchLine(int deleted, const std::vector<std::string> &localNames,
                      const std::vector<std::string> &partnerNames) {
    const size_t asked = localNames.size() + partnerNames.size();
    // An empty kind means that both lists have names; the wording below depends on it.
    const std::string kind = partnerNames.empty() ? "local" : localNames.empty() ? "partner" : "";
    std::string text = "deleted " + std::to_string(deleted) + " ";
    if (size_t(deleted) != asked) text += "of " + std::to_string(asked) + " ";
    // After "of N" the plural is forced by passing 2: "deleted 1 of 2 local LUs asked in one
    // batch: A B". The names are those asked for, not only those that went.
    text += Lus(size_t(deleted) == asked ? asked : 2, kind);
    if (size_t(deleted) != asked) text += " asked";
    text += " in one batch:";
    if (!kind.empty()) return text + Listed(partnerNames.empty() ? localNames : partnerNames);
    // With both kinds each list gets its own heading: "deleted 3 LUs in one batch: local LUs A B;
    // partner LU N.C".
    if (!localNames.empty())
        text += " " + Lus(localNames.size(), "local") + Listed(localNames) +
                (partnerNames.empty() ? "" : ";");
    if (!partnerNames.empty())
        text += " " + Lus(partnerNames.size(), "partner") + Listed(partnerNames);
    return text;
}

// What a transaction did, for its log line in the batch's words: what it
// deleted, then what it defined, each by kind and name.
std::string Phrase(const char *verb, const std::vector<std::string> &locals,
                   const std::vector<std::string> &partners) {
    // For the verb "defined", local A and partners N.B and N.C this gives "defined 3 LUs: local LU
    // A, partner LUs N.B N.C". StepsLine calls it only when at least one list has a name.
    const size_t n = locals.size() + partners.size();
    const std::string kind = partners.empty() ? "local" : locals.empty() ? "partner" : "";
    std::string text = std::string(verb) + " " + std::to_string(n) + " " + Lus(n, kind) + ":";
    if (!kind.empty()) return text + Listed(partners.empty() ? locals : partners);
    return text + " " + Lus(locals.size(), "local") + Listed(locals) + ", " +
           Lus(partners.size(), "partner") + Listed(partners);
}

std::string StepsLine(const NODE_LU_STEP *steps, size_t count) {
    // One list per action, indexed by the NODE_STEP_* value. Slot 0 takes any action outside 1 to
    // 4, which counts among the steps but is not named.
    std::vector<std::string> names[5];
    size_t listed = 0; // names beyond what a line holds are not kept
    for (size_t i = 0; i < count; i++) {
        const int a = steps[i].action >= 1 && steps[i].action <= 4 ? steps[i].action : 0;
        const bool partner = a == NODE_STEP_DEFINE_PARTNER || a == NODE_STEP_DELETE_PARTNER;
        const char *name = partner ? steps[i].partner.fqplu_name : steps[i].local.lu_name;
        // These are the caller's own blocks, not the terminated copies made in StepValues, so the
        // length is bounded by the field.
        const size_t len = strnlen(name, partner ? sizeof steps[i].partner.fqplu_name
                                                 : sizeof steps[i].local.lu_name);
        if (listed > NODE_LOG_LINE_MAX) {
            names[a].emplace_back(); // counted, not named
            continue;
        }
        names[a].emplace_back(name, len);
        // The extra 1 is the space that Listed puts before each name.
        listed += len + 1;
    }
    std::string line =
        "committed one transaction of " + std::to_string(count) + (count == 1 ? " step" : " steps");
    // The first phrase follows a colon, a second one a semicolon: "committed one transaction of 2
    // steps: deleted 1 local LU: A; defined 1 local LU: B". Deletes are told first, whatever the
    // order of the steps.
    const char *sep = ": ";
    if (!names[NODE_STEP_DELETE_LOCAL].empty() || !names[NODE_STEP_DELETE_PARTNER].empty()) {
        line +=
            sep + Phrase("deleted", names[NODE_STEP_DELETE_LOCAL], names[NODE_STEP_DELETE_PARTNER]);
        sep = "; ";
    }
    if (!names[NODE_STEP_DEFINE_LOCAL].empty() || !names[NODE_STEP_DEFINE_PARTNER].empty())
        line +=
            sep + Phrase("defined", names[NODE_STEP_DEFINE_LOCAL], names[NODE_STEP_DEFINE_PARTNER]);
    return line;
}

int Commit(void *, const char *home, const NODE_LU_STEP *steps, size_t count,
           NODE_STEP_RESULT *results) {
    NodeEntry entry;
    std::vector<APPC_RESULT> checks;
    std::vector<int> codes;
    int rc = RunLuStepsFrom(home, count, StepValues(steps, count, &checks), &codes, true, true);
    // Done before rc is looked at, because the caller gets a code for each step on failure too and
    // the search below reads them. results must have room for count entries.
    PutResults(codes, checks, rc, count, results);
    size_t first = 0;
    while (first < count && results[first].result == NODE_HOME_OK)
        first++;
    // The line goes through "%s" because names are data and a '%' in one must not act as a format.
    // For a refusal the step is counted from 1: if results[2] is the first that is not
    // NODE_HOME_OK, the log says step 3.
    if (rc == NODE_HOME_OK)
        NodeLog(home, "%s", StepsLine(steps, count).c_str());
    else if (rc == NODE_HOME_REFUSED)
        NodeLog(home, "rolled back a transaction of %zu steps: step %zu refused: %s", count,
                first + 1, DescribeNodeHomeResult(first < count ? results[first].result : rc));
    else
        NodeLog(home, "rolled back a transaction of %zu steps: %s", count,
                DescribeNodeHomeResult(rc));
    return rc;
}

int DeleteMany(void *, const char *home, const char *const *localNames, size_t localCount,
               const char *const *partnerNames, size_t partnerCount, int *deleted) {
    NodeEntry entry;
    // Copies the names, so each pointer must be a non-null, terminated string; a count of 0 gives
    // an empty list.
    std::vector<std::string> locals(localNames, localNames + localCount),
        partners(partnerNames, partnerNames + partnerCount);
    int rc = DeleteLus(home, locals, partners, deleted);
    if (rc == NODE_HOME_OK && *deleted)
        NodeLog(home, "%s", BatchLine(*deleted, locals, partners).c_str());
    return rc;
}

int Hold(void *, const char *home, int waitMs, void **hold) {
    // Held through the wait of up to waitMs, so a fork in another thread may wait as long. The
    // gate is left on return, while the hold itself lasts until Release.
    NodeEntry entry;
    return HoldNodeHome(home, waitMs, hold);
}

void Release(void *, void *hold) {
    NodeEntry entry;
    ReleaseNodeHome(hold);
}

// Designators must keep the order in which the structure declares its members, and one left out
// would be null. The record is constant and static, so the pointer handed out stays good while the
// library is loaded.
const NODE_QUERIES standinQueries = {
    .layout = NODE_QUERIES_LAYOUT,
    .reserved = 0,
    .context = nullptr,
    .find_home = FindHome,
    .get_status = Status,
    .list_local_lus = Locals,
    .list_partner_lus = Partners,
    .get_dropped_alt_aliases = Dropped,
    .init_home = Init,
    .reset = Reset,
    .delete_local_lu = DeleteLocal,
    .delete_partner_lu = DeletePartner,
    .describe_result = Describe,
    .describe_query_result = DescribeQuery,
    .describe_verb_result = DescribeVerb,
    .find_local_lu = FindLocal,
    .find_local_lu_by_alias = FindLocalByAlias,
    .find_partner_lu = FindPartner,
    .find_partner_lu_by_alias = FindPartnerByAlias,
    .trial_lu_steps = Trial,
    .commit_lu_steps = Commit,
    .delete_lus = DeleteMany,
    .hold_home = Hold,
    .release_home = Release,
    .get_log = LogPath,
};

} // namespace

const NODE_QUERIES *GetDefaultNodeQueries(void) {
    return &standinQueries;
}

// The node library's entry for tools that bind the view at run time.
// The record is handed out whatever layout the caller knows: the caller's
// binding compares the layouts and says so when they differ.
extern "C" QVNODE_EXPORT const NODE_QUERIES *QvnNodeQueries(uint32_t) {
    return &standinQueries;
}
