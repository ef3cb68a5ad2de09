#!/usr/bin/env python3
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/<target>/.

Each seed is laid out as its target reads its input (see the targets'
sources); the names say what each one exercises. Regression inputs found by
fuzzing live beside the seeds under names starting with "regress-" and are
not written here. Run again after changing a target's input layout.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def ebcdic(text, width):
    return text.ljust(width).encode("cp037")


def ascii_field(text, width, pad=b" "):
    return text.encode().ljust(width, pad)


def write(target, name, data):
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def ip(dotted):
    return bytes(int(p) for p in dotted.split("."))


# --- names: flags, addr, mask, LU name, fully qualified name, LU name ---
def names_seed(flags, addr, mask, lu, fq, lu2):
    return bytes([flags]) + addr + mask + lu + fq + lu2


CONTIGUOUS = 2
write("names", "worked-example-lu02d",
      names_seed(CONTIGUOUS, ip("192.168.5.77"), struct.pack("<I", 24),
                 b"LU***   ", b"NETA.LU***".ljust(17), b"LU1     "))
write("names", "noncontiguous-mask-nul-padding",
      names_seed(0, ip("10.1.200.37"), ip("255.0.255.0"), b"LU***   ",
                 b"NETWORK1.LU" + b"\0" * 6, b"$@#     "))
write("names", "invalid-names",
      names_seed(0, ip("172.16.45.201"), ip("255.255.240.0"), b"*LU     ",
                 b"NETA..LU".ljust(17), b"1LU     "))
write("names", "full-width-names",
      names_seed(CONTIGUOUS, ip("10.1.200.37"), struct.pack("<I", 0), b"A*******",
                 b"ABCDEFGH.I*******", b"LUNAME12"))


# --- lu_verbs ---
def lu_prefix(kind, flags, host=b"ws-local", prim=0, sec=0):
    return (bytes([kind, flags]) + struct.pack("<I", 0x1234) + bytes([len(host)]) + host +
            struct.pack("<HI", prim, sec) + b"\0")


def local_lu(name, alias=b"        ", mask=ip("255.255.255.0"), flags=0, **kw):
    header = bytes(26)
    rest = alias + bytes([1, 2]) + b"HOSTLINK" + b"MODEL01" + bytes(35) + mask + b"\1" + bytes(3)
    return lu_prefix(2, flags, **kw) + ebcdic(name, 8) + header + rest


def partner_lu(name, aliases=0, host=b"", addr=ip("10.1.200.37"), mask=ip("255.255.0.0"),
               alias=b"        ", flags=0):
    fixed_rest = (bytes(3) + alias + b"UNINTERP" + struct.pack("<I", 1024) + bytes([1, 1]) +
                  bytes(8) + bytes([7, aliases]) + bytes(32))
    overlay = mask + addr
    if host:
        name_mode, host_bytes = 1, host.ljust(220, b"\0")
    else:
        name_mode, host_bytes = 0, b""
    alt = b"".join(b"ALTALI%02d" % i for i in range(aliases))
    return (lu_prefix(3, flags) + bytes([aliases]) + ebcdic(name, 17) + bytes(26) + fixed_rest +
            overlay + bytes([name_mode]) + host_bytes + alt)


write("lu_verbs", "local-wildcards", local_lu("LU***"))
write("lu_verbs", "local-no-wildcard-alias-given", local_lu("LU1", alias=b"ALIAS1  "))
write("lu_verbs", "local-bad-name", local_lu("1LU"))
write("lu_verbs", "local-no-host-name", local_lu("LU**", flags=0x06))
write("lu_verbs", "partner-address", partner_lu("NETA.PL**"))
write("lu_verbs", "partner-host-name-3-aliases", partner_lu("NETA.PL***", aliases=3,
                                                           host=b"partner-b"))
write("lu_verbs", "partner-255-aliases", partner_lu("NETA.P*", aliases=255))
write("lu_verbs", "partner-no-address", partner_lu("NETA.PL**", addr=bytes(4)))
write("lu_verbs", "stop", bytes([1, 0]) + bytes(4) + b"\0" + bytes(7) + bytes(28))
write("lu_verbs", "unknown-opcode", bytes([0, 0]) + bytes(4) + b"\0" + bytes(7) +
      struct.pack("<H", 0x0021) + bytes(26))


# --- response files (parse_read; parse_rewrite after a block) ---
SAMPLE = (b"* default configuration\r\n"
          b"QvUserCfg = DEFAULT\r\n"
          b"LOCAL_CP=(\r\n"
          b"      NAME = NETA.CP1\r\n"
          b"      CP_ALIAS = CP1\r\n"
          b"      ; a comment with NAME = X\r\n"
          b")\r\n"
          b"SNA_DEFAULTS=(\r\n"
          b"      DEFAULT_ROUTING_PREFERENCE = 2\r\n"
          b")\r\n"
          b"DLC=(\r\n"
          b"      LOCAL_CP=(\r\n"
          b"      )\r\n"
          b"      NAME = NOT.THIS\r\n"
          b")\r\n"
          b"include = other.rsp\r\n")
KORVEL = (b"korvel = (\r\n"
          b"   snasuffix = example.invalid\r\n"
          b"   connwait_secs = 31\r\n"
          b"   conn_retry_secs = 70000\r\n"
          b"   unacked_dg_retry_secs = x\r\n"
          b"   unsent_dg_retry_secs = -1\r\n"
          b"   inactivity_timer_secs =\t45\r\n"
          b")\r\n")
RESPONSE_FILES = {
    "sample-no-korvel": SAMPLE,
    "sample-with-korvel": SAMPLE + KORVEL,
    "lf-only": (SAMPLE + KORVEL).replace(b"\r\n", b"\n"),
    "empty": b"",
    "line-383": b"LOCAL_CP=(\r\n  NAME=" + b"N" * 376 + b"\r\n)\r\n",
    "line-384": b"LOCAL_CP=(\r\n  NAME=" + b"N" * 377 + b"\r\n)\r\n",
    "no-final-line-end": b"LOCAL_CP=(\r\n  NAME=NETA.CP1\r\n)",
    "close-at-level-0": b")\r\nLOCAL_CP=(\r\n)\r\n",
    "unclosed": b"KORVEL=(\r\n  SNASUFFIX=a.b\r\n",
    "nul-inside": b"LOCAL_CP=(\r\n  NAME=NE\0TA\r\n)\r\n",
    "empty-keyword-open": b"=(\r\n)\r\nlocal_cp\r\n",
    "nested-sections": b"A=(\r\n B=(\r\n  korvel=(\r\n  )\r\n )\r\n)\r\nKoRvEl=(\r\n)\r\n",
}
for name, text in RESPONSE_FILES.items():
    write("parse_read", name, text)


def clean_block(net="NETA", name="CP1", alias="CP1", suffix="zeph.invalid",
                timers=(300, 10, 3, 30, 30)):
    """Input of FuzzStartBlock for a clean block (fuzz/start_block.h)."""
    net_chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ$@#"
    name_chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789$@#***"
    alias_chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789$@#"
    suffix_chars = "abcdefghijklmnopqrstuvwxyz0123456789.-"
    out = bytearray(28)
    out += bytes([len(net) - 1, len(name) - 1])
    out += bytes(net_chars.index(c) for c in net)
    out.append(net_chars.index(name[0]))
    out += bytes(name_chars.index(c) for c in name[1:])
    out += bytes([len(alias), 0]) + bytes(alias_chars.index(c) for c in alias)
    out += b"\0" + bytes(2) + ip("255.255.255.0")
    out += struct.pack("<5H", *timers)
    out += bytes([len(suffix), 0]) + bytes(suffix_chars.index(c) for c in suffix)
    return bytes(out)


for name, text in RESPONSE_FILES.items():
    write("parse_rewrite", name, b"\0" + clean_block() + text)
write("parse_rewrite", "raw-block-lf-in-alias",
      b"\1" + struct.pack("<H", 0x2201) + bytes(26) + ebcdic("NETA.CP1", 17) +
      b"CP\nX    " + bytes(239) + SAMPLE)


# --- profile: key length (0: QVCONFIGPATH), key characters, QV.INI ---
PROFILES = {
    "plain": b"[QV]\r\nQVCONFIGPATH=/var/qv/config\r\nQVLOG=/var/qv/log\r\n",
    "lower-case-key": b"qvconfigpath = /Var/Qv/Config   \r\n",
    "first-occurrence-in-comment": b"; QVCONFIGPATH is where\r\nQVCONFIGPATH=/x\r\n",
    "tab-after-equals": b"QVCONFIGPATH=\t/x\r\n",
    "lf-only": b"QVCONFIGPATH=/x\nNEXT=1\n",
    "nul-before-key": b"A=1\r\n\0QVCONFIGPATH=/x\r\n",
    "no-final-cr": b"QVCONFIGPATH=/last/line",
    "empty-value": b"QVCONFIGPATH=   \r\n",
    "long-value": b"QVCONFIGPATH=/" + b"d" * 300 + b"\r\n",
    "empty": b"",
}
for name, text in PROFILES.items():
    write("profile", name, b"\0" + text)
KEY_CHARS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_="
write("profile", "own-key", bytes([5]) + bytes(KEY_CHARS.index(c) for c in "QVLOG") +
      b"QVCONFIGPATH=/c\r\nQVLOG = /var/log\r\n")


# --- start_verb ---
def start_seed(act_pick, default_pick, active_pick, setup=0, setup_rc=0, polls=(0x00, 0x20),
               flags=0, block=None):
    out = bytearray([flags])
    out += bytes([0])          # default configuration DEFAULT
    out += bytes([act_pick])   # active configuration
    out += ip("192.168.5.77")  # local address
    out += bytes([setup, setup_rc, len(polls)]) + bytes(polls)
    out += bytes([default_pick, active_pick])
    out += block if block is not None else clean_block(name="CP***")
    return bytes(out)


write("start_verb", "start-branch", start_seed(2, 1, 0))
write("start_verb", "comparison-equal", start_seed(1, 1, 0,
                                                   block=clean_block(alias="CP1")))
write("start_verb", "comparison-no-korvel", start_seed(1, 0, 1))
write("start_verb", "setup-fails", start_seed(2, 1, 0, setup_rc=3))
write("start_verb", "setup-65108-pending-polls", start_seed(2, 0, 0, setup_rc=2,
                                                            polls=(0x03, 0x04, 0x00, 0x20)))
write("start_verb", "notice-too-short", start_seed(2, 1, 0, setup=0x40))
write("start_verb", "session-started-in-background", start_seed(2, 1, 0, setup=0x08))
write("start_verb", "status-query-fails", start_seed(2, 1, 0, polls=(0x05,)))
write("start_verb", "notice-foreign-session", start_seed(2, 1, 0, setup=0x60))


# --- trace_format: buffer size, event name, fields, time, pid ---
def tf_string(data, plain=False):
    return struct.pack("<HB", len(data), 0 if plain else 200) + data


def tf_field(kind, num=0, data=b"", plain=False, argv=()):
    out = bytes([kind]) + struct.pack("<II", (num >> 32) & 0xFFFFFFFF, num & 0xFFFFFFFF)
    if kind == 0:
        out += tf_string(data, plain)
    if kind == 3:
        out += bytes([len(argv)]) + b"".join(tf_string(a) for a in argv)
    return out


def tf_seed(buf, name, fields, when=1798111234, pid=4242):
    return (struct.pack("<H", buf) + tf_string(name) + bytes([len(fields)]) + b"".join(fields)
            + struct.pack("<II", when, pid))


write("trace_format", "plain-fields", tf_seed(3968, b"failure", [
    tf_field(0, data=b"message", plain=True), tf_field(1, num=0x90000002),
    tf_field(2, num=12345), tf_field(3, argv=(b"QVSETUP.EXE", b"/R", b"/a b/\"q\".RSP"))]))
write("trace_format", "bytes-of-no-character", tf_seed(3968, b"failure", [
    tf_field(0, data=b"caf\xc3\xa9 \xff \xc0\xaf \xed\xa0\x80 \xe2\x82"),
    tf_field(0, data=b"\x1b[2J\x7f\xc2\x85\n\r\t\"\\")]))
write("trace_format", "long-values-small-buffer", tf_seed(0, b"verb_start", [
    tf_field(0, data=b"x" * 2000, plain=True), tf_field(0, data=b"\xe2\x82\xac" * 900)]))
write("trace_format", "more-fields-than-an-event-holds",
      tf_seed(3968, b"e", [tf_field(1, num=i) for i in range(18)]))


# --- state_file: first byte odd JSON, even YAML; then the file's text ---
def state(name, text, json=False):
    write("state_file", name, bytes([1 if json else 0]) + text.encode())


state("yaml-full", "node:\n  fqcp_name: NETA.CP***\n  ip_address_mask: /24\n"
      "  restart_on_change: true\nlocal_lus:\n  - lu_name: LU***\n    lu_alias: A1\n"
      "    nau_address: 7\npartner_lus:\n  - fqplu_name: NETA.LU***\n"
      "    partner_hostname: ws017\n    alt_aliases: [X1, X2]\n")
state("json-full", '{"local_lus": [{"lu_name": "LU1", "nau_address": 3}],\n'
      ' "partner_lus": [{"fqplu_name": "NETA.P1", "alt_aliases": ["A1"]}]}\n', json=True)
state("json-syntax-error", '{"local_lus": [{"lu_name": "LU1",}]}', json=True)
state("json-escape", '{"local_lus": [{"lu_name": "LU\\ud83d\\ude00"}]}', json=True)
state("two-documents", "local_lus:\n  - lu_name: LU1\n---\nlocal_lus: []\n")
state("tag", "local_lus:\n  - lu_name: !!binary TFUx\n")
state("anchors", "local_lus:\n  - &a {lu_name: LU1, ip_address_mask: &m /24}\n"
      "  - {lu_name: LU2, ip_address_mask: *m}\n  - *a\n")
state("alias-fan-out", "a: &a [x, x, x, x]\nb: &b [*a, *a, *a, *a]\nlocal_lus: [*b, *b, *b]\n")
state("deep", "local_lus: " + "[" * 300 + "]" * 300 + "\n")
state("deep-json", '{"a": ' + "[" * 100 + "]" * 100 + "}", json=True)
state("keys-twice", "local_lus:\n  - lu_name: LU1\n    lu_name: LU2\nlocal_lus: []\n")
state("unknown-keys", "local_lu:\n  - lu_nam: X\npartner_lus:\n  fqplu_name: P\n")
state("too-many-alt-aliases", "partner_lus:\n  - fqplu_name: NETA.P1\n    alt_aliases: [" +
      ", ".join("A%d" % i for i in range(300)) + "]\n")
state("not-a-map", "- just\n- a list\n")
state("empty", "")
