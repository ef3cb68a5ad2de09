// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// A verb's form, built from zephctl's vocabulary: one input per field of
// the verb's block, with the field's width, range, default and help as
// zephctl publishes them. The page adds only its words: each field's label.
import { h } from "./dom.js";
import { field } from "./ui.js";

const _ = cockpit.gettext;

// The labels, by field name; a field zephctl adds later is shown under
// its own name until it gets one here.
const LABELS = {
    fqcp_name: () => _("Control point (NETID.NAME)"),
    cp_alias: () => _("Control point alias"),
    ip_address_mask: () => _("Address mask"),
    domain_name_suffix: () => _("Domain suffix"),
    connection_retry_secs: () => _("Connection retry (s)"),
    unacked_dg_retry_secs: () => _("Unacknowledged datagram retry (s)"),
    unsent_dg_retry_secs: () => _("Unsent datagram retry (s)"),
    inactivity_timer_secs: () => _("Inactivity timer (s)"),
    conwait_secs: () => _("Connection wait (s)"),
    update_cfg_file: () => _("Update the configuration file"),
    key: () => _("Key"),
    lu_name: () => _("LU name"),
    lu_alias: () => _("Alias"),
    nau_address: () => _("NAU address"),
    external_support: () => _("External support"),
    host_link_name: () => _("Host link"),
    lu_model_name: () => _("Model"),
    register_to_dns: () => _("Register to DNS"),
    fqplu_name: () => _("Partner LU name (NETID.NAME)"),
    plu_alias: () => _("Alias"),
    plu_un_name: () => _("Uninterpreted name"),
    max_mc_ll_send_size: () => _("Largest send size"),
    conv_security_ver: () => _("Conversation security"),
    parallel_sess_supp: () => _("Parallel sessions"),
    default_routing_preference: () => _("Routing preference"),
    partner_hostname: () => _("Partner host name"),
    partner_ip_addr: () => _("Partner address"),
    alt_aliases: () => _("Alternate aliases"),
    alt_alias: () => _("Alternate aliases"),
};

export const labelOf = name => (LABELS[name] ? LABELS[name]() : name);

// A list field: its values apart by spaces or commas.
const isList = f => f.name === "alt_alias" || f.name === "alt_aliases";

// helpOf: the field's help and its default, as zephctl words them.
export function helpOf(f) {
    const parts = [];
    if (f.help) parts.push(f.help);
    // zephctl's help may name the default already ("absent: the LU name").
    const said = f.defaultText.replace(/^Empty( or 0)?: /, "").toLowerCase();
    if (f.defaultText && !(f.help && said && f.help.toLowerCase().includes(said))) parts.push(f.defaultText);
    else if (f.defaultValue !== "") parts.push(cockpit.format(_("Empty: $0"), f.defaultValue));
    return parts.join(". ");
}

// checkOf: why a typed value cannot be sent, or "" (the library checks
// the rest when the dry run completes the request).
export function checkOf(f, value) {
    const v = String(value ?? "").trim();
    if (v === "") return f.required ? _("Required") : "";
    if (f.kind === "number") {
        if (!/^\d+$/.test(v)) return _("A whole number");
        const n = Number(v);
        if ((f.min !== null && n < f.min) || (f.max !== null && n > f.max)) return cockpit.format(_("From $0 to $1"), f.min ?? 0, f.max ?? "");
    }
    // The width of a name or a text is its bytes; an address's is the
    // binary field's, not the typed text's.
    const textual = f.kind === "name" || f.kind === "text";
    if (textual && f.width !== null && !isList(f) && new TextEncoder().encode(v).length > f.width) return cockpit.format(_("At most $0 bytes"), f.width);
    return "";
}

// makeVocabForm: {main, more, inputs, fields, values(), fill(values)}.
// Secret fields (the key) are left to the caller: it goes by the
// environment, never as an option.
export function makeVocabForm(block, { idPrefix, onInput }) {
    const inputs = {};
    // A field without an option (a count the verb's arguments make) is
    // not typed in.
    const fields = block.fields.filter(f => f.kind !== "secret" && f.option);
    const main = [];
    const more = [];
    for (const f of fields) {
        const ui = field(labelOf(f.name) + (f.required ? " *" : ""), {
            id: idPrefix + f.name,
            help: helpOf(f),
            type: f.kind === "number" ? "number" : "text",
            onInput: ev => onInput(f, ev.target.value),
        });
        ui.group.dataset.field = f.name;
        if (f.kind === "number") {
            if (f.min !== null) ui.input.min = String(f.min);
            if (f.max !== null) ui.input.max = String(f.max);
        } else if ((f.kind === "name" || f.kind === "text") && f.width !== null && !isList(f)) {
            ui.input.maxLength = f.width;
        }
        if (f.required) ui.input.required = true;
        if (f.defaultValue !== "" && f.kind !== "number") ui.input.placeholder = f.defaultValue;
        inputs[f.name] = { ...ui, field: f };
        // The numbers (timers, the node's own settings) serve most people
        // at their defaults: folded away.
        (f.kind === "number" ? more : main).push(ui.group);
    }
    return {
        main,
        more,
        inputs,
        fields,
        values() {
            const out = {};
            for (const [name, ui] of Object.entries(inputs)) {
                const v = ui.input.value;
                out[name] = isList(ui.field) ? v.split(/[\s,]+/).filter(a => a !== "") : v;
            }
            return out;
        },
        fill(values) {
            for (const [name, v] of Object.entries(values)) {
                if (inputs[name] && v !== undefined && v !== null) inputs[name].input.value = Array.isArray(v) ? v.join(" ") : String(v);
            }
        },
        helpText: name => (inputs[name] ? helpOf(inputs[name].field) : ""),
    };
}

export const moreFields = (title, groups) => (groups.length ? h("details", { class: "zeph-more" }, h("summary", {}, title), groups) : null);
