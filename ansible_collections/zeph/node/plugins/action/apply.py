# -*- coding: utf-8 -*-
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
"""zeph.node.apply on the controller: src names a state file there.

Its bytes are read on the controller and handed to the module as they are
(content_base64, whatever their encoding), with src itself for the
module's messages, so the managed host needs no copy of it; everything
else goes to the module unchanged, async included. Of a file larger than
zephctl takes, no more than one byte beyond its limit is read and sent:
zephctl refuses it with its own message.
"""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import base64

from ansible.errors import AnsibleError
from ansible.module_utils.common.text.converters import to_text
from ansible.plugins.action import ActionBase
from ansible.utils.vars import merge_hash
from ansible_collections.zeph.node.plugins.module_utils.zephctl import STATE_TEXT_LIMIT


class ActionModule(ActionBase):

    def run(self, tmp=None, task_vars=None):
        # Set here, as the base class's constructor sets them to False.
        self._supports_check_mode = True
        self._supports_async = True
        result = super(ActionModule, self).run(tmp, task_vars)
        del tmp
        args = dict(self._task.args)
        src = args.pop('src', None)
        if src is not None:
            if args.get('state') is not None or args.get('content') is not None:
                result.update(failed=True, msg='src, state and content are mutually exclusive')
                return result
            try:
                path = self._find_needle('files', src)
                with open(path, 'rb') as f:
                    data = f.read(STATE_TEXT_LIMIT + 1)
            except (AnsibleError, OSError) as e:
                result.update(failed=True, msg='src %s: %s' % (src, to_text(e)))
                return result
            args['content_base64'] = to_text(base64.b64encode(data))
            args['src'] = src
        wrap_async = self._task.async_val and not self._connection.has_native_async
        result = merge_hash(result, self._execute_module(
            module_name='zeph.node.apply', module_args=args, task_vars=task_vars,
            wrap_async=wrap_async))
        if not wrap_async:
            self._remove_tmp_path(self._connection._shell.tmpdir)
        return result
