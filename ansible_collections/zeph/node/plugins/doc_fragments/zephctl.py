# -*- coding: utf-8 -*-
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
"""The options the zeph.node modules share, documented once.

A module names the parts it takes in extends_documentation_fragment:
zeph.node.zephctl (where zephctl runs: every module) and
zeph.node.zephctl.key (the verb block's key: the modules that issue a
verb). Their argument specs are module_utils.zephctl's COMMON_ARGS and
KEY_ARGS. A new shared option is one more entry here and there.
"""

from __future__ import absolute_import, division, print_function

__metaclass__ = type


class ModuleDocFragment(object):

    DOCUMENTATION = r'''
options:
  home:
    description:
      - The node home (the directory holding C(QV.INI)). Absent, the managed
        host's C(DPATH) search.
    type: path
  zephctl_path:
    description:
      - Path of zephctl on the managed host. Absent, C(zephctl) is looked up on C(PATH).
    type: path
'''

    KEY = r'''
options:
  key:
    description:
      - The 8-byte key of the verb block. It is passed to zephctl in its
        environment (C(ZEPH_KEY)), never on its command line, and never logged.
      - Ansible masks the key's value wherever it appears in the task's results
        and messages (the option is C(no_log)), so a key equal to an LU name, an
        alias or another value of the results garbles them. Choose a key that
        is none of them.
    type: str
'''
