# -*- coding: utf-8 -*-
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
"""Each module's documentation matches the options its code takes."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import unittest
from unittest import mock

import yaml

from ansible.module_utils import basic
from ansible_collections.zeph.node.plugins.doc_fragments.zephctl import (
    SHARED_RETURN, ModuleDocFragment)
from ansible_collections.zeph.node.plugins.modules import (
    agreement, apply, home, local_lu, node, node_info, partner_lu)

MODULES = (apply, home, node, local_lu, partner_lu, node_info, agreement)


class Spec(Exception):
    pass


def argument_spec(module):
    def capture(self, argument_spec, **kwargs):
        raise Spec(argument_spec, kwargs)
    with mock.patch.object(basic.AnsibleModule, '__init__', capture):
        try:
            module.main()
        except Spec as e:
            return e.args
    raise AssertionError('%s built no AnsibleModule' % module.__name__)


FRAGMENT = 'zeph.node.zephctl'


def fragment_options(name):
    """The options of the collection's fragment NAME (zeph.node.zephctl[.part])."""
    if name != FRAGMENT and not name.startswith(FRAGMENT + '.'):
        raise AssertionError('%s is not a fragment of %s' % (name, FRAGMENT))
    part = name[len(FRAGMENT) + 1:].upper() or 'DOCUMENTATION'
    return yaml.safe_load(getattr(ModuleDocFragment, part))['options']


class DocsTest(unittest.TestCase):
    def documented_options(self, doc):
        """The module's own options and those of its fragments, each once."""
        options = dict(doc.get('options') or {})
        for name in doc.get('extends_documentation_fragment') or []:
            for option, text in fragment_options(name).items():
                self.assertNotIn(option, options, '%s: %s documented twice' % (doc['module'], option))
                options[option] = text
        return options

    def compare(self, where, documented, spec):
        self.assertEqual(sorted(documented), sorted(spec), where)
        for name, arg in spec.items():
            doc = documented[name]
            here = '%s.%s' % (where, name)
            self.assertEqual(doc.get('type', 'str'), arg.get('type', 'str'), here)
            self.assertEqual(doc.get('default'), arg.get('default'), here)
            self.assertEqual(doc.get('choices'), arg.get('choices'), here)
            self.assertEqual(bool(doc.get('required')), bool(arg.get('required')), here)
            self.assertEqual(doc.get('elements'), arg.get('elements'), here)
            self.assertTrue(doc.get('description'), here)
            if 'options' in arg:
                self.compare(here, doc.get('suboptions', {}), arg['options'])

    def test_options_match_the_argument_spec(self):
        for module in MODULES:
            doc = yaml.safe_load(module.DOCUMENTATION)
            spec, kwargs = argument_spec(module)
            self.assertEqual(doc['module'], module.__name__.rsplit('.', 1)[1])
            self.compare(doc['module'], self.documented_options(doc), spec)
            self.assertTrue(kwargs.get('supports_check_mode'), doc['module'])
            yaml.safe_load(module.EXAMPLES)
            yaml.safe_load(module.RETURN)

    def test_the_shared_options_come_from_the_fragment(self):
        for module in MODULES:
            doc = yaml.safe_load(module.DOCUMENTATION)
            self.assertIn(FRAGMENT, doc.get('extends_documentation_fragment') or [], doc['module'])
            for option in ('home', 'zephctl_path', 'key'):
                self.assertNotIn(option, doc.get('options') or {}, doc['module'])

    def test_the_shared_results_are_documented_alike(self):
        # apply's events and cause are of its parts (only the start's and the
        # failed parts' events, the first failed part's cause): its own words.
        own = {('apply', 'zeph_events'), ('apply', 'cause')}
        shared = yaml.safe_load(SHARED_RETURN)
        documented = dict((k, []) for k in shared)
        for module in MODULES:
            name = module.__name__.rsplit('.', 1)[1]
            returned = yaml.safe_load(module.RETURN)
            for key, entry in shared.items():
                if key in returned and (name, key) not in own:
                    self.assertEqual(returned[key], entry, '%s: %s' % (name, key))
                    documented[key].append(name)
        # Every module that issues a verb returns its events.
        self.assertEqual(sorted(documented['zeph_events']),
                         ['local_lu', 'node', 'node_info', 'partner_lu'])

    def test_the_key_is_never_logged(self):
        for module in (node, local_lu, partner_lu):
            spec, dummy = argument_spec(module)
            self.assertTrue(spec['key'].get('no_log'), module.__name__)


if __name__ == '__main__':
    unittest.main()
