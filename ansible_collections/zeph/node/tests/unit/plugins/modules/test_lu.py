# -*- coding: utf-8 -*-
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os
import unittest

from ansible_collections.zeph.node.plugins.modules import local_lu, node_info, partner_lu
from ansible_collections.zeph.node.tests.unit.plugins.modules.fake_zephctl import (
    ModuleCase, apply_item, apply_report, error_report, event, reads_stdin, verb_events,
    verb_report)

LOCAL_BLOCK = dict(key='(none)', lu_name='LU02D', lu_alias='LU02D', nau_address=0,
                   external_support=0, host_link_name='', lu_model_name='', register_to_dns=0)
LISTED_LOCAL = dict((k, v) for k, v in LOCAL_BLOCK.items() if k != 'key')


def lu_list(local=(), partner=()):
    return (0, dict(local_lus=list(local), partner_lus=list(partner)))


def partner_block(name):
    return dict(key='(none)', fqplu_name='NETA.' + name, plu_alias=name,
                default_routing_preference=1, alternate_aliases=[])


def partner_events(host):
    return verb_events('DEFINE_PARTNER_LU', event('DEFINE_PARTNER_LU', 'node_call',
                                                  opcode='0x0037', host=host))


def partner_reply(argv):
    """Names each partner from its host: ws-h02 -> NETA.LU002, as a fake verb."""
    host = [a.split('=', 1)[1] for a in argv if a.startswith('--partner-host=')][0]
    name = 'LU0' + host[-2:]
    dry = '--dry-run' in argv
    return 0, dict(verb_report('DEFINE_PARTNER_LU', partner_block(name), host != 'ws-h03'),
                   dry_run=dry, events=[] if dry else partner_events(host))


@reads_stdin
def apply_partners(argv, data):
    """Names each partner of the state from its host (ws-h02 -> NETA.LU002) or address;
    the second is unchanged. Each verb issued comes with its events."""
    items = []
    dry = '--dry-run' in argv
    for i, p in enumerate(json.loads(data)['partner_lus']):
        host = p.get('partner_hostname') or p['partner_ip_addr']
        name = 'LU0' + host[-2:].replace('.', '0')
        item = apply_item(dict(fqplu_name='NETA.' + name, plu_alias=name), i != 1)
        if i != 1 and not dry:
            item['events'] = partner_events(host)
        items.append(item)
    return 0, apply_report(partner=items, dry_run=dry)


class LocalLuTest(ModuleCase):
    module = local_lu

    def test_present_reports_what_zephctl_says(self):
        for check in (False, True):
            for changed in (True, False):
                report = dict(verb_report('DEFINE_LOCAL_LU_ZEPH', LOCAL_BLOCK, changed),
                              dry_run=check)
                key = 'define-local-lu --dry-run' if check else 'define-local-lu'
                result, fake = self.assert_ok(self.run_module(
                    dict(lu_name='LU***', ip_address_mask='/24', nau_address=5),
                    {key: (0, report)}, check=check))
                self.assertEqual(result['changed'], changed)
                self.assertEqual(result['lu_name'], 'LU02D')
                self.assertEqual(result['lu_alias'], 'LU02D')
                self.assertEqual(fake.keys(), [key])
                argv = fake.calls[0]['argv']
                for opt in ('--lu-name=LU***', '--mask=255.255.255.0', '--nau-address=5',
                            '--json'):
                    self.assertIn(opt, argv)

    def test_absent_deletes_through_lu_delete(self):
        for check in (False, True):
            key = 'lu delete --dry-run' if check else 'lu delete'
            reply = (0, dict(changed=True, kind='local', name='LU02D', dry_run=check))
            result, fake = self.assert_ok(self.run_module(
                dict(lu_name='LU***', ip_address_mask='255.255.255.0', state='absent'),
                {key: reply}, check=check))
            self.assertTrue(result['changed'])
            self.assertEqual(result['lu_name'], 'LU02D')
            self.assertEqual(fake.calls[0]['argv'][1:3], ['lu', 'delete'])
            self.assertEqual(fake.calls[0]['argv'][-2:], ['--', 'LU***'])
            self.assertIn('--mask=255.255.255.0', fake.calls[0]['argv'])

    def test_diff_shows_the_definition_before_and_after(self):
        old = dict(LISTED_LOCAL, lu_alias='OLDALIAS')
        report = verb_report('DEFINE_LOCAL_LU_ZEPH', LOCAL_BLOCK, True)
        result, dummy = self.assert_ok(self.run_module(
            dict(lu_name='LU***'), {'lu list': lu_list([old]), 'define-local-lu': (0, report)},
            diff=True))
        self.assertEqual(result['diff']['before'], old)
        self.assertEqual(result['diff']['after'], LISTED_LOCAL)

        gone = (0, dict(changed=True, kind='local', name='LU02D', dry_run=False))
        result, dummy = self.assert_ok(self.run_module(
            dict(lu_name='LU***', state='absent'),
            {'lu list': lu_list([LISTED_LOCAL]), 'lu delete': gone}, diff=True))
        self.assertEqual(result['diff']['before'], LISTED_LOCAL)
        self.assertEqual(result['diff']['after'], {})

    def test_refusals(self):
        refused = verb_report('DEFINE_LOCAL_LU_ZEPH', LOCAL_BLOCK, False, rc=3,
                              primary_rc_name='PRC_PARAMETER_CHECK',
                              secondary_rc_name='SRC_BAD_LU_NAME', meaning='the LU name is bad')
        result, dummy = self.assert_failed(self.run_module(
            dict(lu_name='9LU'), {'define-local-lu': (3, refused)}))
        self.assertEqual(result['rc'], 3)
        self.assertIn('SRC_BAD_LU_NAME', result['msg'])
        # A name with a period would make lu delete remove a partner LU.
        for state in ('present', 'absent'):
            dummy, fake = self.assert_failed(self.run_module(
                dict(lu_name='NETA.LU1', state=state), {}))
            self.assertEqual(fake.calls, [])


class PartnerLuTest(ModuleCase):
    module = partner_lu

    def test_one_partner(self):
        result, fake = self.assert_ok(self.run_module(
            dict(fqplu_name='NETA.LU***', ip_address_mask='/24', partner_hostname='ws-h02',
                 alt_aliases=['ALT1', 'ALT2'], key='K'),
            {'define-partner-lu': partner_reply}))
        self.assertTrue(result['changed'])
        self.assertEqual(result['fqplu_name'], 'NETA.LU002')
        self.assertEqual(result['plu_alias'], 'LU002')
        argv = fake.calls[0]['argv']
        for opt in ('--fqplu-name=NETA.LU***', '--mask=255.255.255.0', '--partner-host=ws-h02',
                    '--alt-alias=ALT1', '--alt-alias=ALT2'):
            self.assertIn(opt, argv)
        self.assertEqual(fake.calls[0]['env'], {'ZEPH_KEY': 'K'})

    def test_many_partners_one_zephctl_run(self):
        hosts = ['ws-h02', 'ws-h03', 'ws-h04']
        for check in (False, True):
            key = 'apply --dry-run' if check else 'apply'
            result, fake = self.assert_ok(self.run_module(
                dict(fqplu_name='NETA.LU***', ip_address_mask='/24', plu_un_name='UN1',
                     partners=[dict(partner_hostname=h) for h in hosts[:2]] +
                     [dict(partner_ip_addr='10.0.0.4', plu_alias='P4', alt_aliases=['A'])]),
                {key: apply_partners}, check=check))
            self.assertEqual(fake.keys(), [key])
            state = json.loads(fake.calls[0]['data'])
            self.assertEqual(state['partner_lus'][0],
                             dict(fqplu_name='NETA.LU***', ip_address_mask='255.255.255.0',
                                  plu_un_name='UN1', partner_hostname='ws-h02'))
            self.assertEqual(state['partner_lus'][2]['partner_ip_addr'], '10.0.0.4')
            self.assertEqual(state['partner_lus'][2]['plu_alias'], 'P4')
            self.assertEqual(state['partner_lus'][2]['alt_aliases'], ['A'])
            self.assertTrue(result['changed'])
            # The events of the verbs apply issued, in order; a dry run issues none.
            self.assertEqual(result['zeph_events'],
                             [] if check else partner_events('ws-h02') + partner_events('10.0.0.4'))
            self.assertEqual([(p.get('partner_hostname'), p['fqplu_name'], p['changed'])
                              for p in result['partners']],
                             [('ws-h02', 'NETA.LU002', True), ('ws-h03', 'NETA.LU003', False),
                              (None, 'NETA.LU004', True)])

    def test_names_of_unreleased_versions_are_refused(self):
        # 1.0.0 shipped the block's field names only.
        common = dict(fqplu_name='NETA.LU***', ip_address_mask='/24')
        for old in (dict(partner_host='ws-h02'), dict(partner_ip='10.0.0.4'),
                    dict(alternate_aliases=['ALT1']),
                    dict(partners=[dict(partner_host='ws-h02')])):
            with self.subTest(old):
                result, failed, fake = self.run_module(dict(common, **old), {})
                self.assertTrue(failed)
                self.assertIn('Unsupported parameters', result['msg'])
                self.assertEqual(fake.calls, [])

    def test_unchanged_partners_report_no_change(self):
        same = (0, apply_report(partner=[apply_item(dict(fqplu_name='NETA.LU002'))] * 2))
        result, dummy = self.assert_ok(self.run_module(
            dict(fqplu_name='NETA.LU***', partners=[dict(partner_ip_addr='10.0.0.2')] * 2),
            {'apply': same}))
        self.assertFalse(result['changed'])

    def test_a_failing_partner_fails_the_task_naming_it_and_its_cause(self):
        lookup = event('DEFINE_PARTNER_LU', 'failure', message='the partner host name has no '
                       'IPv4 address', host='nowhere')

        @reads_stdin
        def reply(argv, data):
            rc, report = apply_partners(argv, data)
            report['partner_lus'][1].update(
                failed=True, changed=False, issued=True, fqplu_name='NETA.LU***', cause=lookup,
                events=verb_events('DEFINE_PARTNER_LU', lookup),
                message='DEFINE_PARTNER_LU PRC_ZEPH_FAILURE/SRC_NO_IP_ADDRESS: no address for '
                        'the partner; cause: the partner host name has no IPv4 address '
                        '(host: nowhere)')
            return 1, report
        result, fake = self.assert_failed(self.run_module(
            dict(fqplu_name='NETA.LU***',
                 partners=[dict(partner_hostname='ws-h02'), dict(partner_hostname='nowhere'),
                           dict(partner_hostname='ws-h04')]),
            {'apply': reply}))
        self.assertIn('SRC_NO_IP_ADDRESS', result['msg'])
        self.assertIn('cause: the partner host name has no IPv4 address (host: nowhere)',
                      result['msg'])
        self.assertEqual(result['cause'], lookup)
        self.assertEqual(result['rc'], 1)
        self.assertEqual(len(result['failures']), 1)
        self.assertEqual(len(fake.calls), 1)

    def test_absent(self):
        reply = (0, dict(changed=False, kind='partner', name='NETA.LU002', dry_run=False))
        result, fake = self.assert_ok(self.run_module(
            dict(fqplu_name='NETA.LU***', ip_address_mask='/24', partner_ip_addr='10.0.0.2',
                 state='absent'), {'lu delete': reply}))
        self.assertFalse(result['changed'])
        argv = fake.calls[0]['argv']
        self.assertEqual(argv[1:3], ['lu', 'delete'])
        self.assertEqual(argv[-2:], ['--', 'NETA.LU***'])
        self.assertIn('--partner-ip=10.0.0.2', argv)

    def test_diff(self):
        old = dict(fqplu_name='NETA.LU002', plu_alias='OLD', default_routing_preference=1,
                   alt_aliases=[])
        result, dummy = self.assert_ok(self.run_module(
            dict(fqplu_name='NETA.LU***', partners=[dict(partner_hostname='ws-h02'),
                                                    dict(partner_hostname='ws-h04')]),
            {'lu list': lu_list(partner=[old]), 'apply': apply_partners}, diff=True))
        self.assertEqual(result['diff']['before'], {'NETA.LU002': old})
        self.assertEqual(sorted(result['diff']['after']), ['NETA.LU002', 'NETA.LU004'])
        self.assertEqual(result['diff']['after']['NETA.LU002']['plu_alias'], 'LU002')

    def test_refusals_before_zephctl_runs(self):
        cases = [
            dict(fqplu_name='LU***', partner_hostname='ws-h02'),  # not qualified
            dict(fqplu_name='NETA.LU***', partner_hostname='a', partner_ip_addr='10.0.0.1'),
            dict(fqplu_name='NETA.LU***', partner_ip_addr='10.0.0'),
            dict(fqplu_name='NETA.LU***', partner_ip_addr='/24'),
            dict(fqplu_name='NETA.LU***', partners=[dict(partner_hostname='a', partner_ip_addr='1.2.3.4')]),
            dict(fqplu_name='NETA.LU***', plu_alias='ONE', partners=[dict(partner_hostname='a')]),
            dict(fqplu_name='NETA.LU***', partner_hostname='a', conv_security_ver=300),
        ]
        for args in cases:
            dummy, fake = self.assert_failed(self.run_module(args, {}))
            self.assertEqual(fake.calls, [], args)


class NodeInfoTest(ModuleCase):
    module = node_info

    def test_facts(self):
        for rc, state in ((0, 'active'), (3, 'stopped')):
            status = dict(home='/n', config_dir='/n/config', state=state,
                          local_lus=[LISTED_LOCAL], partner_lus=[])
            result, fake = self.assert_ok(self.run_module(dict(home='/n'),
                                                          {'node status': (rc, status)},
                                                          check=True))
            self.assertFalse(result['changed'])
            self.assertEqual(result['zeph_events'], [])
            self.assertEqual(result['ansible_facts']['zeph_node'], status)
            self.assertIn('--home=/n', fake.calls[0]['argv'])

    def test_no_usable_home_fails(self):
        result, dummy = self.assert_failed(self.run_module(
            {}, {'node status': (4, error_report('no node home', 4))}))
        self.assertEqual((result['rc'], result['msg']), (4, 'no node home'))


if __name__ == '__main__':
    unittest.main()


class ExactBytesTest(ModuleCase):
    """zephctl writes each byte that is not UTF-8 as a lone surrogate.

    json.loads keeps it, and os.fsencode (or the argument list of a command
    run) gives the node's bytes back exactly.
    """
    module = node_info

    def test_paths_and_names_come_back_byte_for_byte(self):
        text = ('{\n  "home": "/srv/x\\udcffy",\n  "state": "stopped",\n'
                '  "local_lus": [{"lu_name": "LU1", "lu_alias": "A\\"\\\\"}]\n}\n')
        result, dummy = self.assert_ok(self.run_module({}, {'node status': (3, text)}))
        facts = result['ansible_facts']['zeph_node']
        self.assertEqual(os.fsencode(facts['home']), b'/srv/x\xffy')
        self.assertEqual(facts['local_lus'][0]['lu_alias'], 'A"\\')
        # The module's own result, as Ansible serialises it, keeps them too.
        again = json.loads(json.dumps(facts))
        self.assertEqual(os.fsencode(again['home']), b'/srv/x\xffy')
