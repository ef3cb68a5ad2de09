# -*- coding: utf-8 -*-
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import unittest

from ansible_collections.zeph.node.plugins.module_utils.zephctl import mask_to_dotted
from ansible_collections.zeph.node.plugins.modules import node
from ansible_collections.zeph.node.tests.unit.plugins.modules.fake_zephctl import (
    ModuleCase, error_report, verb_report)

TEMPLATE = dict(fqcp_name='NETA.CP***', ip_address_mask='255.255.255.0')
RUNNING = dict(fqcp_name='NETA.CP02D', cp_alias='CP02D', ip_address_mask='255.255.255.0',
               conwait_secs=30, key='(none)')
REQUESTED = dict(RUNNING, conwait_secs=60)
RSP_OLD = 'old ZEPH.RSP\n'
RSP_NEW = 'new ZEPH.RSP\n'


def plan(branch, changed, changes=(), rsp_after=''):
    # block: the completed request, which differs from the running one by CHANGES.
    return dict(dry_run=True, branch=branch, changed=changed, changes=list(changes), diff='',
                rsp_path='/n/config/ZEPH.RSP', rsp_before=RSP_OLD, rsp_after=rsp_after,
                block=dict(REQUESTED if changes else RUNNING))


def status(state):
    return dict(home='/n', config_dir='/n/config', state=state, pid=0, started=0,
                default_config='DEFAULT', prepared_config='', prepared_file='',
                active_config='ZEPH' if state == 'active' else '', active_file='',
                local_lus=[], partner_lus=[])


START_PLAN = (0, plan('start', True, rsp_after=RSP_NEW))
EQUAL_PLAN = (0, plan('compare', False))
DIFFERING = [dict(field='conwait_secs', **{'from': 60, 'to': 30})]
STARTED = (0, verb_report('START_ZEPH', dict(RUNNING), True, branch='start', restarted=False))


class MaskTest(unittest.TestCase):
    def test_forms(self):
        table = [
            ('255.255.255.0', '255.255.255.0'),
            ('/24', '255.255.255.0'),
            ('/0', '0.0.0.0'),
            ('/32', '255.255.255.255'),
            ('/20', '255.255.240.0'),
            ('255.0.255.0', '255.0.255.0'),  # not contiguous: still a mask the verbs take
            ('010.0.0.0', '10.0.0.0'),
            ('/33', None),
            ('/', None),
            ('24', None),
            ('256.0.0.0', None),
            ('1.2.3', None),
            ('1.2.3.4.5', None),
            ('a.b.c.d', None),
            ('1.2.3.-4', None),
        ]
        for text, want in table:
            self.assertEqual(mask_to_dotted(text), want, text)


class StartedTest(ModuleCase):
    module = node

    def test_a_stopped_node_is_started(self):
        result, fake = self.assert_ok(self.run_module(
            dict(TEMPLATE, ip_address_mask='/24', key='SECRET'),
            {'start --dry-run': START_PLAN, 'start': STARTED}))
        self.assertTrue(result['changed'])
        self.assertEqual(result['fqcp_name'], 'NETA.CP02D')
        self.assertEqual(result['cp_alias'], 'CP02D')
        self.assertEqual(result['config']['conwait_secs'], 30)
        self.assertEqual(fake.keys(), ['start --dry-run', 'start'])
        real = fake.calls[1]['argv']
        self.assertIn('--fqcp-name=NETA.CP***', real)
        self.assertIn('--mask=255.255.255.0', real)
        self.assertIn('--json', real)
        self.assertNotIn('--restart', real)
        for call in fake.calls:
            # The key goes through the environment, never the command line.
            self.assertEqual(call['env'], {'ZEPH_KEY': 'SECRET'})
            self.assertFalse([a for a in call['argv'] if 'SECRET' in a])

    def test_the_same_configuration_changes_nothing(self):
        result, fake = self.assert_ok(self.run_module(dict(TEMPLATE),
                                                      {'start --dry-run': EQUAL_PLAN}))
        self.assertFalse(result['changed'])
        self.assertEqual(result['branch'], 'compare')
        self.assertEqual(result['fqcp_name'], 'NETA.CP02D')
        self.assertEqual(fake.keys(), ['start --dry-run'])

    def test_a_different_configuration_fails_with_the_fields(self):
        result, fake = self.assert_failed(self.run_module(
            dict(TEMPLATE, conwait_secs=60),
            {'start --dry-run': (0, plan('compare', False, DIFFERING))}))
        self.assertIn('conwait_secs (running 30, requested 60)', result['msg'])
        self.assertIn('restart_on_change', result['msg'])
        self.assertEqual(result['differences'],
                         [dict(field='conwait_secs', requested=60, running=30)])
        self.assertEqual(result['config']['conwait_secs'], 30)
        self.assertEqual(fake.keys(), ['start --dry-run'])

    def test_restart_on_change_restarts(self):
        restarted = (0, verb_report('START_ZEPH', dict(RUNNING, conwait_secs=60), True,
                                    branch='restart', restarted=True))
        result, fake = self.assert_ok(self.run_module(
            dict(TEMPLATE, conwait_secs=60, restart_on_change=True),
            {'start --dry-run': (0, plan('restart', True, DIFFERING, RSP_NEW)),
             'start': restarted}))
        self.assertTrue(result['changed'])
        self.assertEqual(result['branch'], 'restart')
        self.assertEqual(result['config']['conwait_secs'], 60)
        self.assertEqual(fake.keys(), ['start --dry-run', 'start'])
        for call in fake.calls:
            self.assertIn('--restart', call['argv'])

    def test_check_mode_only_looks(self):
        cases = [
            ('stopped node', START_PLAN, dict(), True),
            ('equal config', EQUAL_PLAN, dict(), False),
            ('restart', (0, plan('restart', True, DIFFERING, RSP_NEW)),
             dict(restart_on_change=True), True),
        ]
        for label, reply, extra, changed in cases:
            result, fake = self.assert_ok(self.run_module(dict(TEMPLATE, **extra),
                                                          {'start --dry-run': reply},
                                                          check=True, diff=True))
            self.assertEqual(result['changed'], changed, label)
            self.assertEqual(fake.keys(), ['start --dry-run'], label)
            if changed:
                self.assertEqual(result['diff']['before'], RSP_OLD, label)
                self.assertEqual(result['diff']['after'], RSP_NEW, label)
                self.assertEqual(result['diff']['after_header'], '/n/config/ZEPH.RSP', label)
            else:
                self.assertNotIn('diff', result, label)

    def test_check_mode_fails_as_the_run_would(self):
        result, fake = self.assert_failed(self.run_module(
            dict(TEMPLATE, conwait_secs=60),
            {'start --dry-run': (0, plan('compare', False, DIFFERING))}, check=True))
        self.assertIn('conwait_secs', result['msg'])

    def test_a_start_overtaken_by_another_caller_fails(self):
        replaced = (0, verb_report('START_ZEPH', dict(RUNNING), False, branch='compare',
                                   secondary_rc_name='SRC_VALUES_REPLACED'))
        result, dummy = self.assert_failed(self.run_module(
            dict(TEMPLATE), {'start --dry-run': START_PLAN, 'start': replaced}))
        self.assertIn('meanwhile', result['msg'])

    def test_zephctl_failures_carry_its_message_and_status(self):
        refused = verb_report('START_ZEPH', dict(RUNNING), False, rc=3,
                              primary_rc_name='PRC_PARAMETER_CHECK',
                              secondary_rc_name='SRC_BAD_FQCP_NAME',
                              meaning='the control-point name is not valid')
        cases = [
            ('error object', (2, error_report('--suffix: too long for its field', 2)), 2,
             '--suffix: too long for its field'),
            ('verb report', (3, refused), 3,
             'START_ZEPH PRC_PARAMETER_CHECK/SRC_BAD_FQCP_NAME: the control-point name is '
             'not valid'),
            ('no JSON', (1, 'Segmentation fault'), 1, 'printed no JSON object'),
        ]
        for label, reply, rc, msg in cases:
            result, dummy = self.assert_failed(self.run_module(dict(TEMPLATE),
                                                               {'start --dry-run': reply}))
            self.assertEqual(result['rc'], rc, label)
            self.assertIn(msg, result['msg'], label)

    def test_a_failing_start_is_reported(self):
        failed = (1, verb_report('START_ZEPH', dict(RUNNING), False, rc=1,
                                 primary_rc_name='PRC_ZEPH_FAILURE',
                                 secondary_rc_name='SRC_CONFIG_FAILED',
                                 meaning='the setup tool failed'))
        result, dummy = self.assert_failed(self.run_module(
            dict(TEMPLATE), {'start --dry-run': START_PLAN, 'start': failed}))
        self.assertEqual(result['rc'], 1)
        self.assertIn('SRC_CONFIG_FAILED: the setup tool failed', result['msg'])

    def test_bad_values_fail_before_zephctl_runs(self):
        cases = [
            dict(TEMPLATE, ip_address_mask='/40'),
            dict(TEMPLATE, conwait_secs=70000),
            dict(TEMPLATE, update_cfg_file=-1),
            dict(ip_address_mask='/24'),  # no fqcp_name
        ]
        for args in cases:
            dummy, fake = self.assert_failed(self.run_module(args, {}))
            self.assertEqual(fake.calls, [], args)

    def test_home_and_path_are_passed(self):
        result, fake = self.assert_ok(self.run_module(
            dict(TEMPLATE, home='/srv/node'), {'start --dry-run': EQUAL_PLAN}))
        self.assertIn('--home=/srv/node', fake.calls[0]['argv'])
        self.assertEqual(fake.calls[0]['argv'][0], '/opt/zeph/bin/zephctl')

    def test_a_missing_zephctl_path_fails(self):
        result, fake = self.assert_failed(self.run_module(
            dict(TEMPLATE, zephctl_path='/nonexistent/zephctl'), {}))
        self.assertIn('/nonexistent/zephctl', result['msg'])
        self.assertEqual(fake.calls, [])


class StoppedTest(ModuleCase):
    module = node

    def test_stop(self):
        stop = (0, verb_report('STOP_ZEPH', {}, True, active_before=True, active_after=False))
        cases = [
            # state, check mode, changed, commands
            ('active', False, True, ['node status', 'stop']),
            ('starting', False, True, ['node status', 'stop']),
            ('stopped', False, False, ['node status']),
            ('active', True, True, ['node status']),
        ]
        for state, check, changed, keys in cases:
            rc = 0 if state == 'active' else 3
            result, fake = self.assert_ok(self.run_module(
                dict(state='stopped'), {'node status': (rc, status(state)), 'stop': stop},
                check=check))
            self.assertEqual(result['changed'], changed, (state, check))
            self.assertEqual(fake.keys(), keys, (state, check))

    def test_a_stop_that_leaves_the_node_running_fails(self):
        still = verb_report('STOP_ZEPH', {}, False, rc=1, active_before=True, active_after=True,
                            message='the node is still active after its stop command')
        result, dummy = self.assert_failed(self.run_module(
            dict(state='stopped'), {'node status': (0, status('active')), 'stop': (1, still)}))
        self.assertEqual(result['rc'], 1)
        self.assertEqual(result['msg'], 'the node is still active after its stop command')

    def test_no_node_home_fails(self):
        result, dummy = self.assert_failed(self.run_module(
            dict(state='stopped'), {'node status': (4, error_report('no QV.INI along DPATH', 4))}))
        self.assertEqual(result['rc'], 4)
        self.assertEqual(result['msg'], 'no QV.INI along DPATH')


if __name__ == '__main__':
    unittest.main()
