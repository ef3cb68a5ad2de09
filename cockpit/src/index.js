// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The page: finds the node home, reads the node through zephctl, and holds
// the views (overview, start, LUs, desired state, account) in tabs. Every
// view reads the shared state from `app` and asks it to refresh.
import { h, replace } from "./dom.js";
import { alert } from "./ui.js";
import { findHome, DEFAULTS_FILE } from "./node_home.js";
import { followShellTheme } from "./theme.js";
import * as zephctl from "./zephctl.js";
import { makeOverview } from "./overview_view.js";
import { makeStartView } from "./start_view.js";
import { makeLuView } from "./lu_view.js";
import { makeStateView } from "./state_view.js";
import { makeEventsView } from "./events_view.js";
import { makeTabs } from "./tabs.js";

const _ = cockpit.gettext;

// The node is read again this often while the page is shown, and at once
// after every action of the page.
const POLL_MS = 5000;

const app = {
    home: null,
    homeSource: null,
    homeProblem: null,
    toolMissing: false,
    status: null,
    statusText: null,
    admin: false,
    lastAction: null,
    views: [],
};

const root = document.getElementById("app");
const accessNote = h("div", { id: "access-note" });
const actionStatus = h("div", { id: "action-status", "aria-live": "polite" });

// call: one zephctl command of an action; a zephctl that cannot be run at
// all (not installed, access refused) comes back as an error report.
app.call = async fn => {
    try {
        return await fn();
    } catch (ex) {
        return {
            exitStatus: null,
            report: null,
            trace: [],
            error: { message: cockpit.format(_("zephctl could not be run: $0"), cockpit.message(ex)), cause: null, problems: [], events: [] },
        };
    }
};

// record: the account of the last action, for the account tab.
app.record = (title, result, verb) => {
    const events = verb && verb.events.length
        ? verb.events
        : result.error && result.error.events.length
            ? result.error.events
            : (result.trace || []).map(zephctl.eventOf);
    app.lastAction = {
        title,
        when: new Date(),
        ok: !result.error && (!verb || verb.ok),
        message: result.error ? result.error.message : verb ? verb.meaning || verb.message : "",
        cause: result.error ? result.error.cause : verb ? verb.cause : null,
        events,
    };
    renderAll();
};

app.busy = message => replace(actionStatus, alert("info", message));
app.done = outcome => replace(actionStatus, outcome || null);

app.showTab = name => tabs.select(name);

function renderAll() {
    replace(accessNote, app.admin
        ? null
        : alert("info", _("Read-only"),
                h("p", { id: "read-only-reason" },
                  _("Starting, stopping, defining, deleting and applying change the node, which needs administrative access. Turn on administrative access in Cockpit's top bar to use them; until then the node is shown as it is."))));
    for (const v of app.views) v.render();
}

// refresh: reads the node's status; redraws only when it changed.
let refreshing = null;
app.refresh = () => {
    if (refreshing) return refreshing;
    refreshing = (async () => {
        const found = await findHome();
        const homeChanged = found.home !== app.home;
        app.home = found.home;
        app.homeSource = found.source;
        const r = await app.call(() => zephctl.nodeStatus(app.home));
        const text = JSON.stringify(r.report);
        if (!homeChanged && text === app.statusText) return;
        app.statusText = text;
        if (r.status) {
            app.status = r.status;
            app.homeProblem = null;
        } else {
            app.status = null;
            app.homeProblem = r.error ? r.error.message : _("zephctl did not report the node");
            // No exit status: zephctl itself could not be run.
            app.toolMissing = r.exitStatus === null;
        }
        renderAll();
        root.setAttribute("aria-busy", "false");
    })().finally(() => { refreshing = null });
    return refreshing;
};

const overview = makeOverview(app);
const startView = makeStartView(app);
const luView = makeLuView(app);
const stateView = makeStateView(app);
const eventsView = makeEventsView(app);
app.views = [overview, startView, luView, stateView, eventsView];

const tabs = makeTabs([
    ["overview", _("Overview"), overview.element],
    ["start", _("Start"), startView.element],
    ["lus", _("LUs"), luView.element],
    ["state", _("Desired state"), stateView.element],
    ["events", _("Account"), eventsView.element],
]);

replace(root,
        h("header", { class: "zeph-header" }, h("h1", { class: "zeph-title" }, _("SNA node"))),
        accessNote, actionStatus, tabs.element);

followShellTheme();
cockpit.translate();
document.documentElement.lang = cockpit.language;

const permission = cockpit.permission({ admin: true });
const onPermission = () => {
    app.admin = permission.allowed === true;
    renderAll();
};
permission.addEventListener("changed", onPermission);
onPermission();

// A changed /etc/default/zeph may name another home.
cockpit.file(DEFAULTS_FILE).watch(() => app.refresh(), { read: false });

app.refresh();
setInterval(() => {
    if (!cockpit.hidden) app.refresh();
}, POLL_MS);
cockpit.addEventListener("visibilitychange", () => {
    if (!cockpit.hidden) app.refresh();
});
