// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The start form: the START_ZEPH fields of zephctl's vocabulary, filled
// from the state file's node part, checked and completed by zephctl's dry
// run as the user types; then the plan (branch and ZEPH.RSP diff), the
// start with its phases, and the outcome with the library's cause, all in
// this one card. Where zeph-node.service runs the node, the form plans
// only: the service starts the node from the state file.
import { h, replace } from "./dom.js";
import { alert, button, card, causeBlock, diffBlock, differencesTable, field, setHelp } from "./ui.js";
import { installed } from "./service_unit.js";
import { makeVocabForm, moreFields, checkOf } from "./vocab_form.js";
import * as zephctl from "./zephctl.js";

const _ = cockpit.gettext;

const STATE_FILE = "/etc/zeph/node.yml";

// The phases of START_ZEPH as its trace shows them, in order.
const PHASES = [
    ["branch", () => _("Names completed, branch chosen")],
    ["setup", () => _("Setup tool QVSETUP.EXE checks ZEPH.RSP")],
    ["qvstart", () => _("QVSTART starts the node")],
    ["poll", () => _("Waiting for the node to report itself active")],
    ["settle", () => _("Node active; the library lets it settle")],
    ["end", () => _("START_ZEPH returned")],
];

// phasesOf: the phases a trace line begins. The node is started in the
// background, so the wait for it begins as soon as QVSTART is run.
function phasesOf(t) {
    if (t.event === "branch") return ["branch"];
    if (t.event === "program" && t.program === "QVSETUP.EXE" && t.argv) return ["setup"];
    if (t.event === "program" && t.program === "QVSTART" && t.argv) return ["qvstart", "poll"];
    if (t.event === "verb_end") return ["end"];
    return [];
}

export function makeStartView(app) {
    let form = null; // made once the vocabulary is known
    let filled = false;
    let touched = false;
    const formHolder = h("div", { id: "start-form-holder" }, h("p", {}, _("Reading zephctl's vocabulary…")));
    const unitNote = h("div", { id: "start-unit-note" });
    const fillNote = h("p", { id: "start-filled", class: "zeph-muted" });
    const preview = h("div", { id: "start-preview", "aria-live": "polite" });
    const plan = h("div", { id: "start-plan" });
    const progress = h("div", { id: "start-progress" });
    const outcome = h("div", { id: "start-outcome" });
    const keyField = field(_("Key"), { id: "start-key", type: "password", help: _("Optional; passed to the node, never shown or kept"), autocomplete: "new-password" });
    let timer = null;
    let generation = 0;
    let lastDry = null;
    let reviewed = false;
    const startButton = button(_("Start the node"), { variant: "primary", id: "start-run", disabled: true, onclick: () => runStart() });
    const reviewButton = button(_("Review"), { variant: "secondary", id: "start-review", onclick: () => check(true) });

    const withUnit = () => installed(app.unit.state());

    function build(block) {
        form = makeVocabForm(block, {
            idPrefix: "start-",
            onInput: () => {
                touched = true;
                schedule();
            },
        });
        replace(formHolder,
                h("form", { class: "pf-v6-c-form zeph-form", id: "start-form", onsubmit: ev => { ev.preventDefault(); check(true) } },
                  fillNote,
                  form.main,
                  moreFields(_("Transport timers and settings"), form.more),
                  keyField.group,
                  h("div", { class: "pf-v6-c-form__group pf-m-action" },
                    h("div", { class: "pf-v6-c-form__actions" }, reviewButton, startButton))));
    }

    // fill: the node part of the state file, as the plan completes it: the
    // values the service would start the node with. Only into an untouched
    // form, once.
    async function fill() {
        if (filled || touched || !form || !app.home) return;
        filled = true;
        const r = await app.call(() => zephctl.applyPlan(app.home, null, { path: STATE_FILE }));
        const node = r.report && r.report.node;
        if (touched) return;
        const s = app.status;
        if (!node || !node.block) {
            // No node part: the running configuration's names, if any.
            if (s && s.cpName) {
                form.fill({ fqcp_name: s.cpName, cp_alias: s.cpAlias, domain_name_suffix: s.suffix });
                fillNote.textContent = cockpit.format(_("Filled from the running configuration $0."), s.activeConfig);
                schedule();
            }
            return;
        }
        // A field the library completed shows as the file gives it (the
        // completion's "before"): a template stays a template, an alias
        // left to the library stays empty.
        const asGiven = {};
        for (const c of node.changes || []) if (c.before !== undefined) asGiven[c.field] = c.before;
        const values = {};
        for (const f of form.fields) {
            const v = f.name in asGiven ? asGiven[f.name] : node.block[f.name];
            // A zero timer is the library's default: left empty, as typed.
            if (v !== undefined && v !== null && !(f.kind === "number" && Number(v) === 0) && !(f.kind === "address" && v === "0.0.0.0")) values[f.name] = v;
        }
        form.fill(values);
        fillNote.textContent = cockpit.format(_("Filled from the node part of $0, as the library completes it."), STATE_FILE);
        schedule();
    }

    function schedule() {
        clearTimeout(timer);
        reviewed = false;
        startButton.disabled = true;
        timer = setTimeout(() => check(false), 300);
    }

    function resetHelp() {
        for (const [name, ui] of Object.entries(form.inputs)) setHelp(ui.helper, form.helpText(name));
    }

    // check: the dry run of the request as it stands; shows the completed
    // names under their fields and, when asked, the plan.
    async function check(showPlan) {
        if (!form) return;
        const mine = ++generation;
        resetHelp();
        const values = form.values();
        for (const f of form.fields) {
            const why = checkOf(f, values[f.name]);
            if (why) {
                setHelp(form.inputs[f.name].helper, why, "error");
                replace(preview);
                replace(plan);
                lastDry = null;
                startButton.disabled = true;
                return;
            }
        }
        const r = await app.call(() => zephctl.startDryRun(app.home, form.fields, values));
        if (mine !== generation) return;
        lastDry = r;
        if (r.error) {
            const cause = r.error.cause;
            const culprit = cause && cause.detail.find(d => d.key === "field");
            const target = culprit && form.inputs[culprit.value] ? form.inputs[culprit.value] : form.inputs.fqcp_name || Object.values(form.inputs)[0];
            setHelp(target.helper, cause ? cause.message : r.error.message, "error");
            replace(preview, alert("danger", _("The library refuses the request"), r.error.message));
            replace(plan);
            startButton.disabled = true;
            return;
        }
        const d = zephctl.verbOf(r.report);
        for (const c of d.completions) {
            if (form.inputs[c.field]) setHelp(form.inputs[c.field].helper, cockpit.format(_("Completed: $0"), c.after), "success");
        }
        const block = d.block;
        replace(preview, h("p", { id: "start-completed" },
                           cockpit.format(_("Completed: $0, alias $1, suffix $2"),
                                          block.fqcp_name || "", block.cp_alias || "", block.domain_name_suffix || "")));
        // The start waits for the plan of these very values to be shown.
        reviewed = showPlan;
        if (showPlan) showDryRun(d);
        else replace(plan);
        startButton.disabled = !app.mayAct() || !reviewed || withUnit();
    }

    function showDryRun(d) {
        const branch = d.branch;
        const parts = [h("p", { id: "start-branch", "data-branch": branch || "" },
                         branch === "start"
                             ? _("The node runs no configuration: START_ZEPH writes ZEPH.RSP, runs the setup tool and starts the node.")
                             : _("A configuration runs: START_ZEPH changes nothing and reports how the running values differ."))];
        if (d.diff) parts.push(h("h3", {}, _("ZEPH.RSP as START_ZEPH would write it")), diffBlock(d.diff, { id: "start-diff" }));
        else if (branch === "start") parts.push(h("p", { id: "start-diff-none" }, _("ZEPH.RSP is there already as START_ZEPH would write it.")));
        if (d.differences.length) {
            parts.push(differencesTable(d.differences, { id: "start-differences" }));
        }
        replace(plan, ...parts);
    }

    async function runStart() {
        if (!lastDry || lastDry.error || !reviewed || withUnit()) return;
        await app.exclusive(async () => {
            reviewButton.disabled = true;
            const began = Date.now();
            const reached = new Set();
            let nodeActive = false;
            const list = h("ol", { class: "zeph-phases", id: "start-phases" });
            const elapsed = h("p", { class: "zeph-elapsed", id: "start-elapsed", "aria-live": "off" });
            const heading = h("h3", { id: "start-progress-title" }, _("Starting the node"));
            replace(progress, heading, elapsed, list);
            replace(outcome);
            // The phases and then the outcome are where the user looks.
            progress.scrollIntoView({ block: "nearest" });
            const draw = () => {
                elapsed.textContent = cockpit.format(_("$0 s elapsed"), Math.round((Date.now() - began) / 1000));
                let current = null;
                for (const [key] of PHASES) if (reached.has(key)) current = key;
                replace(list, PHASES.map(([key, text]) => {
                    const state = key === current && key !== "end" ? "current" : reached.has(key) ? "done" : "pending";
                    return h("li", { class: "zeph-phase zeph-phase-" + state, "data-phase": key, "aria-current": state === "current" ? "step" : null },
                             h("span", { class: "zeph-phase-mark", "aria-hidden": "true" }, state === "done" ? "✓" : state === "current" ? "…" : "○"),
                             " ", text());
                }));
            };
            const tick = setInterval(() => {
                // The node's own state tells when the poll has seen it active.
                if (!nodeActive && app.status && app.status.state === "active" && reached.has("poll")) {
                    nodeActive = true;
                    reached.add("settle");
                }
                draw();
            }, 1000);
            draw();
            const key = keyField.input.value;
            keyField.input.value = "";
            const r = await app.call(() => zephctl.start(app.home, form.fields, form.values(), key, t => {
                for (const p of phasesOf(t)) reached.add(p);
                // The library asked the node: the node's state tells whether
                // the wait after it has begun.
                if (t.event === "node_call" && t.call === "QvkQueryStatus") app.refresh();
                draw();
            }));
            clearInterval(tick);
            reached.add("end");
            draw();
            const v = zephctl.verbOf(r.report);
            app.record(_("Start"), r, v);
            const failed = r.error || !v || !v.ok;
            heading.textContent = failed ? _("The start failed") : _("The start ended");
            // The plan spoke of the node before the start: no longer true.
            replace(plan);
            replace(preview);
            if (failed) {
                replace(outcome, alert("danger", _("The start failed"),
                                       h("p", { id: "start-failure" }, r.error ? r.error.message : v.codes + ": " + v.meaning),
                                       causeBlock(r.error ? r.error.cause : v.cause),
                                       r.stderr.length ? h("pre", { class: "zeph-stderr", id: "start-stderr", "aria-label": _("What the programs wrote") }, r.stderr.join("\n")) : null,
                                       button(_("Show the library's events"), { variant: "link", onclick: () => app.showTab("events") })));
            } else if (v.branch === "compare") {
                replace(outcome, alert("warning", _("The node already runs a configuration; nothing was changed."), v.meaning));
            } else {
                replace(outcome, alert("success", _("The node is active."), v.meaning));
            }
            outcome.scrollIntoView({ block: "nearest" });
            reviewButton.disabled = false;
            // Another start must be reviewed again: the node has changed.
            reviewed = false;
            await app.refresh();
        });
    }

    const element = card(_("Start the node"), unitNote, formHolder, preview, plan, progress, outcome);

    return {
        element,
        render() {
            if (!form && app.vocabulary) {
                const block = app.vocabulary.blocks.START_ZEPH;
                if (block) build(block);
                else replace(formHolder, alert("danger", _("zephctl's vocabulary has no START_ZEPH block")));
            } else if (!form && app.vocabularyProblem) {
                replace(formHolder, alert("danger", _("The start form needs zephctl's vocabulary"), app.vocabularyProblem));
            }
            if (form && app.status) fill();
            replace(unitNote, withUnit()
                ? alert("info", _("zeph-node.service runs this node"),
                        cockpit.format(_("The service starts the node with the node part of $0: change the values there (Desired state) and start the service at the top of the page. This form shows what a start with its values would do."), STATE_FILE))
                : null);
            startButton.hidden = withUnit();
            startButton.disabled = !app.mayAct() || !lastDry || !!lastDry.error || !reviewed || withUnit();
            reviewButton.disabled = app.busy;
        },
    };
}
