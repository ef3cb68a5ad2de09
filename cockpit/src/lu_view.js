// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The local and partner LUs: a table of each, with a confirmed delete whose
// outcome shows above the table; a define form, built from zephctl's
// vocabulary, that shows the completed name and alias as the user types
// (zephctl's dry run) and its outcome below it.
import { h, replace } from "./dom.js";
import { alert, button, card, causeBlock, confirm, setHelp } from "./ui.js";
import { makeLuTable } from "./lu_table.js";
import { makeVocabForm, moreFields, checkOf } from "./vocab_form.js";
import * as zephctl from "./zephctl.js";

const _ = cockpit.gettext;

const KINDS = {
    local: {
        title: () => _("Local LUs"),
        defineTitle: () => _("Define a local LU"),
        verb: "DEFINE_LOCAL_LU_ZEPH",
        moreTitle: () => _("The node's own fields"),
        columns: () => [
            { key: "name", title: _("LU name") },
            { key: "alias", title: _("Alias") },
            { key: "hostLink", title: _("Host link") },
            { key: "model", title: _("Model") },
        ],
        nameField: "lu_name",
        aliasField: "lu_alias",
        rows: s => s.localLus,
    },
    partner: {
        title: () => _("Partner LUs"),
        defineTitle: () => _("Define a partner LU"),
        verb: "DEFINE_PARTNER_LU",
        moreTitle: () => _("The node's own fields"),
        columns: () => [
            { key: "name", title: _("Partner LU name") },
            { key: "alias", title: _("Alias") },
            { key: "altAliases", title: _("Alternate aliases") },
            { key: "address", title: _("Partner address") },
        ],
        nameField: "fqplu_name",
        aliasField: "plu_alias",
        rows: s => s.partnerLus,
    },
};

// failureText: why zephctl or the verb refused, in one line.
function failureText(r, v) {
    if (r.error) return r.error.message;
    if (!v) return _("zephctl printed no report");
    return v.codes + (v.meaning ? ": " + v.meaning : "");
}

function makeKind(app, kind) {
    const k = KINDS[kind];
    const tableOutcome = h("div", { id: kind + "-table-outcome", "aria-live": "polite" });
    const outcome = h("div", { id: kind + "-outcome", "aria-live": "polite" });
    const preview = h("p", { id: kind + "-preview", class: "zeph-preview", "aria-live": "polite" });
    const formHolder = h("div", {}, h("p", {}, _("Reading zephctl's vocabulary…")));
    let form = null;
    let timer = null;
    let generation = 0;
    let lastOk = false;

    async function remove(row) {
        const ok = await confirm(cockpit.format(_("Delete $0?"), row.name),
                                 _("The node forgets this definition. Conversations that use it end."),
                                 _("Delete"));
        if (!ok) return;
        await app.exclusive(async () => {
            const r = await app.call(() => zephctl.deleteLu(app.home, row.name));
            if (r.error) {
                replace(tableOutcome, alert("danger", cockpit.format(_("$0 was not deleted"), row.name), r.error.message));
            } else {
                replace(tableOutcome, alert("success", r.report.changed
                    ? cockpit.format(_("$0 is deleted."), r.report.name)
                    : cockpit.format(_("$0 was not defined."), r.report.name)));
            }
            app.record(cockpit.format(_("Delete $0"), row.name), r, null);
            await app.refresh();
        });
    }

    const table = makeLuTable({
        id: kind + "-lus",
        caption: k.title(),
        columns: k.columns(),
        actions: row => button(_("Delete"), {
            variant: "secondary",
            disabled: !app.mayAct(),
            title: app.admin ? null : _("Needs administrative access"),
            onclick: () => remove(row),
            "aria-label": cockpit.format(_("Delete $0"), row.name),
        }),
    });

    function resetHelp() {
        for (const [name, ui] of Object.entries(form.inputs)) setHelp(ui.helper, form.helpText(name));
    }

    async function check() {
        const mine = ++generation;
        const values = form.values();
        resetHelp();
        if (!String(values[k.nameField] || "").trim()) {
            replace(preview);
            delete preview.dataset.state;
            lastOk = false;
            defineButton.disabled = true;
            return;
        }
        for (const f of form.fields) {
            const why = checkOf(f, values[f.name]);
            if (why) {
                setHelp(form.inputs[f.name].helper, why, "error");
                replace(preview, why);
                preview.dataset.state = "refused";
                lastOk = false;
                defineButton.disabled = true;
                return;
            }
        }
        const r = await app.call(() => zephctl.defineDryRun(app.home, kind, form.fields, values));
        if (mine !== generation) return;
        const v = zephctl.verbOf(r.report);
        lastOk = !r.error && v && v.ok;
        if (!lastOk) {
            const cause = r.error ? r.error.cause : v && v.cause;
            setHelp(form.inputs[k.nameField].helper, cause ? cause.message : failureText(r, v), "error");
            replace(preview, failureText(r, v));
            preview.dataset.state = "refused";
        } else {
            replace(preview, cockpit.format(_("Completed: $0, alias $1"), v.block[k.nameField] || "", v.block[k.aliasField] || ""),
                    " — ", v.changed ? _("defining it changes the node's definitions") : _("the node has this definition already"));
            preview.dataset.state = "ok";
        }
        defineButton.disabled = !app.mayAct() || !lastOk;
    }

    function schedule() {
        clearTimeout(timer);
        defineButton.disabled = true;
        replace(outcome);
        timer = setTimeout(check, 250);
    }

    async function define() {
        await app.exclusive(async () => {
            defineButton.disabled = true;
            const r = await app.call(() => zephctl.define(app.home, kind, form.fields, form.values()));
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
                // The preview spoke of a definition still to make.
                replace(preview);
                delete preview.dataset.state;
                lastOk = false;
            }
            await app.refresh();
        });
    }

    const defineButton = button(_("Define"), { variant: "primary", id: kind + "-define", disabled: true, type: "submit" });

    function build(block) {
        form = makeVocabForm(block, { idPrefix: kind + "-", onInput: schedule });
        replace(formHolder, h("form", {
            class: "pf-v6-c-form zeph-form",
            id: kind + "-form",
            "aria-label": k.defineTitle(),
            onsubmit: ev => {
                ev.preventDefault();
                if (!defineButton.disabled) define();
            },
        },
        form.main,
        moreFields(k.moreTitle(), form.more),
        preview,
        h("div", { class: "pf-v6-c-form__group pf-m-action" }, h("div", { class: "pf-v6-c-form__actions" }, defineButton))));
    }

    const element = h("div", { class: "zeph-lu-kind" },
                      card(k.title(), tableOutcome, table.element),
                      card(k.defineTitle(), formHolder, outcome));
    let shownRows = null;
    let shownMay = null;
    return {
        element,
        render() {
            if (!form && app.vocabulary) {
                const block = app.vocabulary.blocks[k.verb];
                if (block) build(block);
                else replace(formHolder, alert("danger", cockpit.format(_("zephctl's vocabulary has no $0 block"), k.verb)));
            } else if (!form && app.vocabularyProblem) {
                replace(formHolder, alert("danger", _("The define form needs zephctl's vocabulary"), app.vocabularyProblem));
            }
            const rows = app.status ? k.rows(app.status) : [];
            // A new array from every status read; the table is drawn again
            // only then, or when the actions' access changed.
            if (rows !== shownRows || shownMay !== app.mayAct()) {
                shownRows = rows;
                shownMay = app.mayAct();
                table.setRows(rows);
            }
            defineButton.disabled = !app.mayAct() || !lastOk;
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
