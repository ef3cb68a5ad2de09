# -*- coding: utf-8 -*-
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import base64
import json
import os
import tempfile

from ansible_collections.zeph.node.plugins.module_utils.zephctl import STATE_TEXT_LIMIT
from ansible_collections.zeph.node.plugins.modules import apply, node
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

    def test_the_diff_of_a_fresh_home_is_the_default_file_against_zeph_rsp(self):
        # A node that never ran ZEPH.RSP: the start rewrites DEFAULT.RSP, which
        # is what the diff shows as before, read on the managed host - with
        # zephctl's line ends (LF), not the file's CRLF, so that only the
        # lines that change differ.
        with tempfile.TemporaryDirectory() as d:
            default = os.path.join(d, 'DEFAULT.RSP')
            with open(default, 'wb') as f:
                f.write(b'NAME = NETA.STANDIN\r\n')
            fresh = dict(STARTED, diff_base=default, rsp_path=os.path.join(d, 'ZEPH.RSP'))
            plan = apply_report(node=fresh, dry_run=True)
            result, dummy = self.assert_ok(self.run_module(
                dict(state=STATE), {'apply --dry-run': (0, plan)}, check=True, diff=True))
            rsp = result['diff'][0]
            self.assertEqual(rsp['before_header'], default)
            self.assertEqual(rsp['before'], 'NAME = NETA.STANDIN\n')
            self.assertEqual(rsp['after'], 'NAME = NETA.CP02D\n')
            # The node module's diff is the same.
            node_plan = dict(fresh, dry_run=True, block={}, changes=[])
            result, dummy = self.assert_ok(self.run_module_of(
                node, dict(fqcp_name='NETA.CP***'), {'start --dry-run': (0, node_plan)},
                check=True, diff=True))
            self.assertEqual(result['diff']['before'], 'NAME = NETA.STANDIN\n')

    def test_failed_parts_fail_the_task_naming_each(self):
        failed = dict(STARTED, failed=True, changed=False,
                      message='the node runs another configuration: domain_name_suffix '
                              '(requested b, node a)')
        report = apply_report(node=failed, local=[LOCAL])
        result, dummy = self.assert_failed(self.run_module(
            dict(state=STATE), {'apply': (1, report)}))
        self.assertEqual(result['rc'], 1)
        self.assertIn('domain_name_suffix (requested b, node a)', result['msg'])
        self.assertEqual(len(result['failures']), 1)

    def test_an_invalid_state_fails_with_zephctls_message_in_the_modules_terms(self):
        message = 'apply: (standard input):3: local_lus[0].lu_nam: unknown key'
        cases = [
            (dict(content='local_lus: [{lu_nam: X}]'), 'apply: content:3:'),
            (dict(content_base64='bG9jYWxfbHVzOiBbXQo=', src='files/ws1.yml'),
             'apply: files/ws1.yml:3:'),
        ]
        for args, where in cases:
            result, dummy = self.assert_failed(self.run_module(
                args, {'apply': (2, error_report(message, 2))}))
            self.assertEqual(result['rc'], 2)
            self.assertEqual(result['msg'], message.replace('apply: (standard input):3:', where))
            # Nothing changed, and the parts are there as documented.
            self.assertFalse(result['changed'])
            self.assertEqual((result['node'], result['local_lus'], result['pruned']),
                             (None, [], []))

    def test_problems_of_a_state_dict_are_located_by_key_path(self):
        # The module writes the dict's text itself (one line): its line
        # numbers would mean nothing, its key paths do. Every problem at once.
        problems = [dict(file='(standard input)', line=1, key='local_lus[0].lu_nam',
                         message='unknown key'),
                    dict(file='(standard input)', line=1, key='local_lus[2].lu_name',
                         message="'TOOLONGNAME' is 11 bytes long; the field holds at most 8")]
        result, dummy = self.assert_failed(self.run_module(
            dict(state=dict(local_lus=[dict(lu_nam='X'), {}, dict(lu_name='TOOLONGNAME')])),
            {'apply': (2, error_report('apply: (standard input):1: local_lus[0].lu_nam: '
                                       'unknown key', 2, problems=problems))}))
        self.assertEqual(result['msg'], "state: local_lus[0].lu_nam: unknown key; "
                         "state: local_lus[2].lu_name: 'TOOLONGNAME' is 11 bytes long; "
                         "the field holds at most 8")
        self.assertNotIn('state:1', result['msg'])
        self.assertFalse(result['changed'])

    def test_check_mode_on_a_fresh_host_plans_the_first_run(self):
        # No node home yet: the plan is made on a scratch home as node init
        # makes it, and speaks of the home that zeph.node.home would make.
        made = []

        def init(argv):
            made.append(argv[-1])
            os.makedirs(os.path.join(argv[-1], 'config'))
            with open(os.path.join(argv[-1], 'config', 'DEFAULT.RSP'), 'w') as f:
                f.write('NAME = ZEPHNET.STANDIN\n')
            return 0, dict(home=argv[-1], created=[argv[-1]])

        def plan(argv):
            home = [a for a in argv if a.startswith('--home=')][0][len('--home='):]
            node = dict(STARTED, rsp_path=home + '/config/ZEPH.RSP',
                        diff_base=home + '/config/DEFAULT.RSP')
            return 0, apply_report(node=node, local=[LOCAL], dry_run=True)

        none = dict(home=None, found_by='default',
                    looked_at=['/etc/default/zeph', '/var/lib/zeph'],
                    directories=['/var/lib/zeph'], error=dict(message='no node home'))
        result, fake = self.assert_ok(self.run_module(
            dict(state=STATE), {'node home': (4, none), 'node init': init,
                                'apply --dry-run': plan}, check=True, diff=True))
        self.assertEqual(fake.keys(), ['node home', 'node init', 'apply --dry-run'])
        self.assertEqual(result['new_home'], '/var/lib/zeph')
        self.assertTrue(result['changed'])
        self.assertEqual(result['node']['branch'], 'start')
        self.assertEqual(result['local_lus'][0]['action'], 'create')
        rsp = result['diff'][0]
        self.assertEqual(rsp['before_header'], '/var/lib/zeph/config/DEFAULT.RSP')
        self.assertEqual(rsp['before'], 'NAME = ZEPHNET.STANDIN\n')
        # The scratch home is gone.
        self.assertEqual(len(made), 1)
        self.assertFalse(os.path.exists(os.path.dirname(made[0])))
        # Outside check mode nothing is planned aside: zephctl says there is no home.
        result, fake = self.assert_failed(self.run_module(
            dict(state=STATE), {'node home': (4, none),
                                'apply': (1, apply_report(node=dict(failed=True,
                                                                    message='no node home')))}))
        self.assertEqual(fake.keys(), ['apply'])

    def test_zephctls_options_in_messages_are_the_modules(self):
        failed = dict(STARTED, failed=True, changed=False,
                      message="the node runs another configuration; "
                              "restart_on_change: true in the file's node (or apply --restart) "
                              "restarts the node; --prune; give --home DIR")
        result, dummy = self.assert_failed(self.run_module(
            dict(state=STATE), {'apply': (1, apply_report(node=failed))}))
        self.assertIn("; restart_on_change (or restart_on_change: true in the state's node) "
                      "restarts the node; prune; give home", result['msg'])
        self.assertNotIn('--', result['msg'])

    def test_a_failed_run_says_what_it_changed(self):
        bad = apply_item(dict(lu_name='LU2', lu_alias='LU2'), False, True, message='refused')
        pruned = [dict(kind='local_lus', name='OLD1', deleted=True)]
        report = apply_report(node=STARTED, local=[LOCAL, bad])
        for check, diff in ((False, False), (True, False), (False, True)):
            key = 'apply --dry-run' if check else 'apply'
            replies = {key: (1, dict(report, dry_run=check, pruned=pruned if not check else []))}
            if diff and not check:
                replies['apply --dry-run'] = (0, apply_report(node=STARTED, local=[LOCAL],
                                                              dry_run=True))
            result, dummy = self.assert_failed(self.run_module(
                dict(state=STATE, prune=True), replies, check=check, diff=diff))
            self.assertTrue(result['changed'])
            self.assertEqual(result['node']['branch'], 'start')
            self.assertEqual([i['lu_name'] for i in result['local_lus']], ['LU02D', 'LU2'])
            self.assertEqual(result['partner_lus'], [])
            self.assertEqual(result['pruned'], pruned if not check else [])
            self.assertEqual(result['failures'], ['local_lus LU2: refused'])

    def test_the_result_says_how_the_lu_changes_were_made(self):
        for changes in (
                dict(path='transaction', steps=2, outcome='committed', node_holds='new',
                     cause=None),
                dict(path='transaction', steps=2, outcome='rolled_back', node_holds='old',
                     cause='the node could not make the steps: a node file could not be '
                           'created, read or written'),
                dict(path='one_by_one', steps=2, outcome='issued', node_holds='mixed',
                     cause=None)):
            report = dict(apply_report(local=[LOCAL]),
                          lu_changes=dict(changes, events=[dict(event='verb_start')]))
            result = self.run_module(dict(state=STATE), {'apply': (0, report)})[0]
            # The transaction's events are zephctl's to show, not the result's.
            self.assertEqual(result['lu_changes'], changes)

    def test_src_bytes_reach_zephctl_as_they_are(self):
        raw = b'local_lus:\n  - lu_name: LU1  # caf\xe9 in Latin-1\n'
        result, fake = self.assert_ok(self.run_module(
            dict(content_base64=base64.b64encode(raw).decode('ascii'), src='ws1.yml'),
            {'apply': (0, apply_report(local=[apply_item({})]))}))
        self.assertEqual(fake.calls[0]['raw_data'], raw)

    def test_a_state_over_zephctls_limit_gets_zephctls_message(self):
        # zephctl gets one byte beyond its limit, so that it stops reading on
        # its own refusal with the whole text read, no pipe left half written.
        big = 'x' * (STATE_TEXT_LIMIT + 1000)
        message = 'apply: (standard input): cannot read the file: larger than 16 MiB'
        result, fake = self.assert_failed(self.run_module(
            dict(content=big, src='big.yml'), {'apply': (2, error_report(message, 2))}))
        self.assertEqual(len(fake.calls[0]['raw_data']), STATE_TEXT_LIMIT + 1)
        self.assertEqual(result['msg'],
                         'apply: big.yml: cannot read the file: larger than 16 MiB')

    def test_state_or_content_is_required(self):
        result, fake = self.assert_failed(self.run_module(dict(prune=True), {}))
        self.assertEqual(fake.calls, [])
