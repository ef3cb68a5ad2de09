#!/usr/bin/python
# -*- coding: utf-8 -*-
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: agreement
short_description: Check that the names filled on every host of a fleet agree
version_added: "1.0.0"
description:
  - Given every host's node status (the C(zeph_node) fact of M(zeph.node.node_info)),
    checks through C(zephctl fleet agreement) that each partner LU that names a host
    of the fleet, by its address or its host name, is exactly a local LU that host
    holds, with its control point in the partner's network.
  - Also names the partners that name no host of the fleet (a stale address), the
    hosts whose names collide with another host's (one address, one local LU, one
    control point), the hosts with no address of their own to fill names from (a
    host name that maps to loopback only) and the hosts that did not report.
  - Run it once (C(run_once)), on the controller or any host that has zephctl. It
    fails when the names do not agree, and changes nothing.
author:
  - zeph contributors
options:
  reports:
    description:
      - One entry a host of the fleet. A host whose O(reports[].report) is null did
        not report (its apply failed, say, so node_info did not run there).
    type: list
    elements: dict
    required: true
    suboptions:
      host:
        description:
          - The fleet's name for the host (its inventory name); a partner given by
            host name finds its host by this name or by the host's own.
        type: str
        required: true
      address:
        description:
          - The fleet's address for the host (its C(ansible_host)); a partner given by
            address finds its host by this address or by the one the host fills its
            names from.
        type: str
      report:
        description:
          - The host's node status, as M(zeph.node.node_info) gathers it (C(zeph_node)).
        type: dict
extends_documentation_fragment:
  - zeph.node.zephctl
notes:
  - O(home) plays no part in the check; O(zephctl_path) is the zephctl where the module
    runs (with C(delegate_to), the controller's).
  - Supports check mode; the module never changes anything.
seealso:
  - module: zeph.node.node_info
'''

EXAMPLES = r'''
- name: What each node holds
  zeph.node.node_info:

- name: The names agree across the fleet
  zeph.node.agreement:
    reports: >-
      {%- set out = [] -%}
      {%- for h in ansible_play_hosts_all -%}
      {%- set _ = out.append({'host': h, 'address': hostvars[h].ansible_host | default(''),
                              'report': hostvars[h].zeph_node | default(none)}) -%}
      {%- endfor -%}
      {{ out }}
  run_once: true
  delegate_to: localhost
'''

RETURN = r'''
agreed:
  description: Whether the names agree (every list below empty).
  returned: always
  type: bool
hosts:
  description: The hosts given.
  returned: always
  type: int
reported:
  description: The hosts that reported.
  returned: always
  type: int
partners_checked:
  description: The partner LUs looked at.
  returned: always
  type: int
disagreements:
  description:
    - Each partner LU whose host does not hold it as a local LU (or holds it in
      another network), with what that host calls itself.
  returned: always
  type: list
  elements: dict
  sample: [{"host": "ws1", "partner_host": "ws2", "partner_lu": "NETA.LU003",
            "expected": "NETA.LU003", "found": "NETA.LX003",
            "reason": "ws2 holds no local LU LU003"}]
unknown_partners:
  description: Each partner LU whose address or host name names no host of the fleet.
  returned: always
  type: list
  elements: dict
  sample: [{"host": "ws1", "partner_lu": "NETA.LU07V", "address": "10.0.0.250",
            "reason": "the address names no host of the fleet"}]
collisions:
  description: Names (a local address, a local LU, a control point) that several hosts hold.
  returned: always
  type: list
  elements: dict
  sample: [{"what": "local address", "value": "10.0.0.2", "hosts": ["ws1", "ws9"]}]
unaddressed:
  description: Hosts whose name resolves to no address of their own that is not loopback.
  returned: always
  type: list
  elements: dict
unreported:
  description: Hosts that gave no node status report.
  returned: always
  type: list
  elements: dict
'''

import json

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.zeph.node.plugins.module_utils.zephctl import COMMON_ARGS, Zephctl

KEYS = ('agreed', 'hosts', 'reported', 'partners_checked', 'disagreements', 'unknown_partners',
        'collisions', 'unaddressed', 'unreported')

# The failure message names this many problems; the lists hold them all.
SHOWN = 10


def problems(data):
    """One line a finding, as zephctl's table explains them."""
    lines = ['%s -> %s: %s' % (d.get('host'), d.get('partner_host'), d.get('reason'))
             for d in data.get('disagreements') or []]
    lines += ['%s: partner %s at %s: %s' % (p.get('host'), p.get('partner_lu'), p.get('address'),
                                            p.get('reason'))
              for p in data.get('unknown_partners') or []]
    lines += ['%s %s held by %s' % (c.get('what'), c.get('value'), ', '.join(c.get('hosts') or []))
              for c in data.get('collisions') or []]
    lines += ['%s: %s' % (h.get('host'), h.get('reason'))
              for key in ('unaddressed', 'unreported') for h in data.get(key) or []]
    return lines


def main():
    module = AnsibleModule(
        argument_spec=dict(
            reports=dict(type='list', elements='dict', required=True, options=dict(
                host=dict(type='str', required=True),
                address=dict(type='str'),
                report=dict(type='dict'))),
            **COMMON_ARGS),
        supports_check_mode=True)
    fleet = {'hosts': [dict(host=r['host'], address=r.get('address') or '',
                            report=r.get('report')) for r in module.params['reports']]}
    dummy, data = Zephctl(module).run(['fleet', 'agreement'], operands=['-'], ok=(0, 1),
                                      data=json.dumps(fleet))
    result = dict((k, data.get(k)) for k in KEYS)
    if not data.get('agreed'):
        lines = problems(data)
        more = len(lines) - SHOWN
        module.fail_json(msg='the names of the fleet do not agree: ' + '; '.join(lines[:SHOWN])
                         + (' (and %d more)' % more if more > 0 else ''), changed=False, **result)
    module.exit_json(changed=False, **result)


if __name__ == '__main__':
    main()
