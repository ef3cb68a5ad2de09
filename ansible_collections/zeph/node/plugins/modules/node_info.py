#!/usr/bin/python
# -*- coding: utf-8 -*-
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: node_info
short_description: Gather the SNA node's status, configurations and LUs as facts
version_added: "1.0.0"
description:
  - Reads the node's state on the managed host through C(zephctl node status --json)
    and returns it as the fact C(zeph_node). Never changes anything.
author:
  - zeph contributors
options: {}
extends_documentation_fragment:
  - zeph.node.zephctl
notes:
  - Supports check mode; the module never changes anything.
seealso:
  - module: zeph.node.node
'''

EXAMPLES = r'''
- name: What runs where
  zeph.node.node_info:

- name: Show each host's control point and local LUs
  ansible.builtin.debug:
    msg: "{{ zeph_node.state }} {{ zeph_node.active_config }} {{ zeph_node.local_lus | map(attribute='lu_name') }}"
'''

RETURN = r'''
ansible_facts:
  description: The facts gathered.
  returned: always
  type: complex
  contains:
    zeph_node:
      description:
        - The node's status as zephctl reports it, with C(home), C(config_dir) (the
          configuration directory the library uses), C(state) (C(active), C(starting)
          or C(stopped)), C(pid), C(started), C(default_config), C(prepared_config),
          C(prepared_file), C(active_config), C(active_file), C(local_lus) and
          C(partner_lus).
      returned: always
      type: dict
      sample: {"home": "/var/lib/zeph", "config_dir": "/var/lib/zeph/config", "state": "active",
               "default_config": "DEFAULT", "active_config": "ZEPH",
               "local_lus": [{"lu_name": "LU02D", "lu_alias": "LU02D"}], "partner_lus": []}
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
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.zeph.node.plugins.module_utils.zephctl import COMMON_ARGS, Zephctl


def main():
    module = AnsibleModule(argument_spec=dict(COMMON_ARGS), supports_check_mode=True)
    dummy, status = Zephctl(module).run(['node', 'status'], ok=(0, 3))
    module.exit_json(changed=False, ansible_facts=dict(zeph_node=status))


if __name__ == '__main__':
    main()
