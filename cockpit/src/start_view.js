// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The start form: the START_ZEPH fields, checked and completed by zephctl's
// dry run as the user types; then the plan (branch and ZEPH.RSP diff), the
// start with its phases, and the outcome with the library's cause.
import { h, replace } from "./dom.js";
import { alert, button, card, causeBlock, diffBlock, differencesTable, field, setHelp } from "./ui.js";
import * as zephctl from "./zephctl.js";

const _ = cockpit.gettext;

const FIELDS = [
    ["fqcp_name", () => _("Control point (NETID.NAME)"), () => _("Required; '*' is filled from the local address")],
    ["cp_alias", () => _("Control point alias"), () => _("Empty: the control point's name")],
    ["ip_address_mask", () => _("Address mask"), () => _("Dotted or /N; empty: 0.0.0.0")],
    ["domain_name_suffix", () => _("Domain suffix"), () => _("Empty: the library's default")],
    ["connection_retry_secs", () => _("Connection retry (s)"), () => _("Empty or 0: 300")],
    ["unacked_dg_retry_secs", () => _("Unacknowledged datagram retry (s)"), () => _("Empty or 0: 10")],
    ["unsent_dg_retry_secs", () => _("Unsent datagram retry (s)"), () => _("Empty or 0: 3")],
    ["inactivity_timer_secs", () => _("Inactivity timer (s)"), () => _("Empty or 0: 30")],
    ["conwait_secs", () => _("Connection wait (s)"), () => _("Empty or 0: 30")],
];

// The five timers follow the names, folded away: their defaults serve most.
const TIMERS_FROM = 4;

// The phases of START_ZEPH as its trace shows them, in order.
const PHASES = [
    ["branch", () => _("Names completed, branch chosen")],
    ["setup", () => _("Setup tool QVSETUP.EXE checks ZEPH.RSP")],
    ["qvstart", () => _("QVSTART starts the node")],
    ["poll", () => _("Waiting for the node to report itself active (asked every 5 s)")],
    ["settle", () => _("Node active; the library waits a fixed 10 s more")],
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
    const values = {};
    const inputs = {};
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

    function fieldOf([key, labelText, help]) {
        const f = field(labelText(), {
            id: "start-" + key,
            help: help(),
            onInput: ev => {
                values[key] = ev.target.value;
                schedule();
            },
        });
        inputs[key] = f;
        return f.group;
    }

    const form = h("form", { class: "pf-v6-c-form zeph-form", id: "start-form", onsubmit: ev => { ev.preventDefault(); check(true) } },
                   FIELDS.slice(0, TIMERS_FROM).map(fieldOf),
                   h("details", { class: "zeph-more" },
                     h("summary", {}, _("Transport timers")),
                     FIELDS.slice(TIMERS_FROM).map(fieldOf)),
                   keyField.group,
                   h("div", { class: "pf-v6-c-form__group pf-m-action" },
                     h("div", { class: "pf-v6-c-form__actions" }, reviewButton, startButton)));

    const element = card(_("Start the node"), form, preview, plan, progress, outcome);

    function schedule() {
        clearTimeout(timer);
        reviewed = false;
        startButton.disabled = true;
        timer = setTimeout(() => check(false), 300);
    }

    // check: the dry run of the request as it stands; shows the completed
    // names under their fields and, when asked, the plan.
    async function check(showPlan) {
        const mine = ++generation;
        const r = await zephctl.startDryRun(app.home, values);
        if (mine !== generation) return;
        lastDry = r;
        for (const [key] of FIELDS) setHelp(inputs[key].helper, FIELDS.find(f => f[0] === key)[2]());
        if (r.error) {
            const cause = r.error.cause;
            const culprit = cause && cause.detail.find(d => d.key === "field");
            const target = culprit && inputs[culprit.value] ? inputs[culprit.value] : inputs.fqcp_name;
            setHelp(target.helper, cause ? cause.message : r.error.message, "error");
            replace(preview, alert("danger", _("The library refuses the request"), r.error.message));
            replace(plan);
            startButton.disabled = true;
            return;
        }
        const d = zephctl.verbOf(r.report);
        for (const c of d.completions.length ? d.completions : []) {
            if (inputs[c.field]) setHelp(inputs[c.field].helper, cockpit.format(_("Completed: $0"), c.after), "success");
        }
        const block = d.block;
        replace(preview, h("p", { id: "start-completed" },
                           cockpit.format(_("Completed: $0, alias $1, suffix $2"),
                                          block.fqcp_name || "", block.cp_alias || "", block.domain_name_suffix || "")));
        // The start waits for the plan of these very values to be shown.
        reviewed = showPlan;
        if (showPlan) showDryRun(d);
        else replace(plan);
        startButton.disabled = !app.admin || !reviewed;
    }

    function showDryRun(d) {
        const branch = d.branch;
        const parts = [h("p", { id: "start-branch", "data-branch": branch || "" },
                         branch === "start"
                             ? _("The node runs no configuration: START_ZEPH writes ZEPH.RSP, runs the setup tool and starts the node (15 s or more).")
                             : _("A configuration runs: START_ZEPH changes nothing and reports how the running values differ."))];
        if (d.diff) parts.push(h("h3", {}, _("ZEPH.RSP as START_ZEPH would write it")), diffBlock(d.diff, { id: "start-diff" }));
        else if (branch === "start") parts.push(h("p", { id: "start-diff-none" }, _("ZEPH.RSP is there already as START_ZEPH would write it.")));
        if (d.differences.length) {
            parts.push(differencesTable(d.differences, { id: "start-differences" }));
        }
        replace(plan, ...parts);
    }

    async function runStart() {
        if (!lastDry || lastDry.error || !reviewed) return;
        startButton.disabled = true;
        reviewButton.disabled = true;
        const began = Date.now();
        const reached = new Set();
        let nodeActive = false;
        const list = h("ol", { class: "zeph-phases", id: "start-phases" });
        const elapsed = h("p", { class: "zeph-elapsed", id: "start-elapsed", "aria-live": "off" });
        replace(progress, h("h3", {}, _("Starting")), elapsed, list);
        replace(outcome);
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
        const r = await app.call(() => zephctl.start(app.home, values, key, t => {
            for (const p of phasesOf(t)) reached.add(p);
            // The library asked the node: the node's state tells whether
            // the fixed wait after it has begun.
            if (t.event === "node_call" && t.call === "QvkQueryStatus") app.refresh();
            draw();
        }));
        clearInterval(tick);
        reached.add("end");
        draw();
        const v = zephctl.verbOf(r.report);
        app.record(_("Start"), r, v);
        if (r.error || !v || !v.ok) {
            replace(outcome, alert("danger", _("The start failed"),
                                   h("p", { id: "start-failure" }, r.error ? r.error.message : v.codes + ": " + v.meaning),
                                   causeBlock(r.error ? r.error.cause : v.cause),
                                   button(_("Show the library's events"), { variant: "link", onclick: () => app.showTab("events") })));
        } else if (v.branch === "compare") {
            replace(outcome, alert("warning", _("The node already runs a configuration; nothing was changed."), v.meaning));
        } else {
            replace(outcome, alert("success", _("The node is active."), v.meaning));
        }
        reviewButton.disabled = false;
        // Another start must be reviewed again: the node has changed.
        reviewed = false;
        startButton.disabled = true;
        app.refresh();
    }

    return {
        element,
        render() {
            startButton.disabled = !app.admin || !lastDry || !!lastDry.error || !reviewed;
        },
    };
}
