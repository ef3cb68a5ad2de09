# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
"""What the console's browser test stands on: the namespace's /etc, the
node's programs and homes, Cockpit's web server, the browser, and the page
as the scenarios see it. Env stops all that it started."""

import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time

from selenium import webdriver
from selenium.common.exceptions import JavascriptException, StaleElementReferenceException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

HOST_ADDRESS = "10.20.30.40"  # this host's name maps to it, in the namespace only


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Failure(Exception):
    pass


def wait_for(what, cond, timeout=20.0, step=0.1):
    """cond() until it gives something true; its value, or Failure."""
    end = time.monotonic() + timeout
    last = None
    while True:
        try:
            v = cond()
            if v:
                return v
        except (StaleElementReferenceException, JavascriptException) as e:
            last = e
        if time.monotonic() > end:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}" + (f" ({last})" if last else ""))
        time.sleep(step)


class Env:
    """Everything the test started, so that it can stop it all."""

    def __init__(self, args, state_yaml, big_lus):
        self.args = args
        self.state_yaml = state_yaml
        self.big_lus = big_lus
        self.tmp = tempfile.mkdtemp(prefix="zeph-console-")
        os.chmod(self.tmp, 0o755)
        self.servers = []
        self.homes = []
        self.drivers = []
        self.bin = os.path.join(self.tmp, "bin")
        self.home = os.path.join(self.tmp, "node")
        self.big = os.path.join(self.tmp, "big")
        self.overlaid = False
        self.big_apply = None
        self.bus_address = None
        self.bus_procs = []

    # --- the namespace's /etc ---
    def overlay_etc(self):
        upper = os.path.join(self.tmp, "etc-upper")
        work = os.path.join(self.tmp, "etc-work")
        os.makedirs(upper)
        os.makedirs(work)
        subprocess.run(["mount", "-t", "overlay", "overlay", "-o",
                        f"lowerdir=/etc,upperdir={upper},workdir={work}", "/etc"], check=True)
        self.overlaid = True
        hostname = socket.gethostname()
        with open("/etc/hosts") as f:
            hosts = f.read()
        with open("/etc/hosts", "w") as f:
            f.write(f"{HOST_ADDRESS}\t{hostname}\n" + hosts)
        os.makedirs("/etc/zeph", exist_ok=True)
        with open("/etc/zeph/node.yml", "w") as f:
            f.write(self.state_yaml)

    def set_dpath(self, home):
        with open("/etc/default/zeph", "w") as f:
            f.write("# The node home of zeph-node.service\nDPATH=\"%s\"\n" % home)

    # --- the node's programs and homes ---
    def make_bin(self):
        os.makedirs(self.bin)
        for p in ("zephctl", "QVSETUP.EXE", "QVSTART", "QVSTOP"):
            os.symlink(os.path.join(self.args.bin, p), os.path.join(self.bin, p))
        os.chmod(self.bin, 0o755)

    def zephctl(self, home, *args, stdin=None):
        r = subprocess.run([os.path.join(self.bin, "zephctl"), "--home", home, "--json", *args],
                           input=stdin, capture_output=True, text=True, env=self.environ())
        return r.returncode, json.loads(r.stdout) if r.stdout.strip() else None

    def vocabulary(self):
        r = subprocess.run([os.path.join(self.bin, "zephctl"), "--json", "vocabulary"],
                           capture_output=True, text=True, env=self.environ())
        return json.loads(r.stdout)

    # --- a system bus with a stand-in systemd, and zeph-node.service on it ---
    def start_system_bus(self, unit_file):
        d = os.path.join(self.tmp, "dbus")
        os.makedirs(d)
        sock = os.path.join(d, "system_bus_socket")
        conf = os.path.join(d, "system.conf")
        with open(conf, "w") as f:
            f.write('<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"'
                    ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">\n'
                    f"<busconfig><type>system</type><listen>unix:path={sock}</listen><auth>EXTERNAL</auth>"
                    '<policy context="default"><allow user="*"/><allow own="*"/>'
                    '<allow send_destination="*" eavesdrop="true"/><allow receive_sender="*"/></policy></busconfig>\n')
        log = open(os.path.join(d, "dbus.log"), "w")
        self.bus_procs.append(subprocess.Popen(["dbus-daemon", "--config-file=" + conf, "--nofork"],
                                               stdout=log, stderr=subprocess.STDOUT, start_new_session=True))
        wait_for("the system bus", lambda: os.path.exists(sock), timeout=10)
        self.bus_address = "unix:path=" + sock
        self.standin_log = os.path.join(d, "systemd-standin.log")
        here = os.path.dirname(os.path.abspath(__file__))
        env = self.environ(DBUS_SYSTEM_BUS_ADDRESS=self.bus_address)
        self.bus_procs.append(subprocess.Popen(
            ["/usr/bin/python3", os.path.join(here, "systemd_standin.py"), "--unit", unit_file,
             "--map", "/usr/bin/zephctl=" + os.path.join(self.bin, "zephctl"), "--programs", self.bin],
            stdout=open(self.standin_log, "w"), stderr=subprocess.STDOUT, env=env, start_new_session=True))
        wait_for("the stand-in systemd", lambda: "ready" in open(self.standin_log).read(), timeout=15)

    def unit_state(self):
        """ActiveState of zeph-node.service, asked of the bus."""
        r = subprocess.run(["gdbus", "call", "--system", "-d", "org.freedesktop.systemd1",
                            "-o", "/org/freedesktop/systemd1/unit/zeph_2dnode_2eservice",
                            "-m", "org.freedesktop.DBus.Properties.Get", "org.freedesktop.systemd1.Unit",
                            "ActiveState"], capture_output=True, text=True,
                           env=self.environ(DBUS_SYSTEM_BUS_ADDRESS=self.bus_address), check=True)
        return r.stdout.split("'")[1]

    def environ(self, **extra):
        env = {"PATH": self.bin + ":/usr/sbin:/usr/bin:/sbin:/bin", "LANG": "C.UTF-8", "HOME": self.tmp,
               "TMPDIR": os.path.join(self.tmp, "scratch")}
        env.update(extra)
        return env

    def make_homes(self):
        os.makedirs(os.path.join(self.tmp, "scratch"), mode=0o1777)
        os.chmod(os.path.join(self.tmp, "scratch"), 0o1777)
        for home in (self.home, self.big):
            rc, out = self.zephctl(home, "node", "init", home)
            if rc != 0:
                raise Failure(f"zephctl node init {home}: {out}")
            self.homes.append(home)
        # The big home's LUs are defined while the other steps run.
        lines = ["local_lus:"] + [f"  - lu_name: L{i:04d}" for i in range(self.big_lus)]
        lines += ["partner_lus:"]
        for i in range(self.big_lus):
            lines += [f"  - fqplu_name: NETB.P{i:04d}", f"    partner_ip_addr: 10.1.{i // 250}.{i % 250 + 1}"]
        path = os.path.join(self.tmp, "big.yml")
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")
        self.big_apply = subprocess.Popen([os.path.join(self.bin, "zephctl"), "--home", self.big, "apply", path],
                                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=self.environ(),
                                          start_new_session=True)

    # --- Cockpit's web server ---
    def start_cockpit(self, user=None, system_bus=False):
        port = free_port()
        xdg = os.path.join(self.tmp, "xdg")
        if not os.path.exists(xdg):
            os.makedirs(os.path.join(xdg, "cockpit"))
            shutil.copytree(self.args.dist, os.path.join(xdg, "cockpit", "zeph"))
            subprocess.run(["chmod", "-R", "a+rX", xdg], check=True)
        cmd = ["/usr/lib/cockpit/cockpit-ws", "--no-tls", "--address", "127.0.0.1", "--port", str(port),
               "--local-session=/usr/bin/cockpit-bridge"]
        home = self.tmp
        if user:
            home = os.path.join(self.tmp, "home-" + user)
            os.makedirs(home, exist_ok=True)
            shutil.chown(home, user)
            cmd = ["setpriv", "--reuid", user, "--regid", "nogroup", "--clear-groups", "--"] + cmd
        log = open(os.path.join(self.tmp, f"cockpit-ws-{port}.log"), "w")
        env = self.environ(XDG_DATA_HOME=xdg, HOME=home)
        if system_bus:
            env["DBUS_SYSTEM_BUS_ADDRESS"] = self.bus_address
        proc = subprocess.Popen(cmd, env=env, stdout=log,
                                stderr=subprocess.STDOUT, start_new_session=True)
        self.servers.append(proc)
        wait_for("cockpit-ws on port %d" % port, lambda: self.port_open(port), timeout=15)
        return f"http://127.0.0.1:{port}"

    @staticmethod
    def port_open(port):
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.5):
                return True
        except OSError:
            return False

    def browser(self):
        o = webdriver.ChromeOptions()
        o.binary_location = "/usr/bin/chromium"
        for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1280,1000",
                  "--user-data-dir=" + tempfile.mkdtemp(dir=self.tmp, prefix="chromium-"),
                  "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync", "--disable-default-apps",
                  "--disable-domain-reliability", "--disable-client-side-phishing-detection",
                  "--disable-features=Translate,OptimizationHints,MediaRouter",
                  # Every host name but loopback fails to resolve: nothing leaves the machine.
                  "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
                  "--proxy-server=direct://", "--proxy-bypass-list=*"):
            o.add_argument(a)
        o.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        d = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=o)
        self.drivers.append(d)
        return d

    def stop_all(self):
        for d in self.drivers:
            try:
                d.quit()
            except Exception:  # the browser may be gone already
                pass
        for p in self.servers + self.bus_procs[::-1]:
            try:
                os.killpg(p.pid, signal.SIGTERM)
                p.wait(timeout=10)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                try:
                    os.killpg(p.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
        if self.big_apply and self.big_apply.poll() is None:
            os.killpg(self.big_apply.pid, signal.SIGTERM)
            self.big_apply.wait()
        for home in self.homes:
            self.zephctl(home, "stop")
        if self.overlaid:
            subprocess.run(["umount", "-l", "/etc"])
        if not self.args.keep:
            shutil.rmtree(self.tmp, ignore_errors=True)


class Page:
    """The zeph page, opened directly (its frame without the shell)."""

    def __init__(self, driver, base, shots):
        self.d = driver
        self.base = base
        self.shots = shots

    def open(self, tab="overview"):
        # A new document each time: only the hash would change otherwise.
        self.d.get("about:blank")
        self.d.get(f"{self.base}/cockpit/@localhost/zeph/index.html#/{tab}")
        wait_for("the page to read the node",
                 lambda: self.d.find_element(By.ID, "app").get_attribute("aria-busy") == "false")

    def tab(self, name):
        self.d.find_element(By.ID, "tab-" + name).click()
        wait_for(f"tab {name}", lambda: self.d.find_element(By.ID, "panel-" + name).is_displayed())

    def el(self, css):
        return self.d.find_element(By.CSS_SELECTOR, css)

    def els(self, css):
        return self.d.find_elements(By.CSS_SELECTOR, css)

    def text(self, css):
        els = self.els(css)
        return els[0].text if els else ""

    def type(self, css, value):
        e = self.el(css)
        e.send_keys(Keys.CONTROL, "a")
        e.send_keys(Keys.DELETE)
        if value:
            e.send_keys(value)

    def set_editor(self, text):
        # Set as a user's paste would be: the value, then an input event.
        self.d.execute_script("const e = document.getElementById('state-text'); e.value = arguments[0];"
                              "e.dispatchEvent(new Event('input'));", text)

    def state(self):
        e = self.els("#node-state")
        return e[0].get_attribute("data-state") if e else None

    def fact(self, key):
        return self.text(f'#node-facts [data-key="{key}"] dd')

    def shot(self, name, css=None):
        """A screenshot, the view's top (or the element css) at the window's top."""
        if self.shots:
            os.makedirs(self.shots, exist_ok=True)
            if css and self.els(css):
                self.d.execute_script("arguments[0].scrollIntoView()", self.el(css))
            else:
                self.d.execute_script("window.scrollTo(0, 0)")
            time.sleep(0.2)
            self.d.save_screenshot(os.path.join(self.shots, name + ".png"))

    def confirm(self):
        wait_for("the confirmation", lambda: self.els("#confirm-yes"))
        self.el("#confirm-yes").click()


def expect(cond, message):
    if not cond:
        raise Failure(message)
