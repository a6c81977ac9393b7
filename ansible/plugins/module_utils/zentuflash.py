# -*- coding: utf-8 -*-
# Copyright 2026 Quorin. All rights reserved.
"""What the modules share: finding and running zentuflash, reading its JSON,
its exit codes and the folder of its run records. The program does the
listing and the updating; nothing here repeats them."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os
import re

# zentuflash's exit codes, as its manual page lists them.
EXIT_DONE = 0
EXIT_FAILED = 1
EXIT_USAGE = 2
EXIT_NOTHING_TO_DO = 3
EXIT_NO_LIBRARIES = 4
EXIT_RUNNING = 5
EXIT_OUTPUT = 6
EXIT_NOT_BACK = 7

EXIT_MEANINGS = {
    EXIT_FAILED: 'a device failed or the run was stopped',
    EXIT_USAGE: 'usage error',
    EXIT_NOTHING_TO_DO: 'nothing to do',
    EXIT_NO_LIBRARIES: 'the device libraries are missing',
    EXIT_RUNNING: 'the wizard or another zentuflash is running',
    EXIT_OUTPUT: 'standard output could not be written',
    EXIT_NOT_BACK: 'a programmed device did not come back',
}

# Run records are named by the run's start in UTC, so names sort as the runs
# came; "...Z-2.log" is how earlier versions named a second run in one second.
_RECORD_NAME = re.compile(r'^\d{4}-\d{2}-\d{2}T\d{2}-\d{2}-\d{2}Z(_\d{2}|-\d+)?\.log$')


def common_argument_spec():
    return dict(
        packages=dict(type='path'),
        executable=dict(type='path'),
    )


def program(module):
    """The zentuflash to run: the option's path, or the one on PATH."""
    if module.params['executable']:
        return module.params['executable']
    return module.get_bin_path('zentuflash', required=True)


def packages_arguments(module):
    if module.params['packages']:
        return ['--packages', module.params['packages']]
    return []


def parse_json(text):
    """The JSON value zentuflash printed, or None when it printed none."""
    text = text.strip()
    if not text:
        return None
    try:
        return json.loads(text)
    except ValueError:
        return None


def failure_message(command, rc, err, extra=None):
    """What went wrong, as zentuflash said it, with its exit code: its own lines
    on standard error, then extra (the devices' results), then the last error
    line of the flashing libraries' progress (what the failed device said)."""
    parts = ['zentuflash %s ended with exit code %d (%s).' % (command, rc, EXIT_MEANINGS.get(rc, 'unknown exit code'))]
    lines = [line.strip() for line in err.splitlines()]
    parts.extend(line for line in lines if line.startswith('zentuflash:'))
    parts.extend(extra or [])
    parts.extend([line for line in lines if line.startswith('Error:')][-1:])
    return ' '.join(parts)


def list_devices(module):
    """Runs `zentuflash list --json`; fails the module when it cannot."""
    args = [program(module), 'list', '--json'] + packages_arguments(module)
    rc, out, err = module.run_command(args)
    devices = parse_json(out)
    # No device attached is exit code 3 with an empty array: an answer, not a failure.
    if rc not in (EXIT_DONE, EXIT_NOTHING_TO_DO) or not isinstance(devices, list):
        extra = [] if rc else ['It printed no JSON array.']
        module.fail_json(msg=failure_message('list', rc, err, extra), rc=rc, stderr=err, cmd=args)
    return devices


def version_key(text):
    """A version as zentuflash compares them: part by part, as numbers."""
    key = []
    for part in text.split('.'):
        try:
            key.append(int(part))
        except ValueError:
            key.append(-1)
    return tuple(key)


def records_folder(environ=None):
    """Where zentuflash keeps its run records on Linux."""
    environ = os.environ if environ is None else environ
    base = environ.get('XDG_STATE_HOME', '')
    # A relative value is invalid by the base directory rules; zentuflash ignores it too.
    if not base or not os.path.isabs(base):
        base = os.path.join(os.path.expanduser('~'), '.local', 'state')
    return os.path.normpath(os.path.join(base, 'zentuflash', 'runs'))


def record_files(folder):
    """The run records' file names in folder, oldest first."""
    try:
        names = os.listdir(folder)
    except OSError:
        return []
    return sorted(name for name in names if _RECORD_NAME.match(name))


def new_record(folder, before):
    """The newest record that was not in folder before the run, or None."""
    added = [name for name in record_files(folder) if name not in before]
    if not added:
        return None
    return os.path.join(folder, added[-1])
