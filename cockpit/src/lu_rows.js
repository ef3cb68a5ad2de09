// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The rows a table shows: filtered, sorted, one page of them. Works on
// plain records so that ten thousand LUs cost a filter and a sort, and the
// document holds one page.

export const PAGE_SIZE = 50;

// matches: a row matches when any of the given columns holds the filter
// text, without regard to case.
function matches(row, columns, needle) {
    for (const c of columns) {
        const v = row[c];
        const s = Array.isArray(v) ? v.join(" ") : String(v ?? "");
        if (s.toLowerCase().includes(needle)) return true;
    }
    return false;
}

export function viewRows(rows, { columns, filter = "", sortKey, descending = false, page = 1, pageSize = PAGE_SIZE }) {
    const needle = filter.trim().toLowerCase();
    let shown = needle ? rows.filter(r => matches(r, columns, needle)) : rows.slice();
    if (sortKey) {
        const dir = descending ? -1 : 1;
        const key = r => {
            const v = r[sortKey];
            return Array.isArray(v) ? v.join(" ") : String(v ?? "");
        };
        shown.sort((a, b) => {
            const ka = key(a);
            const kb = key(b);
            return ka < kb ? -dir : ka > kb ? dir : 0;
        });
    }
    const total = shown.length;
    const pages = Math.max(1, Math.ceil(total / pageSize));
    const current = Math.min(Math.max(1, page), pages);
    shown = shown.slice((current - 1) * pageSize, current * pageSize);
    return { rows: shown, total, pages, page: current };
}
