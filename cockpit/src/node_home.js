// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node home as the service finds it: DPATH from /etc/default/zeph
// (read as systemd reads an EnvironmentFile), /var/lib/zeph without one.

export const DEFAULTS_FILE = "/etc/default/zeph";
export const DEFAULT_HOME = "/var/lib/zeph";
export const STATE_FILE = "/etc/zeph/node.yml";

// unquote: one EnvironmentFile value: "..." and '...' quoting, and the
// backslash escapes systemd knows inside double quotes.
function unquote(value) {
    let out = "";
    let quote = null;
    for (let i = 0; i < value.length; i++) {
        const c = value[i];
        if (quote === null) {
            if (c === '"' || c === "'") quote = c;
            else if (c === "\\" && i + 1 < value.length) out += value[++i];
            else out += c;
        } else if (c === quote) {
            quote = null;
        } else if (quote === '"' && c === "\\" && i + 1 < value.length) {
            out += value[++i];
        } else {
            out += c;
        }
    }
    return out;
}

// environmentFileValue: the last assignment of NAME in the file's text,
// or null. Comments start with '#' or ';'; a line ending in '\' goes on.
export function environmentFileValue(content, name) {
    if (!content) return null;
    const lines = content.replace(/\\\n/g, "").split("\n");
    let found = null;
    for (const raw of lines) {
        const line = raw.trim();
        if (line === "" || line.startsWith("#") || line.startsWith(";")) continue;
        const m = /^(?:export\s+)?([A-Za-z_][A-Za-z0-9_]*)\s*=\s*(.*)$/.exec(line);
        if (m && m[1] === name) found = unquote(m[2].trim());
    }
    return found;
}

// homeFromDefaults: the node home the unit would use.
export function homeFromDefaults(content) {
    const v = environmentFileValue(content, "DPATH");
    return v === null || v === "" ? DEFAULT_HOME : v;
}

// findHome: reads /etc/default/zeph; resolves {home, source}.
export function findHome() {
    return cockpit.file(DEFAULTS_FILE).read()
            .then(content => ({
                home: homeFromDefaults(content),
                source: content === null ? null : DEFAULTS_FILE,
            }))
            .catch(() => ({ home: DEFAULT_HOME, source: null }));
}
