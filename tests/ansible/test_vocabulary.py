# -*- coding: utf-8 -*-
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
"""The modules node, local_lu and partner_lu take the fields of their block
as zephctl publishes them (zephctl --json vocabulary): the same names (a
field's state-file key), the same types, the same ranges, the same fields
required, and their documentation names the library's defaults.

zephctl: $ZEPHCTL, else build/release/bin/zephctl of this tree.
"""

import json
import os
import subprocess
import unittest
from unittest import mock

import yaml

from ansible.module_utils import basic
from ansible_collections.zeph.node.plugins.modules import local_lu, node, partner_lu

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ZEPHCTL = os.environ.get('ZEPHCTL') or os.path.join(ROOT, 'build', 'release', 'bin', 'zephctl')

# Module -> the block it fills, and its own options that are no field.
MODULES = {
    node: ('START_ZEPH', {'state', 'home', 'zephctl_path', 'restart_on_change'}),
    local_lu: ('DEFINE_LOCAL_LU_ZEPH', {'state', 'home', 'zephctl_path'}),
    partner_lu: ('DEFINE_PARTNER_LU', {'state', 'home', 'zephctl_path', 'partners'}),
}
# Fields a module leaves out on purpose, and why.
LEFT_OUT = {
    ('DEFINE_PARTNER_LU', 'default_routing_preference'): 'the library always sends 1',
}
TYPES = {'name': 'str', 'text': 'str', 'address': 'str', 'secret': 'str', 'number': 'int'}
# Values that let a module's main() reach its range checks.
SAMPLES = {'lu_name': 'LU1', 'fqplu_name': 'NETA.LU1', 'fqcp_name': 'NETA.CP1'}


class Captured(Exception):
    pass


def vocabulary():
    out = subprocess.run([ZEPHCTL, '--json', 'vocabulary'], check=True, stdout=subprocess.PIPE)
    return json.loads(out.stdout)


def spec_and_ranges(module):
    """The module's argument spec and keyword arguments, and the ranges it
    checks its integer options against ({name: (low, high)})."""
    seen = {}

    def init(self, argument_spec, **kwargs):
        seen['spec'], seen['kwargs'] = argument_spec, kwargs
        self.params = dict((k, SAMPLES.get(k, v.get('default')))
                           for k, v in argument_spec.items())
        self._diff = False
        self.check_mode = False

    def ranges(dummy, checked):
        seen['ranges'] = dict((name, (low, high)) for name, low, high in checked)
        raise Captured()

    with mock.patch.object(basic.AnsibleModule, '__init__', init), \
            mock.patch.object(module, 'check_ranges', ranges), \
            mock.patch.object(module, 'check_mask', lambda *a: None), \
            mock.patch.object(module, 'track_events', lambda *a: None):
        try:
            module.main()
        except Captured:
            pass
    if 'spec' not in seen:
        raise AssertionError('%s built no AnsibleModule' % module.__name__)
    return seen['spec'], seen['kwargs'], seen.get('ranges', {})


def is_required(spec, kwargs, name):
    if spec[name].get('required'):
        return True
    return any(name in needed for dummy, dummy2, needed in kwargs.get('required_if', []))


class VocabularyTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.access(ZEPHCTL, os.X_OK):
            raise AssertionError('no zephctl at %s (build the release preset, or set ZEPHCTL)'
                                 % ZEPHCTL)
        cls.blocks = dict((b['verb'], b) for b in vocabulary()['blocks'])

    def test_every_field_is_an_option_of_its_kind_and_range(self):
        for module, (verb, own) in MODULES.items():
            spec, kwargs, ranges = spec_and_ranges(module)
            doc = yaml.safe_load(module.DOCUMENTATION)['options']
            fields = set()
            for f in self.blocks[verb]['fields']:
                name = 'key' if f['kind'] == 'secret' else f['state_key']
                where = '%s: %s' % (module.__name__, f['name'])
                if name is None:
                    continue  # no key in a state file: nothing a task gives
                fields.add(name)
                if (verb, f['name']) in LEFT_OUT:
                    self.assertNotIn(name, spec, '%s is left out (%s)'
                                     % (where, LEFT_OUT[(verb, f['name'])]))
                    continue
                self.assertIn(name, spec, where)
                if f['name'] == 'alt_alias':
                    self.assertEqual((spec[name]['type'], spec[name].get('elements')),
                                     ('list', 'str'), where)
                else:
                    self.assertEqual(spec[name].get('type', 'str'), TYPES[f['kind']], where)
                if f['kind'] == 'secret':
                    self.assertTrue(spec[name].get('no_log'), where)
                self.assertEqual(is_required(spec, kwargs, name), f['required'], where)
                if f['kind'] == 'number':
                    self.assertEqual(ranges.get(name), (f['min'], f['max']), where)
                    if isinstance(f['default'], int):
                        self.assertIn(str(f['default']), str(doc[name]['description']), where)
            self.assertEqual(set(spec) - fields, own, '%s: options that are no field'
                             % module.__name__)


if __name__ == '__main__':
    unittest.main()
