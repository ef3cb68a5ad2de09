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


# The results that several modules return alike. Ansible takes a module's
# RETURN from the module alone, so each module writes them out; the unit
# tests (test_docs.py) hold every module's entries equal to these.
SHARED_RETURN = r'''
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


class ModuleDocFragment(object):

    DOCUMENTATION = r'''
options:
  home:
    description:
      - The node home (the directory holding C(QV.INI)). Absent, the home zephctl
        finds as zeph-node.service does (C(zephctl node home) - C(DPATH), else
        C(DPATH) of C(/etc/default/zeph), else C(/var/lib/zeph)).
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
