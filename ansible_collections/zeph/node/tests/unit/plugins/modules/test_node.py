# -*- coding: utf-8 -*-
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import unittest

from ansible_collections.zeph.node.plugins.module_utils.zephctl import (
    describe_cause, mask_to_dotted, report_message)
from ansible_collections.zeph.node.plugins.modules import node
from ansible_collections.zeph.node.tests.unit.plugins.modules.fake_zephctl import (
    ModuleCase, error_report, event, verb_events, verb_report)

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
DIFFERING = [dict(field='conwait_secs', requested=60, node=30)]
START_EVENTS = verb_events('START_ZEPH', event('START_ZEPH', 'branch', branch='start'))
STARTED = (0, verb_report('START_ZEPH', dict(RUNNING), True, branch='start', restarted=False,
                          cause=None, events=START_EVENTS))
SETUP_FAILED = event('START_ZEPH', 'failure', message='the setup tool failed on ZEPH.RSP',
                     program='QVSETUP.EXE', exit_status=3)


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
        # node and requested, as zephctl names them; running kept for playbooks.
        self.assertEqual(result['differences'],
                         [dict(field='conwait_secs', node=30, requested=60, running=30)])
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
                self.assertEqual(result['diff']['after_header'],
                                 '/n/config/ZEPH.RSP (as START_ZEPH writes it)', label)
            else:
                self.assertNotIn('diff', result, label)

    def test_check_mode_fails_as_the_run_would(self):
        # zephctl's dry run exits 1 for a node running other values (0 before).
        for rc in (0, 1):
            result, fake = self.assert_failed(self.run_module(
                dict(TEMPLATE, conwait_secs=60),
                {'start --dry-run': (rc, plan('compare', False, DIFFERING))}, check=True))
            self.assertIn('conwait_secs', result['msg'], rc)
            self.assertIn('restart_on_change', result['msg'], rc)

    def test_a_failed_look_fails_with_zephctls_message(self):
        error = (1, dict(error=dict(message='start --dry-run: no scratch', exit_status=1)))
        result, fake = self.assert_failed(self.run_module(
            dict(TEMPLATE), {'start --dry-run': error}, check=True))
        self.assertIn('no scratch', result['msg'])

    def test_a_start_overtaken_by_another_caller_fails(self):
        # The look saw a stopped node; the verb, under its lock, compared.
        compared = verb_events('START_ZEPH', event('START_ZEPH', 'branch', branch='compare'))
        cases = [
            ('other values', 'SRC_VALUES_REPLACED', True),
            ('the same values', '', False),
        ]
        for label, secondary, fails in cases:
            # The verb's own branch event decides, whatever else the report says.
            # zephctl exits 1 when the node runs other values.
            done = (1 if fails else 0,
                    verb_report('START_ZEPH', dict(RUNNING), False, branch='start',
                                secondary_rc_name=secondary, events=compared))
            result, failed, dummy = self.run_module(dict(TEMPLATE),
                                                    {'start --dry-run': START_PLAN,
                                                     'start': done})
            self.assertEqual(failed, fails, label)
            self.assertEqual(result['zeph_events'], compared, label)
            if fails:
                self.assertIn('meanwhile', result['msg'], label)
            else:
                self.assertFalse(result['changed'], label)

    def test_every_result_carries_the_events(self):
        stopped_events = verb_events('STOP_ZEPH', event('STOP_ZEPH', 'program', program='QVSTOP',
                                                         exit_status=0, ms=5))
        restarted = (0, verb_report('START_ZEPH', dict(RUNNING, conwait_secs=60), True,
                                    branch='restart', restarted=True,
                                    events=stopped_events + START_EVENTS))
        cases = [
            # label, args, replies, check mode, failed, events
            ('started', dict(TEMPLATE), {'start --dry-run': START_PLAN, 'start': STARTED},
             False, False, START_EVENTS),
            ('restarted', dict(TEMPLATE, conwait_secs=60, restart_on_change=True),
             {'start --dry-run': (0, plan('restart', True, DIFFERING, RSP_NEW)),
              'start': restarted}, False, False, stopped_events + START_EVENTS),
            ('compared', dict(TEMPLATE), {'start --dry-run': EQUAL_PLAN}, False, False, []),
            ('check mode', dict(TEMPLATE), {'start --dry-run': START_PLAN}, True, False, []),
            ('differs', dict(TEMPLATE, conwait_secs=60),
             {'start --dry-run': (0, plan('compare', False, DIFFERING))}, False, True, []),
            ('bad mask', dict(TEMPLATE, ip_address_mask='/40'), {}, False, True, []),
        ]
        for label, args, replies, check, fails, events in cases:
            result, failed, dummy = self.run_module(args, replies, check=check)
            self.assertEqual(failed, fails, label)
            self.assertEqual(result['zeph_events'], events, label)

    def test_a_failed_start_names_its_cause(self):
        events = verb_events('START_ZEPH', event('START_ZEPH', 'branch', branch='start'),
                             SETUP_FAILED)
        failed = (1, verb_report('START_ZEPH', dict(RUNNING), False, rc=1,
                                 primary_rc_name='PRC_ZEPH_FAILURE',
                                 secondary_rc_name='SRC_CONFIG_FAILED',
                                 meaning='the node could not be configured or started',
                                 branch='start', cause=SETUP_FAILED, events=events))
        result, dummy = self.assert_failed(self.run_module(
            dict(TEMPLATE), {'start --dry-run': START_PLAN, 'start': failed}))
        self.assertEqual(result['rc'], 1)
        self.assertEqual(result['msg'],
                         'START_ZEPH PRC_ZEPH_FAILURE/SRC_CONFIG_FAILED: the node could not be '
                         'configured or started; cause: the setup tool failed on ZEPH.RSP '
                         '(program: QVSETUP.EXE, exit status 3)')
        self.assertEqual(result['cause'], SETUP_FAILED)
        self.assertEqual(result['zeph_events'], events)

    def test_a_restart_that_cannot_look_fails_with_the_cause(self):
        cause = dict(message='the dry run cannot create its scratch directory in /nowhere '
                     '(TMPDIR): No such file or directory', file='/nowhere', errno=2,
                     error='No such file or directory')
        refused = (1, error_report('start --restart: cannot tell whether the node must be '
                                   'restarted, so it is left as it is: ' + cause['message'], 1,
                                   cause=cause))
        result, dummy = self.assert_failed(self.run_module(
            dict(TEMPLATE, conwait_secs=60, restart_on_change=True),
            {'start --dry-run': (0, plan('restart', True, DIFFERING, RSP_NEW)),
             'start': refused}))
        self.assertEqual(result['rc'], 1)
        self.assertIn('left as it is', result['msg'])
        self.assertIn('file: /nowhere; error: No such file or directory (errno 2)',
                      result['msg'])
        self.assertEqual(result['zeph_events'], [])

    def test_zephctl_failures_carry_its_message_and_status(self):
        refused = verb_report('START_ZEPH', dict(RUNNING), False, rc=3,
                              primary_rc_name='PRC_PARAMETER_CHECK',
                              secondary_rc_name='SRC_BAD_FQCP_NAME',
                              meaning='the control-point name is not valid')
        cases = [
            # zephctl's option, in the module's terms.
            ('error object', (2, error_report('--suffix: too long for its field', 2)), 2,
             'domain_name_suffix: too long for its field'),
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


class CauseTest(unittest.TestCase):
    def test_the_cause_in_words(self):
        table = [
            (dict(message='a line has no end', file='/c/BASE.RSP', line=12),
             'a line has no end (file: /c/BASE.RSP, line 12)'),
            (dict(message='killed', program='QVSTART', signal=9),
             'killed (program: QVSTART, ended by signal 9)'),
            (dict(message='cannot lock', file='/c', errno=37, error='No locks available'),
             'cannot lock (file: /c; error: No locks available (errno 37))'),
            (dict(message='not a valid name', field='fqcp_name'),
             'not a valid name (field: fqcp_name)'),
            (dict(message='no address', host='ws-h02'), 'no address (host: ws-h02)'),
            (dict(event='failure'), 'the verb gave no reason'),
        ]
        for cause, words in table:
            self.assertEqual(describe_cause(cause), words)

    def test_the_message_names_the_cause_once(self):
        cause = dict(message='the node still runs', program='QVSTOP', exit_status=1)
        table = [
            # zephctl's message holds the cause already: not repeated.
            (dict(message='the node still runs (program: QVSTOP, exit status 1)', cause=cause),
             'the node still runs (program: QVSTOP, exit status 1)'),
            (error_report('cannot stop', 1, cause=cause),
             'cannot stop; cause: the node still runs (program: QVSTOP, exit status 1)'),
            (dict(verb='STOP_ZEPH', meaning='done', cause=None), 'STOP_ZEPH: done'),
        ]
        for data, msg in table:
            self.assertEqual(report_message(data, 1), msg)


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
