#!/usr/bin/python
# -*- coding: utf-8 -*-
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: partner_lu
short_description: Define or delete partner LUs at the SNA node
version_added: "1.0.0"
description:
  - Defines a partner LU at the node on the managed host (DEFINE_PARTNER_LU in its
    ZEPH form), or deletes it, through C(zephctl --json) of the zeph library.
  - The name may hold C(*) wildcards, which the library fills from the host bits of
    the partner's address (that of C(partner_hostname), else C(partner_ip_addr)) under the
    mask. The name a host derives for its partner thus equals the local LU name the
    partner derives for itself from the same template.
  - C(partners) applies one template to many partners in one task and one zephctl
    run (C(zephctl apply) with the list as its partner LUs), however many partners
    there are; it is much faster than a loop over the module on large fleets. With
    C(state=absent) each partner is deleted in turn.
  - The options are the verb block's field names, as in zeph.node.apply's state.
  - Changes only when the node's definitions change. Check mode asks zephctl with
    C(--dry-run), which completes the names as the verb would and changes nothing.
    Diff mode shows the definitions before and after.
author:
  - zeph contributors
options:
  fqplu_name:
    description:
      - Fully qualified partner LU name C(NETID.NAME), up to 17 bytes; the name part
        may hold C(*) wildcards (not first).
    type: str
    required: true
  plu_alias:
    description: Partner LU alias, up to 8 bytes. Absent, the library takes the LU name part.
    type: str
  alt_aliases:
    description: Alternate aliases of the partner LU, each up to 8 bytes, at most 255.
    type: list
    elements: str
  ip_address_mask:
    description:
      - Address mask for the wildcards, applied to the partner's address; dotted
        (C(255.255.255.0)) or as a prefix length (C(/24)). Absent, C(0.0.0.0).
    type: str
  partner_hostname:
    description: The partner's host name, resolved on the managed host.
    type: str
  partner_ip_addr:
    description: The partner's IPv4 address, dotted.
    type: str
  partners:
    description:
      - Several partners for the one template, each defined (or deleted) in turn.
    type: list
    elements: dict
    suboptions:
      partner_hostname:
        description: The partner's host name.
        type: str
      partner_ip_addr:
        description: The partner's IPv4 address, dotted.
        type: str
      plu_alias:
        description: This partner LU's alias. Absent, the LU name part.
        type: str
      alt_aliases:
        description: This partner LU's alternate aliases.
        type: list
        elements: str
  plu_un_name:
    description: The node's C(plu_un_name), passed as given.
    type: str
  max_mc_ll_send_size:
    description: The node's C(max_mc_ll_send_size), passed as given.
    type: int
  conv_security_ver:
    description: The node's C(conv_security_ver) byte (0 to 255).
    type: int
  parallel_sess_supp:
    description: The node's C(parallel_sess_supp) byte (0 to 255).
    type: int
  state:
    description:
      - C(present) defines the partner LU; C(absent) deletes the one that the name
        (its wildcards filled from the partner's address) gives.
    type: str
    choices: [present, absent]
    default: present
extends_documentation_fragment:
  - zeph.node.zephctl
  - zeph.node.zephctl.key
notes:
  - Supports check mode and diff mode.
seealso:
  - module: zeph.node.local_lu
  - module: zeph.node.node_info
'''

EXAMPLES = r'''
- name: One partner LU, named from the partner's address
  zeph.node.partner_lu:
    fqplu_name: "NETA.LU***"
    ip_address_mask: 255.255.255.0
    partner_hostname: ws-h02
    alt_aliases: [BACKUP]

- name: The partner LU of every other host of the play
  zeph.node.partner_lu:
    fqplu_name: "NETA.LU***"
    ip_address_mask: /24
    partners: >-
      {%- set out = [] -%}
      {%- for h in ansible_play_hosts_all if h != inventory_hostname -%}
      {%- set _ = out.append({'partner_hostname': h}) -%}
      {%- endfor -%}
      {{ out }}

- name: Delete a partner LU
  zeph.node.partner_lu:
    fqplu_name: "NETA.LU***"
    ip_address_mask: /24
    partner_ip_addr: 10.1.0.7
    state: absent
'''

RETURN = r'''
fqplu_name:
  description: The completed partner LU name (wildcards filled).
  returned: without partners
  type: str
  sample: NETA.LU02D
plu_alias:
  description: The completed partner LU alias.
  returned: without partners, when state is present
  type: str
  sample: LU02D
definition:
  description: The fields as zephctl reports the completed block (the key is never shown).
  returned: without partners, when state is present
  type: dict
  sample: {"fqplu_name": "NETA.LU02D", "plu_alias": "LU02D", "default_routing_preference": 1}
partners:
  description:
    - For each partner, in order, the completed name and alias and whether it changed,
      with the partner's C(partner_hostname) or C(partner_ip_addr).
  returned: with partners
  type: list
  elements: dict
  sample: [{"partner_hostname": "ws-h02", "fqplu_name": "NETA.LU00C",
            "plu_alias": "LU00C", "changed": true}]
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

import json

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.zeph.node.plugins.module_utils.zephctl import (
    COMMON_ARGS, KEY_ARGS, Zephctl, check_mask, check_ranges, lu_entries, mask_to_dotted,
    option_list, option_terms, run_apply, track_events)

FIELD_OPTIONS = [
    ('fqplu_name', '--fqplu-name'),
    ('ip_address_mask', '--mask'),
    ('plu_un_name', '--plu-un-name'),
    ('max_mc_ll_send_size', '--max-mc-ll-send-size'),
    ('conv_security_ver', '--conv-security-ver'),
    ('parallel_sess_supp', '--parallel-sess-supp'),
]
PARTNER_OPTIONS = [
    ('partner_hostname', '--partner-host'),
    ('partner_ip_addr', '--partner-ip'),
    ('plu_alias', '--plu-alias'),
]
# zephctl's words for the options, in messages.
TERMS = option_terms(FIELD_OPTIONS + PARTNER_OPTIONS + [('alt_aliases', '--alt-alias')])
LIST_FIELDS = ('fqplu_name', 'plu_alias', 'default_routing_preference', 'alt_aliases')


def partner_options(partner):
    opts = option_list(partner, PARTNER_OPTIONS)
    opts += ['--alt-alias=%s' % a for a in partner.get('alt_aliases') or []]
    return opts


def listed(entry):
    return dict((f, entry.get(f)) for f in LIST_FIELDS) if entry else {}


def define(module, zephctl, partner):
    p = module.params
    options = option_list(p, FIELD_OPTIONS) + partner_options(partner)
    if module.check_mode:
        options.append('--dry-run')
    dummy, data = zephctl.run(['define-partner-lu'], options, key=p.get('key'))
    block = data.get('block') or {}
    return dict(changed=bool(data.get('changed')), fqplu_name=block.get('fqplu_name'),
                plu_alias=block.get('plu_alias'), definition=block)


# The module's options as the state file's keys (the block's field names):
# the shared fields are named as the block names them.
STATE_KEYS = [(o, o) for o, dummy in FIELD_OPTIONS]
PARTNER_KEYS = [(o, o) for o in ('partner_hostname', 'partner_ip_addr', 'plu_alias',
                                  'alt_aliases')]


def define_all(module, zephctl, partners):
    """Every partner in one zephctl apply; the outcomes in the partners' order."""
    p = module.params
    common = dict((k, p[o]) for o, k in STATE_KEYS if p.get(o) is not None)
    items = []
    for partner in partners:
        item = dict(common)
        item.update((k, partner[o]) for o, k in PARTNER_KEYS if partner.get(o) is not None)
        items.append(item)
    dummy, report = run_apply(zephctl, json.dumps(dict(partner_lus=items)), module.check_mode,
                              key=p.get('key'))
    return [dict(changed=bool(r.get('changed')), fqplu_name=r.get('fqplu_name'),
                 plu_alias=r.get('plu_alias')) for r in report.get('partner_lus') or []]


def delete(module, zephctl, partner):
    p = module.params
    options = option_list(p, [('ip_address_mask', '--mask')])
    options += option_list(partner, PARTNER_OPTIONS[:2])
    if module.check_mode:
        options.append('--dry-run')
    dummy, data = zephctl.run(['lu', 'delete'], options, key=p.get('key'),
                               operands=[p['fqplu_name']])
    return dict(changed=bool(data.get('changed')), fqplu_name=data.get('name'))


def check_partner(module, partner, where):
    if partner.get('partner_hostname') is not None and \
            partner.get('partner_ip_addr') is not None:
        module.fail_json(msg="%s: partner_hostname and partner_ip_addr are mutually exclusive"
                         % where)
    ip = partner.get('partner_ip_addr')
    if ip is not None and (mask_to_dotted(ip) is None or str(ip).startswith('/')):
        module.fail_json(msg="%s: partner_ip_addr %r is not a dotted IPv4 address" % (where, ip))


def main():
    partner_spec = dict(
        partner_hostname=dict(type='str'),
        partner_ip_addr=dict(type='str'),
        plu_alias=dict(type='str'),
        alt_aliases=dict(type='list', elements='str'),
    )
    args = dict(
        fqplu_name=dict(type='str', required=True),
        ip_address_mask=dict(type='str'),
        partners=dict(type='list', elements='dict', options=partner_spec),
        plu_un_name=dict(type='str'),
        max_mc_ll_send_size=dict(type='int'),
        conv_security_ver=dict(type='int'),
        parallel_sess_supp=dict(type='int'),
        state=dict(type='str', choices=['present', 'absent'], default='present'),
    )
    args.update(partner_spec)
    args.update(COMMON_ARGS)
    args.update(KEY_ARGS)
    module = AnsibleModule(
        argument_spec=args, supports_check_mode=True,
        mutually_exclusive=[('partner_hostname', 'partner_ip_addr'),
                            ('partners', 'partner_hostname'), ('partners', 'partner_ip_addr'),
                            ('partners', 'plu_alias'), ('partners', 'alt_aliases')])
    track_events(module)
    p = module.params
    if '.' not in p['fqplu_name']:
        module.fail_json(msg="fqplu_name %r is not fully qualified (NETID.NAME)" % p['fqplu_name'])
    check_mask(module, 'ip_address_mask')
    check_ranges(module, [('conv_security_ver', 0, 255), ('parallel_sess_supp', 0, 255),
                          ('max_mc_ll_send_size', 0, 0xFFFFFFFF)])
    batch = p['partners'] is not None
    partners = p['partners'] if batch else [dict((k, p.get(k)) for k in partner_spec)]
    for i, partner in enumerate(partners):
        check_partner(module, partner, 'partners[%d]' % i if batch else 'partner')

    zephctl = Zephctl(module, TERMS)
    before = lu_entries(zephctl)[1] if module._diff else None
    act = define if p['state'] == 'present' else delete
    done = []
    if batch and p['state'] == 'present':
        outcomes = define_all(module, zephctl, partners)
    else:
        outcomes = [act(module, zephctl, partner) for partner in partners]
    for partner, outcome in zip(partners, outcomes):
        if batch:
            outcome.pop('definition', None)
            for k in ('partner_hostname', 'partner_ip_addr'):
                if partner.get(k) is not None:
                    outcome[k] = partner[k]
        done.append(outcome)

    result = dict(changed=any(d['changed'] for d in done))
    if batch:
        result['partners'] = done
    else:
        result.update(done[0])
    if before is not None:
        names = [d['fqplu_name'] for d in done]
        after = {}
        if p['state'] == 'present':
            for d, partner in zip(done, partners):
                entry = dict(before.get(d['fqplu_name']) or {})
                entry.update(fqplu_name=d['fqplu_name'], plu_alias=d.get('plu_alias'),
                             alt_aliases=list(partner.get('alt_aliases') or []))
                entry.setdefault('default_routing_preference', 1)
                after[d['fqplu_name']] = listed(entry)
        result['diff'] = dict(
            before=dict((n, listed(before[n])) for n in names if n in before),
            after=after, before_header='partner LUs', after_header='partner LUs')
    module.exit_json(**result)


if __name__ == '__main__':
    main()
