// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The page: asks zephctl for the node home and the verbs' vocabulary, reads
// the node when its change token moves, and holds the node's state and
// actions at the top and the views (overview, start, LUs, desired state,
// activity) in tabs below. Every view reads the shared state from `app`
// and asks it to refresh.
import { h, replace } from "./dom.js";
import { alert } from "./ui.js";
import { followShellTheme } from "./theme.js";
import * as zephctl from "./zephctl.js";
import { makeUnit } from "./service_unit.js";
import { makeNodeHeader } from "./node_header.js";
import { makeOverview } from "./overview_view.js";
import { makeStartView } from "./start_view.js";
import { makeLuView } from "./lu_view.js";
import { makeStateView } from "./state_view.js";
import { makeEventsView } from "./events_view.js";
import { makeTabs } from "./tabs.js";

const _ = cockpit.gettext;

// The service's settings: a change there may name another node home.
const DEFAULTS_FILE = "/etc/default/zeph";

// The change token is asked this often while the page is shown; the node
// itself is read only when the token moved, and at once after every action
// of the page.
const POLL_MS = 5000;

const app = {
    home: null,
    homeFoundBy: "",
    homeLookedAt: [],
    homeMessage: "",
    homeProblem: null,
    toolMissing: false,
    status: null,
    token: null,
    vocabulary: null,
    vocabularyProblem: null,
    admin: false,
    busy: false,
    lastAction: null,
    unit: null,
    views: [],
};

const root = document.getElementById("app");
const accessNote = h("div", { id: "access-note" });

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
            stderr: [],
            error: { message: cockpit.format(_("zephctl could not be run: $0"), cockpit.message(ex)), cause: null, problems: [], events: [] },
        };
    }
};

// record: the account of the last action, for the activity tab: the
// library's events from zephctl's JSON report.
app.record = (title, result, verb) => {
    const events = verb && verb.events.length
        ? verb.events
        : result.error && result.error.events.length ? result.error.events : [];
    app.lastAction = {
        title,
        when: new Date(),
        ok: !result.error && (!verb || verb.ok),
        message: result.error ? result.error.message : verb ? verb.meaning || verb.message : "",
        cause: result.error ? result.error.cause : verb ? verb.cause : null,
        stderr: result.stderr || [],
        events,
    };
    renderAll();
};

// exclusive: runs one action of the page with every other action locked,
// so that nothing changes the node while an apply or a start runs.
app.exclusive = async fn => {
    if (app.busy) return undefined;
    app.busy = true;
    renderAll();
    try {
        return await fn();
    } finally {
        app.busy = false;
        renderAll();
    }
};

// mayAct: the node's actions are offered.
app.mayAct = () => app.admin && !app.busy;

app.showTab = name => tabs.select(name);

function renderAll() {
    replace(accessNote, app.admin
        ? null
        : alert("info", _("Read-only"),
                h("p", { id: "read-only-reason" },
                  _("Starting, stopping, defining, deleting and applying change the node, which needs administrative access. Turn on administrative access in Cockpit's top bar to use them; until then the node is shown as it is."))));
    for (const v of app.views) v.render();
}

async function findHome() {
    const r = await app.call(() => zephctl.nodeHome());
    // No exit status: zephctl itself could not be run.
    app.toolMissing = r.exitStatus === null;
    app.homeFoundBy = r.foundBy || "";
    app.homeLookedAt = r.lookedAt || [];
    // zephctl's own words for a home it did not find (where it looked, how
    // to make one).
    app.homeMessage = r.error && r.exitStatus !== null ? r.error.message : "";
    return r.home || null;
}

// refresh: the node home (when asked, or not known yet), then the change
// token; the node's status is read only when either moved, or when there
// is no token to go by. Every action changes the token it changed the node.
let refreshing = null;
let homeKnown = false;
app.refresh = ({ home = false } = {}) => {
    if (refreshing) return refreshing.then(() => app.refresh({ home }));
    refreshing = (async () => {
        let moved = false;
        if (home || !homeKnown) {
            const found = await findHome();
            homeKnown = !app.toolMissing;
            moved = found !== app.home;
            app.home = found;
        }
        if (!app.home) {
            app.status = null;
            app.token = null;
            app.homeProblem = app.toolMissing ? _("zephctl could not be run") : _("zephctl found no node home");
            renderAll();
            return;
        }
        const t = await app.call(() => zephctl.changes(app.home));
        if (!moved && t.token && t.token === app.token && (app.status || app.homeProblem)) return;
        const r = await app.call(() => zephctl.nodeStatus(app.home));
        app.token = t.token;
        if (r.status) {
            app.status = r.status;
            app.homeProblem = null;
        } else {
            app.status = null;
            app.homeProblem = r.error ? r.error.message : _("zephctl did not report the node");
            app.toolMissing = r.exitStatus === null;
        }
        renderAll();
    })().finally(() => {
        refreshing = null;
        root.setAttribute("aria-busy", "false");
    });
    return refreshing;
};

async function loadVocabulary() {
    const r = await app.call(() => zephctl.vocabulary());
    app.vocabulary = r.vocabulary;
    app.vocabularyProblem = r.vocabulary ? null : r.error ? r.error.message : _("zephctl did not report its vocabulary");
    renderAll();
}

app.unit = makeUnit(() => renderAll());

const header = makeNodeHeader(app);
const overview = makeOverview(app);
const startView = makeStartView(app);
const luView = makeLuView(app);
const stateView = makeStateView(app);
const eventsView = makeEventsView(app);
app.views = [header, overview, startView, luView, stateView, eventsView];

const tabs = makeTabs([
    ["overview", _("Overview"), overview.element],
    ["start", _("Start"), startView.element],
    ["lus", _("LUs"), luView.element],
    ["state", _("Desired state"), stateView.element],
    ["events", _("Activity"), eventsView.element],
]);

replace(root, header.element, accessNote, tabs.element);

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

cockpit.file(DEFAULTS_FILE).watch(() => app.refresh({ home: true }), { read: false });

loadVocabulary();
app.refresh({ home: true });
setInterval(() => {
    if (!cockpit.hidden) app.refresh();
}, POLL_MS);
cockpit.addEventListener("visibilitychange", () => {
    if (!cockpit.hidden) app.refresh();
});
