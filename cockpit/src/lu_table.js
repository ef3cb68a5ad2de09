// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// A table of LUs: a filter, sortable columns (buttons in the headers, the
// order announced through aria-sort) and pages.
import { h, replace } from "./dom.js";
import { button, EMPTY } from "./ui.js";
import { viewRows } from "./lu_rows.js";

const _ = cockpit.gettext;

// The first time any table shows rows, once it is painted: the figure the
// benchmark notes give for a node with many LUs.
let painted = false;
function markFirstPaint() {
    if (painted) return;
    painted = true;
    requestAnimationFrame(() => setTimeout(() => performance.mark("zeph-first-table-paint"), 0));
}

// cellText: a list joined; nothing shown as a dash, not as a blank that
// looks like a fault.
function cellText(v) {
    const s = Array.isArray(v) ? v.join(", ") : String(v ?? "");
    return s === "" ? EMPTY : s;
}

// makeLuTable: columns are [{key, title}]; actions(row) gives the row's
// buttons. Returns {element, setRows(rows)}.
export function makeLuTable({ id, caption, columns, actions }) {
    const view = { filter: "", sortKey: columns[0].key, descending: false, page: 1 };
    let rows = [];
    const filterInput = h("input", {
        class: "pf-v6-c-text-input-group__text-input",
        id: id + "-filter",
        type: "search",
        placeholder: _("Filter by name or alias"),
        "aria-label": caption + ": " + _("filter"),
        oninput: ev => {
            view.filter = ev.target.value;
            view.page = 1;
            render();
        },
    });
    const count = h("span", { class: "zeph-count", id: id + "-count", "aria-live": "polite" });
    const thead = h("thead", { class: "pf-v6-c-table__thead" });
    const tbody = h("tbody", { class: "pf-v6-c-table__tbody" });
    const pager = h("nav", { class: "zeph-pager", "aria-label": caption + ": " + _("pages") });
    const table = h("table", { class: "pf-v6-c-table pf-m-compact pf-m-grid-md", id, "aria-label": caption },
                    thead, tbody);
    const element = h("div", { class: "zeph-lu-table" },
                      h("div", { class: "pf-v6-c-toolbar zeph-toolbar" },
                        h("span", { class: "pf-v6-c-text-input-group zeph-filter" },
                          h("span", { class: "pf-v6-c-text-input-group__main" },
                            h("span", { class: "pf-v6-c-text-input-group__text" }, filterInput))),
                        count),
                      table, pager);

    function headerCell(col) {
        const sorted = view.sortKey === col.key;
        return h("th", {
            class: "pf-v6-c-table__th pf-v6-c-table__sort" + (sorted ? " pf-m-selected" : ""),
            scope: "col",
            "aria-sort": sorted ? (view.descending ? "descending" : "ascending") : "none",
        },
        h("button", {
            class: "pf-v6-c-table__button",
            type: "button",
            "data-sort": col.key,
            onclick: () => {
                if (view.sortKey === col.key) view.descending = !view.descending;
                else {
                    view.sortKey = col.key;
                    view.descending = false;
                }
                render();
            },
        },
        h("span", { class: "pf-v6-c-table__button-content" },
          h("span", { class: "pf-v6-c-table__text" }, col.title),
          h("span", { class: "pf-v6-c-table__sort-indicator", "aria-hidden": "true" },
            sorted ? (view.descending ? "▼" : "▲") : "↕"))));
    }

    function render() {
        const v = viewRows(rows, { columns: columns.map(c => c.key), ...view });
        view.page = v.page;
        replace(thead, h("tr", { class: "pf-v6-c-table__tr" }, columns.map(headerCell),
                         h("th", { class: "pf-v6-c-table__th", scope: "col" },
                           h("span", { class: "pf-v6-screen-reader" }, _("Actions")))));
        if (v.rows.length === 0) {
            replace(tbody, h("tr", { class: "pf-v6-c-table__tr" },
                             h("td", { class: "pf-v6-c-table__td zeph-empty", colspan: columns.length + 1 },
                               rows.length === 0 ? _("None defined") : _("No LU matches the filter"))));
        } else {
            replace(tbody, v.rows.map(r => h("tr", { class: "pf-v6-c-table__tr", "data-name": r.name },
                                            columns.map(c => h("td", { class: "pf-v6-c-table__td", "data-label": c.title },
                                                               cellText(r[c.key]))),
                                            h("td", { class: "pf-v6-c-table__td pf-v6-c-table__action" }, actions(r)))));
            markFirstPaint();
        }
        count.textContent = cockpit.format(_("$0 of $1"), v.total, rows.length);
        replace(pager,
                button(_("Previous"), {
                    variant: "plain",
                    disabled: v.page <= 1,
                    onclick: () => { view.page--; render() }
                }),
                h("span", { class: "zeph-page" }, cockpit.format(_("Page $0 of $1"), v.page, v.pages)),
                button(_("Next"), {
                    variant: "plain",
                    disabled: v.page >= v.pages,
                    onclick: () => { view.page++; render() }
                }));
    }

    return {
        element,
        setRows(newRows) {
            rows = newRows;
            render();
        },
    };
}
