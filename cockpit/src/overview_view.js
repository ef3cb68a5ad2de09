// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node at a glance: its state and service, its home, configurations,
// control point, the desired state's drift and its LUs, in two columns.
// A value the node does not have is shown as "—", the one empty value of
// the page.
import { h, replace } from "./dom.js";
import { descriptionList, emptyState, EMPTY } from "./ui.js";
import { UNIT, installed } from "./service_unit.js";
import { nodeStateLabel, unitText } from "./node_header.js";

const _ = cockpit.gettext;

const FOUND_BY = {
    option: () => _("given to zephctl"),
    DPATH: () => _("from DPATH"),
    "/etc/default/zeph": () => _("from /etc/default/zeph"),
    default: () => _("the service's default"),
};

const or = v => (v === undefined || v === null || v === "" ? EMPTY : v);

// driftText: whether the node is as its state file says.
export function driftText(d) {
    if (!d) return EMPTY;
    if (d.state === "in_sync") return cockpit.format(_("As $0 says"), d.stateFile || _("the state file"));
    if (d.state === "drifted") {
        const since = d.since ? cockpit.format(_("since $0"), d.since.toLocaleString()) : _("since an unknown time");
        const n = d.changes === null ? "" : " (" + cockpit.format(cockpit.ngettext("$0 change", "$0 changes", d.changes), d.changes) + ")";
        return cockpit.format(_("Differs from $0 $1"), d.stateFile || _("the state file"), since) + n;
    }
    // Unknown: no check, no apply yet (or none since a drift that is gone).
    return d.stateFile ? cockpit.format(_("Not known yet for $0"), d.stateFile) : _("Not checked yet");
}

export function makeOverview(app) {
    const body = h("div", { id: "overview" });
    const element = h("section", { class: "pf-v6-c-card zeph-card", "aria-label": _("Node") },
                      h("div", { class: "pf-v6-c-card__body" }, body));

    function unitValue() {
        const u = app.unit.state();
        if (!installed(u)) return _("Not installed; the page acts through zephctl");
        return h("span", {},
                 h("a", {
                     href: "#",
                     id: "unit-link",
                     "data-target": "/system/services#/" + UNIT,
                     onclick: ev => {
                         ev.preventDefault();
                         cockpit.jump("/system/services#/" + UNIT);
                     },
                 }, UNIT),
                 " ", h("span", { id: "unit-fact" }, unitText(u)));
    }

    function render() {
        const s = app.status;
        if (app.toolMissing) {
            replace(body, emptyState("no-zephctl", _("zephctl is not available"),
                                     app.homeProblem,
                                     _("The page runs zephctl on this host; install the zephctl package.")));
            return;
        }
        if (!app.home) {
            const looked = app.homeLookedAt.length ? cockpit.format(_("zephctl looked at: $0."), app.homeLookedAt.join(", ")) : null;
            replace(body, emptyState("no-home", _("No node home"),
                                     app.homeMessage || null,
                                     looked,
                                     cockpit.format(_("The service's home is DPATH in $0, else $1."), "/etc/default/zeph", "/var/lib/zeph"),
                                     h("span", {}, _("Create one with: "), h("code", {}, "zephctl node init /var/lib/zeph"))));
            return;
        }
        if (app.homeProblem) {
            replace(body, emptyState("no-home", _("No usable node home"),
                                     cockpit.format(_("There is no usable node home at $0: $1"), app.home, app.homeProblem),
                                     h("span", {}, _("Create one with: "), h("code", {}, "zephctl node init " + app.home))));
            return;
        }
        if (!s) {
            replace(body, h("p", {}, _("Reading the node…")));
            return;
        }
        const foundBy = FOUND_BY[app.homeFoundBy];
        const cp = s.cpName ? s.cpName + (s.cpAlias ? " (" + s.cpAlias + ")" : "") : "";
        const local = s.localAddress ? s.localAddress + (s.localHost ? " (" + s.localHost + ")" : "") : "";
        const rows = [
            [_("State"), nodeStateLabel(s.state, "node-state-fact"), "state"],
            [_("Service"), unitValue(), "unit"],
            [_("Process"), s.pid ? String(s.pid) : EMPTY, "pid"],
            [_("Since"), s.started ? s.started.toLocaleString() : EMPTY, "since"],
            [_("Node home"), foundBy ? h("span", {}, s.home, " ", h("small", { class: "zeph-muted" }, "(" + foundBy() + ")")) : s.home, "home"],
            [_("Configuration directory"), or(s.configDir || s.configDirError), "config_dir"],
            [_("Default configuration"), or(s.defaultConfig), "default_config"],
            [_("Prepared configuration"), or(s.preparedConfig), "prepared_config"],
            [_("Active configuration"), or(s.activeConfig) + (s.activeConfigError ? " — " + s.activeConfigError : ""), "active_config"],
            [_("Control point"), or(cp), "cp"],
            [_("Domain suffix"), or(s.suffix), "suffix"],
            [_("Local address"), or(local), "local_address"],
            [_("Desired state"), h("span", { id: "drift", "data-state": s.drift ? s.drift.state : "" }, driftText(s.drift)), "drift"],
            [_("Local LUs"), String(s.localLus.length), "local_count"],
            [_("Partner LUs"), String(s.partnerLus.length), "partner_count"],
        ];
        replace(body, descriptionList(rows, { id: "node-facts", columns: 2 }));
    }

    return { element, render };
}
