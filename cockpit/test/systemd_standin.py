# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
"""A stand-in for systemd's manager on a private D-Bus system bus, for the
console's browser test: systemd is never booted here. It knows one unit,
loaded from its unit file, and does with it what systemd does with a
oneshot service that remains after exit: StartUnit runs ExecStart (the
unit "activating", then "active"/"exited", or "failed"), ReloadUnit runs
ExecReload, StopUnit runs ExecStop, each as a job announced by JobNew and
JobRemoved with its result, and every change of state signalled by
PropertiesChanged. Commands run with the unit's Environment= and
EnvironmentFile= and its WorkingDirectory=, one at a time.

    systemd_standin.py --unit FILE [--map /usr/bin/zephctl=/path/zephctl]
                       [--programs DIR]

--map stands the test's build where the package installs its programs;
--programs puts DIR first on the commands' PATH, where the installed
zephctl would find the node's programs in the package's own directory.
Ready once the name org.freedesktop.systemd1 is owned on the bus that
DBUS_SYSTEM_BUS_ADDRESS names.
"""

import argparse
import os
import shlex
import subprocess
import sys
import threading

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

BUS_NAME = "org.freedesktop.systemd1"
MANAGER_PATH = "/org/freedesktop/systemd1"
MANAGER = "org.freedesktop.systemd1.Manager"
UNIT = "org.freedesktop.systemd1.Unit"
SERVICE = "org.freedesktop.systemd1.Service"
PROPS = "org.freedesktop.DBus.Properties"


def bus_path(name):
    """systemd's object path of a unit: every byte but [A-Za-z0-9] as _xx."""
    out = []
    for b in name.encode():
        c = chr(b)
        out.append(c if c.isalnum() else "_%02x" % b)
    return "/org/freedesktop/systemd1/unit/" + "".join(out)


def read_unit(path):
    """The unit file's sections as {section: [(key, value)...]}, lines
    continued by a backslash joined, comments left out."""
    sections = {}
    current = None
    with open(path) as f:
        text = f.read().replace("\\\n", " ")
    for line in text.split("\n"):
        line = line.strip()
        if not line or line[0] in "#;":
            continue
        if line.startswith("[") and line.endswith("]"):
            current = sections.setdefault(line[1:-1], [])
        elif "=" in line and current is not None:
            k, v = line.split("=", 1)
            current.append((k.strip(), v.strip()))
    return sections


def environment_file(path):
    """NAME=VALUE lines as systemd reads an EnvironmentFile (quotes and
    backslashes, comments, export-less)."""
    env = {}
    try:
        with open(path) as f:
            text = f.read().replace("\\\n", "")
    except FileNotFoundError:
        return None
    for line in text.split("\n"):
        line = line.strip()
        if not line or line[0] in "#;" or "=" not in line:
            continue
        k, v = line.split("=", 1)
        k = k.strip()
        try:
            parts = shlex.split(v.strip(), posix=True)
            env[k] = " ".join(parts)
        except ValueError:
            env[k] = v.strip()
    return env


class Unit(dbus.service.Object):
    def __init__(self, bus, manager, name, file, mapping, programs=None):
        self.name = name
        self.file = file
        self.path = bus_path(name)
        self.manager = manager
        self.mapping = mapping
        self.programs = programs
        self.sections = read_unit(file)
        self.active = "inactive"
        self.sub = "dead"
        self.result = "success"
        self.lock = threading.Lock()
        super().__init__(bus, self.path)

    def get(self, section, key, default=None):
        vals = [v for k, v in self.sections.get(section, []) if k == key]
        return vals[-1] if vals else default

    def all(self, section, key):
        return [v for k, v in self.sections.get(section, []) if k == key]

    def props(self):
        return {
            "Id": self.name,
            "Names": dbus.Array([self.name], signature="s"),
            "Description": self.get("Unit", "Description", self.name),
            "LoadState": "loaded",
            "ActiveState": self.active,
            "SubState": self.sub,
            "FragmentPath": self.file,
            "UnitFileState": "disabled",
            "UnitFilePreset": "enabled",
            "CanStart": True,
            "CanStop": True,
            "CanReload": bool(self.get("Service", "ExecReload")),
            "Following": "",
            "Requires": dbus.Array([], signature="s"),
            "Documentation": dbus.Array(self.get("Unit", "Documentation", "").split(), signature="s"),
            "ActiveEnterTimestamp": dbus.UInt64(0),
            "InactiveEnterTimestamp": dbus.UInt64(0),
        }

    def service_props(self):
        return {"Type": self.get("Service", "Type", "simple"), "Result": self.result,
                "RemainAfterExit": self.get("Service", "RemainAfterExit", "no") in ("yes", "true", "1")}

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v")
    def Get(self, iface, name):
        return self.GetAll(iface)[name]

    @dbus.service.method(PROPS, in_signature="s", out_signature="a{sv}")
    def GetAll(self, iface):
        if iface == UNIT:
            return self.props()
        if iface == SERVICE:
            return self.service_props()
        return {}

    @dbus.service.signal(PROPS, signature="sa{sv}as")
    def PropertiesChanged(self, iface, changed, invalidated):
        pass

    def set_state(self, active, sub):
        self.active, self.sub = active, sub
        self.PropertiesChanged(UNIT, {"ActiveState": active, "SubState": sub}, dbus.Array([], signature="s"))

    # --- the unit's commands, as the unit gives them ---
    def environ(self):
        env = {"PATH": "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin", "LANG": "C.UTF-8"}
        if self.programs:
            env["PATH"] = self.programs + ":" + env["PATH"]
        for assignment in self.all("Service", "Environment"):
            for part in shlex.split(assignment):
                k, v = part.split("=", 1)
                env[k] = v
        for spec in self.all("Service", "EnvironmentFile"):
            optional = spec.startswith("-")
            got = environment_file(spec.lstrip("-"))
            if got is None and not optional:
                raise OSError("EnvironmentFile " + spec + " is missing")
            env.update(got or {})
        return env

    def condition_holds(self):
        for p in self.all("Unit", "ConditionPathExists"):
            neg = p.startswith("!")
            if os.path.exists(p.lstrip("!")) == neg:
                return False
        return True

    def run(self, key):
        """Runs each ExecKEY= line; True when every one exits 0."""
        for line in self.all("Service", key):
            ignore = line.startswith("-")
            argv = shlex.split(line.lstrip("-@:+!"))
            argv[0] = self.mapping.get(argv[0], argv[0])
            try:
                rc = subprocess.run(argv, env=self.environ(), cwd=self.get("Service", "WorkingDirectory", "/"),
                                    stdin=subprocess.DEVNULL, stdout=sys.stderr, stderr=sys.stderr,
                                    timeout=600).returncode
            except (OSError, subprocess.TimeoutExpired) as e:
                print(f"systemd-standin: {self.name}: {key}: {e}", file=sys.stderr)
                rc = 1
            print(f"systemd-standin: {self.name}: {key} {argv} exited {rc}", file=sys.stderr)
            if rc != 0 and not ignore:
                return False
        return True

    def job(self, kind):
        """Runs kind ("start", "stop", "reload") in a thread; the state and
        the job's end go back through the main loop."""
        job = self.manager.new_job(self, kind)

        def work():
            with self.lock:
                result = self.do(kind)
            GLib.idle_add(lambda: self.manager.end_job(job, result) and False)

        def begin():
            threading.Thread(target=work, daemon=True).start()
            return False

        # After the reply that names the job, as systemd orders them.
        GLib.idle_add(begin)
        return job.path

    def do(self, kind):
        def state(a, s):
            GLib.idle_add(lambda: self.set_state(a, s) and False)

        if kind == "start":
            if self.active == "active":
                return "done"
            if not self.condition_holds():
                return "done"  # a condition that fails skips the start, as systemd does
            state("activating", "start")
            ok = self.run("ExecStart")
            self.result = "success" if ok else "exit-code"
            state(*(("active", "exited") if ok else ("failed", "failed")))
            return "done" if ok else "failed"
        if kind == "reload":
            if self.active != "active":
                return "invalid"
            state("reloading", "reload")
            ok = self.run("ExecReload")
            state("active", "exited")
            return "done" if ok else "failed"
        if kind == "stop":
            if self.active in ("inactive", "failed"):
                state("inactive", "dead")
                return "done"
            state("deactivating", "stop")
            ok = self.run("ExecStop")
            state("inactive", "dead")
            return "done" if ok else "failed"
        return "invalid"


class Job(dbus.service.Object):
    def __init__(self, bus, number, unit, kind):
        self.id = number
        self.unit = unit
        self.kind = kind
        self.path = f"/org/freedesktop/systemd1/job/{number}"
        super().__init__(bus, self.path)


class Manager(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, MANAGER_PATH)
        self.bus = bus
        self.units = {}
        self.jobs = 0

    def new_job(self, unit, kind):
        self.jobs += 1
        job = Job(self.bus, self.jobs, unit, kind)
        self.JobNew(dbus.UInt32(job.id), dbus.ObjectPath(job.path), unit.name)
        return job

    def end_job(self, job, result):
        self.JobRemoved(dbus.UInt32(job.id), dbus.ObjectPath(job.path), job.unit.name, result)
        job.remove_from_connection()
        return True

    def unit(self, name):
        if name not in self.units:
            raise dbus.exceptions.DBusException(f"Unit {name} not loaded.",
                                                name="org.freedesktop.systemd1.NoSuchUnit")
        return self.units[name]

    @dbus.service.method(MANAGER, in_signature="", out_signature="")
    def Subscribe(self):
        pass

    @dbus.service.method(MANAGER, in_signature="", out_signature="")
    def Unsubscribe(self):
        pass

    @dbus.service.method(MANAGER, in_signature="s", out_signature="o")
    def GetUnit(self, name):
        return self.unit(name).path

    @dbus.service.method(MANAGER, in_signature="s", out_signature="o")
    def LoadUnit(self, name):
        return self.unit(name).path

    @dbus.service.method(MANAGER, in_signature="ss", out_signature="o")
    def StartUnit(self, name, mode):
        return self.unit(name).job("start")

    @dbus.service.method(MANAGER, in_signature="ss", out_signature="o")
    def StopUnit(self, name, mode):
        return self.unit(name).job("stop")

    @dbus.service.method(MANAGER, in_signature="ss", out_signature="o")
    def ReloadUnit(self, name, mode):
        return self.unit(name).job("reload")

    @dbus.service.method(MANAGER, in_signature="", out_signature="a(ssssssouso)")
    def ListUnits(self):
        return [(u.name, u.get("Unit", "Description", ""), "loaded", u.active, u.sub, "", u.path,
                 dbus.UInt32(0), "", dbus.ObjectPath("/")) for u in self.units.values()]

    @dbus.service.method(MANAGER, in_signature="asas", out_signature="a(ssssssouso)")
    def ListUnitsFiltered(self, states, patterns):
        return self.ListUnits()

    @dbus.service.method(MANAGER, in_signature="asas", out_signature="a(ssssssouso)")
    def ListUnitsByPatterns(self, states, patterns):
        return self.ListUnits()

    @dbus.service.method(MANAGER, in_signature="", out_signature="a(ss)")
    def ListUnitFiles(self):
        return [(u.file, "disabled") for u in self.units.values()]

    @dbus.service.method(MANAGER, in_signature="asas", out_signature="a(ss)")
    def ListUnitFilesByPatterns(self, states, patterns):
        return self.ListUnitFiles()

    @dbus.service.method(MANAGER, in_signature="", out_signature="")
    def Reload(self):
        pass

    @dbus.service.signal(MANAGER, signature="uos")
    def JobNew(self, number, path, unit):
        pass

    @dbus.service.signal(MANAGER, signature="uoss")
    def JobRemoved(self, number, path, unit, result):
        pass

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v")
    def Get(self, iface, name):
        return self.GetAll(iface)[name]

    @dbus.service.method(PROPS, in_signature="s", out_signature="a{sv}")
    def GetAll(self, iface):
        if iface != MANAGER:
            return {}
        return {"Version": "0-zeph-standin", "Features": "", "Virtualization": "", "Architecture": "x86-64",
                "SystemState": "running", "NNames": dbus.UInt32(len(self.units)),
                "NJobs": dbus.UInt32(0), "Environment": dbus.Array([], signature="s")}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--unit", required=True, help="the unit file")
    ap.add_argument("--map", action="append", default=[], help="FROM=TO: run TO where the unit names FROM")
    ap.add_argument("--programs", help="a directory put first on the commands' PATH")
    args = ap.parse_args()
    mapping = dict(m.split("=", 1) for m in args.map)
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SystemBus()
    manager = Manager(bus)
    name = os.path.basename(args.unit)
    manager.units[name] = Unit(bus, manager, name, args.unit, mapping, args.programs)
    keep = dbus.service.BusName(BUS_NAME, bus)  # noqa: F841 (held while the loop runs)
    print("systemd-standin: ready", file=sys.stderr, flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
