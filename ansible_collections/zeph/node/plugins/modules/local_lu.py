#!/usr/bin/python
# -*- coding: utf-8 -*-
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: local_lu
short_description: Define or delete a local LU at the SNA node
version_added: "1.0.0"
description:
  - Defines a local LU at the node on the managed host (DEFINE_LOCAL_LU_ZEPH), or
    deletes it, through C(zephctl --json) of the zeph library.
  - The LU name may hold C(*) wildcards, which the library fills from the host bits
    of the managed host's own address under the mask.
  - Changes only when the node's definition changes. Check mode asks zephctl with
    C(--dry-run), which completes the name as the verb would and changes nothing.
    Diff mode shows the LU's definition before and after.
author:
  - zeph contributors
options:
  lu_name:
    description:
      - LU name, up to 8 bytes, without a period; it may hold C(*) wildcards (not first).
    type: str
    required: true
  lu_alias:
    description: LU alias, up to 8 bytes. Absent, the library takes the LU name.
    type: str
  ip_address_mask:
    description:
      - Address mask for the wildcards, dotted (C(255.255.255.0)) or as a prefix
        length (C(/24)). Absent, C(0.0.0.0) (the whole address).
    type: str
  nau_address:
    description: The node's C(nau_address) byte (0 to 255).
    type: int
  external_support:
    description: The node's C(external_support) byte (0 to 255).
    type: int
  register_to_dns:
    description: The node's C(register_to_dns) byte (0 to 255).
    type: int
  host_link_name:
    description: The node's C(host_link_name), up to 8 bytes.
    type: str
  lu_model_name:
    description: The node's C(lu_model_name), up to 7 bytes.
    type: str
  state:
    description:
      - C(present) defines the LU; C(absent) deletes the LU that the name (its
        wildcards filled) gives on this host.
    type: str
    choices: [present, absent]
    default: present
extends_documentation_fragment:
  - zeph.node.zephctl
  - zeph.node.zephctl.key
notes:
  - Supports check mode and diff mode.
seealso:
  - module: zeph.node.partner_lu
  - module: zeph.node.node_info
'''

EXAMPLES = r'''
- name: Every workstation defines its local LU from one template
  zeph.node.local_lu:
    lu_name: "LU***"
    ip_address_mask: 255.255.255.0

- name: Delete it again
  zeph.node.local_lu:
    lu_name: "LU***"
    ip_address_mask: /24
    state: absent
'''

RETURN = r'''
lu_name:
  description: The completed LU name (wildcards filled).
  returned: always
  type: str
  sample: LU02D
lu_alias:
  description: The completed LU alias.
  returned: when state is present
  type: str
  sample: LU02D
definition:
  description: The LU's fields as zephctl reports the completed block (the key is never shown).
  returned: when state is present
  type: dict
  sample: {"lu_name": "LU02D", "lu_alias": "LU02D", "nau_address": 0}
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
    COMMON_ARGS, KEY_ARGS, Zephctl, check_mask, check_ranges, lu_entries, option_list,
    option_terms, track_events)

LOCAL_OPTIONS = [
    ('lu_name', '--lu-name'),
    ('lu_alias', '--lu-alias'),
    ('ip_address_mask', '--mask'),
    ('nau_address', '--nau-address'),
    ('external_support', '--external-support'),
    ('register_to_dns', '--register-to-dns'),
    ('host_link_name', '--host-link-name'),
    ('lu_model_name', '--lu-model-name'),
]

# The fields of a local LU as the node lists them.
LIST_FIELDS = ('lu_name', 'lu_alias', 'nau_address', 'external_support', 'host_link_name',
               'lu_model_name', 'register_to_dns')


def present(module, zephctl, before):
    p = module.params
    options = option_list(p, LOCAL_OPTIONS)
    if module.check_mode:
        options.append('--dry-run')
    dummy, data = zephctl.run(['define-local-lu'], options, key=p.get('key'))
    block = data.get('block') or {}
    name = block.get('lu_name')
    result = dict(changed=bool(data.get('changed')), lu_name=name, lu_alias=block.get('lu_alias'),
                  definition=block)
    if before is not None:
        old = before.get(name)
        result['diff'] = dict(
            before=dict((f, old.get(f)) for f in LIST_FIELDS) if old else {},
            after=dict((f, block.get(f)) for f in LIST_FIELDS),
            before_header='local LU %s' % name, after_header='local LU %s' % name)
    module.exit_json(**result)


def absent(module, zephctl, before):
    p = module.params
    options = option_list(p, [('ip_address_mask', '--mask')])
    if module.check_mode:
        options.append('--dry-run')
    dummy, data = zephctl.run(['lu', 'delete'], options, key=p.get('key'),
                               operands=[p['lu_name']])
    name = data.get('name')
    result = dict(changed=bool(data.get('changed')), lu_name=name)
    if before is not None:
        old = before.get(name)
        result['diff'] = dict(before=dict((f, old.get(f)) for f in LIST_FIELDS) if old else {},
                              after={}, before_header='local LU %s' % name,
                              after_header='local LU %s' % name)
    module.exit_json(**result)


def main():
    args = dict(
        lu_name=dict(type='str', required=True),
        lu_alias=dict(type='str'),
        ip_address_mask=dict(type='str'),
        nau_address=dict(type='int'),
        external_support=dict(type='int'),
        register_to_dns=dict(type='int'),
        host_link_name=dict(type='str'),
        lu_model_name=dict(type='str'),
        state=dict(type='str', choices=['present', 'absent'], default='present'),
    )
    args.update(COMMON_ARGS)
    args.update(KEY_ARGS)
    module = AnsibleModule(argument_spec=args, supports_check_mode=True)
    track_events(module)
    if '.' in module.params['lu_name']:
        module.fail_json(msg="lu_name %r holds a period: a local LU name has none (partner LUs "
                         "are zeph.node.partner_lu's)" % module.params['lu_name'])
    check_mask(module, 'ip_address_mask')
    check_ranges(module, [(f, 0, 255) for f in ('nau_address', 'external_support',
                                                  'register_to_dns')])
    zephctl = Zephctl(module, option_terms(LOCAL_OPTIONS))
    before = lu_entries(zephctl)[0] if module._diff else None
    if module.params['state'] == 'present':
        present(module, zephctl, before)
    else:
        absent(module, zephctl, before)


if __name__ == '__main__':
    main()
