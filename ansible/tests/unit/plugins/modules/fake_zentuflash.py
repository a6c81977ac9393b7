# -*- coding: utf-8 -*-
# Copyright 2026 Quorin. All rights reserved.
"""A stand-in zentuflash for the modules' tests: a small program that notes its
arguments and answers each command as the test scripted it, so the modules
run it as they run the real one."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os
import shutil
import stat
import sys
import tempfile

from ansible.module_utils import basic
from ansible.module_utils.common.text.converters import to_bytes

PROGRAM = r'''#!%(python)s
import json, os, sys
folder = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(folder, 'calls.jsonl'), 'a') as calls:
    calls.write(json.dumps(sys.argv[1:]) + '\n')
with open(os.path.join(folder, 'answers.json')) as answers:
    answer = json.load(answers).get(sys.argv[1], {'rc': 2, 'err': 'zentuflash: unknown command\n'})
if answer.get('record_name'):
    base = os.environ.get('XDG_STATE_HOME') or os.path.expanduser('~/.local/state')
    runs = os.path.join(base, 'zentuflash', 'runs')
    os.makedirs(runs, exist_ok=True)
    with open(os.path.join(runs, answer['record_name']), 'w') as record:
        record.write('Failure!\n')
sys.stdout.write(answer.get('out', ''))
sys.stderr.write(answer.get('err', ''))
sys.exit(answer.get('rc', 0))
'''


class FakeZentuflash:
    """A folder with the fake program, its scripted answers and its calls."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix='fake-zentuflash-')
        self.path = os.path.join(self.folder, 'zentuflash')
        with open(self.path, 'w') as program:
            program.write(PROGRAM % dict(python=sys.executable))
        os.chmod(self.path, os.stat(self.path).st_mode | stat.S_IXUSR)
        self.answers = {}
        self.answer('list', out=[])

    def answer(self, command, rc=0, out=None, err='', raw_out=None, record_name=None):
        """How the command answers: exit code, JSON (or raw text) on standard output, standard error."""
        text = raw_out if raw_out is not None else ('' if out is None else json.dumps(out, indent=4) + '\n')
        self.answers[command] = dict(rc=rc, out=text, err=err, record_name=record_name)
        with open(os.path.join(self.folder, 'answers.json'), 'w') as answers:
            json.dump(self.answers, answers)

    def calls(self):
        """The argument lists of every run, in order."""
        try:
            with open(os.path.join(self.folder, 'calls.jsonl')) as calls:
                return [json.loads(line) for line in calls]
        except IOError:
            return []

    def remove(self):
        shutil.rmtree(self.folder, ignore_errors=True)


class ModuleEnded(Exception):
    """exit_json or fail_json was called; failed says which, result holds what it returned."""

    def __init__(self, failed, result):
        super(ModuleEnded, self).__init__(result.get('msg', ''))
        self.failed = failed
        self.result = result


def _exit_json(module, **result):
    raise ModuleEnded(False, result)


def _fail_json(module, **result):
    raise ModuleEnded(True, result)


def run_module(main, args, check_mode=False, diff=False):
    """Runs a module's main() with args as Ansible would give them; gives the ModuleEnded."""
    arguments = dict(args, _ansible_check_mode=check_mode, _ansible_diff=diff, _ansible_remote_tmp=tempfile.gettempdir(),
                     _ansible_keep_remote_files=False)
    basic._ANSIBLE_ARGS = to_bytes(json.dumps({'ANSIBLE_MODULE_ARGS': arguments}))
    saved = basic.AnsibleModule.exit_json, basic.AnsibleModule.fail_json
    basic.AnsibleModule.exit_json, basic.AnsibleModule.fail_json = _exit_json, _fail_json
    try:
        main()
    except ModuleEnded as ended:
        return ended
    finally:
        basic.AnsibleModule.exit_json, basic.AnsibleModule.fail_json = saved
        basic._ANSIBLE_ARGS = None
    raise AssertionError('the module ended without exit_json or fail_json')
