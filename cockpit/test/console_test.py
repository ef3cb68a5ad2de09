# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
"""The web console in a real browser.

Runs in a private mount namespace (cockpit/test/run starts it so): /etc is
overlaid with a scratch directory, so that /etc/default/zeph names the
test's node home, /etc/zeph/node.yml is the test's state file and
/etc/hosts maps this host's name to an address the wildcards are filled
from; nothing of the real /etc changes. Cockpit's web server runs on
loopback with a local session (as root, and as nobody for the read-only
session), the page found through XDG_DATA_HOME; the browser is Debian's
chromium, headless, kept from every host but loopback. The last scenarios
run a third session on a private system bus where a stand-in systemd
(systemd_standin.py) runs zeph-node.service as its unit file gives it.
"""

import argparse
import os
import re
import shutil
import statistics
import sys
import time
import traceback

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from harness import Env, Failure, Page, expect, wait_for

UNIT_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "service", "zeph-node.service")
BIG_LUS = 5000  # local and partner each: 10 000 LUs
SECRET_KEY = "SeCrEt42"

STATE_YAML = """\
node:
  fqcp_name: NETA.CP***
  ip_address_mask: /24
local_lus:
  - lu_name: APP***
    ip_address_mask: /24
partner_lus:
  - fqplu_name: NETB.SRV1
    partner_ip_addr: 10.0.0.7
"""

BAD_YAML = """\
node:
  fqcp_name: NETA.CP***
  bogus: 1
local_lus:
  - lu_name: 12345678901
"""


# --- the scenarios, in order: each leaves the node as the next expects ---

def menu(env, p):
    p.d.get(p.base + "/")
    wait_for("the shell's menu entry", lambda: [a for a in p.els("a") if a.text.strip() == "SNA node"], timeout=30)
    link = [a for a in p.els("a") if a.text.strip() == "SNA node"][0]
    link.click()
    wait_for("the page in the shell", lambda: p.els('iframe[name="cockpit1:localhost/zeph"]'))
    frame = p.el('iframe[name="cockpit1:localhost/zeph"]')
    p.d.switch_to.frame(frame)
    wait_for("the node state in the shell", lambda: p.state() == "stopped", timeout=30)
    p.d.switch_to.default_content()
    p.shot("shell-menu")


def overview_stopped(env, p):
    p.open("overview")
    wait_for("stopped", lambda: p.state() == "stopped")
    expect(p.fact("default_config") == "DEFAULT", "default configuration: " + p.fact("default_config"))
    expect(p.fact("home").startswith(env.home + " (from /etc/default/zeph)"), "home: " + p.fact("home"))
    expect(p.fact("local_count") == "0", "local LUs: " + p.fact("local_count"))
    expect(p.el("#go-start").is_enabled(), "start is disabled for the administrator")
    expect(not p.el("#stop-node").is_enabled(), "stop is enabled on a stopped node")
    expect(not p.els("#read-only-reason"), "the administrator is told the page is read-only")
    # One empty value, and the node's actions at the top, beside its name.
    facts = p.text("#node-facts")
    expect("(none)" not in facts and "not reported" not in facts, "facts: " + facts)
    expect(p.fact("pid") == "—" and p.fact("active_config") == "—", "empty facts: %r %r" % (p.fact("pid"), p.fact("active_config")))
    top = p.el("#node-actions").rect
    expect(top["y"] < 120, f"the node's actions sit at {top['y']} px")
    expect("not installed" in p.fact("unit").lower(), "unit without systemd: " + p.fact("unit"))
    p.shot("overview-stopped")
    # The tabs from the keyboard: the arrow keys move the selection and the focus.
    p.el("#tab-overview").send_keys(Keys.ARROW_RIGHT)
    wait_for("the start tab from the keyboard", lambda: p.d.switch_to.active_element.get_attribute("id") == "tab-start"
             and p.el("#panel-start").is_displayed())
    p.d.switch_to.active_element.send_keys(Keys.END)
    wait_for("the last tab", lambda: p.el("#tab-events").get_attribute("aria-selected") == "true")
    p.d.switch_to.active_element.send_keys(Keys.HOME)
    wait_for("the first tab", lambda: p.el("#panel-overview").is_displayed())
    # The page's own errors (the shell's other pages have theirs).
    errors = [e for e in p.d.get_log("browser") if e["level"] == "SEVERE" and "/zeph/" in e["message"]]
    expect(not errors, f"the page logged errors: {errors}")


def no_home(env, p):
    env.set_dpath(os.path.join(env.tmp, "no-such-home"))
    try:
        p.open("overview")
        wait_for("the no-home message", lambda: p.els("#no-home"))
        text = p.text("#no-home")
        expect("no-such-home" in text and "/etc/default/zeph" in text and "zephctl node init" in text, "no home: " + text)
    finally:
        env.set_dpath(env.home)
    # The page follows /etc/default/zeph by itself.
    wait_for("the home again", lambda: p.state() == "stopped", timeout=15)
    # Without zephctl the page says what is missing, not that the home is;
    # unless this machine has a zephctl of its own (an installed package).
    elsewhere = shutil.which("zephctl", path=env.environ()["PATH"].split(":", 1)[1])
    if elsewhere:
        print(f"     (not without zephctl: {elsewhere} is there too)")
        return
    zephctl = os.path.join(env.bin, "zephctl")
    os.rename(zephctl, zephctl + ".away")
    try:
        p.open("overview")
        wait_for("the no-zephctl message", lambda: p.els("#no-zephctl"))
    finally:
        os.rename(zephctl + ".away", zephctl)


def plan_with_diff(env, p):
    p.tab("state")
    wait_for("the state file in the editor", lambda: "NETA.CP***" in p.el("#state-text").get_attribute("value"))
    p.el("#state-plan").click()
    wait_for("the plan", lambda: p.els("#plan-report"))
    expect(p.el("#plan-node").get_attribute("data-branch") == "start", "plan branch: " + p.text("#plan-node"))
    diff = p.text("#plan-diff")
    expect("+" in diff and "NETA.CP" in diff and "ZEPH.RSP" in diff, "the plan's diff: " + diff[:300])
    actions = {r.get_attribute("data-name"): r.get_attribute("data-action") for r in p.els("#plan-items tbody tr")}
    expect(actions.get("NETB.SRV1") == "create" and len(actions) == 2, f"plan items: {actions}")
    expect(any(n.startswith("APP") and "*" not in n for n in actions), f"completed local name: {actions}")
    p.shot("state-plan", "#state-report")
    # A file that is not valid: its problems at their lines and keys.
    p.set_editor(BAD_YAML)
    p.el("#state-plan").click()
    wait_for("the problems", lambda: p.els("#state-problems li"))
    found = {(li.get_attribute("data-line"), li.get_attribute("data-key")) for li in p.els("#state-problems li")}
    expect(("3", "node.bogus") in found and ("5", "local_lus[0].lu_name") in found, f"problems: {found}")
    p.el('#state-problems li[data-line="3"] button').click()
    caret = p.d.execute_script("const e = document.getElementById('state-text');"
                               "return e.value.slice(e.selectionStart, e.selectionEnd)")
    expect(caret == "  bogus: 1", "the problem's line is not selected: " + repr(caret))
    p.el("#state-open").click()
    wait_for("the file again", lambda: "APP***" in p.el("#state-text").get_attribute("value"))


def fill_start(p):
    p.tab("start")
    p.type("#start-fqcp_name", "NETA.CP***")
    p.type("#start-ip_address_mask", "/24")
    wait_for("the completed name", lambda: "NETA.CP" in p.text("#start-completed") and "*" not in p.text("#start-completed"))


REFUSING_SETUP = """#!/bin/sh
echo "QVSETUP.EXE: $2: line 3: the response file is refused" >&2
exit 1
"""


def refuse_setup(env):
    """A setup tool that refuses every response file, with its words on
    standard error."""
    path = os.path.join(env.bin, "QVSETUP.EXE")
    os.unlink(path)
    with open(path, "w") as f:
        f.write(REFUSING_SETUP)
    os.chmod(path, 0o755)


def restore_setup(env):
    path = os.path.join(env.bin, "QVSETUP.EXE")
    os.unlink(path)
    os.symlink(os.path.join(env.args.bin, "QVSETUP.EXE"), path)


def start_fails(env, p):
    refuse_setup(env)
    try:
        p.open("start")
        # A name the library refuses, shown under its field as typed.
        p.type("#start-fqcp_name", "NETA.TOOLONGNAME")
        wait_for("the refusal", lambda: "refuses" in p.text("#start-preview"))
        fill_start(p)
        p.el("#start-review").click()
        wait_for("the dry run's plan", lambda: p.els("#start-branch"))
        expect(p.el("#start-branch").get_attribute("data-branch") == "start", "branch: " + p.text("#start-branch"))
        expect("+" in p.text("#start-diff"), "no ZEPH.RSP diff before the start")
        p.el("#start-run").click()
        wait_for("the failure", lambda: p.els("#start-failure"), timeout=60)
        out = p.text("#start-outcome")
        expect("QVSETUP.EXE" in out, "the cause does not name the setup tool: " + out)
        # The tool's own words, apart from the report the page read.
        expect("not JSON" not in out, "the report was read with standard error in it: " + out)
        expect("the response file is refused" in p.text("#start-stderr"), "the tool's words: " + p.text("#start-stderr"))
        expect(p.text("#start-progress-title") == "The start failed", "progress title: " + p.text("#start-progress-title"))
        p.shot("start-failed", "#start-plan")
        p.tab("events")
        wait_for("the account", lambda: p.els("#account-events tbody tr"))
        expect("failed" in p.text("#account-title"), "account: " + p.text("#account-title"))
        expect(any("failure" in r.text for r in p.els("#account-events tbody tr")), "no failure event in the account")
        # Readable in its card: no horizontal scrolling, no time cut in two.
        over = p.d.execute_script("const c = document.querySelector('#panel-events .pf-v6-c-card');"
                                  "return [c.scrollWidth - c.clientWidth, document.documentElement.scrollWidth - document.documentElement.clientWidth]")
        expect(over[0] <= 0 and over[1] <= 0, f"the activity overflows by {over} px")
        lines = p.d.execute_script("return [...document.querySelectorAll('#account-events td.zeph-time time')]"
                                   ".map(t => t.getClientRects().length)")
        expect(lines and all(n == 1 for n in lines), f"event times wrap: {lines}")
        p.shot("activity")
        # The node's own log, on request.
        p.el("#show-log").click()
        wait_for("the node's log", lambda: p.els("#node-log pre") or "empty" in p.text("#node-log"))
        expect("could not" not in p.text("#node-log"), "node log: " + p.text("#node-log"))
    finally:
        restore_setup(env)
    rc, status = env.zephctl(env.home, "node", "status")
    expect(status["state"] == "stopped", "the failed start left the node " + status["state"])


def start_succeeds(env, p):
    p.open("start")
    fill_start(p)
    expect(not p.el("#start-run").is_enabled(), "the start is enabled before its plan was shown")
    p.el("#start-review").click()
    wait_for("the start button", lambda: p.el("#start-run").is_enabled())
    p.type("#start-key", SECRET_KEY)
    began = time.monotonic()
    p.el("#start-run").click()
    wait_for("the poll phase", lambda: p.els('#start-phases li[data-phase="poll"].zeph-phase-current'), timeout=30)
    p.shot("start-progress", "#start-progress")
    wait_for("the outcome", lambda: p.text("#start-outcome"), timeout=90)
    expect("active" in p.text("#start-outcome"), "start outcome: " + p.text("#start-outcome"))
    expect(time.monotonic() - began >= 14, "the start took less than the library's fixed waits")
    # The plan spoke of a stopped node: gone once the node runs.
    expect(p.text("#start-plan") == "", "stale plan: " + p.text("#start-plan"))
    expect("runs no configuration" not in p.text("#panel-start"), "stale words after the start")
    # The key went to the verb, and is nowhere in the page or its storage.
    expect(p.el("#start-key").get_attribute("value") == "", "the key stays in its field")
    kept = p.d.execute_script("return document.documentElement.outerHTML + JSON.stringify(localStorage)"
                              " + JSON.stringify(sessionStorage)")
    expect(SECRET_KEY not in kept, "the key is in the page or its storage")
    p.tab("events")
    expect(SECRET_KEY not in p.text("#account"), "the key is in the account")
    p.tab("overview")
    wait_for("active", lambda: p.state() == "active")
    expect(p.fact("active_config") == "ZEPH", "active configuration: " + p.fact("active_config"))
    expect(p.fact("pid") not in ("", "—"), "no pid")
    _, status = env.zephctl(env.home, "node", "status")
    if status.get("fqcp_name"):  # a zephctl that reports the running control point
        expect(status["fqcp_name"] in p.fact("cp"), "control point: " + p.fact("cp"))
    if status.get("local_address"):
        expect(status["local_address"] in p.fact("local_address"), "local address: " + p.fact("local_address"))
    expect(p.el("#stop-node").is_enabled(), "stop is disabled on an active node")
    p.shot("overview-active")
    # Now a request that differs from the running configuration: the plan
    # is the comparison, field by field.
    p.tab("start")
    p.type("#start-ip_address_mask", "/16")
    wait_for("the new completion", lambda: "NETA.CP" in p.text("#start-completed"))
    p.el("#start-review").click()
    wait_for("the comparison", lambda: p.els('#start-branch[data-branch="compare"]'))
    fields = [r.find_elements(By.TAG_NAME, "td")[0].text for r in p.els("#start-differences tbody tr")]
    expect("fqcp_name" in fields, f"differing fields: {fields}")


def rows(p, table):
    return [r.get_attribute("data-name") for r in p.els(f"#{table} tbody tr[data-name]")]


def define_and_delete(env, p):
    p.open("lus")
    p.type("#local-lu_name", "LU***")
    p.type("#local-ip_address_mask", "/24")
    wait_for("the completed local name", lambda: p.el("#local-preview").get_attribute("data-state") == "ok")
    name = p.text("#local-preview").split("Completed: ")[1].split(",")[0]
    expect(name.startswith("LU") and "*" not in name, "completed name: " + name)
    p.el("#local-define").click()
    wait_for("the new local LU in the table", lambda: name in rows(p, "local-lus"))
    p.type("#partner-fqplu_name", "NETB.PLU1")
    p.type("#partner-partner_ip_addr", "10.0.0.9")
    # The node refuses an alternate alias equal to the LU's own alias: its
    # trial says so in the preview, before anything is defined, and the
    # definition cannot be sent.
    alt = "#partner-alt_alias" if p.els("#partner-alt_alias") else "#partner-alt_aliases"
    p.type(alt, "PLU1")
    try:
        wait_for("the node's refusal in the preview",
                 lambda: p.el("#partner-preview").get_attribute("data-state") == "refused"
                 and "would refuse" in p.text("#partner-preview"))
    except Failure as e:
        raise Failure(f"{e}; the preview says {p.text('#partner-preview')!r}")
    expect("would refuse" in p.text("#partner-preview"), "preview: " + p.text("#partner-preview"))
    expect(not p.el("#partner-define").is_enabled(), "define is enabled for a definition the node refuses")
    expect("NETB.PLU1" not in rows(p, "partner-lus"), "a refused LU is in the table")
    p.type(alt, "ALT1 ALT2")
    wait_for("the completed partner name", lambda: p.el("#partner-define").is_enabled())
    p.el("#partner-define").click()
    wait_for("the new partner LU in the table", lambda: "NETB.PLU1" in rows(p, "partner-lus"))
    row = p.el('#partner-lus tr[data-name="NETB.PLU1"]').text
    expect("ALT1" in row and "ALT2" in row, "alternate aliases: " + row)
    p.shot("lus")
    # Delete, confirmed; a cancelled delete keeps the LU.
    p.el(f'#local-lus tr[data-name="{name}"] button').click()
    wait_for("the confirmation", lambda: p.els("#confirm-no"))
    p.el("#confirm-no").click()
    time.sleep(0.5)
    expect(name in rows(p, "local-lus"), "a cancelled delete deleted")
    p.el(f'#local-lus tr[data-name="{name}"] button').click()
    p.confirm()
    wait_for("the deleted LU to leave the table", lambda: name not in rows(p, "local-lus"))
    # The delete's outcome is above its table, not in the define card.
    expect("is deleted" in p.text("#local-table-outcome"), "delete outcome: " + p.text("#local-table-outcome"))
    _, lus = env.zephctl(env.home, "lu", "list")
    expect(name not in [x["lu_name"] for x in lus["local_lus"]], "the node still holds " + name)
    # A change made elsewhere reaches the table without a reload.
    rc, _ = env.zephctl(env.home, "define-local-lu", "-n", "OUTSIDE")
    expect(rc == 0, "zephctl define-local-lu OUTSIDE failed")
    wait_for("the LU defined elsewhere", lambda: "OUTSIDE" in rows(p, "local-lus"), timeout=15)
    env.zephctl(env.home, "lu", "delete", "OUTSIDE")
    wait_for("the LU deleted elsewhere", lambda: "OUTSIDE" not in rows(p, "local-lus"), timeout=15)


def apply_file(env, p):
    p.open("state")
    wait_for("the state file", lambda: "APP***" in p.el("#state-text").get_attribute("value"))
    p.el("#state-apply").click()
    wait_for("the apply report", lambda: p.els("#apply-report"), timeout=90)
    report = p.text("#apply-report")
    expect("Applied" in report and "fail" not in report, "apply: " + report[:400])
    actions = {r.get_attribute("data-name"): r.get_attribute("data-action") for r in p.els("#plan-items tbody tr")}
    expect(actions.get("NETB.SRV1") == "create", f"apply items: {actions}")
    p.shot("state-apply", "#state-report")
    p.tab("lus")
    wait_for("the file's partner LU in the table", lambda: "NETB.SRV1" in rows(p, "partner-lus"))
    # Again: nothing to change.
    p.tab("state")
    p.el("#state-plan").click()
    wait_for("the second plan", lambda: p.els("#plan-report"))
    expect("nothing to change" in p.text("#plan-report"), "second plan: " + p.text("#plan-report")[:300])
    # A prune asks first and names what it deletes; the page's actions wait
    # meanwhile.
    rc, _ = env.zephctl(env.home, "define-local-lu", "-n", "EXTRA1")
    expect(rc == 0, "zephctl define-local-lu EXTRA1 failed")
    p.el("#state-prune").click()
    p.el("#state-apply").click()
    wait_for("the apply's question", lambda: p.els("#apply-confirm"), timeout=30)
    expect("EXTRA1" in p.text("#apply-confirm"), "the question: " + p.text("#apply-confirm"))
    expect(not p.el("#state-plan").is_enabled() and not p.el("#stop-node").is_enabled(),
           "the page's actions are offered while the apply runs")
    p.shot("state-prune-confirm")
    p.confirm()
    wait_for("the apply report", lambda: p.els("#apply-report"), timeout=90)
    _, lus = env.zephctl(env.home, "lu", "list")
    expect("EXTRA1" not in [x["lu_name"] for x in lus["local_lus"]], "the prune left EXTRA1")
    wait_for("the actions again", lambda: p.el("#stop-node").is_enabled())
    p.el("#state-prune").click()


def stop_node(env, p):
    p.open("overview")
    wait_for("active", lambda: p.state() == "active")
    # Without QVSTOP the node runs on, and the page says so with the cause.
    os.unlink(os.path.join(env.bin, "QVSTOP"))
    try:
        p.el("#stop-node").click()
        p.confirm()
        wait_for("the stop's outcome", lambda: "still runs" in p.text("#action-status"), timeout=60)
        expect("QVSTOP" in p.text("#action-status"), "the cause: " + p.text("#action-status"))
        expect(p.state() == "active", "the node is shown as " + str(p.state()))
    finally:
        os.symlink(os.path.join(env.args.bin, "QVSTOP"), os.path.join(env.bin, "QVSTOP"))
    p.el("#stop-node").click()
    p.confirm()
    wait_for("stopped", lambda: p.state() == "stopped", timeout=60)
    expect("stopped" in p.text("#action-status"), "stop outcome: " + p.text("#action-status"))


def dark_theme(env, p):
    # The shell's style setting, as Cockpit keeps it for every page.
    p.open("overview")
    p.d.execute_script("localStorage.setItem('shell:style', 'dark')")
    p.open("overview")
    try:
        wait_for("the dark theme", lambda: "pf-v6-theme-dark" in p.el("html").get_attribute("class"))
        wait_for("stopped", lambda: p.state() == "stopped")
        p.shot("overview-dark")
    finally:
        p.d.execute_script("localStorage.setItem('shell:style', 'light')")
    p.open("overview")
    expect("pf-v6-theme-dark" not in (p.el("html").get_attribute("class") or ""), "the light theme did not come back")
    # A change in the shell's menu reaches an open page as an event.
    for style, dark in (("dark", True), ("light", False)):
        p.d.execute_script("window.dispatchEvent(new CustomEvent('cockpit-style', { detail: { style: arguments[0] } }))", style)
        wait_for("the " + style + " theme at once",
                 lambda: ("pf-v6-theme-dark" in (p.el("html").get_attribute("class") or "")) == dark)


def read_only(env, p):
    p.open("overview")
    wait_for("the read-only note", lambda: p.els("#read-only-reason"), timeout=30)
    wait_for("the node's state", lambda: p.state() == "stopped")
    expect(not p.el("#go-start").is_enabled(), "start is enabled read-only")
    p.shot("read-only")
    p.tab("lus")
    expect(all(not b.is_enabled() for b in p.els("#partner-lus tbody button")), "delete is enabled read-only")
    expect("NETB.SRV1" in rows(p, "partner-lus"), "the LUs are not shown read-only")
    p.tab("state")
    expect(not p.el("#state-apply").is_enabled() and not p.el("#state-save").is_enabled(), "apply is enabled read-only")


def ten_thousand(env, p):
    rc = env.big_apply.wait()
    expect(rc == 0, "defining the 10 000 LUs failed: " + env.big_apply.stderr.read().decode()[-500:])
    env.set_dpath(env.big)
    times = []
    for _ in range(3):
        p.open("lus")
        wait_for("the first rows", lambda: p.els("#local-lus tbody tr[data-name]"), timeout=60)
        mark = wait_for("the paint mark", lambda: p.d.execute_script(
            "const m = performance.getEntriesByName('zeph-first-table-paint'); return m.length ? m[0].startTime : null"))
        times.append(mark)
    expect(p.text("#local-lus-count") == f"{BIG_LUS} of {BIG_LUS}", "count: " + p.text("#local-lus-count"))
    expect(len(rows(p, "local-lus")) == 50, "rows in one page: %d" % len(rows(p, "local-lus")))
    p.type("#local-lus-filter", "L4999")
    wait_for("the filtered row", lambda: rows(p, "local-lus") == ["L4999"])
    p.type("#local-lus-filter", "")
    wait_for("all rows", lambda: p.text("#local-lus-count") == f"{BIG_LUS} of {BIG_LUS}")
    p.el('#partner-lus th button[data-sort="name"]').click()
    wait_for("descending order", lambda: rows(p, "partner-lus")[:1] == [f"NETB.P{BIG_LUS - 1:04d}"])
    # Each header's text starts where its column's cells do.
    offsets = p.d.execute_script("""
        const left = e => { const r = document.createRange(); r.selectNodeContents(e); return r.getBoundingClientRect().left; };
        const heads = [...document.querySelectorAll('#local-lus thead .pf-v6-c-table__text')];
        const cells = [...document.querySelector('#local-lus tbody tr').children];
        return heads.map((h, i) => Math.round(left(h) - left(cells[i])));""")
    expect(all(abs(o) <= 2 for o in offsets), f"headers off their columns by {offsets} px")
    p.shot("lus-10000")
    median = statistics.median(times)
    print(f"console: time to first table paint at {2 * BIG_LUS} LUs: median {median:.0f} ms of {len(times)} "
          f"({', '.join('%.0f' % t for t in times)})")
    env.set_dpath(env.home)


def forms_follow_vocabulary(env, p):
    """Every form holds exactly the fields zephctl publishes for its verb,
    with zephctl's default named in its help."""
    vocabulary = env.vocabulary()
    forms = {"START_ZEPH": ("start", "#start-form"), "DEFINE_LOCAL_LU_ZEPH": ("lus", "#local-form"),
             "DEFINE_PARTNER_LU": ("lus", "#partner-form")}
    expect(set(forms) <= {b["verb"] for b in vocabulary["blocks"]}, "verbs: %s" % [b["verb"] for b in vocabulary["blocks"]])
    for block in vocabulary["blocks"]:
        if block["verb"] not in forms:
            continue
        tab, form = forms[block["verb"]]
        p.open(tab)
        wait_for(f"the {block['verb']} form", lambda: p.els(form + " [data-field]"))
        shown = [e.get_attribute("data-field") for e in p.els(form + " [data-field]")]
        published = [f["name"] for f in block["fields"] if f["kind"] != "secret" and f.get("option")]
        expect(sorted(shown) == sorted(published), f"{block['verb']}: the form has {shown}, zephctl publishes {published}")
        for f in block["fields"]:
            if f["kind"] != "secret" and f.get("option") and f.get("default_text"):
                help_text = p.d.execute_script(
                    "return document.querySelector(arguments[0]).closest('[data-field]').textContent",
                    form + f' [data-field="{f["name"]}"] input')
                said = re.sub(r"^Empty( or 0)?: ", "", f["default_text"]).lower()
                expect(f["default_text"] in help_text or said in help_text.lower(),
                       f"{f['name']}: the help {help_text!r} does not name the default {f['default_text']!r}")


def drift_shown(env, p):
    """The overview shows what node status says of the state file."""
    _, status = env.zephctl(env.home, "node", "status")
    p.open("overview")
    wait_for("the node", lambda: p.state())
    drift = status.get("drift")
    if not drift:
        expect(p.fact("drift") == "—", "drift without a report: " + p.fact("drift"))
        print("     (this zephctl reports no drift)")
        return
    # After the apply of the state file, the node is as it says.
    expect(drift["state"] == "in_sync" and drift["state_file"] == "/etc/zeph/node.yml", f"drift: {drift}")
    wait_for("the drift", lambda: p.el("#drift").get_attribute("data-state") == "in_sync")
    expect("/etc/zeph/node.yml" in p.fact("drift"), "drift: " + p.fact("drift"))


def translated(env, p):
    """A catalogue changes the page's words: German, as Cockpit's language
    setting asks for it."""
    p.open("overview")
    p.d.add_cookie({"name": "CockpitLang", "value": "de", "path": "/"})
    try:
        p.open("overview")
        wait_for("the German words", lambda: p.text("#tab-overview") == "Übersicht", timeout=15)
        expect(p.text(".zeph-title") == "SNA-Knoten", "title: " + p.text(".zeph-title"))
    finally:
        p.d.delete_cookie("CockpitLang")
    p.open("overview")
    expect(p.text("#tab-overview") == "Overview", "the English words did not come back")


def agree(env, p, unit_state, node_state):
    """The unit, the node and the page say the same."""
    wait_for(f"the unit {unit_state} and the node {node_state}",
             lambda: env.unit_state() == unit_state and env.zephctl(env.home, "node", "status")[1]["state"] == node_state,
             timeout=90)
    wait_for("the page to show both", lambda: p.state() == node_state
             and p.el("#unit-state").get_attribute("data-state") == unit_state, timeout=30)


def through_the_unit(env, p):
    """With zeph-node.service, Start, Reload, Apply and Stop are the unit's
    jobs: the unit and the node never disagree."""
    p.open("overview")
    agree(env, p, "inactive", "stopped")
    link = p.el("#unit-link")
    expect(link.get_attribute("data-target") == "/system/services#/zeph-node.service", "link: " + str(link.get_attribute("data-target")))
    expect(not p.els("#reload-node") or not p.el("#reload-node").is_enabled(), "reload offered for an inactive unit")
    p.shot("overview-unit-inactive")
    # The start form only plans: the unit starts the node from the state file.
    p.tab("start")
    wait_for("the unit's note", lambda: "zeph-node.service" in p.text("#start-unit-note"))
    expect(not p.el("#start-run").is_displayed(), "the form's own start is offered beside the unit")
    # The form holds what the service would start the node with.
    wait_for("the form filled from the state file", lambda: "/etc/zeph/node.yml" in p.text("#start-filled"))
    value = p.el("#start-fqcp_name").get_attribute("value")
    expect(value.startswith("NETA.CP") and "*" not in value, "the filled name: " + value)
    expect(p.el("#start-ip_address_mask").get_attribute("value") == "255.255.255.0", "the filled mask: "
           + p.el("#start-ip_address_mask").get_attribute("value"))
    # A start the setup tool refuses: the unit fails, the node stays stopped.
    refuse_setup(env)
    try:
        p.tab("overview")
        p.el("#go-start").click()
        p.confirm()
        wait_for("the failed start", lambda: "failed" in p.text("#action-status"), timeout=90)
        agree(env, p, "failed", "stopped")
    finally:
        restore_setup(env)
    p.el("#go-start").click()
    p.confirm()
    wait_for("the unit's start", lambda: "started" in p.text("#action-status"), timeout=120)
    agree(env, p, "active", "active")
    p.shot("overview-unit-active")
    p.el("#reload-node").click()
    p.confirm()
    wait_for("the reload", lambda: "reloaded" in p.text("#action-status"), timeout=120)
    agree(env, p, "active", "active")
    # Apply goes through the unit too, after its question.
    p.tab("state")
    wait_for("the state file", lambda: "APP***" in p.el("#state-text").get_attribute("value"))
    p.el("#state-apply").click()
    wait_for("the apply's question", lambda: p.els("#apply-confirm"), timeout=30)
    expect("zeph-node.service" in p.text("#apply-confirm"), "question: " + p.text("#apply-confirm"))
    p.confirm()
    wait_for("the unit's apply", lambda: "applied the file" in p.text("#state-report"), timeout=120)
    agree(env, p, "active", "active")
    p.tab("overview")
    p.el("#stop-node").click()
    p.confirm()
    wait_for("the unit's stop", lambda: "stopped" in p.text("#action-status"), timeout=120)
    agree(env, p, "inactive", "stopped")
    # In the shell, the unit's link opens it in Cockpit's Services page.
    p.d.get(p.base + "/zeph")
    wait_for("the page in the shell", lambda: p.els('iframe[name="cockpit1:localhost/zeph"]'), timeout=30)
    p.d.switch_to.frame(p.el('iframe[name="cockpit1:localhost/zeph"]'))
    wait_for("the unit's link", lambda: p.els("#unit-link"), timeout=30)
    p.el("#unit-link").click()
    p.d.switch_to.default_content()
    wait_for("the Services page", lambda: "/system/services#/zeph-node.service" in p.d.current_url, timeout=15)
    # Cockpit's own Services and Storage pages, for the comparison kept in
    # docs/console (Storage where cockpit-storaged is installed).
    if p.shots:
        p.d.get(p.base + "/system/services#/zeph-node.service")
        time.sleep(3)
        p.d.save_screenshot(os.path.join(p.shots, "cockpit-services.png"))
        p.d.get(p.base + "/cockpit/@localhost/zeph/index.html#/overview")
        time.sleep(2)
        p.d.get(p.base + "/zeph")
        time.sleep(3)
        p.d.save_screenshot(os.path.join(p.shots, "shell-zeph.png"))
        if os.path.isdir("/usr/share/cockpit/storaged"):
            p.d.get(p.base + "/storage")
            time.sleep(3)
            p.d.save_screenshot(os.path.join(p.shots, "cockpit-storage.png"))


def run_step(env, step, page):
    """One scenario; True when it passed. A failure is reported (with a
    screenshot when they are taken) and the next scenario still runs."""
    began = time.monotonic()
    try:
        step(env, page)
        print(f"ok   {step.__name__} ({time.monotonic() - began:.1f} s)")
        return True
    except Exception as e:  # report every step, then fail
        print(f"FAIL {step.__name__}: {e}")
        if not isinstance(e, Failure):
            traceback.print_exc()
        page.shot("failed-" + step.__name__)
        try:
            print("     the page shows: " + " | ".join(page.text("#app").split("\n")[:12]))
        except Exception:  # the browser may be gone
            pass
        return False


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True, help="the directory of zephctl and the node's programs")
    ap.add_argument("--dist", required=True, help="the built page")
    ap.add_argument("--shots", help="where the screenshots go")
    ap.add_argument("--keep", action="store_true", help="keep the scratch directory")
    args = ap.parse_args()
    env = Env(args, STATE_YAML, BIG_LUS)
    failed = []
    try:
        env.overlay_etc()
        env.make_bin()
        env.make_homes()
        env.set_dpath(env.home)
        env.start_system_bus(os.path.realpath(UNIT_FILE))
        admin = Page(env.browser(), env.start_cockpit(), args.shots)
        viewer = Page(env.browser(), env.start_cockpit(user="nobody"), args.shots)
        with_unit = Page(env.browser(), env.start_cockpit(system_bus=True), args.shots)
        steps = [(menu, admin), (overview_stopped, admin), (no_home, admin), (forms_follow_vocabulary, admin),
                 (plan_with_diff, admin), (start_fails, admin), (start_succeeds, admin), (define_and_delete, admin),
                 (apply_file, admin), (drift_shown, admin), (stop_node, admin), (dark_theme, admin),
                 (translated, admin), (read_only, viewer), (ten_thousand, admin), (through_the_unit, with_unit)]
        # ZEPH_CONSOLE_STEPS="a b": only those scenarios (while mending one).
        only = os.environ.get("ZEPH_CONSOLE_STEPS", "").split()
        steps = [(step, page) for step, page in steps if not only or step.__name__ in only]
        failed = [step.__name__ for step, page in steps if not run_step(env, step, page)]
        if "through_the_unit" in failed:
            with open(env.standin_log) as f:
                print("     the stand-in systemd's log:\n" + "".join("       " + line for line in f.readlines()[-30:]))
    finally:
        env.stop_all()
    if failed:
        print("console: failed: " + ", ".join(failed))
        return 1
    print("console: all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
