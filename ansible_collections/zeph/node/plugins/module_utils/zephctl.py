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

zephctl reports the library's own account of each verb it issues: the
events (ZEPH_TRACE_EVENT) under "events" and, on failure, the failure event
under "cause". Every result of a module carries the events of all its
zephctl runs as zeph_events, and a failure's msg names the cause.
"""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os
import re

# zephctl reads no more than this of a state file and refuses a larger one
# whole; one byte beyond the limit is all it takes to tell it so, and a
# larger text need not travel (nor fill zephctl's input pipe past its read).
STATE_TEXT_LIMIT = 16 << 20

# zephctl's words for what the modules call otherwise (a module adds its
# own option table): its messages are given back in the module's terms.
COMMON_TERMS = [
    ('--home DIR', 'home'),
    ('--home', 'home'),
    ('--key', 'key'),
    ('--dry-run', 'check mode'),
]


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


def track_events(module):
    """Makes every later result of MODULE carry zeph_events.

    Returns the list that Zephctl.run extends with the events of each run,
    in order; the results get a copy of it as it is when they are made.
    """
    events = getattr(module, 'zeph_events', None)
    if events is not None:
        return events
    events = []
    module.zeph_events = events
    exit_json, fail_json = module.exit_json, module.fail_json

    def exit_with_events(**result):
        result.setdefault('zeph_events', list(events))
        exit_json(**result)

    def fail_with_events(msg, **result):
        result.setdefault('zeph_events', list(events))
        fail_json(msg=msg, **result)

    module.exit_json = exit_with_events
    module.fail_json = fail_with_events
    return events


def _holders(data):
    """The report and its error object, where cause and events may stand."""
    if not isinstance(data, dict):
        return []
    err = data.get('error')
    return [data, err] if isinstance(err, dict) else [data]


def cause_of(data):
    """The cause zephctl reports (the verb's failure event), or None."""
    for holder in _holders(data):
        if isinstance(holder.get('cause'), dict):
            return holder['cause']
    return None


def events_of(data):
    """The events of the verbs that zephctl's run issued."""
    for holder in _holders(data):
        if isinstance(holder.get('events'), list):
            return holder['events']
    return []


def describe_cause(cause):
    """'MESSAGE (file: F, line L; program: P, exit status S; ...)', as zephctl's text."""
    def text(key):
        value = cause.get(key)
        return '' if value is None else str(value)

    details = []
    if text('file'):
        details.append('file: ' + text('file') + (', line ' + text('line') if text('line') else ''))
    if text('exit_status'):
        how = 'exit status ' + text('exit_status')
    elif text('signal'):
        how = 'ended by signal ' + text('signal')
    else:
        how = ''
    if text('program'):
        details.append('program: ' + text('program') + (', ' + how if how else ''))
    if text('error'):
        details.append('error: ' + text('error')
                       + (' (errno %s)' % text('errno') if text('errno') else ''))
    for key in ('field', 'host'):
        if text(key):
            details.append('%s: %s' % (key, text(key)))
    message = text('message') or 'the verb gave no reason'
    return '%s (%s)' % (message, '; '.join(details)) if details else message


def report_message(data, rc, stderr=''):
    """zephctl's own message for a failed command, with the cause it names."""
    cause = cause_of(data)
    err = data.get('error') if isinstance(data, dict) else None
    message = None
    if isinstance(err, dict) and err.get('message'):
        message = str(err['message'])
    elif isinstance(data, dict):
        if data.get('message'):
            message = str(data['message'])
        elif data.get('meaning'):
            codes = [c for c in (data.get('primary_rc_name'), data.get('secondary_rc_name')) if c]
            head = data.get('verb') or 'zephctl'
            if codes:
                head += ' ' + '/'.join(codes)
            message = '%s: %s' % (head, data['meaning'])
    if message is None:
        text = (stderr or '').strip()
        return text or 'zephctl failed with exit status %d' % rc
    if cause and describe_cause(cause) not in message:
        message += '; cause: ' + describe_cause(cause)
    return message


def in_terms(text, terms):
    """TEXT with each zephctl word of TERMS ((word, module's word)) replaced."""
    for word, ours in terms:
        text = re.sub(r'(?<![\w-])' + re.escape(word) + r'(?![\w-])', lambda m: ours, text)
    return text


def option_terms(table):
    """The terms of an option table ((param, --option) pairs): --option is param."""
    return [(option, param) for param, option in table]


class Zephctl:
    """zephctl on the managed host, as the module's parameters name it."""

    def __init__(self, module, terms=()):
        self.module = module
        path = module.params.get('zephctl_path')
        if path:
            if not (os.path.isfile(path) and os.access(path, os.X_OK)):
                module.fail_json(msg="zephctl_path %s is not an executable file" % path)
            self.path = path
        else:
            self.path = module.get_bin_path('zephctl', required=True)
        self.home = module.params.get('home')
        self.events = track_events(module)
        # Longer words first: "--home DIR" before "--home".
        self.terms = sorted(list(terms) + COMMON_TERMS, key=lambda t: -len(t[0]))

    def say(self, text):
        """zephctl's TEXT in the module's terms."""
        return in_terms(text, self.terms)

    def run(self, words, options=None, ok=(0,), key=None, operands=(), data=None):
        """Runs zephctl WORDS --json [--home=H] OPTIONS [-- OPERANDS]; returns (rc, object).

        WORDS are the command's own words (fixed text), OPTIONS --name=VALUE
        items and flags, OPERANDS the positional values, which come after
        "--" whatever they look like. DATA, when given, is zephctl's standard
        input (a state for apply). Fails the module with zephctl's message and
        exit status when the exit status is not in OK, and when stdout is not
        one JSON object.
        """
        cmd = [self.path] + list(words) + ['--json']
        if self.home:
            cmd.append('--home=' + self.home)
        cmd += list(options or [])
        if operands:
            cmd += ['--'] + [str(o) for o in operands]
        env = {'ZEPH_KEY': key} if key else None
        if data is None:
            rc, out, err = self.module.run_command(cmd, environ_update=env)
        else:
            rc, out, err = self.module.run_command(cmd, environ_update=env, data=data,
                                                   binary_data=True)
        try:
            data = json.loads(out)
        except ValueError:
            data = None
        if not isinstance(data, dict):
            self.module.fail_json(msg="zephctl %s printed no JSON object (exit status %d): %s"
                                  % (' '.join(words), rc, (err or out or '').strip()[:2000]),
                                  rc=rc, stdout=out, stderr=err)
        self.events.extend(events_of(data))
        if rc not in ok:
            self.module.fail_json(msg=self.say(report_message(data, rc, err)), rc=rc,
                                  zephctl=data, cause=cause_of(data), stderr=err)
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


def apply_failures(data):
    """What failed in an apply report, one line a part."""
    lines = []
    node = data.get('node') or {}
    if node.get('failed'):
        lines.append('node: %s' % node.get('message'))
    for kind, name in (('local_lus', 'lu_name'), ('partner_lus', 'fqplu_name')):
        for item in data.get(kind) or []:
            if item.get('failed'):
                lines.append('%s %s: %s' % (kind, item.get(name), item.get('message')))
    for item in data.get('pruned') or []:
        if item.get('message'):
            lines.append('pruning %s: %s' % (item.get('name'), item.get('message')))
    return lines


# Every exit status, for a caller that looks at it itself.
ANY_STATUS = tuple(range(256))


def run_apply(zephctl, state_text, check_mode, key=None, restart=False, prune=False,
              all_events=True, source=None, fail=True, refused=None, keyed=False):
    """zephctl apply - with STATE_TEXT (text or bytes) on its standard input.

    Returns (rc, report): rc 0, or 1 when a part failed (with FAIL false;
    with FAIL true a part that failed fails the module naming each, with the
    first one's cause; the others were applied). A state zephctl refuses
    whole (exit status 2) fails the module, its result REFUSED (the keys a
    module returns always) with changed false. SOURCE names the state in
    messages (the src path, say) where zephctl speaks of its standard input.
    KEYED: the state is the module's own dictionary (its text made by the
    module, one line), so its problems are located by key path alone
    ("state: local_lus[2].lu_name: ...").

    The events of the verbs it issued join the module's zeph_events (with
    ALL_EVENTS false only the node's and those of the parts that failed: a
    fleet's results stay small).
    """
    options = []
    if check_mode:
        options.append('--dry-run')
    if restart:
        options.append('--restart')
    if prune:
        options.append('--prune')
    if source:
        zephctl.terms.insert(0, ('(standard input)', source))
    data = state_text.encode('utf-8', 'surrogateescape') if not isinstance(state_text, bytes) \
        else state_text
    rc, report = zephctl.run(['apply', '-'], options, ok=ANY_STATUS, key=key,
                             data=data[:STATE_TEXT_LIMIT + 1])
    if rc not in (0, 1):
        problems = (report.get('error') or {}).get('problems') if keyed else None
        if problems:
            msg = '; '.join('%s: %s: %s' % (source or 'state', p.get('key'), p.get('message'))
                            if p.get('key') else '%s: %s' % (source or 'state', p.get('message'))
                            for p in problems)
        else:
            msg = zephctl.say(report_message(report, rc))
        zephctl.module.fail_json(msg=msg, rc=rc,
                                 zephctl=report, cause=cause_of(report),
                                 **dict(refused or {}, changed=False))
    # The events of the verbs it issued, in order: the node's, then each LU's.
    parts = apply_parts(report)
    for i, part in enumerate(parts):
        if all_events or i == 0 or part.get('failed'):
            zephctl.events.extend(part.get('events') or [])
    if rc != 0 and fail:
        failure = apply_failure(zephctl, report, rc)
        zephctl.module.fail_json(**failure)
    return rc, report


def apply_parts(report):
    """The node part and each LU part of an apply report, in order."""
    return [report.get('node') or {}] + (report.get('local_lus') or []) + \
        (report.get('partner_lus') or [])


def apply_failure(zephctl, report, rc):
    """What a failed apply's result says: msg, rc, failures and the first cause."""
    # The failures alone, not the whole report: a fleet fails on many hosts at once.
    failures = [zephctl.say(line) for line in apply_failures(report)]
    causes = [part['cause'] for part in apply_parts(report)
              if part.get('failed') and isinstance(part.get('cause'), dict)]
    return dict(msg='; '.join(failures) or zephctl.say(report_message(report, rc)), rc=rc,
                failures=failures, cause=causes[0] if causes else None)


def rsp_diff(part):
    """The diff of a start: the file the start reads (the default
    configuration's, for a node that never ran ZEPH.RSP) against the
    ZEPH.RSP it writes. The file compared with is read on the managed host,
    where the module runs; "" when it cannot be read."""
    path = part.get('rsp_path') or 'ZEPH.RSP'
    base = part.get('diff_base') or path
    before = part.get('rsp_before') or ''
    if base != path:
        try:
            with open(base, 'rb') as f:
                before = f.read().decode('utf-8', 'surrogateescape')
        except (IOError, OSError):
            before = ''
    after = part.get('rsp_after') or before
    # One line end in both texts: a response file written with CRLF would
    # otherwise differ from zephctl's LF text on every line.
    return dict(before_header=base, after_header='%s (as START_ZEPH writes it)' % path,
                before=before.replace('\r\n', '\n'), after=after.replace('\r\n', '\n'))


def node_home(zephctl):
    """Where zephctl finds the node home, as zeph-node.service does (--home,
    DPATH, DPATH of /etc/default/zeph, /var/lib/zeph): (home or None, the
    directory a first home is made in, zephctl's report of the search)."""
    dummy, data = zephctl.run(['node', 'home'], ok=(0, 4))
    dirs = data.get('directories') or []
    return data.get('home'), (dirs[0] if dirs else None), data


def lu_entries(zephctl):
    """The LUs the node holds: (local by lu_name, partner by fqplu_name)."""
    dummy, data = zephctl.run(['lu', 'list'])
    local = dict((e.get('lu_name'), e) for e in data.get('local_lus') or [])
    partner = dict((e.get('fqplu_name'), e) for e in data.get('partner_lus') or [])
    return local, partner
