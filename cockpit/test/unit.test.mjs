// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The page's plain routines, without a browser: the node home as the unit
// finds it, the rows a table shows, and the reading of zephctl's output.
import { test } from "node:test";
import assert from "node:assert/strict";

import { environmentFileValue, homeFromDefaults, DEFAULT_HOME } from "../src/node_home.js";
import { viewRows, PAGE_SIZE } from "../src/lu_rows.js";
import { differenceOf, optionArgs, parseReport, parseTraceLine, splitOutput, verbOf } from "../src/zephctl.js";

test("DPATH as systemd reads /etc/default/zeph", () => {
    const cases = [
        ["no file", null, DEFAULT_HOME],
        ["empty", "", DEFAULT_HOME],
        ["plain", "DPATH=/srv/node\n", "/srv/node"],
        ["double quotes, escaped quote", 'DPATH="/srv/my \\"node\\""\n', '/srv/my "node"'],
        ["single quotes keep backslashes", "DPATH='/srv/a\\b'\n", "/srv/a\\b"],
        ["the last assignment wins", "DPATH=/a\nDPATH=/b\n", "/b"],
        ["comments and other names", "# DPATH=/no\n; DPATH=/no\nZEPH_KEY=x\n  DPATH = /yes \n", "/yes"],
        ["a continued line", "DPATH=/srv/\\\nnode\n", "/srv/node"],
        ["set empty: the default", "DPATH=\n", DEFAULT_HOME],
        ["a name that only ends in DPATH", "XDPATH=/no\n", DEFAULT_HOME],
    ];
    for (const [what, content, want] of cases) assert.equal(homeFromDefaults(content), want, what);
    assert.equal(environmentFileValue("A=1\n", "DPATH"), null);
});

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

test("trace lines and the one JSON object apart", () => {
    const line = '2027-01-03T05:28:33.536363Z zeph[21191] START_ZEPH program program="QVSETUP.EXE" argv=["QVSETUP.EXE","/R","/x y/ZEPH.RSP","/Q"]';
    const t = parseTraceLine(line);
    assert.equal(t.event, "program");
    assert.equal(t.program, "QVSETUP.EXE");
    assert.deepEqual(t.argv, ["QVSETUP.EXE", "/R", "/x y/ZEPH.RSP", "/Q"]);
    assert.equal(parseTraceLine('2027-01-03T05:28:48.5Z zeph[1] START_ZEPH failure message="a \\"quoted\\" word" line=32').message, 'a "quoted" word');
    assert.equal(parseTraceLine('{"verb": "START_ZEPH"}'), null);
    const out = [line, "{", '  "verb": "START_ZEPH",', '  "exit_code": 0', "}", "zephctl: a message"].join("\n");
    const { json, trace } = splitOutput(out);
    assert.equal(trace.length, 1);
    assert.equal(JSON.parse(json).exit_code, 0);
});

test("zephctl's reports", () => {
    assert.equal(parseReport("", 1).error.message, "zephctl printed no report (exit status 1)");
    assert.match(parseReport("{not json", 1).error.message, /not JSON/);
    const failed = parseReport(JSON.stringify({ error: { message: "no", exit_status: 2, problems: [{ file: "-", line: 3, key: "node.x", message: "unknown key" }] } }), 2);
    assert.deepEqual(failed.error.problems, [{ file: "-", line: 3, key: "node.x", message: "unknown key" }]);
    // Every shape of a differing field reads as {field, node, requested}.
    const want = { field: "cp_alias", node: "RUN", requested: "ASKED" };
    assert.deepEqual(differenceOf({ field: "cp_alias", node: "RUN", requested: "ASKED" }), want);
    assert.deepEqual(differenceOf({ field: "cp_alias", node: "RUN", file: "ASKED" }), want);
    assert.deepEqual(differenceOf({ field: "cp_alias", from: "ASKED", to: "RUN" }), want);
    const v = verbOf({ verb: "START_ZEPH", exit_code: 1, primary_rc_name: "PRC_ZEPH_FAILURE", secondary_rc_name: "SRC_CONFIG_FAILED", changes: [{ field: "cp_alias", before: "", after: "CP1" }], cause: { message: "QVSETUP.EXE was not found", program: "QVSETUP.EXE" } });
    assert.equal(v.ok, false);
    assert.equal(v.codes, "PRC_ZEPH_FAILURE/SRC_CONFIG_FAILED");
    assert.deepEqual(v.completions, [{ field: "cp_alias", before: "", after: "CP1" }]);
    assert.deepEqual(v.cause.detail, [{ key: "program", value: "QVSETUP.EXE" }]);
});

test("form values become separate arguments", () => {
    const table = [["fqcp_name", "--fqcp-name"], ["cp_alias", "--cp-alias"], ["ip_address_mask", "--mask"]];
    // A value that looks like an option, or holds a shell's characters,
    // stays inside its own argument.
    assert.deepEqual(optionArgs(table, { fqcp_name: " NETA.CP1 ", cp_alias: "", ip_address_mask: "--help; rm -rf /" }),
                     ["--fqcp-name=NETA.CP1", "--mask=--help; rm -rf /"]);
});
