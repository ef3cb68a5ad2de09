// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Tabs as the ARIA tab pattern has them: one tab stop, the arrow keys,
// Home and End move between the tabs; the panel follows the selection and
// the URL's hash, so that a view can be linked and reloaded.
import { h } from "./dom.js";

export function makeTabs(entries) {
    const tabs = {};
    const panels = {};
    const list = h("ul", { class: "pf-v6-c-tabs__list", role: "tablist" });
    const element = h("div", { class: "zeph-tabs" },
                      h("div", { class: "pf-v6-c-tabs" }, list));
    const names = entries.map(e => e[0]);

    function select(name, focus) {
        if (!tabs[name]) name = names[0];
        for (const n of names) {
            const on = n === name;
            tabs[n].button.setAttribute("aria-selected", on ? "true" : "false");
            tabs[n].button.tabIndex = on ? 0 : -1;
            tabs[n].item.classList.toggle("pf-m-current", on);
            panels[n].hidden = !on;
        }
        if (focus) tabs[name].button.focus();
        if (cockpit.location.path[0] !== name) cockpit.location.go([name]);
    }

    function onKey(ev, name) {
        const i = names.indexOf(name);
        let next = null;
        if (ev.key === "ArrowRight") next = names[(i + 1) % names.length];
        else if (ev.key === "ArrowLeft") next = names[(i + names.length - 1) % names.length];
        else if (ev.key === "Home") next = names[0];
        else if (ev.key === "End") next = names[names.length - 1];
        if (next) {
            ev.preventDefault();
            select(next, true);
        }
    }

    for (const [name, title, content] of entries) {
        const button = h("button", {
            class: "pf-v6-c-tabs__link",
            type: "button",
            role: "tab",
            id: "tab-" + name,
            "aria-controls": "panel-" + name,
            onclick: () => select(name),
            onkeydown: ev => onKey(ev, name),
        }, h("span", { class: "pf-v6-c-tabs__item-text" }, title));
        const item = h("li", { class: "pf-v6-c-tabs__item", role: "presentation" }, button);
        list.append(item);
        tabs[name] = { button, item };
        panels[name] = h("section", {
            class: "pf-v6-c-tab-content zeph-panel",
            role: "tabpanel",
            id: "panel-" + name,
            "aria-labelledby": "tab-" + name,
            tabindex: "0",
        }, content);
        element.append(panels[name]);
    }

    select(cockpit.location.path[0]);
    cockpit.addEventListener("locationchanged", () => select(cockpit.location.path[0]));
    return { element, select };
}
