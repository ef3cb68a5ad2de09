# -*- coding: utf-8 -*-
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import unittest

from ansible_collections.zeph.node.plugins.modules import agreement
from ansible_collections.zeph.node.tests.unit.plugins.modules.fake_zephctl import (
    ModuleCase, reads_stdin)

REPORT = dict(local_host='ws1', local_address='10.0.0.2', local_lus=[dict(lu_name='LU002')],
              partner_lus=[])


def verdict(agreed, **lists):
    out = dict(agreed=agreed, failed=not agreed, hosts=2, reported=1, partners_checked=0,
               disagreements=[], unknown_partners=[], collisions=[], unaddressed=[],
               unreported=[])
    out.update(lists)
    return out


class AgreementTest(ModuleCase):
    module = agreement

    def run_with(self, reply_object, rc):
        seen = {}

        @reads_stdin
        def reply(argv, text):
            seen['argv'], seen['fleet'] = argv, json.loads(text)
            return rc, reply_object

        outcome = self.run_module(
            dict(reports=[dict(host='ws1', address='10.0.0.2', report=REPORT),
                          dict(host='ws2', report=None)]),
            {'fleet agreement': reply}, check=True)
        return outcome, seen

    def test_the_fleet_goes_to_zephctl_on_stdin(self):
        (result, failed, dummy), seen = self.run_with(verdict(True), 0)
        self.assertFalse(failed, result.get('msg'))
        self.assertFalse(result['changed'])
        self.assertEqual(seen['argv'][-2:], ['--', '-'])
        self.assertEqual(seen['fleet'], {'hosts': [
            dict(host='ws1', address='10.0.0.2', report=REPORT),
            dict(host='ws2', address='', report=None)]})

    def test_disagreement_fails_naming_each_finding(self):
        lists = dict(
            disagreements=[dict(host='ws1', partner_host='ws2', partner_lu='NETA.LU003',
                                expected='NETA.LU003', found='NETA.LX003',
                                reason='ws2 holds no local LU LU003')],
            unknown_partners=[dict(host='ws1', partner_lu='NETA.LU0XX', address='10.0.0.250',
                                   reason='the address names no host of the fleet')],
            collisions=[dict(what='local LU', value='LU002', hosts=['ws1', 'ws3'])],
            unreported=[dict(host='ws2', reason='no report')])
        (result, failed, dummy), dummy2 = self.run_with(verdict(False, **lists), 1)
        self.assertTrue(failed)
        for text in ('ws1 -> ws2: ws2 holds no local LU LU003', '10.0.0.250',
                     'local LU LU002 held by ws1, ws3', 'ws2: no report'):
            self.assertIn(text, result['msg'])
        self.assertEqual(result['disagreements'], lists['disagreements'])


if __name__ == '__main__':
    unittest.main()
