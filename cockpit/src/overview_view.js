// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node at a glance: its state, configurations, control point and LUs.
import { h, replace } from "./dom.js";
import { alert, button, card, confirm, descriptionList, label } from "./ui.js";
import * as zephctl from "./zephctl.js";

const _ = cockpit.gettext;

const STATE_LABELS = {
    active: [() => _("Active"), "green"],
    starting: [() => _("Starting"), "orange"],
    stopped: [() => _("Stopped"), "grey"],
};

function notReported(known, value) {
    if (value) return value;
    return known ? _("(none)") : _("(not reported by this zephctl)");
}

export function makeOverview(app) {
    const body = h("div", { id: "overview" });
    const element = card(_("Node"), body);

    async function stopNode() {
        const ok = await confirm(_("Stop the node?"),
                                 _("STOP_ZEPH stops the node; its LU definitions stay. Conversations through it end."),
                                 _("Stop"));
        if (!ok) return;
        app.busy(_("Stopping the node"));
        const r = await app.call(() => zephctl.stop(app.home));
        const v = zephctl.verbOf(r.report);
        const outcome = v && v.activeAfter === false
            ? alert("success", v.activeBefore ? _("The node is stopped.") : _("The node was not running."))
            : alert("danger", _("The node still runs."), r.error ? r.error.message : v && v.message);
        app.record(_("Stop"), r, v);
        app.done(outcome);
        app.refresh();
    }

    function render() {
        const s = app.status;
        if (app.homeProblem && app.toolMissing) {
            replace(body, h("div", { class: "pf-v6-c-empty-state", id: "no-zephctl" },
                            h("div", { class: "pf-v6-c-empty-state__content" },
                              h("h2", { class: "pf-v6-c-empty-state__title-text" }, _("zephctl is not available")),
                              h("div", { class: "pf-v6-c-empty-state__body" },
                                h("p", {}, app.homeProblem),
                                h("p", {}, _("The page runs zephctl on this host; install the zephctl package."))))));
            return;
        }
        if (app.homeProblem) {
            replace(body, h("div", { class: "pf-v6-c-empty-state", id: "no-home" },
                            h("div", { class: "pf-v6-c-empty-state__content" },
                              h("h2", { class: "pf-v6-c-empty-state__title-text" }, _("No node home")),
                              h("div", { class: "pf-v6-c-empty-state__body" },
                                h("p", {}, cockpit.format(_("There is no usable node home at $0: $1"), app.home, app.homeProblem)),
                                h("p", {}, app.homeSource
                                    ? cockpit.format(_("The home is DPATH in $0."), app.homeSource)
                                    : cockpit.format(_("Without $0, the home is $1."), "/etc/default/zeph", app.home)),
                                h("p", {}, _("Create one with: "), h("code", {}, "zephctl node init " + app.home))))));
            return;
        }
        if (!s) {
            replace(body, h("p", {}, _("Reading the node…")));
            return;
        }
        const [stateText, color] = (STATE_LABELS[s.state] || [() => s.state, "grey"]);
        const rows = [
            [_("State"), h("span", { id: "node-state", "data-state": s.state }, label(stateText(), color)), "state"],
            [_("Process"), s.pid ? String(s.pid) : "—", "pid"],
            [_("Since"), s.started ? s.started.toLocaleString() : "—", "since"],
            [_("Node home"), s.home, "home"],
            [_("Configuration directory"), s.configDir || s.configDirError, "config_dir"],
            [_("Default configuration"), s.defaultConfig || "—", "default_config"],
            [_("Prepared configuration"), s.preparedConfig || "—", "prepared_config"],
            [_("Active configuration"), (s.activeConfig || "—") + (s.activeConfigError ? " — " + s.activeConfigError : ""), "active_config"],
            [_("Control point"), notReported(s.reported.controlPoint,
                                             s.cpName ? s.cpName + (s.cpAlias ? " (" + s.cpAlias + ")" : "") : ""), "cp"],
            [_("Domain suffix"), notReported(s.reported.suffix, s.suffix), "suffix"],
            [_("Local address"), notReported(s.reported.localAddress,
                                             s.localAddress && s.localHost ? s.localAddress + " (" + s.localHost + ")" : s.localAddress), "local_address"],
            [_("Local LUs"), String(s.localLus.length), "local_count"],
            [_("Partner LUs"), String(s.partnerLus.length), "partner_count"],
        ];
        const running = s.state === "active" || s.state === "starting";
        replace(body,
                descriptionList(rows, { id: "node-facts" }),
                h("div", { class: "zeph-actions" },
                  button(_("Start…"), {
                      variant: "primary",
                      id: "go-start",
                      disabled: !app.admin,
                      onclick: () => app.showTab("start")
                  }),
                  button(_("Stop…"), {
                      variant: "danger",
                      id: "stop-node",
                      disabled: !app.admin || !running,
                      onclick: stopNode
                  })));
    }

    return { element, render };
}
