// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The desired state: the node's state file in an editor, its plan (what
// "zephctl apply --dry-run" would do, item by item, with the ZEPH.RSP
// diff), its apply, and the problems of a file that is not valid at their
// line and key. Apply shows its plan first and asks before it starts or
// restarts the node or prunes; every action of the page waits while it
// runs. Where zeph-node.service runs the node, the service applies the
// service's file (started, or reloaded when it runs); a prune follows.
import { h, replace } from "./dom.js";
import { alert, button, card, causeBlock, confirm, diffBlock, differencesTable, field } from "./ui.js";
import { UNIT, installed } from "./service_unit.js";
import * as zephctl from "./zephctl.js";

const STATE_FILE = "/etc/zeph/node.yml";

const _ = cockpit.gettext;

const ACTIONS = {
    create: () => _("create"),
    unchanged: () => _("unchanged"),
    differs: () => _("differs"),
};

// nodePart: what the start of the node part does or did.
function nodePart(node, dryRun) {
    if (!node) return h("p", { id: "plan-node" }, _("The file has no node part; the node is left as it is."));
    const parts = [];
    let summary;
    if (node.failed) summary = cockpit.format(_("The node part fails: $0"), node.message || node.meaning);
    else if (node.branch === "start") summary = dryRun ? _("The node runs no configuration: it would be started with the file's values.") : _("The node was started with the file's values.");
    else if (node.branch === "restart") summary = dryRun ? _("The node runs other values: it would be stopped and started with the file's.") : _("The node was restarted with the file's values.");
    else if (node.branch === "compare") summary = node.differences.length ? _("The node runs other values than the file's.") : _("The node runs the file's values.");
    else summary = node.meaning || node.message;
    parts.push(h("p", { id: "plan-node", "data-branch": node.branch || "" }, summary));
    if (node.cause) parts.push(causeBlock(node.cause));
    if (node.differences.length) parts.push(differencesTable(node.differences, { id: "plan-node-differences" }));
    if (node.diff) parts.push(h("h4", {}, _("ZEPH.RSP")), diffBlock(node.diff, { id: "plan-diff" }));
    return parts;
}

function itemsTable(items) {
    if (items.length === 0) return h("p", {}, _("The file names no LUs."));
    return h("table", { class: "pf-v6-c-table pf-m-compact", id: "plan-items", "aria-label": _("LUs of the file") },
             h("thead", { class: "pf-v6-c-table__thead" },
               h("tr", { class: "pf-v6-c-table__tr" },
                 [_("Line"), _("Kind"), _("Name"), _("Alias"), _("Action"), _("Outcome")]
                         .map(t => h("th", { class: "pf-v6-c-table__th", scope: "col" }, t)))),
             h("tbody", { class: "pf-v6-c-table__tbody" },
               items.map(it => h("tr", { class: "pf-v6-c-table__tr" + (it.failed ? " zeph-failure" : ""), "data-name": it.name, "data-action": it.action },
                                 h("td", { class: "pf-v6-c-table__td" }, it.line === undefined ? "" : String(it.line)),
                                 h("td", { class: "pf-v6-c-table__td" }, it.kind === "local" ? _("local") : _("partner")),
                                 h("td", { class: "pf-v6-c-table__td" }, it.name),
                                 h("td", { class: "pf-v6-c-table__td" }, it.alias),
                                 h("td", { class: "pf-v6-c-table__td" }, (ACTIONS[it.action] || (() => it.action))()),
                                 h("td", { class: "pf-v6-c-table__td" },
                                   it.failed ? it.message || it.meaning : it.meaning,
                                   it.differences.length ? differencesTable(it.differences) : null)))));
}

export function makeStateView(app) {
    let path = STATE_FILE;
    let tag = null;
    let saved = "";
    const pathField = field(_("State file"), { id: "state-path", value: path, help: _("YAML or JSON, as zephctl apply reads it") });
    const editor = h("textarea", {
        class: "zeph-editor",
        id: "state-text",
        rows: "18",
        spellcheck: "false",
        "aria-label": _("The state file's text"),
        oninput: () => markDirty(),
    });
    const fileNote = h("p", { id: "state-file-note", "aria-live": "polite" });
    const report = h("div", { id: "state-report", "aria-live": "polite" });
    const keyField = field(_("Key"), { id: "apply-key", type: "password", help: _("Optional; passed to the verbs, never shown or kept"), autocomplete: "new-password" });

    function markDirty() {
        fileNote.textContent = editor.value === saved ? "" : _("Changed; not saved");
    }

    async function open() {
        path = pathField.input.value.trim() || STATE_FILE;
        try {
            const [content, newTag] = await new Promise((resolve, reject) =>
                cockpit.file(path, { superuser: "try" }).read()
                        .then((c, t) => resolve([c, t]))
                        .catch(reject));
            tag = newTag;
            saved = content || "";
            editor.value = saved;
            fileNote.textContent = content === null ? cockpit.format(_("There is no file at $0 yet; saving creates it."), path) : "";
        } catch (ex) {
            fileNote.textContent = cockpit.format(_("$0 could not be read: $1"), path, cockpit.message(ex));
        }
    }

    async function save() {
        try {
            tag = await new Promise((resolve, reject) =>
                cockpit.file(path, { superuser: "require" }).replace(editor.value, tag).then(resolve).catch(reject));
            saved = editor.value;
            fileNote.textContent = cockpit.format(_("Saved to $0"), path);
            return true;
        } catch (ex) {
            fileNote.textContent = ex.problem === "change-conflict"
                ? cockpit.format(_("$0 was changed by someone else; open it again before saving."), path)
                : cockpit.format(_("$0 could not be saved: $1"), path, cockpit.message(ex));
            return false;
        }
    }

    // goToLine: puts the cursor at the start of a line of the editor.
    function goToLine(line) {
        const lines = editor.value.split("\n");
        let at = 0;
        for (let i = 0; i < line - 1 && i < lines.length; i++) at += lines[i].length + 1;
        editor.focus();
        editor.setSelectionRange(at, at + (lines[line - 1] || "").length);
    }

    function showProblems(error) {
        replace(report, alert("danger", _("The file is not valid; nothing would be changed"),
                              error.problems.length
                                  ? h("ul", { id: "state-problems" },
                                      error.problems.map(p => h("li", { "data-line": p.line, "data-key": p.key },
                                                                h("button", {
                                                                    class: "pf-v6-c-button pf-m-link pf-m-inline",
                                                                    type: "button",
                                                                    onclick: () => goToLine(p.line),
                                                                }, cockpit.format(_("Line $0"), p.line)),
                                                                ", ", h("code", {}, p.key), ": ", p.message)))
                                  : h("p", {}, error.message)));
    }

    function showReport(r, dryRun, lead) {
        if (r.error) {
            if (r.error.problems.length || !r.report || r.report.error) return showProblems(r.error);
        }
        const a = zephctl.applyOf(r.report);
        const headline = dryRun
            ? (a.failed ? alert("warning", _("Plan: some parts would fail")) : alert("info", a.changed ? _("Plan: the node would change") : _("Plan: nothing to change")))
            : (a.failed ? alert("danger", _("Applied, but some parts failed")) : alert("success", a.changed ? _("Applied: the node changed") : _("Applied: nothing needed changing")));
        const parts = [headline,
            h("h3", {}, _("Node")), nodePart(a.node, dryRun),
            h("h3", {}, _("LUs")), itemsTable(a.items)];
        if (a.pruned.length) {
            parts.push(h("h3", {}, _("Pruned")),
                       h("ul", { id: "plan-pruned" }, a.pruned.map(p => h("li", {}, p.kind + " " + p.name + (p.deleted ? "" : " " + _("(not deleted)"))))));
        }
        if (a.pruneSkipped) parts.push(h("p", {}, a.pruneSkipped));
        replace(report, lead || null, h("div", { id: dryRun ? "plan-report" : "apply-report" }, ...parts));
    }

    const pruneBox = h("input", { type: "checkbox", id: "state-prune", class: "pf-v6-c-check__input" });
    const pruneField = h("div", { class: "pf-v6-c-check" }, pruneBox,
                         h("label", { class: "pf-v6-c-check__label", for: "state-prune" },
                           _("Prune: also delete the LUs the node holds and the file does not")));

    async function plan() {
        replace(report, h("p", {}, _("Planning…")));
        const r = await app.call(() => zephctl.applyPlan(app.home, editor.value, { prune: pruneBox.checked }));
        showReport(r, true);
        return r;
    }

    // askFirst: the plan, and a confirmation when it starts, restarts or
    // prunes; true to go on.
    async function askFirst(planned, viaUnit) {
        if (planned.error && (planned.error.problems.length || !planned.report || planned.report.error)) return false;
        const a = zephctl.applyOf(planned.report);
        const acts = [];
        if (a.node && a.node.branch === "start") acts.push(_("start the node with the file's values"));
        if (a.node && a.node.branch === "restart") acts.push(_("stop the node and start it with the file's values"));
        const creates = a.items.filter(it => it.action !== "unchanged").length;
        if (creates) acts.push(cockpit.format(cockpit.ngettext("define $0 LU", "define $0 LUs", creates), creates));
        if (a.pruned.length) acts.push(cockpit.format(cockpit.ngettext("delete $0 LU the file does not name", "delete $0 LUs the file does not name", a.pruned.length), a.pruned.length));
        const risky = a.node && (a.node.branch === "start" || a.node.branch === "restart");
        if (!risky && !a.pruned.length && !viaUnit) return true;
        const how = viaUnit ? cockpit.format(_("$0 applies the file."), UNIT) + " " : "";
        return confirm(_("Apply the desired state?"),
                       h("div", { id: "apply-confirm" },
                         h("p", {}, how + (acts.length ? cockpit.format(_("This will $0."), acts.join(", ")) : _("Nothing needs changing."))),
                         a.pruned.length ? h("ul", {}, a.pruned.slice(0, 20).map(p => h("li", {}, p.kind + " " + p.name))) : null),
                       _("Apply"), a.pruned.length || (a.node && a.node.branch === "restart") ? "danger" : "primary");
    }

    async function applyFile() {
        await app.exclusive(async () => {
            if (editor.value !== saved && !(await save())) return;
            const u = app.unit.state();
            // The service applies its own file; another file goes through zephctl.
            const viaUnit = installed(u) && path === STATE_FILE;
            const planned = await plan();
            if (!(await askFirst(planned, viaUnit))) return;
            const began = Date.now();
            const note = h("p", { id: "apply-elapsed" });
            const tick = () => { note.textContent = cockpit.format(_("Applying… $0 s"), Math.round((Date.now() - began) / 1000)) };
            tick();
            const timer = setInterval(tick, 1000);
            replace(report, note);
            const key = keyField.input.value;
            keyField.input.value = "";
            let r;
            if (viaUnit) {
                const up = u.activeState === "active" || u.activeState === "reloading";
                const result = await app.unit[up ? "reload" : "start"]().catch(ex => "error: " + cockpit.message(ex));
                clearInterval(timer);
                if (result !== "done") {
                    replace(report, alert("danger", cockpit.format(_("$0 failed to apply the file ($1); its journal says why."), UNIT, result)));
                    app.lastAction = { title: _("Apply"), when: new Date(), ok: false, message: result, cause: null, stderr: [], events: [] };
                    await app.refresh();
                    return;
                }
                if (pruneBox.checked) {
                    r = await app.call(() => zephctl.apply(app.home, path, key, { prune: true }));
                } else {
                    // What the service did, as the plan of the file now shows it.
                    r = await app.call(() => zephctl.applyPlan(app.home, null, { path }));
                    replace(report, alert("success", cockpit.format(_("$0 applied the file."), UNIT)));
                    showReport(r, true, report.firstChild);
                    app.lastAction = { title: _("Apply"), when: new Date(), ok: true, message: cockpit.format(_("$0 applied the file."), UNIT), cause: null, stderr: [], events: [] };
                    await app.refresh();
                    return;
                }
            } else {
                r = await app.call(() => zephctl.apply(app.home, path, key, { prune: pruneBox.checked }));
            }
            clearInterval(timer);
            app.record(_("Apply"), r, r.report && r.report.node ? zephctl.verbOf(r.report.node) : null);
            showReport(r, false);
            await app.refresh();
        });
    }

    const openButton = button(_("Open"), { id: "state-open", onclick: open });
    const saveButton = button(_("Save"), { id: "state-save", onclick: save });
    const planButton = button(_("Plan"), { id: "state-plan", onclick: plan });
    const applyButton = button(_("Apply"), { variant: "primary", id: "state-apply", onclick: applyFile });

    const element = card(_("Desired state"),
                         h("div", { class: "pf-v6-c-form zeph-form" },
                           pathField.group,
                           h("div", { class: "pf-v6-c-form__actions" }, openButton)),
                         editor, fileNote,
                         h("div", { class: "pf-v6-c-form zeph-form" }, keyField.group, pruneField),
                         h("div", { class: "zeph-actions" }, planButton, saveButton, applyButton),
                         report);
    open();

    return {
        element,
        render() {
            saveButton.disabled = !app.mayAct();
            applyButton.disabled = !app.mayAct();
            planButton.disabled = app.busy;
            openButton.disabled = app.busy;
        },
    };
}
