# -*- coding: utf-8 -*-
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
"""zeph.node.apply on the controller: src names a state file there.

Its text is read on the controller and handed to the module as content, so
the managed host needs no copy of it; everything else goes to the module
unchanged, async included.
"""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

from ansible.errors import AnsibleError
from ansible.module_utils.common.text.converters import to_text
from ansible.plugins.action import ActionBase
from ansible.utils.vars import merge_hash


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
                    args['content'] = to_text(f.read(), errors='surrogate_or_strict')
            except (AnsibleError, OSError, UnicodeError) as e:
                result.update(failed=True, msg='src %s: %s' % (src, to_text(e)))
                return result
        wrap_async = self._task.async_val and not self._connection.has_native_async
        result = merge_hash(result, self._execute_module(
            module_name='zeph.node.apply', module_args=args, task_vars=task_vars,
            wrap_async=wrap_async))
        if not wrap_async:
            self._remove_tmp_path(self._connection._shell.tmpdir)
        return result
