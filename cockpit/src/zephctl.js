// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Every call of zephctl the page makes, and every key of its JSON reports
// that the page reads. The rest of the page sees only the plain records
// made here, so a change in zephctl's reports is mended in this file alone.
//
// zephctl's reports are growing: the differing-field entries move from
// {field, from, to} / {field, node, file} to {field, node, requested}, and
// "node status" gains the control point, the domain suffix and the
// addresses. Both shapes are read where that is cheap.

export const ZEPHCTL = "zephctl";

// One line of the library's readable trace (ZEPH_TRACE=1), as it goes to
// standard error: "<RFC 3339 time> zeph[<pid>] <VERB> <event> <fields>".
const TRACE_LINE = /^(\d{4}-\d\d-\d\dT[0-9:.]+Z) zeph\[(\d+)\] (\S+) (\S+)(?: (.*))?$/;

function first(obj, ...keys) {
    if (!obj) return undefined;
    for (const k of keys) {
        if (obj[k] !== undefined && obj[k] !== null) return obj[k];
    }
    return undefined;
}

function text(v) {
    return v === undefined || v === null ? "" : String(v);
}

// The environment of every call: the node home, and the key only when one
// is given (never on the command line, where other users could read it).
function environment(home, key) {
    const env = ["DPATH=" + home];
    if (key) env.push("ZEPH_KEY=" + key);
    return env;
}

// parseTraceLine: the fields of one readable trace line, or null.
export function parseTraceLine(line) {
    const m = TRACE_LINE.exec(line);
    if (!m) return null;
    const fields = {};
    const rest = m[5] || "";
    // key=value pairs; a value is a JSON string, a JSON list or a bare word.
    const re = /(\w+)=("(?:[^"\\]|\\.)*"|\[[^\]]*\]|\S+)/g;
    let f;
    while ((f = re.exec(rest)) !== null) {
        let v = f[2];
        try {
            v = JSON.parse(v);
        } catch (e) {
            // a bare word that is not JSON stays as it is
        }
        fields[f[1]] = v;
    }
    return { time: m[1], pid: Number(m[2]), verb: m[3], event: m[4], ...fields };
}

// splitOutput: with standard error merged into standard output, the trace
// lines and zephctl's own "zephctl: ..." messages apart from the one JSON
// object.
export function splitOutput(output) {
    const json = [];
    const trace = [];
    for (const line of output.split("\n")) {
        const t = parseTraceLine(line);
        if (t) trace.push(t);
        else if (!line.startsWith("zephctl: ")) json.push(line);
    }
    return { json: json.join("\n"), trace };
}

// parseReport: zephctl's JSON object, or a report of what went wrong.
export function parseReport(stdout, exitStatus) {
    const textOut = (stdout || "").trim();
    if (textOut === "") {
        return { exitStatus, report: null, error: { message: "zephctl printed no report (exit status " + exitStatus + ")", cause: null, problems: [], events: [] } };
    }
    let report;
    try {
        report = JSON.parse(textOut);
    } catch (e) {
        return { exitStatus, report: null, error: { message: "zephctl's report is not JSON: " + e.message, cause: null, problems: [], events: [] } };
    }
    const error = report && report.error ? errorOf(report.error) : null;
    return { exitStatus, report, error };
}

function errorOf(e) {
    return {
        message: text(e.message),
        exitStatus: e.exit_status,
        cause: e.cause ? causeOf(e.cause) : null,
        problems: (e.problems || []).map(p => ({
            file: text(p.file),
            line: p.line,
            key: text(p.key),
            message: text(p.message),
        })),
        events: (e.events || []).map(eventOf),
    };
}

// causeOf: the library's failure event, the keys a person needs first.
export function causeOf(c) {
    if (!c) return null;
    const detail = [];
    for (const k of ["file", "line", "program", "exit_status", "signal", "error", "errno", "field", "host"]) {
        if (c[k] !== undefined && c[k] !== null && c[k] !== "") detail.push({ key: k, value: text(c[k]) });
    }
    return { message: text(c.message), detail };
}

export function eventOf(e) {
    const skip = new Set(["time", "pid", "verb", "event"]);
    const fields = [];
    for (const k of Object.keys(e)) {
        if (skip.has(k)) continue;
        const v = e[k];
        fields.push({ key: k, value: typeof v === "object" ? JSON.stringify(v) : text(v) });
    }
    return { time: text(e.time), verb: text(e.verb), event: text(e.event), fields };
}

// differenceOf: one differing field in the shared vocabulary
// {field, node, requested}, from any of the shapes zephctl has used.
export function differenceOf(d) {
    if (d.node !== undefined || d.requested !== undefined) {
        return { field: text(d.field), node: text(d.node), requested: text(first(d, "requested", "file")) };
    }
    if (d.from !== undefined || d.to !== undefined) {
        // start --dry-run, comparison branch: from = the request, to = the
        // running value.
        return { field: text(d.field), node: text(d.to), requested: text(d.from) };
    }
    return { field: text(d.field), node: "", requested: text(d.file) };
}

// The library's completion of a block: {field, before, after}.
export function completionOf(d) {
    return { field: text(d.field), before: text(d.before), after: text(d.after) };
}

export function localLuOf(lu) {
    return {
        kind: "local",
        name: text(lu.lu_name),
        alias: text(lu.lu_alias),
        nauAddress: text(lu.nau_address),
        hostLink: text(lu.host_link_name),
        model: text(lu.lu_model_name),
    };
}

export function partnerLuOf(lu) {
    return {
        kind: "partner",
        name: text(lu.fqplu_name),
        alias: text(lu.plu_alias),
        altAliases: (lu.alt_aliases || []).map(text),
        address: text(first(lu, "partner_ip_addr", "partner_address", "address")),
        hostname: text(lu.partner_hostname),
    };
}

// statusOf: "zephctl node status" as the overview shows it.
export function statusOf(r) {
    const cp = first(r, "control_point", "cp") || {};
    return {
        home: text(r.home),
        configDir: text(r.config_dir),
        configDirError: text(r.config_dir_error),
        state: text(r.state),
        pid: r.pid || 0,
        started: r.started ? new Date(r.started * 1000) : null,
        defaultConfig: text(r.default_config),
        preparedConfig: text(r.prepared_config),
        activeConfig: text(r.active_config),
        activeFile: text(r.active_file),
        cpName: text(first(cp, "name", "fqcp_name") ?? first(r, "fqcp_name", "cp_name")),
        cpAlias: text(first(cp, "alias", "cp_alias") ?? first(r, "cp_alias")),
        suffix: text(first(r, "domain_name_suffix", "domain_suffix", "suffix")),
        localAddress: text(first(r, "local_address", "local_ip_addr", "local_ip")),
        localHost: text(r.local_host),
        activeConfigError: text(r.active_config_error),
        reported: {
            controlPoint: first(r, "control_point", "cp", "fqcp_name", "cp_name") !== undefined,
            suffix: first(r, "domain_name_suffix", "domain_suffix", "suffix") !== undefined,
            localAddress: first(r, "local_address", "local_ip_addr", "local_ip") !== undefined,
        },
        localLus: (r.local_lus || []).map(localLuOf),
        partnerLus: (r.partner_lus || []).map(partnerLuOf),
    };
}

// verbOf: a verb report (start, stop, define-*), and the dry runs.
export function verbOf(r) {
    if (!r) return null;
    return {
        verb: text(r.verb),
        ok: r.exit_code === 0 || (r.exit_code === undefined && !r.error),
        codes: r.primary_rc_name !== undefined
            ? text(r.primary_rc_name) + (r.secondary_rc_name ? "/" + r.secondary_rc_name : "")
            : "",
        meaning: text(r.meaning),
        changed: !!r.changed,
        branch: r.branch === undefined ? null : r.branch,
        message: text(r.message),
        cause: causeOf(r.cause),
        events: (r.events || []).map(eventOf),
        completions: (r.changes || []).filter(c => c.before !== undefined).map(completionOf),
        differences: (r.changes || []).filter(c => c.before === undefined).map(differenceOf),
        block: r.block || {},
        diff: text(r.diff),
        activeBefore: r.active_before,
        activeAfter: r.active_after,
    };
}

function applyItemOf(kind, it) {
    return {
        kind,
        name: text(kind === "local" ? it.lu_name : it.fqplu_name),
        alias: text(kind === "local" ? it.lu_alias : it.plu_alias),
        action: text(it.action),
        line: it.line,
        changed: !!it.changed,
        failed: !!it.failed,
        message: text(it.message),
        meaning: text(it.meaning),
        differences: (it.differences || []).map(differenceOf),
        events: (it.events || []).map(eventOf),
    };
}

// applyOf: "zephctl apply" and its plan (--dry-run).
export function applyOf(r) {
    const node = r.node ? { ...verbOf(r.node), failed: !!r.node.failed, message: text(r.node.message) } : null;
    return {
        changed: !!r.changed,
        dryRun: !!r.dry_run,
        failed: !!r.failed,
        node,
        items: [
            ...(r.local_lus || []).map(it => applyItemOf("local", it)),
            ...(r.partner_lus || []).map(it => applyItemOf("partner", it)),
        ],
        pruned: (r.pruned || []).map(p => ({ kind: text(p.kind), name: text(p.name), deleted: !!p.deleted })),
        pruneSkipped: text(r.prune_skipped),
    };
}

// The arguments of the verbs' forms; empty fields are left to the
// library's defaults.
const START_OPTIONS = [
    ["fqcp_name", "--fqcp-name"], ["cp_alias", "--cp-alias"], ["ip_address_mask", "--mask"],
    ["domain_name_suffix", "--suffix"], ["connection_retry_secs", "--connection-retry-secs"],
    ["unacked_dg_retry_secs", "--unacked-dg-retry-secs"], ["unsent_dg_retry_secs", "--unsent-dg-retry-secs"],
    ["inactivity_timer_secs", "--inactivity-timer-secs"], ["conwait_secs", "--conwait-secs"],
];
const LOCAL_OPTIONS = [["lu_name", "--lu-name"], ["lu_alias", "--lu-alias"], ["ip_address_mask", "--mask"]];
const PARTNER_OPTIONS = [
    ["fqplu_name", "--fqplu-name"], ["plu_alias", "--plu-alias"], ["ip_address_mask", "--mask"],
    ["partner_hostname", "--partner-host"], ["partner_ip_addr", "--partner-ip"],
];

// Values go as separate arguments after "--opt=", never through a shell.
export function optionArgs(table, values) {
    const args = [];
    for (const [field, opt] of table) {
        const v = values[field];
        if (v !== undefined && v !== null && String(v).trim() !== "") args.push(opt + "=" + String(v).trim());
    }
    return args;
}

export const START_FIELDS = START_OPTIONS.map(o => o[0]);

// run: one zephctl command; resolves with {exitStatus, report, error,
// trace}, and rejects only when zephctl could not be run at all.
export function run(args, { home, key, admin, input, onTrace } = {}) {
    const options = {
        environ: environment(home, key),
        superuser: admin ? "require" : "try",
        err: onTrace ? "out" : "message",
    };
    if (onTrace) options.environ.push("ZEPH_TRACE=1");
    return new Promise((resolve, reject) => {
        let buffered = "";
        let pending = "";
        const proc = cockpit.spawn([ZEPHCTL, "--json", ...args], options);
        if (onTrace) {
            proc.stream(chunk => {
                buffered += chunk;
                pending += chunk;
                const lines = pending.split("\n");
                pending = lines.pop();
                for (const line of lines) {
                    const t = parseTraceLine(line);
                    if (t) onTrace(t);
                }
            });
        }
        if (input !== undefined) proc.input(input);
        const finish = (out, exitStatus) => {
            const all = onTrace ? buffered : out;
            const { json, trace } = splitOutput(all || "");
            resolve({ ...parseReport(json, exitStatus), trace });
        };
        // A problem (not found, access denied) or no real exit status
        // (the bridge gives -1 for a program it could not start): zephctl
        // did not run.
        proc.then(out => finish(out, 0)).catch((ex, out) => {
            if (!ex.problem && Number.isInteger(ex.exit_status) && ex.exit_status >= 0) finish(out, ex.exit_status);
            else reject(ex);
        });
    });
}

export const nodeStatus = home => run(["node", "status"], { home }).then(r => ({
    ...r,
    status: r.report && !r.report.error ? statusOf(r.report) : null,
}));

export const startDryRun = (home, values) => run(["start", ...optionArgs(START_OPTIONS, values), "--dry-run"], { home });
export const start = (home, values, key, onTrace) =>
    run(["start", ...optionArgs(START_OPTIONS, values)], { home, key, admin: true, onTrace });
export const stop = home => run(["stop"], { home, admin: true });

function defineArgs(kind, values) {
    if (kind === "local") return ["define-local-lu", ...optionArgs(LOCAL_OPTIONS, values)];
    const args = ["define-partner-lu", ...optionArgs(PARTNER_OPTIONS, values)];
    for (const a of values.alt_aliases || []) args.push("--alt-alias=" + a);
    return args;
}
export const defineDryRun = (home, kind, values) => run([...defineArgs(kind, values), "--dry-run"], { home });
export const define = (home, kind, values, key) => run(defineArgs(kind, values), { home, key, admin: true });
export const deleteLu = (home, name) => run(["lu", "delete", "--", name], { home, admin: true });

// The state file's text goes on standard input ("-"): the plan shows the
// editor's text, saved or not.
export const applyPlan = (home, textIn) => run(["apply", "--dry-run", "-"], { home, input: textIn });
export const apply = (home, path, key) => run(["apply", "--", path], { home, key, admin: true });

// The node's own log, where this zephctl has "node log".
export const nodeLog = (home, lines) => run(["node", "log", "-n", String(lines)], { home });
