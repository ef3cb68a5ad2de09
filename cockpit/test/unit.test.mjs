// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The page's plain routines, without a browser: the rows a table shows,
// the reading of zephctl's output, the forms' arguments and the
// translation catalogue's script.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync, chmodSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import vm from "node:vm";

import { viewRows, PAGE_SIZE } from "../src/lu_rows.js";
import { differenceOf, errorLines, optionArgs, parseReport, parseTraceLine, splitStream, STREAM_SCRIPT, verbOf, vocabularyOf } from "../src/zephctl.js";
import { catalogueScript } from "../po_script.mjs";

const here = dirname(fileURLToPath(import.meta.url));

test("table rows: filter, sort, pages", () => {
    const rows = [];
    for (let i = 0; i < 120; i++) rows.push({ name: "LU" + String(i).padStart(3, "0"), alias: i === 7 ? "SPECIAL" : "A" + i, alt: i === 9 ? ["X1", "Y2"] : [] });
    const cols = ["name", "alias", "alt"];
    let v = viewRows(rows, { columns: cols, sortKey: "name" });
    assert.equal(v.rows.length, PAGE_SIZE);
    assert.equal(v.pages, 3);
    assert.equal(v.rows[0].name, "LU000");
    v = viewRows(rows, { columns: cols, sortKey: "name", descending: true, page: 3 });
    assert.deepEqual([v.page, v.rows.length, v.rows[0].name], [3, 20, "LU019"]);
    // A page past the end shows the last; a filter of any case, in any column.
    v = viewRows(rows, { columns: cols, filter: " special ", page: 9 });
    assert.deepEqual([v.total, v.page, v.rows[0].name], [1, 1, "LU007"]);
    assert.equal(viewRows(rows, { columns: cols, filter: "y2" }).rows[0].name, "LU009");
    v = viewRows(rows, { columns: cols, filter: "nothing" });
    assert.deepEqual([v.total, v.pages, v.rows.length], [0, 1, 0]);
    // The caller's array keeps its order.
    viewRows(rows, { columns: cols, sortKey: "name", descending: true });
    assert.equal(rows[0].name, "LU000");
});

test("trace lines", () => {
    const line = '2027-01-03T05:28:33.536363Z zeph[21191] START_ZEPH program program="QVSETUP.EXE" argv=["QVSETUP.EXE","/R","/x y/ZEPH.RSP","/Q"]';
    const t = parseTraceLine(line);
    assert.equal(t.event, "program");
    assert.equal(t.program, "QVSETUP.EXE");
    assert.deepEqual(t.argv, ["QVSETUP.EXE", "/R", "/x y/ZEPH.RSP", "/Q"]);
    assert.equal(parseTraceLine('2027-01-03T05:28:48.5Z zeph[1] START_ZEPH failure message="a \\"quoted\\" word" line=32').message, 'a "quoted" word');
    assert.equal(parseTraceLine('{"verb": "START_ZEPH"}'), null);
});

// The streamed command's shell, run for real: a program that writes to
// standard error (a trace line, a setup tool's refusal that looks like
// nothing the page knows, even the separator itself) and prints its
// report; the report comes out whole and alone, the exit status kept.
test("standard error apart from the report", () => {
    const dir = mkdtempSync(join(tmpdir(), "zeph-stream-"));
    const prog = join(dir, "prog");
    writeFileSync(prog, "#!/bin/sh\n" +
        "echo '2027-01-03T05:28:33.5Z zeph[1] START_ZEPH verb_start' >&2\n" +
        "printf 'QVSETUP.EXE: ZEPH.RSP line 3 refused\\n\\036 {\\n' >&2\n" +
        'printf \'{"exit_code": 1, "verb": "START_ZEPH"}\\n\'\n' +
        "exit 1\n");
    chmodSync(prog, 0o755);
    let out;
    let status = 0;
    try {
        out = execFileSync("/bin/sh", ["-c", STREAM_SCRIPT, "sh", prog], { encoding: "utf8" });
    } catch (e) {
        out = e.stdout;
        status = e.status;
    }
    assert.equal(status, 1);
    const { stdout, stderr } = splitStream(out);
    const r = parseReport(stdout, status);
    assert.equal(r.error, null);
    assert.equal(r.report.verb, "START_ZEPH");
    assert.deepEqual(errorLines(stderr), ["QVSETUP.EXE: ZEPH.RSP line 3 refused", "\x1e {"]);
    // No separator at all (the shell could not run zephctl): all of it is
    // standard error, and no report.
    assert.deepEqual(splitStream("sh: 1: zephctl: not found\n"), { stdout: "", stderr: "sh: 1: zephctl: not found\n" });
});

test("zephctl's reports", () => {
    assert.equal(parseReport("", 1).error.message, "zephctl printed no report (exit status 1)");
    assert.match(parseReport("{not json", 1).error.message, /not JSON/);
    const failed = parseReport(JSON.stringify({ error: { message: "no", exit_status: 2, problems: [{ file: "-", line: 3, key: "node.x", message: "unknown key" }] } }), 2);
    assert.deepEqual(failed.error.problems, [{ file: "-", line: 3, key: "node.x", message: "unknown key" }]);
    // A differing field reads as {field, node, requested}; the keys of
    // releases that never shipped (from/to, file) are not read.
    const want = { field: "cp_alias", node: "RUN", requested: "ASKED" };
    assert.deepEqual(differenceOf({ field: "cp_alias", node: "RUN", requested: "ASKED" }), want);
    assert.deepEqual(differenceOf({ field: "cp_alias", from: "ASKED", to: "RUN" }), { field: "cp_alias", node: "", requested: "" });
    const v = verbOf({ verb: "START_ZEPH", exit_code: 1, primary_rc_name: "PRC_ZEPH_FAILURE", secondary_rc_name: "SRC_CONFIG_FAILED", changes: [{ field: "cp_alias", before: "", after: "CP1" }], cause: { message: "QVSETUP.EXE was not found", program: "QVSETUP.EXE" } });
    assert.equal(v.ok, false);
    assert.equal(v.codes, "PRC_ZEPH_FAILURE/SRC_CONFIG_FAILED");
    assert.deepEqual(v.completions, [{ field: "cp_alias", before: "", after: "CP1" }]);
    assert.deepEqual(v.cause.detail, [{ key: "program", value: "QVSETUP.EXE" }]);
});

test("form values become the vocabulary's options, each in one argument", () => {
    const { blocks } = vocabularyOf({
        vocabulary: 1,
        blocks: [{
            verb: "DEFINE_PARTNER_LU",
            command: "define-partner-lu",
            fields: [
                { name: "key", kind: "secret", option: "--key" },
                { name: "fqplu_name", kind: "name", option: "--fqplu-name", required: true, width: 17 },
                { name: "ip_address_mask", kind: "address", option: "--mask", mask: true },
                { name: "alt_aliases", kind: "name", option: "--alt-alias" },
                { name: "max_mc_ll_send_size", kind: "number", option: "max-mc-ll-send-size", min: 0, max: 4294967295 },
            ],
        }],
    });
    const fields = blocks.DEFINE_PARTNER_LU.fields;
    assert.equal(fields[1].required, true);
    assert.equal(fields[1].width, 17);
    // A value that looks like an option, or holds a shell's characters,
    // stays inside its own argument; a list repeats its option; the key
    // never goes on the command line; empty fields are left out.
    assert.deepEqual(optionArgs(fields, {
        key: "SECRET", fqplu_name: " NETB.P1 ", ip_address_mask: "--help; rm -rf /", alt_aliases: ["A1", "A2"], max_mc_ll_send_size: "",
    }), ["--fqplu-name=NETB.P1", "--mask=--help; rm -rf /", "--alt-alias=A1", "--alt-alias=A2"]);
    assert.deepEqual(optionArgs(fields, { max_mc_ll_send_size: 9 }), ["--max-mc-ll-send-size=9"]);
});

// The catalogue's script, run as Cockpit runs it: the words it gives, and
// none for what is untranslated or fuzzy.
test("a translation catalogue gives the page's words in its language", () => {
    const po = readFileSync(join(here, "..", "po", "de.po"));
    let locale = null;
    vm.runInNewContext(catalogueScript(po, "de"), { cockpit: { locale: l => { locale = l } } });
    assert.equal(locale[""].language, "de");
    assert.deepEqual([...locale.Overview], [null, "Übersicht"]);
    assert.equal(locale[""]["plural-forms"](1), 0);
    assert.equal(locale[""]["plural-forms"](2), 1);
    const extra = 'msgid ""\nmsgstr ""\n"Plural-Forms: nplurals=2; plural=(n > 1);\\n"\n\n#, fuzzy\nmsgid "Stop…"\nmsgstr "Arrêter…"\n\nmsgid "Delete"\nmsgstr ""\n\nmsgctxt "menu"\nmsgid "Start"\nmsgstr "Démarrer"\n';
    vm.runInNewContext(catalogueScript(Buffer.from(extra), "fr"), { cockpit: { locale: l => { locale = l } } });
    assert.deepEqual(Object.keys(locale).sort(), ["", "menu\u0004Start"]);
    assert.equal(locale[""]["plural-forms"](1), 0);
    assert.throws(() => catalogueScript(Buffer.from('msgid ""\nmsgstr ""\n"Plural-Forms: nplurals=2; plural=alert(1);\\n"\n'), "xx"), /plural/);
});

// The form's own checks before the dry run: a field's width counts the
// bytes of a name or a text, not the typed text of an address (whose width
// is the binary field's four bytes).
test("the form's checks follow the field's kind", async () => {
    globalThis.cockpit = { gettext: s => s, format: (f, ...a) => f.replace(/\$(\d)/g, (m, i) => String(a[i])) };
    const { checkOf } = await import("../src/vocab_form.js");
    const f = (kind, more = {}) => ({ name: "x", kind, width: null, min: null, max: null, required: false, ...more });
    const cases = [
        [f("address", { width: 4 }), "10.200.37.255", ""],
        [f("name", { width: 8 }), "LU000001", ""],
        [f("name", { width: 8 }), "LU0000001", "At most 8 bytes"],
        [f("text", { width: 2 }), "éé", "At most 2 bytes"],
        [f("number", { min: 0, max: 255 }), "256", "From 0 to 255"],
        [f("number", { min: 0, max: 255 }), "1.5", "A whole number"],
        [f("number", { min: 0, max: 255 }), "", ""],
        [f("name", { required: true }), "  ", "Required"],
    ];
    for (const [field, value, want] of cases) assert.equal(checkOf(field, value), want, field.kind + " " + JSON.stringify(value));
});

// The overview's line for "node status"'s drift object.
test("drift as the overview words it", async () => {
    globalThis.cockpit = {
        gettext: s => s,
        ngettext: (one, many, n) => (n === 1 ? one : many),
        format: (f, ...a) => f.replace(/\$(\d)/g, (m, i) => String(a[i])),
    };
    const { driftOf } = await import("../src/zephctl.js");
    const { driftText } = await import("../src/overview_view.js");
    const since = "2027-01-04T08:00:00Z";
    const cases = [
        [null, "—"],
        [{ state: "in_sync", state_file: "/etc/zeph/node.yml", since: null, checked: since, changes: 0 }, "As /etc/zeph/node.yml says"],
        [{ state: "drifted", state_file: "/etc/zeph/node.yml", since, checked: since, changes: 1 }, "Differs from /etc/zeph/node.yml since " + new Date(since).toLocaleString() + " (1 change)"],
        [{ state: "drifted", state_file: "/s.yml", since: null, checked: null, changes: 3 }, "Differs from /s.yml since an unknown time (3 changes)"],
        [{ state: "unknown", state_file: null, since: null, checked: null, changes: null }, "Not checked yet"],
        [{ state: "unknown", state_file: "/s.yml", since: null, checked: null, changes: null }, "Not known yet for /s.yml"],
    ];
    for (const [d, want] of cases) assert.equal(driftText(driftOf(d)), want, JSON.stringify(d));
});
