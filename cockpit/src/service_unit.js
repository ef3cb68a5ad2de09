// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zeph-node.service through systemd's D-Bus interface: its state, and its
// start, reload and stop as systemd runs them (a job each, waited for until
// systemd removes it). Where the unit is installed the page acts through it,
// so that the unit and the node it runs never disagree.

export const UNIT = "zeph-node.service";
export const SERVICES_PAGE = "/system/services#/" + UNIT;

const SYSTEMD = "org.freedesktop.systemd1";
const MANAGER_PATH = "/org/freedesktop/systemd1";
const MANAGER = "org.freedesktop.systemd1.Manager";
const UNIT_IFACE = "org.freedesktop.systemd1.Unit";
const PROPERTIES = "org.freedesktop.DBus.Properties";

// unitStateOf: the properties the page shows, from GetAll's variants.
export function unitStateOf(props) {
    const v = name => (props[name] && props[name].v !== undefined ? props[name].v : props[name]);
    return {
        loadState: String(v("LoadState") ?? ""),
        activeState: String(v("ActiveState") ?? ""),
        subState: String(v("SubState") ?? ""),
        unitFileState: String(v("UnitFileState") ?? ""),
        description: String(v("Description") ?? ""),
    };
}

// installed: systemd knows the unit from a unit file.
export const installed = s => !!s && s.loadState === "loaded";

// makeUnit: calls onChange() whenever the unit's state may have changed.
// Resolves {state(), start(), reload(), stop()}; state() is null while
// there is no systemd or no such unit.
export function makeUnit(onChange) {
    let client = null;
    let path = null;
    let state = null;
    const jobs = new Map(); // job path -> resolve(result)
    // A job's end may come before the reply that named the job is handled.
    const ended = new Map(); // job path -> result

    async function read() {
        if (!client || !path) return;
        try {
            const [props] = await client.call(path, PROPERTIES, "GetAll", [UNIT_IFACE], { type: "s" });
            state = unitStateOf(props);
        } catch {
            state = null;
        }
        onChange();
    }

    async function connect() {
        try {
            client = cockpit.dbus(SYSTEMD, { superuser: "try" });
            client.addEventListener("close", () => {
                client = null;
                state = null;
                onChange();
            });
            client.subscribe({ interface: MANAGER, member: "JobRemoved" }, (p, iface, signal, args) => {
                const [, job, , result] = args;
                const done = jobs.get(job);
                if (done) {
                    jobs.delete(job);
                    done(result);
                } else {
                    ended.set(job, result);
                }
                read();
            });
            await client.call(MANAGER_PATH, MANAGER, "Subscribe", [], { type: "" }).catch(() => null);
            [path] = await client.call(MANAGER_PATH, MANAGER, "LoadUnit", [UNIT], { type: "s" });
            client.subscribe({ path, interface: PROPERTIES, member: "PropertiesChanged" }, () => read());
            await read();
        } catch {
            // No systemd on the system bus (or none that may be asked): the
            // page acts through zephctl alone.
            state = null;
            onChange();
        }
    }

    // job: one of the manager's unit methods; resolves with the job's
    // result as systemd gives it ("done", "failed", "canceled", ...).
    function job(method) {
        if (!client) return Promise.resolve("no-systemd");
        return new Promise((resolve, reject) => {
            client.call(MANAGER_PATH, MANAGER, method, [UNIT, "replace"], { type: "ss" })
                    .then(([jobPath]) => {
                        const finish = result => read().then(() => resolve(result));
                        if (ended.has(jobPath)) {
                            const result = ended.get(jobPath);
                            ended.delete(jobPath);
                            finish(result);
                        } else {
                            jobs.set(jobPath, finish);
                        }
                    })
                    .catch(reject);
        });
    }

    connect();
    return {
        state: () => state,
        start: () => job("StartUnit"),
        reload: () => job("ReloadUnit"),
        stop: () => job("StopUnit"),
    };
}
