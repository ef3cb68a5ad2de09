# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
"""The fleet's inventory generator: what it writes and what it refuses."""

import json
import os
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, '..', '..', 'examples', 'fleet', 'make_inventory.py')


def generate(hosts_text, *args):
    return subprocess.run(['/usr/bin/python3', TOOL, '-'] + list(args), input=hosts_text,
                          capture_output=True, text=True)


class MakeInventoryTest(unittest.TestCase):
    def test_ansible_reads_what_it_writes(self):
        out = generate('# the fleet\nws-a 10.1.0.2\n\nws-b 10.1.0.3\nws-c\n', '--user', 'admin',
                       '--env', 'PATH=/opt/zeph/bin:/usr/bin', '--env', 'DPATH=/srv/{name}',
                       '--var', 'zeph_mask=255.255.255.0', '--var', 'note=a "quoted" {address}')
        self.assertEqual(out.returncode, 0, out.stderr)
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, 'inventory.yml')
            with open(path, 'w') as f:
                f.write(out.stdout)
            listed = subprocess.run(['ansible-inventory', '-i', path, '--list'],
                                    capture_output=True, text=True,
                                    env=dict(os.environ, ANSIBLE_HOME=d))
        self.assertEqual(listed.returncode, 0, listed.stderr)
        hostvars = json.loads(listed.stdout)['_meta']['hostvars']
        self.assertEqual(sorted(hostvars), ['ws-a', 'ws-b', 'ws-c'])
        a, c = hostvars['ws-a'], hostvars['ws-c']
        self.assertEqual(a['ansible_host'], '10.1.0.2')
        self.assertNotIn('ansible_host', c)
        self.assertEqual(a['ansible_user'], 'admin')
        self.assertEqual(a['zeph_mask'], '255.255.255.0')
        self.assertEqual(a['note'], 'a "quoted" 10.1.0.2')
        self.assertEqual(c['note'], 'a "quoted" ws-c')
        self.assertEqual(a['zeph_environment'], {'PATH': '/opt/zeph/bin:/usr/bin',
                                                 'DPATH': '/srv/ws-a'})

    def test_refusals(self):
        cases = [
            ('', []),                              # no hosts
            ('ws-a 10.1.0.2\nws-a 10.1.0.3\n', []),  # twice
            ('ws-a 10.1.0.256\n', []),
            ('ws-a 10.1.0\n', []),
            ('ws-a 10.1.0.2 extra\n', []),
            ('-ws 10.1.0.2\n', []),
            ('ws;rm 10.1.0.2\n', []),
            ('ws-a\n', ['--env', 'NOVALUE']),
            ('ws-a\n', ['--var', '1x=2']),
            ('ws-a\n', ['--group', 'bad group']),
        ]
        for hosts, args in cases:
            out = generate(hosts, *args)
            self.assertEqual(out.returncode, 2, (hosts, args, out.stdout))
            self.assertIn('make_inventory:', out.stderr)
            self.assertEqual(out.stdout, '')

    def test_output_file_is_replaced_whole(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, 'inv.yml')
            with open(path, 'w') as f:
                f.write('old\n')
            out = generate('ws-a\n', '-o', path)
            self.assertEqual(out.returncode, 0, out.stderr)
            with open(path) as f:
                self.assertIn('ws-a:', f.read())
            self.assertEqual(os.listdir(d), ['inv.yml'])
            # A refused host list leaves the old inventory as it was.
            generate('bad host line here\n', '-o', path)
            with open(path) as f:
                self.assertIn('ws-a:', f.read())


if __name__ == '__main__':
    unittest.main()
