#!/usr/bin/env python3
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
"""zephctl's metrics as monitoring sees them, with the real tools.

promtool check metrics accepts "zephctl node metrics"; Debian's
prometheus-node-exporter, started on a loopback port with its textfile
collector on a directory of the test's own, serves the file that "zephctl
node drift --textfile-dir" writes there, and the test scrapes it: the
node's LU counts, the last apply, the drift and the verbs' last results
are there, and a later check's figures replace the earlier ones.

Usage: metrics_exporter.py ZEPHCTL. Exits 77 (skipped) when promtool,
prometheus-node-exporter or python3-prometheus-client is missing
(scripts/deps.sh, ZEPH_PACKAGES_METRICS).
"""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

try:
    from prometheus_client.parser import text_string_to_metric_families
except ImportError:
    text_string_to_metric_families = None

EXPORTER = '/usr/bin/prometheus-node-exporter'


def skip(why):
    print('SKIP: ' + why)
    sys.exit(77)


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def samples(text):
    """{(name, frozenset(labels)): value} of an exposition text."""
    out = {}
    for family in text_string_to_metric_families(text):
        for s in family.samples:
            out[(s.name, frozenset(s.labels.items()))] = s.value
    return out


def main():
    zephctl = sys.argv[1]
    if not os.access(EXPORTER, os.X_OK):
        skip('no %s (Debian package prometheus-node-exporter)' % EXPORTER)
    if not shutil.which('promtool'):
        skip('no promtool (Debian package prometheus)')
    if text_string_to_metric_families is None:
        skip('no prometheus_client (Debian package python3-prometheus-client)')
    work = tempfile.mkdtemp(prefix='zeph-metrics.')
    exporter = None
    try:
        home, textfile = os.path.join(work, 'home'), os.path.join(work, 'textfile')
        os.mkdir(textfile)
        env = dict(os.environ, DPATH=home)

        def zephctl_run(*args, ok=(0,)):
            r = subprocess.run([zephctl] + list(args), env=env, capture_output=True, text=True,
                               timeout=120)
            if r.returncode not in ok:
                raise AssertionError('zephctl %s: exit %d: %s%s' % (' '.join(args), r.returncode,
                                                                   r.stdout, r.stderr))
            return r.stdout

        def state(name, text):
            path = os.path.join(work, name)
            with open(path, 'w', encoding='utf-8') as f:
                f.write(text)
            return path

        zephctl_run('node', 'init', home)
        applied = state('applied.yml', 'local_lus:\n  - lu_name: MLU1\npartner_lus:\n'
                        '  - fqplu_name: NETA.MPL1\n    partner_ip_addr: 192.0.2.9\n')
        wanted = state('wanted.yml', 'local_lus:\n  - lu_name: MLU1\n  - lu_name: MLU2\n'
                       '  - lu_name: MLU3\npartner_lus:\n  - fqplu_name: NETA.MPL1\n'
                       '    partner_ip_addr: 192.0.2.9\n')
        zephctl_run('apply', applied)
        zephctl_run('node', 'drift', wanted, '--textfile-dir', textfile, ok=(5,))

        check = subprocess.run(['promtool', 'check', 'metrics'], input=zephctl_run('node', 'metrics'),
                               capture_output=True, text=True, timeout=60)
        assert check.returncode == 0, 'promtool: %s%s' % (check.stdout, check.stderr)

        port = free_port()
        exporter = subprocess.Popen(
            [EXPORTER, '--web.listen-address=127.0.0.1:%d' % port, '--collector.disable-defaults',
             '--collector.textfile', '--collector.textfile.directory=' + textfile],
            stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, 'exporter.log'), 'w'))

        def scrape():
            for _ in range(100):
                try:
                    with urllib.request.urlopen('http://127.0.0.1:%d/metrics' % port,
                                                timeout=5) as r:
                        return samples(r.read().decode('utf-8'))
                except OSError:
                    if exporter.poll() is not None:
                        break
                    time.sleep(0.1)
            with open(os.path.join(work, 'exporter.log'), encoding='utf-8') as f:
                raise AssertionError('the exporter does not answer: ' + f.read()[-2000:])

        def expect(got, want, when):
            bad = ['%s%s: %s, want %s' % (name, dict(labels), got.get((name, frozenset(labels.items()))),
                                          value)
                   for name, labels, value in want
                   if got.get((name, frozenset(labels.items()))) != value]
            assert not bad, '%s: %s' % (when, '; '.join(bad))

        got = scrape()
        expect(got, [
            ('node_textfile_scrape_error', {}, 0),
            ('zeph_node_state', {'state': 'stopped'}, 1),
            ('zeph_node_lus', {'kind': 'local'}, 1),
            ('zeph_node_lus', {'kind': 'partner'}, 1),
            ('zeph_apply_last_success', {}, 1),
            ('zeph_apply_last_changes', {}, 2),
            ('zeph_drift_state', {'state': 'drifted'}, 1),
            ('zeph_drift_state', {'state': 'in_sync'}, 0),
            ('zeph_drift_changes', {}, 2),
            ('zeph_verb_last_success', {'verb': 'DEFINE_LOCAL_LU_ZEPH'}, 1),
            ('zeph_verb_last_result_info', {'verb': 'DEFINE_PARTNER_LU', 'primary_rc': 'PRC_OK',
                                            'secondary_rc': ''}, 1),
        ], 'drifted')
        assert got[('zeph_drift_since_time_seconds', frozenset())] > 0, 'no drift start'

        # The drift mended: the next check's file replaces the last one whole.
        zephctl_run('apply', wanted)
        zephctl_run('node', 'drift', wanted, '--textfile-dir', textfile)
        expect(scrape(), [
            ('node_textfile_scrape_error', {}, 0),
            ('zeph_node_lus', {'kind': 'local'}, 3),
            ('zeph_drift_state', {'state': 'in_sync'}, 1),
            ('zeph_drift_state', {'state': 'drifted'}, 0),
            ('zeph_drift_since_time_seconds', {}, 0),
            ('zeph_apply_last_changes', {}, 2),
        ], 'in sync')
        print('metrics: promtool accepts them; prometheus-node-exporter serves the drift check\'s '
              'file, and the next check\'s figures')
        return 0
    finally:
        if exporter is not None:
            exporter.terminate()
            try:
                exporter.wait(timeout=10)
            except subprocess.TimeoutExpired:
                exporter.kill()
                exporter.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
