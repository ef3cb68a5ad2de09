# -*- coding: utf-8 -*-
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import os
import tempfile
from unittest import mock

from ansible_collections.zeph.node.plugins.modules import home
from ansible_collections.zeph.node.tests.unit.plugins.modules.fake_zephctl import (
    ModuleCase, error_report)


def init_reply(created):
    def reply(argv):
        return 0, dict(home=argv[-1], created=created, existing=not created,
                       node_program_dir='/usr/libexec/zeph-standin', changed=bool(created))
    return reply


class HomeTest(ModuleCase):
    module = home

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.home = os.path.join(self.dir.name, 'node')

    def test_made_by_node_init_changed_only_when_something_was_made(self):
        for created, changed in ((['/n', '/n/QV.INI'], True), ([], False)):
            result, fake = self.assert_ok(self.run_module(
                dict(home=self.home, default_config='BRANCH', force=True),
                {'node init': init_reply(created)}, diff=True))
            argv = fake.calls[0]['argv']
            self.assertEqual(argv[1:4], ['node', 'init', '--json'])
            self.assertEqual(argv[-2:], ['--', self.home])
            self.assertIn('--force', argv)
            self.assertIn('--default=BRANCH', argv)
            self.assertFalse([a for a in argv if a.startswith('--home')])
            self.assertEqual(result['changed'], changed)
            self.assertEqual(result['created'], created)
            self.assertEqual('diff' in result, changed)

    def test_the_home_is_where_zephctl_finds_it_else_its_first_directory(self):
        # zephctl chooses as the service does; the module never reads DPATH.
        found = dict(home='/srv/found', found_by='DPATH', looked_at=['/srv/found'],
                     directories=['/srv/found'])
        none = dict(home=None, found_by='/etc/default/zeph',
                    looked_at=['/etc/default/zeph', self.home, '/other'],
                    directories=[self.home, '/other'], error=dict(message='no node home'))
        for label, answer, made in (('found', (0, found), '/srv/found'),
                                    ('none yet', (4, none), self.home)):
            with self.subTest(label), mock.patch.dict(os.environ, {'DPATH': '/elsewhere'}):
                result, fake = self.assert_ok(self.run_module(
                    {}, {'node home': answer, 'node init': init_reply([made])}))
                self.assertEqual(fake.keys(), ['node home', 'node init'])
                self.assertEqual(fake.calls[1]['argv'][-1], made)
                self.assertEqual(result['home'], made)
        result, fake = self.assert_failed(self.run_module(
            {}, {'node home': (4, dict(home=None, found_by='DPATH', looked_at=[], directories=[],
                                       error=dict(message='no node home: no directory')))}))
        self.assertIn('no directory', result['msg'])
        self.assertEqual(fake.keys(), ['node home'])

    def test_check_mode_runs_nothing_and_says_what_the_run_would(self):
        os.mkdir(self.home)
        # Empty: made. A profile: there already. Other files: refused, unless forced.
        cases = [({}, dict(), [self.home], None),
                 ({'QV.INI': ''}, dict(), [], None),
                 ({'notes.txt': 'mine'}, dict(), None, 'is not empty and is no node home'),
                 ({'notes.txt': 'mine'}, dict(force=True), [self.home], None)]
        for files, extra, created, refusal in cases:
            for name in os.listdir(self.home):
                os.remove(os.path.join(self.home, name))
            for name, text in files.items():
                with open(os.path.join(self.home, name), 'w') as f:
                    f.write(text)
            outcome = self.run_module(dict(extra, home=self.home), {}, check=True)
            result, failed, fake = outcome
            self.assertEqual(fake.calls, [])
            if refusal:
                self.assertTrue(failed)
                self.assertIn(refusal, result['msg'])
                self.assertIn('force', result['msg'])
            else:
                self.assertFalse(failed, result)
                self.assertEqual(result['created'], created)
                self.assertEqual(result['changed'], bool(created))

    def test_refusals_are_in_the_modules_terms(self):
        message = ("node init: '/x' is not empty and is no node home (it holds no QV.INI); "
                   "give an empty or new directory, or --force to add a node home")
        result, dummy = self.assert_failed(self.run_module(
            dict(home='/x'), {'node init': (1, error_report(message, 1))}))
        self.assertIn('or force to add a node home', result['msg'])
        self.assertEqual(result['rc'], 1)
