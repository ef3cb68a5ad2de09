// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Every call of zephctl the page makes, and every key of its JSON reports
// that the page reads. The rest of the page sees only the plain records
// made here, so a change in zephctl's reports is mended in this file alone.
// zephctl's standard output is its one JSON report; its standard error
// (its own messages, the library's trace, the node programs' words) is
// kept apart and never parsed as the report.

export const ZEPHCTL = "zephctl";

// One line of the library's readable trace (ZEPH_TRACE=1), as it goes to
// standard error: "<RFC 3339 time> zeph[<pid>] <VERB> <event> <fields>".
const TRACE_LINE = /^(\d{4}-\d\d-\d\dT[0-9:.]+Z) zeph\[(\d+)\] (\S+) (\S+)(?: (.*))?$/;

function text(v) {
    return v === undefined || v === null ? "" : String(v);
}

// The environment of every call: the node home (none for the question of
// which home it is), and the key only when one is given (never on the
// command line, where other users could read it).
function environment(home, key) {
    const env = home ? ["DPATH=" + home] : [];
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
        } catch {
            // a bare word that is not JSON stays as it is
        }
        fields[f[1]] = v;
    }
    return { time: m[1], pid: Number(m[2]), verb: m[3], event: m[4], ...fields };
}

// A command whose standard error is read as it comes: the shell sends
// zephctl's standard error down the stream at once and its standard output,
// kept in a file meanwhile, after one record separator (0x1E), which a
// JSON text never holds unescaped.
const REPORT_SEPARATOR = "\x1e";
export const STREAM_SCRIPT = 'f=$(mktemp) || exit 125\ntrap \'rm -f "$f"\' EXIT\n"$@" 2>&1 >"$f"\nrc=$?\nprintf \'\\036\'\ncat "$f"\nexit $rc\n';

// splitStream: what the shell above sent, as {stdout, stderr}; everything
// before the last separator is standard error.
export function splitStream(all) {
    const at = all.lastIndexOf(REPORT_SEPARATOR);
    if (at < 0) return { stdout: "", stderr: all };
    return { stdout: all.slice(at + 1), stderr: all.slice(0, at) };
}

// errorLines: standard error without the library's trace lines: the words
// of zephctl and of the programs it ran.
export function errorLines(stderr) {
    return (stderr || "").split("\n").filter(l => l.trim() !== "" && !parseTraceLine(l));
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

// differenceOf: one differing field, {field, node, requested}.
export function differenceOf(d) {
    return { field: text(d.field), node: text(d.node), requested: text(d.requested) };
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
        address: text(lu.partner_ip_addr),
        hostname: text(lu.partner_hostname),
    };
}

// driftOf: whether the node is as its state file says, and since when not.
export function driftOf(d) {
    if (!d) return null;
    return {
        state: text(d.state),
        stateFile: text(d.state_file),
        since: d.since ? new Date(d.since) : null,
        checked: d.checked ? new Date(d.checked) : null,
        changes: Number.isInteger(d.changes) ? d.changes : null,
    };
}

// statusOf: "zephctl node status" as the overview shows it.
export function statusOf(r) {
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
        cpName: text(r.fqcp_name),
        cpAlias: text(r.cp_alias),
        suffix: text(r.domain_name_suffix),
        localAddress: text(r.local_address),
        localHost: text(r.local_host),
        activeConfigError: text(r.active_config_error),
        drift: driftOf(r.drift),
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

// vocabularyOf: "zephctl vocabulary": each verb's fields as the forms
// show them, keyed by verb.
export function vocabularyOf(r) {
    const blocks = {};
    for (const b of (r && r.blocks) || []) {
        blocks[b.verb] = {
            verb: text(b.verb),
            command: text(b.command),
            fields: (b.fields || []).map(f => ({
                name: text(f.name),
                kind: text(f.kind),
                width: Number.isInteger(f.width) ? f.width : null,
                min: typeof f.min === "number" ? f.min : null,
                max: typeof f.max === "number" ? f.max : null,
                mask: !!f.mask,
                defaultValue: f.default === undefined || f.default === null ? "" : text(f.default),
                defaultText: text(f.default_text),
                option: text(f.option),
                stateKey: text(f.state_key),
                required: !!f.required,
                help: text(f.help),
            })),
        };
    }
    return { blocks, stateKeys: ((r && r.state_file && r.state_file.keys) || []).map(text) };
}

// optionArgs: a form's values as the verb's options, each "--opt=value" in
// one argument (never through a shell), so that a value that looks like an
// option stays a value. Empty fields are left to the library's defaults;
// the key never goes on the command line; a list field repeats its option.
export function optionArgs(fields, values) {
    const args = [];
    for (const f of fields) {
        if (f.kind === "secret" || !f.option) continue;
        const opt = f.option.startsWith("-") ? f.option : "--" + f.option;
        const v = values[f.name];
        const list = Array.isArray(v) ? v : [v];
        for (const one of list) {
            if (one !== undefined && one !== null && String(one).trim() !== "") args.push(opt + "=" + String(one).trim());
        }
    }
    return args;
}

// run: one zephctl command; resolves with {exitStatus, report, error,
// stderr, trace}, and rejects only when zephctl could not be run at all.
// With onTrace the library's trace lines are handed over as they come.
export function run(args, { home, key, admin, input, onTrace } = {}) {
    const options = {
        environ: environment(home, key),
        superuser: admin ? "require" : "try",
        err: onTrace ? "out" : "message",
    };
    const argv = [ZEPHCTL, "--json", ...args];
    if (onTrace) options.environ.push("ZEPH_TRACE=1");
    return new Promise((resolve, reject) => {
        // A streamed command's output is not buffered for its end: kept here.
        let buffered = "";
        let pending = "";
        const proc = onTrace
            ? cockpit.spawn(["/bin/sh", "-c", STREAM_SCRIPT, "sh", ...argv], options)
            : cockpit.spawn(argv, options);
        if (onTrace) {
            proc.stream(chunk => {
                buffered += chunk;
                pending += chunk;
                const at = pending.indexOf(REPORT_SEPARATOR);
                const done = at >= 0 ? pending.slice(0, at) : pending;
                const lines = done.split("\n");
                pending = at >= 0 ? "" : lines.pop();
                for (const line of lines) {
                    const t = parseTraceLine(line);
                    if (t) onTrace(t);
                }
            });
        }
        if (input !== undefined) proc.input(input);
        const finish = (out, exitStatus, errText) => {
            const { stdout, stderr } = onTrace ? splitStream(buffered) : { stdout: out || "", stderr: errText || "" };
            const trace = stderr.split("\n").map(parseTraceLine).filter(t => t);
            resolve({ ...parseReport(stdout, exitStatus), stderr: errorLines(stderr), trace });
        };
        // A problem (not found, access denied) or no real exit status
        // (the bridge gives -1 for a program it could not start): zephctl
        // did not run. With the shell between, 127 and 126 say the same.
        proc.then(out => finish(out, 0, "")).catch((ex, out) => {
            const status = ex.exit_status;
            if (ex.problem || !Number.isInteger(status) || status < 0) return reject(ex);
            if (onTrace && (status === 127 || status === 126) && !(out || "").includes(REPORT_SEPARATOR)) return reject(ex);
            finish(out, status, ex.message);
        });
    });
}

export const vocabulary = () => run(["vocabulary"]).then(r => ({ ...r, vocabulary: r.report && !r.report.error ? vocabularyOf(r.report) : null }));

// nodeHome: the home zephctl itself would use, and how it found it.
export const nodeHome = () => run(["node", "home"]).then(r => ({
    ...r,
    home: r.report && !r.report.error && r.report.home ? text(r.report.home) : null,
    foundBy: r.report ? text(r.report.found_by) : "",
    lookedAt: ((r.report && r.report.looked_at) || (r.error && r.report && r.report.error && r.report.error.looked_at) || []).map(text),
}));

// changes: the node's change token; the node is read again only when it
// differs.
export const changes = home => run(["node", "changes"], { home }).then(r => ({ ...r, token: r.report && r.report.token ? text(r.report.token) : null }));

export const nodeStatus = home => run(["node", "status"], { home }).then(r => ({
    ...r,
    status: r.report && !r.report.error ? statusOf(r.report) : null,
}));

export const startDryRun = (home, fields, values) => run(["start", ...optionArgs(fields, values), "--dry-run"], { home });
export const start = (home, fields, values, key, onTrace) =>
    run(["start", ...optionArgs(fields, values)], { home, key, admin: true, onTrace });
export const stop = home => run(["stop"], { home, admin: true });

const DEFINE_COMMANDS = { local: "define-local-lu", partner: "define-partner-lu" };
export const defineDryRun = (home, kind, fields, values) =>
    run([DEFINE_COMMANDS[kind], ...optionArgs(fields, values), "--dry-run"], { home });
export const define = (home, kind, fields, values, key) =>
    run([DEFINE_COMMANDS[kind], ...optionArgs(fields, values)], { home, key, admin: true });
export const deleteLu = (home, name) => run(["lu", "delete", "--", name], { home, admin: true });

// The state file's text goes on standard input ("-"): the plan shows the
// editor's text, saved or not.
// With a path (and no text), the plan of that file.
export const applyPlan = (home, textIn, { prune, path } = {}) =>
    run(["apply", "--dry-run", ...(prune ? ["--prune"] : []), "--", path && textIn === null ? path : "-"],
        textIn === null ? { home } : { home, input: textIn });
export const apply = (home, path, key, { prune } = {}) =>
    run(["apply", ...(prune ? ["--prune"] : []), "--", path], { home, key, admin: true });

// The node's own log.
export const nodeLog = (home, lines) => run(["node", "log", "-n", String(lines)], { home });
