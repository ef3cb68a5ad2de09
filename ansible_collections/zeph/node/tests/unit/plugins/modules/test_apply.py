# -*- coding: utf-8 -*-
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json

from ansible_collections.zeph.node.plugins.modules import apply
from ansible_collections.zeph.node.tests.unit.plugins.modules.fake_zephctl import (
    ModuleCase, apply_item, apply_report, error_report)

STATE = dict(node=dict(fqcp_name='NETA.CP***', ip_address_mask='/24'),
             local_lus=[dict(lu_name='LU***')])
STARTED = dict(branch='start', changed=True, failed=False, rsp_path='/n/ZEPH.RSP',
               diff_base='/n/DEFAULT.RSP', rsp_before='', rsp_after='NAME = NETA.CP02D\n')
LOCAL = apply_item(dict(lu_name='LU02D', lu_alias='LU02D'), True, verb='DEFINE_LOCAL_LU_ZEPH')


class ApplyTest(ModuleCase):
    module = apply

    def test_the_state_goes_to_one_zephctl_apply_on_stdin(self):
        for check in (False, True):
            key = 'apply --dry-run' if check else 'apply'
            report = apply_report(node=STARTED, local=[LOCAL], dry_run=check)
            result, fake = self.assert_ok(self.run_module(
                dict(state=STATE, prune=True, restart_on_change=True, key='SECRET'),
                {key: (0, report)}, check=check))
            self.assertEqual(fake.keys(), [key])
            call = fake.calls[0]
            self.assertEqual(json.loads(call['data']), STATE)
            self.assertEqual(call['argv'][1:3], ['apply', '-'])
            for opt in ('--json', '--prune', '--restart'):
                self.assertIn(opt, call['argv'])
            self.assertNotIn('SECRET', ' '.join(call['argv']))
            self.assertEqual(call['env'], {'ZEPH_KEY': 'SECRET'})
            self.assertTrue(result['changed'])
            self.assertEqual(result['local_lus'], [dict(lu_name='LU02D', lu_alias='LU02D',
                                                        changed=True, action='create',
                                                        failed=False)])
            self.assertEqual(result['node']['branch'], 'start')
            self.assertNotIn('rsp_after', result['node'])

    def test_events_of_the_start_and_of_failed_parts_only(self):
        node = dict(STARTED, events=[dict(event='branch', branch='start')])
        ok = dict(LOCAL, events=[dict(event='verb_start', verb='DEFINE_LOCAL_LU_ZEPH')])
        bad = apply_item(dict(lu_name='LU2', lu_alias='LU2'), False, True, message='refused',
                         cause=dict(event='failure', message='refused'),
                         events=[dict(event='failure', message='refused')])
        result, dummy = self.assert_failed(self.run_module(
            dict(state=STATE), {'apply': (1, apply_report(node=node, local=[ok, bad]))}))
        self.assertEqual(result['zeph_events'], node['events'] + bad['events'])
        self.assertEqual(result['cause'], bad['cause'])

    def test_content_is_passed_as_it_is(self):
        text = 'local_lus:\n  - lu_name: LU1\n'
        result, fake = self.assert_ok(self.run_module(
            dict(content=text), {'apply': (0, apply_report(local=[apply_item({})]))}))
        self.assertEqual(fake.calls[0]['data'], text)
        self.assertFalse(result['changed'])

    def test_diff_mode_shows_the_plan(self):
        plan = apply_report(node=STARTED, local=[LOCAL], dry_run=True)
        for check, keys in ((True, ['apply --dry-run']), (False, ['apply --dry-run', 'apply'])):
            result, fake = self.assert_ok(self.run_module(
                dict(state=STATE), {'apply --dry-run': (0, plan),
                                    'apply': (0, apply_report(node=STARTED, local=[LOCAL]))},
                check=check, diff=True))
            self.assertEqual(fake.keys(), keys)
            rsp, lus = result['diff']
            self.assertEqual(rsp['after'], 'NAME = NETA.CP02D\n')
            self.assertEqual(rsp['before_header'], '/n/DEFAULT.RSP')
            self.assertIn('LU02D: defined', lus['after'])

    def test_failed_parts_fail_the_task_naming_each(self):
        failed = dict(STARTED, failed=True, changed=False,
                      message='the node runs another configuration: domain_name_suffix '
                              '(running a, file b)')
        report = apply_report(node=failed, local=[LOCAL])
        result, dummy = self.assert_failed(self.run_module(
            dict(state=STATE), {'apply': (1, report)}))
        self.assertEqual(result['rc'], 1)
        self.assertIn('domain_name_suffix (running a, file b)', result['msg'])
        self.assertEqual(len(result['failures']), 1)

    def test_an_invalid_state_fails_with_zephctls_message(self):
        message = 'apply: (standard input):3: local_lus[0].lu_nam: unknown key'
        result, dummy = self.assert_failed(self.run_module(
            dict(state=dict(local_lus=[dict(lu_nam='X')])),
            {'apply': (2, error_report(message, 2))}))
        self.assertEqual(result['rc'], 2)
        self.assertEqual(result['msg'], message)

    def test_state_or_content_is_required(self):
        result, fake = self.assert_failed(self.run_module(dict(prune=True), {}))
        self.assertEqual(fake.calls, [])
