// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The activity of the last action: the library's events from zephctl's
// JSON report, with the cause when it failed and what the programs wrote on
// standard error; and the node's own log on request.
import { h, replace } from "./dom.js";
import { alert, button, card, causeBlock, eventsList } from "./ui.js";
import * as zephctl from "./zephctl.js";

const _ = cockpit.gettext;

const LOG_LINES = 200;

export function makeEventsView(app) {
    const body = h("div", { id: "account" });
    const log = h("div", { id: "node-log" });

    async function showLog() {
        replace(log, h("p", {}, _("Reading the node's log…")));
        const r = await app.call(() => zephctl.nodeLog(app.home, LOG_LINES));
        if (r.error) {
            replace(log, alert("warning", _("The node's log could not be read"), r.error.message));
            return;
        }
        if (r.report && r.report.log === "journal") {
            replace(log, h("p", {}, cockpit.format(_("The node logs to the journal of $0: see Cockpit's Logs page."), r.report.unit)));
            return;
        }
        const lines = (r.report && r.report.lines) || [];
        replace(log, lines.length
            ? h("pre", { class: "zeph-log", "aria-label": _("The node's log") }, lines.map(l => (typeof l === "string" ? l : JSON.stringify(l)) + "\n"))
            : h("p", {}, _("The node's log is empty.")));
    }

    const element = card(_("Last action"), body,
                         h("div", { class: "zeph-actions" }, button(_("Show the node's log"), { id: "show-log", onclick: showLog })),
                         log);
    return {
        element,
        render() {
            const a = app.lastAction;
            if (!a) {
                replace(body, h("p", {}, _("No action yet. The library's events of each start, stop, define, delete and apply made here are shown here.")));
                return;
            }
            replace(body,
                    h("p", { id: "account-title" },
                      cockpit.format(_("$0, $1"), a.title, a.when.toLocaleString()), " — ",
                      a.ok ? _("succeeded") : _("failed")),
                    a.ok ? null : alert("danger", a.message || _("It failed"), causeBlock(a.cause)),
                    a.stderr && a.stderr.length ? h("pre", { class: "zeph-stderr", id: "account-stderr", "aria-label": _("What the programs wrote") }, a.stderr.join("\n")) : null,
                    eventsList(a.events, { id: "account-events" }));
        },
    };
}
