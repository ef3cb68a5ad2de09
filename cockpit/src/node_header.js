// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The top of the page, as Cockpit's own detail pages have it: the node's
// name and state (and its service's, where zeph-node.service is installed)
// with its actions beside them, and each action's outcome right below.
// With the unit, Start, Reload and Stop are the unit's jobs; without it,
// Start opens the start form and Stop issues STOP_ZEPH through zephctl.
import { h, replace } from "./dom.js";
import { alert, button, confirm, label, EMPTY } from "./ui.js";
import { UNIT, installed } from "./service_unit.js";
import * as zephctl from "./zephctl.js";

const _ = cockpit.gettext;

const STATE_FILE = "/etc/zeph/node.yml";

export const NODE_STATES = {
    active: [() => _("Active"), "green"],
    starting: [() => _("Starting"), "orange"],
    stopped: [() => _("Stopped"), "grey"],
};

const UNIT_COLORS = { active: "green", reloading: "blue", activating: "orange", deactivating: "orange", failed: "red" };

export function nodeStateLabel(state, id = "node-state") {
    const [text, color] = NODE_STATES[state] || [() => state || EMPTY, "grey"];
    return h("span", { id, "data-state": state || "" }, label(text(), color));
}

// unitText: "active (exited)", as systemctl and the Services page say it.
export function unitText(u) {
    return u.subState && u.subState !== u.activeState ? u.activeState + " (" + u.subState + ")" : u.activeState;
}

export function unitStateLabel(u) {
    return h("span", { id: "unit-state", "data-state": u.activeState, "data-sub-state": u.subState },
             label(cockpit.format(_("Service $0"), unitText(u)), UNIT_COLORS[u.activeState] || "grey"));
}

const JOB_OUTCOMES = {
    start: {
        done: () => _("zeph-node.service started: the node runs the desired state."),
        failed: () => _("zeph-node.service failed to start; its journal says why (Services page)."),
    },
    reload: {
        done: () => _("zeph-node.service reloaded: the desired state is applied again."),
        failed: () => _("zeph-node.service failed to reload; its journal says why (Services page)."),
    },
    stop: {
        done: () => _("zeph-node.service stopped; the node is stopped."),
        failed: () => _("zeph-node.service failed to stop; its journal says why (Services page)."),
    },
};

export function makeNodeHeader(app) {
    const states = h("span", { class: "zeph-states" });
    const actions = h("div", { class: "zeph-node-actions", id: "node-actions" });
    const outcome = h("div", { id: "action-status", "aria-live": "polite" });
    const element = h("header", { class: "zeph-header" },
                      h("div", { class: "zeph-header-row" },
                        h("div", { class: "zeph-heading" },
                          h("h1", { class: "zeph-title" }, _("SNA node")), states),
                        actions),
                      outcome);

    async function unitJob(kind) {
        const u = app.unit.state();
        const texts = {
            start: [_("Start zeph-node.service?"), cockpit.format(_("The service applies $0: it starts the node with the file's node part and defines the file's LUs."), STATE_FILE), _("Start")],
            reload: [_("Reload zeph-node.service?"), cockpit.format(_("The service applies $0 again; a node that runs other values is restarted only when the file says restart_on_change."), STATE_FILE), _("Reload")],
            stop: [_("Stop zeph-node.service?"), _("The service stops the node; its LU definitions stay. Conversations through it end."), _("Stop")],
        }[kind];
        if (!(await confirm(texts[0], texts[1], texts[2], kind === "stop" ? "danger" : "primary"))) return;
        await app.exclusive(async () => {
            replace(outcome, alert("info", cockpit.format(_("$0 of zeph-node.service…"), texts[2])));
            let result;
            try {
                result = await app.unit[kind]();
            } catch (ex) {
                result = "error: " + cockpit.message(ex);
            }
            await app.refresh();
            const text = (JOB_OUTCOMES[kind][result] || (() => cockpit.format(_("systemd's job ended: $0"), result)))();
            replace(outcome, alert(result === "done" ? "success" : "danger", text,
                                   result === "done" ? null : serviceLink()));
            app.lastAction = { title: cockpit.format(_("$0 of $1"), texts[2], u ? UNIT : ""), when: new Date(), ok: result === "done", message: text, cause: null, stderr: [], events: [] };
        });
    }

    async function stopDirect() {
        const ok = await confirm(_("Stop the node?"),
                                 _("STOP_ZEPH stops the node; its LU definitions stay. Conversations through it end."),
                                 _("Stop"));
        if (!ok) return;
        await app.exclusive(async () => {
            replace(outcome, alert("info", _("Stopping the node…")));
            const r = await app.call(() => zephctl.stop(app.home));
            const v = zephctl.verbOf(r.report);
            app.record(_("Stop"), r, v);
            await app.refresh();
            replace(outcome, v && v.activeAfter === false
                ? alert("success", v.activeBefore ? _("The node is stopped.") : _("The node was not running."))
                : alert("danger", _("The node still runs."), r.error ? r.error.message : v && v.message));
        });
    }

    let shownStates = null;
    let via = "zephctl";
    const startButton = button(_("Start…"), { variant: "primary", id: "go-start", disabled: true, onclick: () => (via === "unit" ? unitJob("start") : app.showTab("start")) });
    const reloadButton = button(_("Reload…"), { variant: "secondary", id: "reload-node", disabled: true, hidden: true, onclick: () => unitJob("reload") });
    // A node started beside the service is stopped directly.
    const stopButton = button(_("Stop…"), { variant: "danger", id: "stop-node", disabled: true, onclick: () => (stopButton.dataset.via === "unit" ? unitJob("stop") : stopDirect()) });
    replace(actions, startButton, reloadButton, stopButton);

    function serviceLink() {
        return h("a", {
            href: "#",
            id: "unit-link-outcome",
            "data-target": "/system/services#/" + UNIT,
            onclick: ev => {
                ev.preventDefault();
                cockpit.jump("/system/services#/" + UNIT);
            },
        }, cockpit.format(_("$0 in Services"), UNIT));
    }

    return {
        element,
        serviceLink,
        clearOutcome: () => replace(outcome),
        render() {
            const s = app.status;
            const u = app.unit.state();
            const withUnit = installed(u);
            // Drawn again only when what they show changed, so that the
            // buttons stay the same elements while the user reaches for them.
            const shown = JSON.stringify([s && s.state, withUnit && [u.activeState, u.subState]]);
            if (shown !== shownStates) {
                shownStates = shown;
                replace(states, s ? nodeStateLabel(s.state) : null, withUnit ? unitStateLabel(u) : null);
            }
            const running = !!s && (s.state === "active" || s.state === "starting");
            const unitUp = withUnit && (u.activeState === "active" || u.activeState === "reloading" || u.activeState === "activating");
            const may = app.mayAct() && !!s;
            via = withUnit ? "unit" : "zephctl";
            startButton.disabled = !may || (withUnit ? unitUp : running);
            reloadButton.hidden = !withUnit;
            reloadButton.disabled = !may || !unitUp;
            stopButton.disabled = !may || (withUnit ? !unitUp && !running : !running);
            stopButton.dataset.via = withUnit && unitUp ? "unit" : "zephctl";
        },
    };
}
