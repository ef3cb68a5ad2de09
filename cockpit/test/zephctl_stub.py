# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
"""Stand-ins for "zephctl --json vocabulary" and "zephctl --json node home"
for a zephctl that has not got them yet, in the shapes zephctl publishes;
every other command goes to the real zephctl. The harness installs it in
the test's PATH only when the real one answers those with a usage error."""

import json
import os
import shlex
import sys

TIMER = {"width": 2, "min": 0, "max": 65535, "default": 0}


def f(name, kind, option, **more):
    d = {"name": name, "kind": kind, "width": None, "min": None, "max": None, "mask": False, "default": None,
         "default_text": "", "option": option, "state_key": name, "required": False, "help": ""}
    d.update(more)
    return d


VOCABULARY = {
    "vocabulary": 1,
    "blocks": [
        {"verb": "START_ZEPH", "command": "start", "state_key": "node", "fields": [
            f("key", "secret", "--key", width=8, state_key=None),
            f("fqcp_name", "name", "--fqcp-name", width=17, required=True, help="NETID.NAME; '*' is filled from the local address"),
            f("cp_alias", "text", "--cp-alias", width=8, default_text="the control point's name"),
            f("ip_address_mask", "address", "--mask", mask=True, default="0.0.0.0", default_text="0.0.0.0, no host bits"),
            f("domain_name_suffix", "text", "--suffix", width=220, default_text="the library's default, .korvel.example"),
            f("update_cfg_file", "number", "--update-cfg-file", width=1, min=0, max=255, default=0),
            f("connection_retry_secs", "number", "--connection-retry-secs", **TIMER, default_text="0: 300 s"),
            f("unacked_dg_retry_secs", "number", "--unacked-dg-retry-secs", **TIMER, default_text="0: 10 s"),
            f("unsent_dg_retry_secs", "number", "--unsent-dg-retry-secs", **TIMER, default_text="0: 3 s"),
            f("inactivity_timer_secs", "number", "--inactivity-timer-secs", **TIMER, default_text="0: 30 s"),
            f("conwait_secs", "number", "--conwait-secs", **TIMER, default_text="0: 30 s"),
        ]},
        {"verb": "DEFINE_LOCAL_LU_ZEPH", "command": "define-local-lu", "state_key": "local_lus", "fields": [
            f("key", "secret", "--key", width=8, state_key=None),
            f("lu_name", "name", "--lu-name", width=8, required=True, help="'*' is filled from the local address"),
            f("lu_alias", "text", "--lu-alias", width=8, default_text="the LU name"),
            f("ip_address_mask", "address", "--mask", mask=True, default="0.0.0.0"),
            f("nau_address", "number", "--nau-address", width=1, min=0, max=255, default=0),
            f("external_support", "number", "--external-support", width=1, min=0, max=255, default=0),
            f("host_link_name", "text", "--host-link-name", width=8),
            f("lu_model_name", "text", "--lu-model-name", width=7),
            f("register_to_dns", "number", "--register-to-dns", width=1, min=0, max=255, default=0),
        ]},
        {"verb": "DEFINE_PARTNER_LU", "command": "define-partner-lu", "state_key": "partner_lus", "fields": [
            f("key", "secret", "--key", width=8, state_key=None),
            f("fqplu_name", "name", "--fqplu-name", width=17, required=True, help="'*' is filled from the partner's address"),
            f("plu_alias", "text", "--plu-alias", width=8, default_text="the name part"),
            f("ip_address_mask", "address", "--mask", mask=True, default="0.0.0.0"),
            f("partner_hostname", "text", "--partner-host", width=220, help="resolved when the name holds '*'"),
            f("partner_ip_addr", "address", "--partner-ip", default="0.0.0.0"),
            f("alt_aliases", "name", "--alt-alias", width=8, help="separated by spaces or commas"),
            f("plu_un_name", "text", "--plu-un-name", width=8),
            f("max_mc_ll_send_size", "number", "--max-mc-ll-send-size", width=4, min=0, max=4294967295, default=0),
            f("conv_security_ver", "number", "--conv-security-ver", width=1, min=0, max=255, default=0),
            f("parallel_sess_supp", "number", "--parallel-sess-supp", width=1, min=0, max=255, default=0),
            f("default_routing_preference", "number", "--default-routing-preference", width=1, min=0, max=255, default=0),
        ]},
    ],
    "state_file": {"keys": ["node", "local_lus", "partner_lus"]},
}


def dpath_of_defaults(path="/etc/default/zeph"):
    try:
        with open(path) as fh:
            text = fh.read().replace("\\\n", "")
    except OSError:
        return None
    found = None
    for line in text.split("\n"):
        line = line.strip()
        if line.startswith(("#", ";")) or "=" not in line:
            continue
        k, v = line.split("=", 1)
        if k.strip() == "DPATH":
            found = " ".join(shlex.split(v.strip()))
    return found


def node_home():
    looked = []
    for found_by, value in (("DPATH", os.environ.get("DPATH")), ("/etc/default/zeph", dpath_of_defaults()),
                            ("default", "/var/lib/zeph")):
        if not value:
            continue
        for d in value.split(":"):
            looked.append(d)
            if os.path.isfile(os.path.join(d, "QV.INI")):
                return {"home": d, "found_by": found_by, "looked_at": looked}
        break  # the first place given is the one used, as the service does
    return {"home": None, "found_by": None, "looked_at": looked}


def main(real, stubbed):
    args = sys.argv[1:]
    words = [a for a in args if a != "--json"]
    if "vocabulary" in stubbed and words == ["vocabulary"]:
        print(json.dumps(VOCABULARY, indent=2))
        return
    if "node home" in stubbed and words == ["node", "home"]:
        r = node_home()
        print(json.dumps(r, indent=2))
        sys.exit(0 if r["home"] else 1)
    os.execv(real, [real] + args)
