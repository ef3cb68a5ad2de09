#!/usr/bin/python
# -*- coding: utf-8 -*-
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: node
short_description: Start or stop the SNA node with a ZEPH configuration
version_added: "1.0.0"
description:
  - Starts the node on the managed host with the ZEPH configuration given by the
    START_ZEPH fields, or stops it, through C(zephctl --json) of the zeph library.
  - Names may hold C(*) wildcards, which the library fills from the host bits of the
    managed host's own address, so that one template gives every host a name of its own.
  - When the node already runs a configuration equal to the request, nothing is done.
    When it runs a different one, the module fails and lists the differing fields,
    unless C(restart_on_change) is set, in which case the node is stopped and started
    with the request.
  - Check mode asks C(zephctl start --dry-run), which changes nothing on the host.
    Diff mode shows the response file C(ZEPH.RSP) before and after.
  - Starting a node takes 15 seconds or more (the verb's fixed waits).
author:
  - zeph contributors
options:
  state:
    description:
      - C(started) starts the node with the configuration, C(stopped) stops it.
    type: str
    choices: [started, stopped]
    default: started
  fqcp_name:
    description:
      - Fully qualified control-point name C(NETID.NAME), up to 17 bytes; the name
        part may hold C(*) wildcards (not first).
      - Required when C(state=started).
    type: str
  ip_address_mask:
    description:
      - Address mask for the wildcards, dotted (C(255.255.255.0)) or as a prefix
        length (C(/24)). Absent, zephctl's default C(0.0.0.0) (the whole address).
    type: str
  cp_alias:
    description:
      - Control-point alias, up to 8 bytes. Absent, the library takes the
        control-point name.
    type: str
  domain_name_suffix:
    description:
      - Domain-name suffix of the KORVEL transport, up to 220 bytes. Absent, the
        library's default.
    type: str
  connection_retry_secs:
    description: Transport timer, 0 to 65535 seconds; 0 or absent gives the library's default 300.
    type: int
  unacked_dg_retry_secs:
    description: Transport timer, 0 to 65535 seconds; 0 or absent gives the library's default 10.
    type: int
  unsent_dg_retry_secs:
    description: Transport timer, 0 to 65535 seconds; 0 or absent gives the library's default 3.
    type: int
  inactivity_timer_secs:
    description: Transport timer, 0 to 65535 seconds; 0 or absent gives the library's default 30.
    type: int
  conwait_secs:
    description: Transport timer, 0 to 65535 seconds; 0 or absent gives the library's default 30.
    type: int
  update_cfg_file:
    description: The block's C(update_cfg_file) byte (0 to 255), carried unchanged.
    type: int
  restart_on_change:
    description:
      - When the node runs a configuration that differs from the request, C(false)
        fails and lists the differing fields; C(true) stops the node and starts it
        with the request.
    type: bool
    default: false
extends_documentation_fragment:
  - zeph.node.zephctl
  - zeph.node.zephctl.key
notes:
  - Supports check mode and diff mode.
seealso:
  - module: zeph.node.node_info
  - module: zeph.node.local_lu
  - module: zeph.node.partner_lu
'''

EXAMPLES = r'''
- name: Every workstation starts its node from one template
  zeph.node.node:
    fqcp_name: "NETA.CP***"
    ip_address_mask: 255.255.255.0
    domain_name_suffix: sna.example.net

- name: Apply a changed template, restarting nodes that run another one
  zeph.node.node:
    fqcp_name: "NETA.CP***"
    ip_address_mask: /24
    conwait_secs: 60
    restart_on_change: true

- name: Stop the node
  zeph.node.node:
    state: stopped
'''

RETURN = r'''
fqcp_name:
  description: The completed control-point name (wildcards filled).
  returned: when state is started
  type: str
  sample: NETA.CP02D
cp_alias:
  description: The completed control-point alias.
  returned: when state is started
  type: str
  sample: CP02D
config:
  description:
    - The configuration the node runs (or, in check mode, would run) as zephctl
      reports the START_ZEPH block; the key is never shown.
    - When the node runs a different configuration, the one it runs.
  returned: when state is started
  type: dict
  sample: {"fqcp_name": "NETA.CP02D", "cp_alias": "CP02D", "ip_address_mask": "255.255.255.0",
           "connection_retry_secs": 300, "domain_name_suffix": "zeph.invalid"}
branch:
  description:
    - What START_ZEPH did or would do, C(start) (the node ran no configuration),
      C(compare) (it runs this one already) or C(restart).
  returned: when state is started
  type: str
  sample: start
differences:
  description:
    - The fields whose running values differ from the request (field, node, requested), as
      zephctl reports them.
    - C(running) is the older name of C(node), kept for the playbooks that read it.
  returned: when the node runs a different configuration
  type: list
  elements: dict
  sample: [{"field": "conwait_secs", "node": 30, "requested": 60, "running": 30}]
state:
  description: The node's state before the module ran (C(active), C(starting) or C(stopped)).
  returned: when state is stopped
  type: str
  sample: active
rc:
  description: zephctl's exit status, on failure.
  returned: failure
  type: int
  sample: 3
zeph_events:
  description:
    - The library's own account of the verbs that the module issued through zephctl,
      in order, one object per event as C(zephctl --json) reports them under C(events)
      (C(verb_start), C(branch), C(program), C(node_call), C(failure), C(verb_end));
      see zephctl(1), ENVIRONMENT. Empty when no verb was issued.
  returned: always
  type: list
  elements: dict
  sample: [{"time": "2026-12-25T07:00:00.000001Z", "pid": 4242, "verb": "START_ZEPH",
            "event": "branch", "branch": "start"}]
cause:
  description:
    - The failure event of the verb that failed, as zephctl reports it under C(cause)
      (C(message) and, where they apply, C(file), C(line), C(program), C(exit_status),
      C(errno), C(error), C(field), C(host)); C(msg) names it too.
  returned: failure, when a verb failed
  type: dict
  sample: {"event": "failure", "message": "the setup tool failed", "program": "QVSETUP.EXE",
           "exit_status": 3}
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.zeph.node.plugins.module_utils.zephctl import (
    COMMON_ARGS, KEY_ARGS, Zephctl, cause_of, check_mask, check_ranges, option_list,
    option_terms, report_message, rsp_diff, track_events)

TIMERS = ('connection_retry_secs', 'unacked_dg_retry_secs', 'unsent_dg_retry_secs',
          'inactivity_timer_secs', 'conwait_secs')

# Module parameter -> zephctl start option.
START_OPTIONS = [
    ('fqcp_name', '--fqcp-name'),
    ('cp_alias', '--cp-alias'),
    ('ip_address_mask', '--mask'),
    ('domain_name_suffix', '--suffix'),
] + [(t, '--' + t.replace('_', '-')) for t in TIMERS] + [
    ('update_cfg_file', '--update-cfg-file'),
]


def differences_of(plan):
    out = []
    for c in plan.get('changes') or []:
        node = c.get('node')
        out.append(dict(field=c.get('field'), node=node,
                        requested=c.get('requested'), running=node))
    return out


def running(plan):
    """The running configuration: the request with the differing fields replaced."""
    config = dict(plan.get('block') or {})
    for c in plan.get('changes') or []:
        config[c.get('field')] = c.get('node')
    return config


def describe(differences):
    return ', '.join('%s (running %r, requested %r)' % (d['field'], d['node'], d['requested'])
                     for d in differences)


def verb_branch(report):
    """The branch START_ZEPH took under its lock, from its own branch event."""
    for e in report.get('events') or []:
        if e.get('verb') == 'START_ZEPH' and e.get('event') == 'branch':
            return e.get('branch')
    return report.get('branch')


def run_start(module, zephctl, options, key):
    """zephctl start OPTIONS; returns its report.

    A start (or its dry run) that finds the node running other values exits
    1 with the comparison in its report: that is for the caller to judge.
    Any other failure fails the module with zephctl's message.
    """
    rc, data = zephctl.run(['start'], options, ok=(0, 1), key=key)
    compared = verb_branch(data) == 'compare' and (
        data.get('dry_run') or data.get('secondary_rc_name') == 'SRC_VALUES_REPLACED')
    if rc != 0 and not compared:
        module.fail_json(msg=report_message(data, rc), rc=rc, zephctl=data, cause=cause_of(data))
    return data


def started(module, zephctl):
    p = module.params
    if not p.get('fqcp_name'):
        module.fail_json(msg="fqcp_name is required when state is started")
    restart = p['restart_on_change']
    options = option_list(p, START_OPTIONS)
    if restart:
        options.append('--restart')
    plan = run_start(module, zephctl, options + ['--dry-run'], p.get('key'))
    differences = differences_of(plan)
    if plan.get('branch') == 'compare' and differences:
        module.fail_json(msg="the node runs a different configuration: %s; set restart_on_change "
                         "to stop the node and start it with this one" % describe(differences),
                         differences=differences, branch='compare', config=running(plan))

    result = dict(changed=bool(plan.get('changed')), branch=plan.get('branch'))
    block = plan.get('block') or {}
    if module._diff and result['changed']:
        result['diff'] = rsp_diff(plan)
    if result['changed'] and not module.check_mode:
        done = run_start(module, zephctl, options, p.get('key'))
        if verb_branch(done) == 'compare' and \
                done.get('secondary_rc_name') == 'SRC_VALUES_REPLACED':
            # Another caller started the node between the look and the start:
            # the verb took the comparison branch (as its events tell).
            module.fail_json(msg="the node was started with a different configuration meanwhile",
                             zephctl=done, config=done.get('block'))
        result['changed'] = bool(done.get('changed'))
        result['branch'] = done.get('branch') or result['branch']
        block = done.get('block') or block
    result.update(config=block, fqcp_name=block.get('fqcp_name'), cp_alias=block.get('cp_alias'))
    module.exit_json(**result)


def stopped(module, zephctl):
    dummy, status = zephctl.run(['node', 'status'], ok=(0, 3))
    state = status.get('state')
    result = dict(changed=state in ('active', 'starting'), state=state)
    if module._diff:
        result['diff'] = dict(before='state: %s\n' % state, after='state: stopped\n')
    if result['changed'] and not module.check_mode:
        dummy, done = zephctl.run(['stop'], key=module.params.get('key'))
        result['changed'] = bool(done.get('changed', True))
    module.exit_json(**result)


def main():
    args = dict(
        state=dict(type='str', choices=['started', 'stopped'], default='started'),
        fqcp_name=dict(type='str'),
        ip_address_mask=dict(type='str'),
        cp_alias=dict(type='str'),
        domain_name_suffix=dict(type='str'),
        update_cfg_file=dict(type='int'),
        restart_on_change=dict(type='bool', default=False),
    )
    args.update((t, dict(type='int')) for t in TIMERS)
    args.update(COMMON_ARGS)
    args.update(KEY_ARGS)
    module = AnsibleModule(argument_spec=args, supports_check_mode=True,
                           required_if=[('state', 'started', ('fqcp_name',))])
    track_events(module)
    check_mask(module, 'ip_address_mask')
    check_ranges(module, [(t, 0, 65535) for t in TIMERS] + [('update_cfg_file', 0, 255)])
    zephctl = Zephctl(module, option_terms(START_OPTIONS + [('restart_on_change', '--restart')]))
    if module.params['state'] == 'started':
        started(module, zephctl)
    else:
        stopped(module, zephctl)


if __name__ == '__main__':
    main()
