// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The local and partner LUs: a table of each, a define form that shows the
// completed name and alias as the user types (zephctl's dry run), and a
// confirmed delete.
import { h, replace } from "./dom.js";
import { alert, button, card, causeBlock, confirm, field, setHelp } from "./ui.js";
import { makeLuTable } from "./lu_table.js";
import * as zephctl from "./zephctl.js";

const _ = cockpit.gettext;

const KINDS = {
    local: {
        title: () => _("Local LUs"),
        defineTitle: () => _("Define a local LU"),
        verb: "DEFINE_LOCAL_LU_ZEPH",
        columns: () => [
            { key: "name", title: _("LU name") },
            { key: "alias", title: _("Alias") },
            { key: "hostLink", title: _("Host link") },
            { key: "model", title: _("Model") },
        ],
        fields: () => [
            ["lu_name", _("LU name"), _("Up to 8 characters; '*' is filled from the local address")],
            ["lu_alias", _("Alias"), _("Empty: the LU name")],
            ["ip_address_mask", _("Address mask"), _("Dotted or /N; empty: 0.0.0.0")],
        ],
        nameField: "lu_name",
        aliasField: "lu_alias",
        rows: s => s.localLus,
    },
    partner: {
        title: () => _("Partner LUs"),
        defineTitle: () => _("Define a partner LU"),
        verb: "DEFINE_PARTNER_LU",
        columns: () => [
            { key: "name", title: _("Partner LU name") },
            { key: "alias", title: _("Alias") },
            { key: "altAliases", title: _("Alternate aliases") },
            { key: "address", title: _("Partner address") },
        ],
        fields: () => [
            ["fqplu_name", _("Partner LU name (NETID.NAME)"), _("'*' is filled from the partner's address")],
            ["plu_alias", _("Alias"), _("Empty: the name part")],
            ["ip_address_mask", _("Address mask"), _("Dotted or /N")],
            ["partner_hostname", _("Partner host name"), _("Resolved when the name holds '*'")],
            ["partner_ip_addr", _("Partner address"), _("A.B.C.D; used without a host name")],
            ["alt_aliases", _("Alternate aliases"), _("Separated by spaces or commas")],
        ],
        nameField: "fqplu_name",
        aliasField: "plu_alias",
        rows: s => s.partnerLus,
    },
};

function valuesOf(inputs) {
    const values = {};
    for (const [k, f] of Object.entries(inputs)) values[k] = f.input.value;
    values.alt_aliases = (values.alt_aliases || "").split(/[\s,]+/).filter(a => a !== "");
    return values;
}

// failureText: why zephctl or the verb refused, in one line.
function failureText(r, v) {
    if (r.error) return r.error.message;
    if (!v) return _("zephctl printed no report");
    return v.codes + (v.meaning ? ": " + v.meaning : "");
}

function makeKind(app, kind) {
    const k = KINDS[kind];
    const outcome = h("div", { id: kind + "-outcome", "aria-live": "polite" });
    const preview = h("p", { id: kind + "-preview", class: "zeph-preview", "aria-live": "polite" });
    const inputs = {};
    let timer = null;
    let generation = 0;
    let lastOk = false;

    async function remove(row) {
        const ok = await confirm(cockpit.format(_("Delete $0?"), row.name),
                                 _("The node forgets this definition. Conversations that use it end."),
                                 _("Delete"));
        if (!ok) return;
        const r = await app.call(() => zephctl.deleteLu(app.home, row.name));
        if (r.error) {
            replace(outcome, alert("danger", cockpit.format(_("$0 was not deleted"), row.name), r.error.message));
        } else {
            replace(outcome, alert("success", r.report.changed
                ? cockpit.format(_("$0 is deleted."), r.report.name)
                : cockpit.format(_("$0 was not defined."), r.report.name)));
        }
        app.record(cockpit.format(_("Delete $0"), row.name), r, null);
        app.refresh();
    }

    const table = makeLuTable({
        id: kind + "-lus",
        caption: k.title(),
        columns: k.columns(),
        actions: row => button(_("Delete"), {
            variant: "secondary",
            disabled: !app.admin,
            title: app.admin ? null : _("Needs administrative access"),
            onclick: () => remove(row),
            "aria-label": cockpit.format(_("Delete $0"), row.name),
        }),
    });

    async function check() {
        const mine = ++generation;
        const values = valuesOf(inputs);
        if (!values[k.nameField].trim()) {
            replace(preview);
            lastOk = false;
            defineButton.disabled = true;
            return;
        }
        const r = await app.call(() => zephctl.defineDryRun(app.home, kind, values));
        if (mine !== generation) return;
        const v = zephctl.verbOf(r.report);
        for (const [key, , help] of k.fields()) setHelp(inputs[key].helper, help);
        lastOk = !r.error && v && v.ok;
        if (!lastOk) {
            const cause = r.error ? r.error.cause : v && v.cause;
            setHelp(inputs[k.nameField].helper, cause ? cause.message : failureText(r, v), "error");
            replace(preview, failureText(r, v));
            preview.dataset.state = "refused";
        } else {
            replace(preview, cockpit.format(_("Completed: $0, alias $1"), v.block[k.nameField] || "", v.block[k.aliasField] || ""),
                    " — ", v.changed ? _("this changes the node's definitions") : _("the node has this definition already"));
            preview.dataset.state = "ok";
        }
        defineButton.disabled = !app.admin || !lastOk;
    }

    function schedule() {
        clearTimeout(timer);
        defineButton.disabled = true;
        timer = setTimeout(check, 250);
    }

    async function define() {
        defineButton.disabled = true;
        const values = valuesOf(inputs);
        const r = await app.call(() => zephctl.define(app.home, kind, values));
        const v = zephctl.verbOf(r.report);
        app.record(k.verb, r, v);
        if (r.error || !v || !v.ok) {
            replace(outcome, alert("danger", _("The definition failed"), failureText(r, v),
                                   causeBlock(r.error ? r.error.cause : v && v.cause)));
        } else {
            replace(outcome, alert("success",
                                   v.changed
                                       ? cockpit.format(_("$0 is defined."), v.block[k.nameField])
                                       : cockpit.format(_("$0 was defined so already."), v.block[k.nameField])));
        }
        defineButton.disabled = !app.admin || !lastOk;
        app.refresh();
    }

    const defineButton = button(_("Define"), { variant: "primary", id: kind + "-define", disabled: true, type: "submit" });
    const form = h("form", {
        class: "pf-v6-c-form zeph-form",
        id: kind + "-form",
        "aria-label": k.defineTitle(),
        onsubmit: ev => {
            ev.preventDefault();
            if (!defineButton.disabled) define();
        },
    },
    k.fields().map(([key, labelText, help]) => {
        const f = field(labelText, { id: kind + "-" + key, help, onInput: schedule });
        inputs[key] = f;
        return f.group;
    }),
    preview,
    h("div", { class: "pf-v6-c-form__group pf-m-action" }, h("div", { class: "pf-v6-c-form__actions" }, defineButton)));

    const element = h("div", { class: "zeph-lu-kind" },
                      card(k.title(), table.element),
                      card(k.defineTitle(), form, outcome));
    let shownRows = null;
    return {
        element,
        render() {
            const rows = app.status ? k.rows(app.status) : [];
            // A new array from every status read; the table is drawn again
            // only then, or when the access changed.
            if (rows !== shownRows || table.admin !== app.admin) {
                shownRows = rows;
                table.admin = app.admin;
                table.setRows(rows);
            }
            defineButton.disabled = !app.admin || !lastOk;
        },
    };
}

export function makeLuView(app) {
    const local = makeKind(app, "local");
    const partner = makeKind(app, "partner");
    return {
        element: h("div", { id: "lus" }, local.element, partner.element),
        render() {
            local.render();
            partner.render();
        },
    };
}
