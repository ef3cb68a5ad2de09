// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// PatternFly's components as the page uses them, built from elements.
import { h, uid } from "./dom.js";

const _ = cockpit.gettext;

export function button(label, { variant = "secondary", onclick, disabled, type = "button", ...attrs } = {}) {
    return h("button", {
        class: "pf-v6-c-button pf-m-" + variant,
        type,
        onclick,
        disabled: !!disabled,
        ...attrs,
    }, h("span", { class: "pf-v6-c-button__text" }, label));
}

// The one empty value of the page: facts and cells the node does not have.
export const EMPTY = "—";

const SVG = "http://www.w3.org/2000/svg";

function svg(tag, attrs, ...children) {
    const el = document.createElementNS(SVG, tag);
    for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, v);
    for (const c of children) el.append(c);
    return el;
}

// The alerts' icons, drawn here: a circle with a tick, an exclamation mark
// or an "i", and a triangle with an exclamation mark for a warning.
function alertIcon(variant) {
    const mark = { fill: "none", stroke: "var(--pf-t--global--background--color--primary--default, #fff)", "stroke-width": "2.2", "stroke-linecap": "round", "stroke-linejoin": "round" };
    let shape;
    if (variant === "warning") {
        shape = [svg("path", { d: "M10 1.5 L19 18 L1 18 Z", fill: "currentColor" }),
            svg("path", { ...mark, d: "M10 7 V11.5 M10 14.6 V14.7" })];
    } else {
        const glyph = { success: "M5.8 10.3 L8.8 13.2 L14.2 7.2", danger: "M10 5.5 V11 M10 14.3 V14.4", info: "M10 9 V14.5 M10 5.7 V5.8" }[variant] || "M10 9 V14.5 M10 5.7 V5.8";
        shape = [svg("circle", { cx: "10", cy: "10", r: "9", fill: "currentColor" }), svg("path", { ...mark, d: glyph })];
    }
    return h("div", { class: "pf-v6-c-alert__icon" },
             svg("svg", { viewBox: "0 0 20 20", width: "1em", height: "1em", "aria-hidden": "true", class: "zeph-alert-icon" }, ...shape));
}

// alert: variant is "success", "danger", "warning", "info" or "custom".
export function alert(variant, title, ...body) {
    return h("div", {
        class: "pf-v6-c-alert pf-m-inline pf-m-" + variant,
        role: variant === "danger" ? "alert" : "status",
    },
    alertIcon(variant),
    h("p", { class: "pf-v6-c-alert__title" },
      h("span", { class: "pf-v6-screen-reader" }, variantName(variant) + ": "), title),
    body.length ? h("div", { class: "pf-v6-c-alert__description" }, ...body) : null);
}

// emptyState: what stands in a view's place when there is nothing to show.
export function emptyState(id, title, ...lines) {
    return h("div", { class: "pf-v6-c-empty-state", id },
             h("div", { class: "pf-v6-c-empty-state__content" },
               h("div", { class: "pf-v6-c-empty-state__header" },
                 h("div", { class: "pf-v6-c-empty-state__title" },
                   h("h2", { class: "pf-v6-c-empty-state__title-text" }, title))),
               h("div", { class: "pf-v6-c-empty-state__body" }, lines.filter(l => l).map(l => h("p", {}, l)))));
}

function variantName(variant) {
    return { success: _("Success"), danger: _("Error"), warning: _("Warning"), info: _("Information") }[variant] || "";
}

export function card(title, ...body) {
    const id = uid("card");
    return h("section", { class: "pf-v6-c-card zeph-card", "aria-labelledby": id },
             h("div", { class: "pf-v6-c-card__title" }, h("h2", { class: "pf-v6-c-card__title-text", id }, title)),
             h("div", { class: "pf-v6-c-card__body" }, ...body));
}

// descriptionList: [term, value, key] rows; in two columns on a wide
// screen, each term beside its value.
export function descriptionList(rows, { id, columns = 1 } = {}) {
    const cls = "pf-v6-c-description-list pf-m-horizontal pf-m-compact zeph-facts" + (columns === 2 ? " pf-m-2-col-on-lg" : "");
    return h("dl", { class: cls, id },
             rows.map(([term, value, key]) => h("div", { class: "pf-v6-c-description-list__group", "data-key": key },
                                                h("dt", { class: "pf-v6-c-description-list__term" },
                                                  h("span", { class: "pf-v6-c-description-list__text" }, term)),
                                                h("dd", { class: "pf-v6-c-description-list__description" },
                                                  h("div", { class: "pf-v6-c-description-list__text" }, value)))));
}

export function label(textIn, color) {
    return h("span", { class: "pf-v6-c-label pf-m-" + color },
             h("span", { class: "pf-v6-c-label__content" }, h("span", { class: "pf-v6-c-label__text" }, textIn)));
}

// field: a labelled text input with its helper text below.
export function field(labelText, { id, value = "", placeholder, help, type = "text", onInput, autocomplete = "off" }) {
    const helpId = id + "-help";
    const input = h("input", {
        id,
        name: id,
        type,
        value,
        placeholder,
        autocomplete,
        spellcheck: "false",
        "aria-describedby": helpId,
        oninput: onInput,
    });
    const helper = h("div", { class: "pf-v6-c-helper-text", id: helpId, "aria-live": "polite" },
                     help ? h("div", { class: "pf-v6-c-helper-text__item" },
                              h("span", { class: "pf-v6-c-helper-text__item-text" }, help))
                         : null);
    const group = h("div", { class: "pf-v6-c-form__group" },
                    h("div", { class: "pf-v6-c-form__group-label" },
                      h("label", { class: "pf-v6-c-form__label", for: id },
                        h("span", { class: "pf-v6-c-form__label-text" }, labelText))),
                    h("div", { class: "pf-v6-c-form__group-control" },
                      h("span", { class: "pf-v6-c-form-control" }, input), helper));
    return { group, input, helper };
}

export function setHelp(helper, textIn, variant) {
    helper.replaceChildren();
    if (!textIn) return;
    helper.append(h("div", { class: "pf-v6-c-helper-text__item" + (variant ? " pf-m-" + variant : "") },
                    h("span", { class: "pf-v6-c-helper-text__item-text" }, textIn)));
}

// diffBlock: a unified diff, its added and removed lines marked (and named
// for screen readers, which do not see colours).
export function diffBlock(diff, { id } = {}) {
    const lines = diff.split("\n");
    if (lines.length && lines[lines.length - 1] === "") lines.pop();
    return h("div", { class: "pf-v6-c-code-block zeph-diff", id },
             h("div", { class: "pf-v6-c-code-block__content" },
               h("pre", { class: "pf-v6-c-code-block__pre", "aria-label": _("Differences") },
                 h("code", { class: "pf-v6-c-code-block__code" },
                   lines.map(line => {
                       let cls = "";
                       if (line.startsWith("+++") || line.startsWith("---")) cls = "zeph-diff-file";
                       else if (line.startsWith("+")) cls = "zeph-diff-add";
                       else if (line.startsWith("-")) cls = "zeph-diff-del";
                       else if (line.startsWith("@@")) cls = "zeph-diff-hunk";
                       return h("span", { class: "zeph-diff-line " + cls }, line + "\n");
                   })))));
}

// differencesTable: differing fields as {field, node, requested}: the
// node's value and the one asked for.
export function differencesTable(diffs, { id } = {}) {
    return h("table", { class: "pf-v6-c-table pf-m-compact zeph-differences", id, "aria-label": _("Differing fields") },
             h("thead", { class: "pf-v6-c-table__thead" },
               h("tr", { class: "pf-v6-c-table__tr" },
                 [_("Field"), _("Node"), _("Requested")].map(t => h("th", { class: "pf-v6-c-table__th", scope: "col" }, t)))),
             h("tbody", { class: "pf-v6-c-table__tbody" },
               diffs.map(d => h("tr", { class: "pf-v6-c-table__tr" },
                                h("td", { class: "pf-v6-c-table__td" }, d.field),
                                h("td", { class: "pf-v6-c-table__td zeph-diff-del" }, d.node),
                                h("td", { class: "pf-v6-c-table__td zeph-diff-add" }, d.requested)))));
}

// A confirmation: the native dialog keeps the focus inside and closes on
// Escape. Resolves true when the user confirms.
export function confirm(title, body, confirmLabel, variant = "danger") {
    return new Promise(resolve => {
        const titleId = uid("dialog-title");
        let answer = false;
        const dialog = h("dialog", { class: "pf-v6-c-modal-box pf-m-sm zeph-dialog", "aria-labelledby": titleId },
                         h("header", { class: "pf-v6-c-modal-box__header" },
                           h("h1", { class: "pf-v6-c-modal-box__title", id: titleId }, title)),
                         h("div", { class: "pf-v6-c-modal-box__body" }, body),
                         h("footer", { class: "pf-v6-c-modal-box__footer" },
                           button(confirmLabel, {
                               variant,
                               id: "confirm-yes",
                               onclick: () => { answer = true; dialog.close() }
                           }),
                           button(_("Cancel"), { variant: "link", id: "confirm-no", onclick: () => dialog.close() })));
        dialog.addEventListener("close", () => {
            dialog.remove();
            resolve(answer);
        });
        document.body.append(dialog);
        dialog.showModal();
        dialog.querySelector("#confirm-no").focus();
    });
}

// shortTime: an event's RFC 3339 time as the clock time it was, to the
// millisecond; the date is the action's.
export function shortTime(t) {
    const m = /T(\d\d:\d\d:\d\d(?:\.\d{1,3})?)/.exec(t || "");
    return m ? m[1] : t;
}

export function eventsList(events, { id } = {}) {
    if (!events || events.length === 0) return h("p", { id }, _("The library wrote no events."));
    return h("table", { class: "pf-v6-c-table pf-m-compact zeph-events", id, "aria-label": _("The library's events") },
             h("thead", { class: "pf-v6-c-table__thead" },
               h("tr", { class: "pf-v6-c-table__tr" },
                 [_("Time"), _("Verb"), _("Event"), _("Details")].map(t => h("th", { class: "pf-v6-c-table__th", scope: "col" }, t)))),
             h("tbody", { class: "pf-v6-c-table__tbody" },
               events.map(e => h("tr", { class: "pf-v6-c-table__tr" + (e.event === "failure" ? " zeph-failure" : "") },
                                 h("td", { class: "pf-v6-c-table__td zeph-time" }, h("time", { datetime: e.time }, shortTime(e.time))),
                                 h("td", { class: "pf-v6-c-table__td" }, e.verb),
                                 h("td", { class: "pf-v6-c-table__td" }, e.event),
                                 h("td", { class: "pf-v6-c-table__td" },
                                   e.fields.map(f => h("span", { class: "zeph-kv" }, f.key + "=" + f.value)))))));
}

export function causeBlock(cause) {
    if (!cause) return null;
    return h("div", { class: "zeph-cause" },
             h("p", { class: "zeph-cause-message" }, cause.message),
             cause.detail.length
                 ? h("ul", { class: "zeph-cause-detail" }, cause.detail.map(d => h("li", {}, d.key + ": " + d.value)))
                 : null);
}
