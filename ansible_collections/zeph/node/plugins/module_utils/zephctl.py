# -*- coding: utf-8 -*-
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
"""Running zephctl --json on the managed host, for the zeph.node modules.

Every module talks to the node only through zephctl's JSON output: one JSON
object on stdout, also on failure. Human-readable output is never parsed.
zephctl is run from an argument list, never through a shell, and every
value is passed glued to its option (--name=VALUE) or, for a positional
argument, after "--", so no value (say an LU name "-h") can be taken for an
option of its own. The key travels in the environment
(ZEPH_KEY), never on the command line, where other users could read it.

zephctl's JSON strings hold the node's exact bytes: a byte that is not
UTF-8 (in a path, say) comes as a lone surrogate U+DC80..U+DCFF, which
json.loads keeps; os.fsencode, and a command's argument list, turn it back
into that byte (Python's surrogateescape).
"""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os


# Options every module has (documented in doc_fragments/zephctl.py).
COMMON_ARGS = dict(
    home=dict(type='path'),
    zephctl_path=dict(type='path'),
)

# The verb block's key, for the modules that issue a verb
# (doc_fragments/zephctl.py, KEY).
KEY_ARGS = dict(
    key=dict(type='str', no_log=True),
)

MASK_HELP = "a dotted mask such as 255.255.255.0 or a prefix length such as /24"


def mask_to_dotted(value):
    """The mask as zephctl takes it (dotted), from a dotted mask or "/N".

    Returns None when the value is neither.
    """
    text = str(value).strip()
    if text.startswith('/'):
        bits = text[1:]
        if not bits.isdigit() or int(bits) > 32:
            return None
        n = int(bits)
        word = (0xFFFFFFFF << (32 - n)) & 0xFFFFFFFF if n else 0
        return '.'.join(str((word >> s) & 0xFF) for s in (24, 16, 8, 0))
    parts = text.split('.')
    if len(parts) != 4:
        return None
    for p in parts:
        if not p.isdigit() or len(p) > 3 or int(p) > 255:
            return None
    return '.'.join(str(int(p)) for p in parts)


def check_mask(module, name):
    """Replaces module.params[name] by its dotted form, or fails."""
    value = module.params.get(name)
    if value is None:
        return None
    dotted = mask_to_dotted(value)
    if dotted is None:
        module.fail_json(msg="%s: %r is not %s" % (name, value, MASK_HELP))
    module.params[name] = dotted
    return dotted


def report_message(data, rc, stderr=''):
    """zephctl's own message for a failed command."""
    err = data.get('error') if isinstance(data, dict) else None
    if isinstance(err, dict) and err.get('message'):
        return str(err['message'])
    if isinstance(data, dict):
        if data.get('message'):
            return str(data['message'])
        if data.get('meaning'):
            codes = [c for c in (data.get('primary_rc_name'), data.get('secondary_rc_name')) if c]
            head = data.get('verb') or 'zephctl'
            if codes:
                head += ' ' + '/'.join(codes)
            return '%s: %s' % (head, data['meaning'])
    text = (stderr or '').strip()
    return text or 'zephctl failed with exit status %d' % rc


class Zephctl:
    """zephctl on the managed host, as the module's parameters name it."""

    def __init__(self, module):
        self.module = module
        path = module.params.get('zephctl_path')
        if path:
            if not (os.path.isfile(path) and os.access(path, os.X_OK)):
                module.fail_json(msg="zephctl_path %s is not an executable file" % path)
            self.path = path
        else:
            self.path = module.get_bin_path('zephctl', required=True)
        self.home = module.params.get('home')

    def run(self, words, options=None, ok=(0,), key=None, operands=()):
        """Runs zephctl WORDS --json [--home=H] OPTIONS [-- OPERANDS]; returns (rc, object).

        WORDS are the command's own words (fixed text), OPTIONS --name=VALUE
        items and flags, OPERANDS the positional values, which come after
        "--" whatever they look like. Fails the module with zephctl's
        message and exit status when the exit status is not in OK, and when
        stdout is not one JSON object.
        """
        cmd = [self.path] + list(words) + ['--json']
        if self.home:
            cmd.append('--home=' + self.home)
        cmd += list(options or [])
        if operands:
            cmd += ['--'] + [str(o) for o in operands]
        env = {'ZEPH_KEY': key} if key else None
        rc, out, err = self.module.run_command(cmd, environ_update=env)
        try:
            data = json.loads(out)
        except ValueError:
            data = None
        if not isinstance(data, dict):
            self.module.fail_json(msg="zephctl %s printed no JSON object (exit status %d): %s"
                                  % (' '.join(words), rc, (err or out or '').strip()[:2000]),
                                  rc=rc, stdout=out, stderr=err)
        if rc not in ok:
            self.module.fail_json(msg=report_message(data, rc, err), rc=rc, zephctl=data,
                                  stderr=err)
        return rc, data


def option_list(params, table):
    """--opt=VALUE for each (param, option) of TABLE whose param is set."""
    opts = []
    for param, option in table:
        value = params.get(param)
        if value is None:
            continue
        if isinstance(value, bool):
            value = int(value)
        opts.append('%s=%s' % (option, value))
    return opts


def check_ranges(module, ranges):
    """Fails unless each set integer param of RANGES lies in its bounds."""
    for param, low, high in ranges:
        value = module.params.get(param)
        if value is not None and not low <= value <= high:
            module.fail_json(msg="%s: %d is out of range (%d to %d)" % (param, value, low, high))


def lu_entries(zephctl):
    """The LUs the node holds: (local by lu_name, partner by fqplu_name)."""
    dummy, data = zephctl.run(['lu', 'list'])
    local = dict((e.get('lu_name'), e) for e in data.get('local_lus') or [])
    partner = dict((e.get('fqplu_name'), e) for e in data.get('partner_lus') or [])
    return local, partner
