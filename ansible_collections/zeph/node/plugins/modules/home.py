#!/usr/bin/python
# -*- coding: utf-8 -*-
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: home
short_description: Make the SNA node's home where there is none
version_added: "1.0.0"
description:
  - Makes the node home on the managed host (its profile C(QV.INI), its configuration
    directory with a sample default configuration, and the node's state) through
    C(zephctl node init), so that the other modules of the collection find a node
    there on a fresh host.
  - Idempotent as C(zephctl node init) is - an existing home keeps every file it has
    and its definitions, and gets only what it misses; the task changes only when
    something was made.
  - A directory that holds other files but no C(QV.INI) is refused unless C(force)
    is set; the root directory is always refused.
  - Check mode changes nothing and reports a change where the directory holds no
    C(QV.INI) yet (a home with its profile counts as made). Diff mode lists what is
    or would be made.
  - The home made is I(home), else the one zephctl finds as zeph-node.service does
    (C(zephctl node home) - C(DPATH) as the play's C(environment) sets it, else
    C(DPATH) of C(/etc/default/zeph), else C(/var/lib/zeph)), or where there is none
    yet the first directory of that search, where the other modules then find it.
author:
  - zeph contributors
options:
  default_config:
    description:
      - Name of the default configuration of a new home (1 to 8 characters, not
        C(ZEPH)). Absent, the home's own, else C(DEFAULT).
    type: str
  force:
    description: Make the home also in a directory that holds other files.
    type: bool
    default: false
extends_documentation_fragment:
  - zeph.node.zephctl
notes:
  - Supports check mode and diff mode.
seealso:
  - module: zeph.node.apply
  - module: zeph.node.node_info
'''

EXAMPLES = r'''
- name: The node home where zeph-node.service looks for it, where there is none yet
  zeph.node.home:

- name: A node home of its own
  zeph.node.home:
    home: /srv/zeph/node
    default_config: BRANCH
'''

RETURN = r'''
home:
  description: The node home.
  returned: success
  type: str
  sample: /var/lib/zeph
created:
  description: What was made (in check mode, for a new home, only the home itself).
  returned: success
  type: list
  elements: str
  sample: ["/var/lib/zeph", "/var/lib/zeph/QV.INI"]
node_program_dir:
  description: The directory of the node's programs, which zephctl finds by itself.
  returned: when zephctl ran
  type: str
  sample: /usr/libexec/zeph-standin
rc:
  description: zephctl's exit status, on failure.
  returned: failure
  type: int
  sample: 3
'''

import os

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.zeph.node.plugins.module_utils.zephctl import (
    COMMON_ARGS, Zephctl, node_home, track_events)

PROFILE = 'QV.INI'


def target(module, zephctl):
    """The home asked for, else the one zephctl finds, else the directory
    zephctl would look in first."""
    home = module.params.get('home')
    if home:
        return home
    found, first, data = node_home(zephctl)
    if found or first:
        return found or first
    module.fail_json(msg="home is not given and zephctl names no directory to look in: %s"
                     % zephctl.say(str((data.get('error') or {}).get('message', ''))))


def planned(module, home):
    """What check mode says: the refusals zephctl would give, else a change
    where no profile is yet."""
    if os.path.isfile(os.path.join(home, PROFILE)):
        return []
    if os.path.realpath(home) == '/':
        module.fail_json(msg="home %s is the root directory; a node home needs a directory "
                         "of its own" % home)
    if os.path.isdir(home) and os.listdir(home) and not module.params['force']:
        module.fail_json(msg="home %s is not empty and is no node home (it holds no %s); "
                         "give an empty or new directory, or force to add a node home "
                         "beside what it holds" % (home, PROFILE))
    return [home]


def main():
    module = AnsibleModule(
        argument_spec=dict(COMMON_ARGS, default_config=dict(type='str'),
                           force=dict(type='bool', default=False)),
        supports_check_mode=True)
    track_events(module)
    p = module.params
    zephctl = Zephctl(module, [('--force', 'force'), ('--default', 'default_config')])
    # The home is init's operand, not a home to look in.
    zephctl.home = None
    home = target(module, zephctl)
    result = dict(home=home)
    if module.check_mode:
        result['created'] = planned(module, home)
    else:
        options = ['--force'] if p['force'] else []
        if p.get('default_config'):
            options.append('--default=' + p['default_config'])
        dummy, data = zephctl.run(['node', 'init'], options, operands=[home])
        result.update(created=data.get('created') or [],
                      node_program_dir=data.get('node_program_dir'))
    result['changed'] = bool(result['created'])
    if module._diff and result['changed']:
        result['diff'] = dict(before_header=home, after_header=home, before='',
                              after=''.join('%s\n' % c for c in result['created']))
    module.exit_json(**result)


if __name__ == '__main__':
    main()
