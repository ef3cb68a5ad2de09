#!/usr/bin/env python3
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
"""Per task of a playbook run: the mean and the longest time a host spent in
it, from the JUnit reports of Ansible's junit callback.

Usage: task_times.py DIR   (the callback's output directory)
"""

import glob
import os
import sys
import xml.etree.ElementTree as ET


def main():
    tasks = {}
    order = []
    for path in sorted(glob.glob(os.path.join(sys.argv[1], '*.xml'))):
        for case in ET.parse(path).getroot().iter('testcase'):
            name = case.get('name', '?')
            # "[host] play: task" -> task
            task = name.split('] ', 1)[-1].split(': ', 1)[-1]
            if task not in tasks:
                tasks[task] = []
                order.append(task)
            tasks[task].append(float(case.get('time') or 0))
    for task in order:
        t = tasks[task]
        print('fleet: task: %-70s hosts %3d  mean %6.2f s  longest %6.2f s'
              % (task[:70], len(t), sum(t) / len(t), max(t)))


if __name__ == '__main__':
    main()
