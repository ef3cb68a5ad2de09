#!/usr/bin/python
# -*- coding: utf-8 -*-
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: apply
short_description: Make the SNA node as one desired state says
version_added: "1.0.0"
description:
  - Hands the node's whole desired state (its start, its local LUs, its partner LUs)
    to C(zephctl apply) on the managed host, which checks it whole, starts the node
    (or compares it with the running configuration), defines what is missing or
    different, and with C(prune) deletes the LUs the state lacks, in one process.
  - The state holds the keys of zephctl(1), FILE FORMAT; C(node), C(local_lus)
    and C(partner_lus) with the verb blocks' field names.
  - Changes only when the node changed. Check mode runs C(zephctl apply --dry-run),
    which changes nothing and plans what the run would do. On a host with no node
    home yet (a fresh host, whose home zeph.node.home makes in the same play), check
    mode plans the first run - the node that would start, the LUs that would be
    defined - on a scratch home as C(zephctl node init) makes it, and names the home
    that would be made in I(new_home). Diff mode shows the
    response file a start reads (C(ZEPH.RSP), or for a node that never ran it the
    default configuration's file, such as C(DEFAULT.RSP)) against the C(ZEPH.RSP)
    it writes, and the LU definitions that change.
  - An invalid state (unknown key, wrong type, a value the library refuses) fails
    the task with the line and key, and nothing on the host changes. A part that
    fails fails the task naming it and why; the result still says what was
    applied (C(changed), I(node), I(local_lus), I(partner_lus), I(pruned)), so that
    handlers of a run that changed the node fire. Messages speak of the module's
    options (C(restart_on_change), C(prune), C(home)) and of I(src), not of
    zephctl's options and its standard input.
author:
  - zeph contributors
options:
  state:
    description:
      - The desired state as a dictionary, as the state file would hold it.
      - Exactly one of I(state), I(src), I(content) and I(content_base64) is given.
    type: dict
  src:
    description:
      - A state file (YAML or JSON) on the controller, looked up as the C(copy)
        module looks up its source. Its bytes reach zephctl as they are, whatever
        their encoding (the action plugin passes them as I(content_base64)), and
        messages about the file name it by I(src).
    type: str
  content:
    description: The text of a state file, YAML or JSON.
    type: str
  content_base64:
    description:
      - The bytes of a state file, base64-encoded; what the action plugin passes
        for I(src). A file larger than zephctl takes (16 MiB) is refused with
        zephctl's own message.
    type: str
  restart_on_change:
    description:
      - When the node runs a configuration other than the state's, stop it and
        start it with the state's (C(zephctl apply --restart)). The state's own
        C(node.restart_on_change) does the same.
    type: bool
    default: false
  prune:
    description: Also delete the local and partner LUs the state does not hold.
    type: bool
    default: false
extends_documentation_fragment:
  - zeph.node.zephctl
  - zeph.node.zephctl.key
notes:
  - Supports check mode and diff mode.
  - Runs with C(async) and C(poll) 0, so that every host's node starts at once
    whatever the number of forks (see the fleet playbook); check mode cannot be async.
seealso:
  - module: zeph.node.node
  - module: zeph.node.partner_lu
'''

EXAMPLES = r'''
- name: The workstation's whole state
  zeph.node.apply:
    state:
      node:
        fqcp_name: "NETA.CP***"
        ip_address_mask: /24
      local_lus:
        - lu_name: "LU***"
          ip_address_mask: /24
      partner_lus:
        - fqplu_name: "NETA.LU***"
          partner_ip_addr: 192.0.2.17
          ip_address_mask: /24

- name: The state from a file on the controller, LUs it lacks deleted
  zeph.node.apply:
    src: files/ws1.yml
    prune: true
'''

RETURN = r'''
node:
  description:
    - The start's outcome from zephctl's report (its branch, C(changed), C(failed), the codes
      by name and their meaning); null without a node part.
  returned: always
  type: dict
  sample: {"branch": "start", "changed": true, "failed": false, "primary_rc_name": "PRC_OK"}
local_lus:
  description:
    - Each local LU of the state, in order - C(lu_name) and C(lu_alias) as completed,
      C(changed), C(action) (create, unchanged, differs) and C(failed) - and the message of
      one that failed. Kept short, as a fleet returns one for each of many LUs on every host.
  returned: always
  type: list
  elements: dict
  sample: [{"lu_name": "LU02D", "lu_alias": "LU02D", "changed": true, "action": "create",
            "failed": false}]
partner_lus:
  description: Each partner LU of the state, in order, as I(local_lus) with C(fqplu_name) and C(plu_alias).
  returned: always
  type: list
  elements: dict
pruned:
  description: The LUs deleted (or, in check mode, that would be) because the state lacks them.
  returned: always
  type: list
  elements: dict
lu_changes:
  description:
    - How the LU changes reached the node and what it holds after them - C(path)
      (transaction, one_by_one, none), C(steps), C(outcome) (committed, rolled_back, issued,
      planned, none), C(node_holds) (new, old, mixed) and a rollback's C(cause). A node
      whose view runs a list of steps as one transaction gets all of them or none; one
      without is given them one at a time.
  returned: always
  type: dict
  sample: {"path": "transaction", "steps": 4, "outcome": "committed", "node_holds": "new",
           "cause": null}
zeph_events:
  description:
    - The library's own account of the start and of each part that failed, in order,
      one object per event as C(zephctl --json) reports them under C(events); the
      events of the LUs defined without failure are left out, to keep a fleet's
      results small (C(zephctl apply --json) on the host has them all).
  returned: always
  type: list
  elements: dict
cause:
  description: The failure event of the first part that failed, as zephctl reports it.
  returned: failure, when a verb failed
  type: dict
new_home:
  description:
    - In check mode on a host with no node home, the home the plan is for (where
      zeph.node.home would make it); the plan was made on a scratch copy of a new home.
  returned: check mode, when there is no node home yet
  type: str
  sample: /var/lib/zeph
failures:
  description: One line for each part that failed.
  returned: failure
  type: list
  elements: str
'''

import base64
import json
import shutil
import tempfile

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.zeph.node.plugins.module_utils.zephctl import (
    COMMON_ARGS, KEY_ARGS, Zephctl, apply_failure, node_home, rsp_diff, run_apply)


def lu_diff(report):
    """The LU definitions that change, as before and after texts."""
    before, after = [], []
    for kind, name in (('local_lus', 'lu_name'), ('partner_lus', 'fqplu_name')):
        for item in report.get(kind) or []:
            if not item.get('changed'):
                continue
            label = '%s %s' % (kind, item.get(name))
            if item.get('action') == 'create':
                after.append('%s: defined' % label)
            for d in item.get('differences') or []:
                before.append('%s: %s %s' % (label, d.get('field'), d.get('node')))
                after.append('%s: %s %s' % (label, d.get('field'), d.get('requested')))
    for item in report.get('pruned') or []:
        if item.get('deleted'):
            before.append('%s %s: defined' % (item.get('kind'), item.get('name')))
    if not before and not after:
        return None
    return dict(before_header='LU definitions', after_header='LU definitions',
                before='\n'.join(before) + '\n' if before else '',
                after='\n'.join(after) + '\n' if after else '')


NODE_KEYS = ('branch', 'changed', 'failed', 'restarted', 'message', 'primary_rc_name',
             'secondary_rc_name', 'meaning')
ITEM_KEYS = ('changed', 'action', 'failed', 'message')


def short_node(node):
    """The start's outcome without its block and response-file texts."""
    if not node:
        return None
    return dict((k, node[k]) for k in NODE_KEYS if k in node)


def short_items(items, name, alias):
    """Each item's names and outcome: a fleet's result stays small."""
    return [dict((k, item[k]) for k in (name, alias) + ITEM_KEYS if k in item)
            for item in items or []]


# zephctl apply's options as the module names them.
TERMS = [("restart_on_change: true in the file's node (or apply --restart)",
          "restart_on_change (or restart_on_change: true in the state's node)"),
         ('--restart or restart_on_change: true in the file',
          "restart_on_change (or restart_on_change: true in the state's node)"),
         ('--restart', 'restart_on_change'), ('--prune', 'prune')]


def main():
    args = dict(
        state=dict(type='dict'),
        src=dict(type='str'),
        content=dict(type='str'),
        content_base64=dict(type='str'),
        restart_on_change=dict(type='bool', default=False),
        prune=dict(type='bool', default=False),
    )
    args.update(KEY_ARGS)
    args.update(COMMON_ARGS)
    module = AnsibleModule(argument_spec=args, supports_check_mode=True,
                           required_one_of=[('state', 'content', 'content_base64')],
                           mutually_exclusive=[('state', 'content', 'content_base64')])
    p = module.params
    if p['content_base64'] is not None:
        try:
            text = base64.b64decode(p['content_base64'], validate=True)
        except (TypeError, ValueError) as e:
            module.fail_json(msg='content_base64 is not base64: %s' % e)
    elif p['content'] is not None:
        text = p['content']
    else:
        text = json.dumps(p['state'])
    # Where zephctl speaks of its standard input, the module names the state.
    source = p['src'] or ('content' if p['state'] is None else 'state')

    zephctl = Zephctl(module, TERMS)
    run = dict(key=p.get('key'), restart=p['restart_on_change'], prune=p['prune'],
               all_events=False, source=source, fail=False, keyed=p['state'] is not None,
               refused=dict(node=None, local_lus=[], partner_lus=[], pruned=[]))
    scratch = new_home = None
    if module.check_mode:
        found, first, dummy = node_home(zephctl)
        if not found and first:
            # A fresh host: plan on a new home made aside, as zeph.node.home
            # would make it, and speak of the real one.
            scratch = tempfile.mkdtemp(prefix='zeph-check-')
            given, zephctl.home = zephctl.home, None
            zephctl.run(['node', 'init'], operands=[scratch + '/home'])
            zephctl.home, new_home = scratch + '/home', given or first
    try:
        result, rc, report = run_and_report(module, zephctl, text, run)
    finally:
        if scratch:
            shutil.rmtree(scratch, ignore_errors=True)
    if new_home:
        result = in_new_home(result, zephctl.home, new_home)
        report = in_new_home(report, zephctl.home, new_home)
        result['new_home'] = new_home
        module.warn('no node home at %s yet: the plan is for the one zeph.node.home makes '
                    'there' % new_home)
    if rc != 0:
        # What did change is said as on success: handlers of a failed run fire too.
        module.fail_json(**dict(apply_failure(zephctl, report, rc), **result))
    module.exit_json(**result)


def in_new_home(value, scratch, home):
    """VALUE with the scratch home's path replaced by the real home's."""
    if isinstance(value, dict):
        return dict((k, in_new_home(v, scratch, home)) for k, v in value.items())
    if isinstance(value, list):
        return [in_new_home(v, scratch, home) for v in value]
    if isinstance(value, str):
        return value.replace(scratch, home)
    return value


def run_and_report(module, zephctl, text, run):
    """The apply (or its plan) and the module's result: (result, rc, report)."""
    plan = None
    if module._diff and not module.check_mode:
        # The diff comes from the plan, which the run itself does not show.
        rc, plan = run_apply(zephctl, text, True, **run)
        if rc != 0:
            module.fail_json(**dict(apply_failure(zephctl, plan, rc), **outcome(plan, False)))
    rc, report = run_apply(zephctl, text, module.check_mode, **run)
    plan = plan or report

    result = outcome(report, bool(report.get('changed')))
    if module._diff:
        diffs = []
        node = plan.get('node') or {}
        if node.get('changed'):
            diffs.append(rsp_diff(node))
        lus = lu_diff(plan)
        if lus:
            diffs.append(lus)
        result['diff'] = diffs
    return result, rc, report


def outcome(report, changed):
    """The parts of a result, failed or not."""
    return dict(changed=changed, node=short_node(report.get('node')),
                local_lus=short_items(report.get('local_lus'), 'lu_name', 'lu_alias'),
                partner_lus=short_items(report.get('partner_lus'), 'fqplu_name', 'plu_alias'),
                pruned=report.get('pruned') or [],
                lu_changes=short_lu_changes(report.get('lu_changes')))


def short_lu_changes(changes):
    """How the LU changes were made, without the transaction's events."""
    if not changes:
        return None
    return dict((k, changes[k]) for k in ('path', 'steps', 'outcome', 'node_holds', 'cause')
                if k in changes)


if __name__ == '__main__':
    main()
