// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// A gettext catalogue (.po) as the script Cockpit loads for a page's
// translations: cockpit.locale() given {"": {plural-forms, language,
// language-direction}, "msgid": [msgid_plural | null, msgstr...]}, a key
// with a context being "context\u0004msgid". Untranslated and fuzzy entries
// are left out, so that the page shows its own words for them.
import gettextParser from "gettext-parser";

const RTL = new Set(["ar", "fa", "he", "ur"]);

// pluralFunction: the header's plural expression as a function's text.
// The expression comes from our own catalogue, checked to be nothing but
// the C expression gettext allows.
function pluralFunction(header) {
    const m = /plural\s*=\s*([^;]+);?/.exec(header || "");
    const expr = m ? m[1].trim() : "n != 1";
    if (!/^[n0-9\s()?:%!=<>&|+-]+$/.test(expr)) throw new Error("catalogue: a plural expression that is not one: " + expr);
    return "function(n) { return Number(" + expr + "); }";
}

export function catalogueEntries(poText) {
    const po = gettextParser.po.parse(poText);
    const out = {};
    for (const [context, entries] of Object.entries(po.translations)) {
        for (const [id, e] of Object.entries(entries)) {
            if (id === "") continue;
            if ((e.comments && /\bfuzzy\b/.test(e.comments.flag || "")) || !e.msgstr.some(t => t !== "")) continue;
            out[(context ? context + "\u0004" : "") + id] = [e.msgid_plural || null, ...e.msgstr];
        }
    }
    return { entries: out, headers: po.headers };
}

export function catalogueScript(poText, lang) {
    const { entries, headers } = catalogueEntries(poText);
    const base = lang.split(/[_-]/)[0];
    const head = '{"": {"plural-forms": ' + pluralFunction(headers["Plural-Forms"] || headers["plural-forms"]) +
        ', "language": ' + JSON.stringify(lang) + ', "language-direction": ' + JSON.stringify(RTL.has(base) ? "rtl" : "ltr") + "}";
    const body = Object.entries(entries).map(([k, v]) => ",\n " + JSON.stringify(k) + ": " + JSON.stringify(v)).join("");
    return "cockpit.locale(" + head + body + "\n});\n";
}
