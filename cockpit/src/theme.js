// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Light or dark, as Cockpit's shell chooses: its "shell:style" setting
// ("auto", "light", "dark"; auto follows the browser), announced by the
// shell with the "cockpit-style" event on the page's window, and to other
// windows by the storage event.

const DARK_CLASS = "pf-v6-theme-dark";

function isDark(style) {
    const chosen = style || localStorage.getItem("shell:style") || "auto";
    if (chosen === "dark") return true;
    return chosen === "auto" && !!window.matchMedia && window.matchMedia("(prefers-color-scheme: dark)").matches;
}

function apply(style) {
    document.documentElement.classList.toggle(DARK_CLASS, isDark(style));
}

export function followShellTheme() {
    apply();
    window.addEventListener("storage", ev => {
        if (ev.key === "shell:style") apply();
    });
    // The shell sends the new setting to each page's own window.
    window.addEventListener("cockpit-style", ev => apply(ev.detail && ev.detail.style));
    if (window.matchMedia) window.matchMedia("(prefers-color-scheme: dark)").addEventListener("change", () => apply());
}
