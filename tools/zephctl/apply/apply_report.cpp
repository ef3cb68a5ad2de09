// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The report of an apply.
#include "tools/zephctl/apply/apply_report.h"

#include <iostream>

#include "tools/zephctl/vocabulary/block_fields.h"
#include "tools/zephctl/cli/exit_codes.h"
#include "tools/zephctl/report/json_out.h"

namespace zephctl {

namespace {

// Supplies the "action" value of ItemJson. The switch has no default, so a compiler that warns
// about unhandled enumerators can point here when ItemAction grows; the empty string is returned
// only for a value that matches no case.
const char *ActionName(ItemAction a) {
    switch (a) {
    case ItemAction::Create:
        return "create";
    case ItemAction::Unchanged:
        return "unchanged";
    case ItemAction::Differs:
        return "differs";
    }
    return "";
}

// Joins the differences into one line of text: x changing from 1 to 2 and y from 3 to 4 gives "x
// (node 1, file 2), y (node 3, file 4)". An empty list gives an empty string.
std::string Differences(const std::vector<FieldDifference> &d) {
    std::string s;
    for (const FieldDifference &x : d)
        s += (s.empty() ? "" : ", ") + x.field + " (node " + x.node + ", file " + x.requested + ")";
    return s;
}

// Builds one element of "local_lus" or "partner_lus". It dereferences o.plan and the plan's item
// without a check, so both must be set and must stay alive until the report is printed.
nlohmann::ordered_json ItemJson(const ItemOutcome &o) {
    const ItemPlan &p = *o.plan;
    const bool r = o.codes != nullptr; // the verb's result is kept
    // The description and both numeric codes switch on the same r, so the names and the numbers
    // describe one result: the verb's when it was kept, otherwise the completion's.
    const CodeDescription codes = r ? *o.codes : CompletionCodes(p);
    const uint16_t primaryRc = r ? o.primaryRc : p.completionPrc;
    const uint32_t secondaryRc = r ? o.secondaryRc : p.completionSrc;
    nlohmann::ordered_json j;
    j["changed"] = o.changed;
    j["failed"] = o.failed;
    j["action"] = ActionName(p.action);
    j["line"] = p.item->line;
    j[p.partner ? "fqplu_name" : "lu_name"] = Printable(p.Name());
    j[p.partner ? "plu_alias" : "lu_alias"] = Printable(p.Alias());
    if (p.partner) {
        // The address fields come from the latest block there is: the one the verb left, else the
        // one the completion changed, else the file's own. A null detail or an empty completed
        // block both mean that the completion left the address fields alone, and the test for null
        // has to come first.
        const std::vector<unsigned char> b = o.issued ? UnpackBlock(o.issuedBlock)
                                             : !p.detail || p.detail->completed.empty()
                                                 ? p.item->Block()
                                                 : p.detail->completed;
        for (const FieldInfo &f : *p.item->fields)
            if (IsAddressField(f)) j[f.name] = FieldJson(f, b.data());
    }
    // Made as an array from the start, because a default JSON value is null: an item without
    // differences then shows [] and keeps the key's type.
    nlohmann::ordered_json diffs = nlohmann::ordered_json::array();
    for (const FieldDifference &d : p.Differences())
        diffs.push_back({{"field", d.field}, {"node", d.node}, {"requested", d.requested}});
    j["differences"] = diffs;
    // The node's steps for the item: a changed alias is a delete and a define.
    nlohmann::ordered_json steps = nlohmann::ordered_json::array();
    if (o.deletedFirst) steps.push_back("delete");
    // A failed define is listed too, since it was the step at issue. An item deleted first and
    // then defined gives ["delete", "define"], a failed create gives ["define"], and an unchanged
    // item that neither changed nor was deleted gives [].
    if (o.changed || (o.failed && p.action != ItemAction::Unchanged)) steps.push_back("define");
    j["steps"] = steps;
    j["skipped"] = o.skipped;
    j["issued"] = o.issued;
    j["verb"] = std::string(p.item->verb);
    j["primary_rc"] = primaryRc;
    j["primary_rc_name"] = codes.primaryName;
    j["secondary_rc"] = secondaryRc;
    j["secondary_rc_name"] = codes.secondaryName;
    j["codes_from"] = codes.fromNode ? "node" : "library";
    j["meaning"] = codes.meaning;
    // The library's account: the cause of a failed verb, and its events.
    j["cause"] = r ? o.cause : nlohmann::ordered_json();
    // The key is left out for an item that neither failed nor was skipped, whereas "cause" is
    // present for every item and null when there is none.
    if (o.failed || o.skipped) j["message"] = o.message;
    // Decoded only when the verb's result was kept: from_cbor throws on an empty buffer, which is
    // what an outcome without a result holds by default. Such an item has no "events" key.
    if (r) j["events"] = nlohmann::ordered_json::from_cbor(o.events);
    // What a redefinition drops, known from the plan, not re-read.
    if (p.partner && (o.changed || o.deletedFirst)) {
        // A created partner reaches this as well, because o.changed alone is enough; its array is
        // then simply whatever the plan lists, [] when nothing is dropped.
        nlohmann::ordered_json dropped = nlohmann::ordered_json::array();
        for (const std::string &a : p.Dropped())
            dropped.push_back(a);
        j["dropped_alt_aliases"] = dropped;
    }
    return j;
}

// The text counterpart of ItemJson, one line an item. The order of the tests matters: failure and
// skipping are looked at before the action, which tells what was planned and would otherwise make
// a failed create read "created".
std::string ItemLine(const ItemOutcome &o, bool dryRun) {
    const ItemPlan &p = *o.plan;
    std::string head = std::string(p.partner ? "partner LU " : "local LU ") + Printable(p.Name()) +
                       " (alias " + Printable(p.Alias()) + "): ";
    if (o.failed) return head + "FAILED: " + o.message;
    if (o.skipped) return head + o.message;
    // Tested ahead of the switch because such an item also has the action Differs, and would be
    // reported there as merely redefined.
    if (o.deletedFirst)
        return head +
               (dryRun ? "differs, would be deleted and defined anew: "
                       : "deleted and defined anew: ") +
               Differences(p.Differences());
    // What is left neither failed nor was skipped nor was deleted first, so the planned action is
    // also the result, and only the tense depends on dryRun.
    switch (p.action) {
    case ItemAction::Create:
        return head + (dryRun ? "would be created" : "created");
    case ItemAction::Unchanged:
        return head + "unchanged";
    case ItemAction::Differs:
        return head + (dryRun ? "differs, would be redefined: " : "redefined: ") +
               Differences(p.Differences());
    }
    return head;
}

// The value of "path" in the JSON report; None falls to the default.
const char *PathName(LuChanges::Path p) {
    switch (p) {
    case LuChanges::Path::Transaction:
        return "transaction";
    case LuChanges::Path::OneByOne:
        return "one_by_one";
    default:
        return "none";
    }
}

// What the node holds of the LU changes: "new" every one made, "old" none
// made, "mixed" some (one by one, a failure after changes).
const char *NodeHolds(const ApplyReport &rep, bool failed) {
    const LuChanges &c = rep.luChanges;
    // A dry run changes nothing and a run without LU steps has nothing to change, so both leave
    // the old definitions, whatever the path says.
    if (rep.dryRun || c.path == LuChanges::Path::None) return "old";
    if (c.path == LuChanges::Path::Transaction) return c.committed ? "new" : "old";
    // One by one there is no single commit flag, so the answer is gathered from the outcomes. With
    // a failure, one changed LU or one deleted prune is enough for "mixed"; with none of them it
    // stays "old".
    bool any = false;
    for (const auto *list : {&rep.locals, &rep.partners})
        for (const ItemOutcome &o : *list)
            any = any || o.changed;
    for (const PruneOutcome &o : rep.pruned)
        any = any || o.deleted;
    return !failed ? "new" : any ? "mixed" : "old";
}

// Describes the LU changes as a whole, next to the entries for single items. PrintApplyReport
// passes the tally's failed flag, which NodeHolds needs to tell "new" from "mixed".
nlohmann::ordered_json LuChangesJson(const ApplyReport &rep, bool failed) {
    const LuChanges &c = rep.luChanges;
    const bool tx = c.path == LuChanges::Path::Transaction;
    nlohmann::ordered_json j;
    j["path"] = PathName(c.path);
    j["steps"] = c.steps;
    // The first match wins, so the order carries meaning: no path gives "none" even in a dry run,
    // and a dry run gives "planned" before the committed flag, which it has no use for, is looked
    // at.
    j["outcome"] = c.path == LuChanges::Path::None ? "none"
                   : rep.dryRun                    ? "planned"
                   : !tx                           ? "issued"
                   : c.committed                   ? "committed"
                                                   : "rolled_back";
    j["node_holds"] = NodeHolds(rep, failed);
    j["cause"] = c.cause.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(c.cause);
    j["events"] = c.events;
    return j;
}

// Returns an empty string when there was no LU change, which the caller takes as no line to print.
std::string LuChangesLine(const ApplyReport &rep, bool failed) {
    const LuChanges &c = rep.luChanges;
    const std::string n = std::to_string(c.steps) + (c.steps == 1 ? " step" : " steps");
    switch (c.path) {
    case LuChanges::Path::None:
        return "";
    case LuChanges::Path::Transaction:
        if (rep.dryRun)
            return "LU changes: " + n + ", would be made as one transaction of the node's";
        if (c.committed)
            return "LU changes: " + n + " made as one transaction of the node's, committed";
        return "LU changes FAILED: the transaction of " + n + " was rolled back: " + c.cause +
               "; the node holds its LU definitions as before, none of the steps was made";
    case LuChanges::Path::OneByOne:
        // NodeHolds returns a const char pointer; the std::string around it makes the comparison
        // one of text, where a plain == would compare addresses. A dry run gets "old" from it, so
        // the note about a partial result cannot appear there.
        return "LU changes: " + n + (rep.dryRun ? " would be" : "") +
               " issued one by one (the node's view has no transaction call)" +
               (std::string(NodeHolds(rep, failed)) == "mixed"
                    ? "; the node holds those that succeeded, not the others"
                    : "");
    }
    return "";
}

} // namespace

// Counts by adding flags, each true being 1: a restarted node, two changed LUs and one prune that
// could not be deleted give 3 changes and 1 failure. Skipped items are not counted here; the text
// report counts them itself.
ApplyTally TallyApplyReport(const ApplyReport &rep) {
    ApplyTally t;
    t.changes = rep.node.changed;
    t.failures = rep.node.failed;
    for (const auto *list : {&rep.locals, &rep.partners})
        for (const ItemOutcome &o : *list) {
            t.changes += o.changed;
            t.failures += o.failed;
        }
    for (const PruneOutcome &o : rep.pruned) {
        t.changes += o.deleted;
        t.failures += !o.failure.empty();
    }
    // A prune that could not run leaves the node other than the file says.
    t.failed = t.failures > 0 || !rep.pruneSkipped.empty();
    return t;
}

// Takes the tally once and derives the exit status from it before any output, so the JSON and the
// text form of one report return the same status.
int PrintApplyReport(const ApplyReport &rep, bool json) {
    const ApplyTally tally = TallyApplyReport(rep);
    const bool changed = tally.changes > 0, failed = tally.failed;
    const size_t changes = tally.changes;
    size_t failures = tally.failures;
    // Failure is tested first, so a run with both failures and changes returns ExitFailure even
    // with detailedExit.
    const int exitCode = failed                        ? ExitFailure
                         : rep.detailedExit && changed ? ExitWouldChange
                                                       : ExitOk;

    if (json) {
        // Printed a part at a time, each as PrintJson prints it: the whole
        // report of a large file is never held as one tree, nor as one text.
        nlohmann::ordered_json head;
        head["changed"] = changed;
        head["dry_run"] = rep.dryRun;
        head["failed"] = failed;
        head["file"] = Printable(rep.file);
        head["node"] = rep.node.present ? rep.node.json : nlohmann::ordered_json();
        std::cout << "{";
        const char *sep = "\n";
        // The first key follows a bare newline and each later one a comma. The head is never
        // empty, so sep holds the comma by the time the lists and the tail are written, and they
        // need no first-key case.
        for (const auto &[k, v] : head.items()) {
            std::cout << sep << "  " << JsonText(k) << ": " << JsonText(v, 1);
            sep = ",\n";
        }
        // Writes one array, asking entry for one element at a time, so that only that element's
        // tree exists. It captures sep by reference and must run after the head. An empty list is
        // written as [] on the key's line.
        auto list = [&](const char *key, size_t n, auto entry) {
            std::cout << sep << "  " << JsonText(key) << ": ";
            if (n == 0) {
                std::cout << "[]";
                return;
            }
            std::cout << "[";
            for (size_t i = 0; i < n; i++)
                std::cout << (i ? ",\n    " : "\n    ") << JsonText(entry(i), 2);
            std::cout << "\n  ]";
        };
        list("local_lus", rep.locals.size(), [&](size_t i) { return ItemJson(rep.locals[i]); });
        list("partner_lus", rep.partners.size(),
             [&](size_t i) { return ItemJson(rep.partners[i]); });
        list("pruned", rep.pruned.size(), [&](size_t i) {
            const PruneOutcome &o = rep.pruned[i];
            nlohmann::ordered_json e = {{"kind", o.item.partner ? "partner" : "local"},
                                        {"name", Printable(o.item.name)},
                                        {"deleted", o.deleted}};
            if (!o.failure.empty()) e["message"] = o.failure;
            return e;
        });
        nlohmann::ordered_json tail;
        if (!rep.pruneSkipped.empty()) tail["prune_skipped"] = rep.pruneSkipped;
        tail["lu_changes"] = LuChangesJson(rep, failed);
        // update overwrites keys that are already in the tail, so a caller's key can replace
        // "lu_changes". exit_code is set afterwards and therefore keeps the value that this
        // function returns.
        if (rep.extra.is_object()) tail.update(rep.extra);
        tail["exit_code"] = exitCode;
        for (const auto &[k, v] : tail.items())
            std::cout << sep << "  " << JsonText(k) << ": " << JsonText(v, 1);
        std::cout << "\n}\n";
        std::cout.flush();
        return exitCode;
    }

    if (rep.node.present)
        for (const std::string &line : rep.node.lines)
            std::cout << line << "\n";
    // changesOnly hides only the LUs with nothing to tell; failed and skipped ones are still
    // printed, as the closing line refers to them.
    for (const auto *list : {&rep.locals, &rep.partners})
        for (const ItemOutcome &o : *list)
            if (!rep.changesOnly || o.changed || o.failed || o.skipped)
                std::cout << ItemLine(o, rep.dryRun) << "\n";
    for (const PruneOutcome &o : rep.pruned)
        std::cout << (o.item.partner ? "partner LU " : "local LU ") << Printable(o.item.name)
                  << ": "
                  << (!o.failure.empty() ? "FAILED to delete: " + o.failure
                      : rep.dryRun       ? "not in the file, would be deleted (--prune)"
                                         : "not in the file, deleted (--prune)")
                  << "\n";
    if (!rep.pruneSkipped.empty())
        std::cout << "--prune FAILED: it did not run: " << rep.pruneSkipped << "\n";
    if (const std::string line = LuChangesLine(rep, failed); !line.empty())
        std::cout << line << "\n";
    const std::string as = "the node is as " + Printable(rep.file) + " says";
    // A prune that did not run is not in the tally's count, though it sets failed. Adding it here
    // keeps the sentence right: with no other failure it reads "1 part failed", not "0 parts
    // failed".
    failures += !rep.pruneSkipped.empty();
    size_t skipped = 0;
    for (const auto *list : {&rep.locals, &rep.partners})
        for (const ItemOutcome &o : *list)
            skipped += o.skipped;
    if (failed)
        std::cout << failures << (failures == 1 ? " part" : " parts")
                  << " failed (see FAILED above)"
                  << (skipped ? "; " + std::to_string(skipped) +
                                    (skipped == 1 ? " part" : " parts") + " not applied"
                              : "")
                  << (!changes     ? ""
                      : rep.dryRun ? "; the others would be applied"
                                   : "; the others were applied")
                  << (rep.dryRun ? "; nothing was created or changed, no program was run" : "")
                  << "\n";
    else if (rep.dryRun)
        std::cout << (changed ? "dry run: " + std::to_string(changes) + " change" +
                                    (changes == 1 ? "" : "s") + " planned"
                              : "dry run: nothing to change: " + as)
                  << "; nothing was created or changed, no program was run\n";
    else
        std::cout << (changed ? "changed: " + std::to_string(changes) + " part" +
                                    (changes == 1 ? "" : "s") + "; now " + as
                              : "unchanged: " + as + " already; nothing was changed")
                  << "\n";
    std::cout.flush();
    return exitCode;
}

// Prints the problems to stderr in both modes; with json, stdout also gets the error object, so a
// reader of stdout alone still learns them all.
int ReportInvalidFile(const std::vector<ApplyProblem> &problems, bool json) {
    // Pushes out buffered standard output first, so that it does not show up after the messages on
    // stderr.
    std::cout.flush();
    // The JSON message quotes the first problem and leaves the rest to the list; the fixed text
    // stands in when the list is empty.
    std::string first = problems.empty() ? "the file is not valid" : problems[0].Text();
    for (const ApplyProblem &p : problems)
        std::cerr << "zephctl: apply: " << p.Text() << "\n";
    std::cerr << "zephctl: apply: the file is not valid; nothing was changed\n";
    if (json) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const ApplyProblem &p : problems)
            list.push_back({{"file", Printable(p.file)},
                            {"line", p.line},
                            {"key", p.key},
                            {"message", p.message}});
        PrintJson({{"error",
                    {{"message", "apply: " + first + "; nothing was changed"},
                     {"exit_status", int(ExitUsage)},
                     {"problems", list}}}});
    }
    return ExitUsage;
}

} // namespace zephctl
