# -*- coding: utf-8 -*-
# Copyright 2026 Quorin. All rights reserved.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import os
import shutil
import tempfile
import unittest

from ansible_collections.quorin.firmware.plugins.modules import update
from ansible_collections.quorin.firmware.tests.unit.plugins.modules.fake_zentuflash import FakeZentuflash, run_module


def listed(serial, device, firmware, package, newer):
    return dict(device=device, serial=serial, firmware=firmware, package_version=package, newer=newer,
                package_folder='x' if package else '', card=0, channel=0, driver='zmely')


# Behind, up to date, a package older than the firmware, no package at all.
LISTED = [
    listed(210417, 'Quorin USB/2 Talvex', '3.10.200', '3.12.415', True),
    listed(118830, 'Quorin USB/1 Tarn', '2.4.77', '2.4.77', False),
    listed(402288, 'Quorin USB/2 Talvex Rapid', '5.3.0', '5.2.30', False),
    listed(700007, 'Quorin USB/2 Talvex (prototype)', '0.9.1', '', False),
]


def updated(serial, device, firmware, package, result, **extra):
    return dict(extra, device=device, serial=serial, firmware=firmware, package_version=package, result=result,
                restarted=True, restart_result=0)


TALVEX_PROGRAMMED = updated(210417, 'Quorin USB/2 Talvex', '3.10.200', '3.12.415', 'programmed')
TARN_FAILED = updated(118830, 'Quorin USB/1 Tarn', '2.3.61', '2.4.77', 'failed', error_code=1)


def report(devices, **extra):
    return dict(dict(success=all(d['result'] == 'programmed' for d in devices), stopped=False, power_cycle=False,
                     error=''), devices=devices, **extra)


class UpdateTestCase(unittest.TestCase):
    def setUp(self):
        self.fake = FakeZentuflash()
        self.state = tempfile.mkdtemp(prefix='zentuflash-state-')
        self.saved_state = os.environ.get('XDG_STATE_HOME')
        os.environ['XDG_STATE_HOME'] = self.state
        self.fake.answer('list', out=LISTED)

    def tearDown(self):
        if self.saved_state is None:
            os.environ.pop('XDG_STATE_HOME', None)
        else:
            os.environ['XDG_STATE_HOME'] = self.saved_state
        shutil.rmtree(self.state, ignore_errors=True)
        self.fake.remove()

    def run_update(self, check_mode=False, diff=False, **args):
        return run_module(update.main, dict(args, executable=self.fake.path), check_mode=check_mode, diff=diff)

    def runs_folder(self):
        return os.path.join(self.state, 'zentuflash', 'runs')


class TestArguments(UpdateTestCase):
    def test_options_become_zentuflash_arguments(self):
        cases = [
            (dict(state='latest'), ['update', '--all', '--json']),
            (dict(state='latest', reinstall=True, packages='/srv/fw'),
             ['update', '--all', '--reinstall', '--json', '--packages', '/srv/fw']),
            # zentuflash takes them in its list's order; they are passed as given.
            (dict(serials=[118830, 210417]), ['update', '--serial', '118830', '--serial', '210417', '--json']),
            # Zero is a value the user set, not "unset".
            (dict(state='latest', confirm_timeout=0), ['update', '--all', '--json', '--confirm-timeout', '0']),
            (dict(state='latest', confirm_timeout=90, confirm=False),
             ['update', '--all', '--json', '--no-confirm', '--confirm-timeout', '90']),
        ]
        self.fake.answer('update', out=report([TALVEX_PROGRAMMED], record=None))
        for args, expected in cases:
            with self.subTest(args=args):
                before = len(self.fake.calls())
                ended = self.run_update(**args)
                self.assertFalse(ended.failed, ended.result)
                self.assertEqual(self.fake.calls()[before:], [expected])

    def test_contradicting_options_fail_before_zentuflash_runs(self):
        cases = [
            dict(),
            dict(state='latest', serials=[210417]),
            dict(serials=[210417], reinstall=True),
            dict(serials=[]),
            dict(state='newest'),
        ]
        for args in cases:
            with self.subTest(args=args):
                ended = self.run_update(**args)
                self.assertTrue(ended.failed)
        self.assertEqual(self.fake.calls(), [])


class TestRun(UpdateTestCase):
    def test_programmed_devices_are_a_change_with_record_and_diff(self):
        record = os.path.join(self.runs_folder(), '2026-12-18T09-14-02Z.log')
        confirmed = dict(TALVEX_PROGRAMMED, confirmed=dict(outcome='confirmed', firmware='3.12.415'))
        self.fake.answer('update', out=report([confirmed], record=record))
        ended = self.run_update(state='latest', diff=True)
        self.assertFalse(ended.failed, ended.result)
        self.assertTrue(ended.result['changed'])
        self.assertEqual(ended.result['record'], record)
        self.assertEqual(ended.result['devices'], [confirmed])
        self.assertEqual(ended.result['diff']['before'], '210417 Quorin USB/2 Talvex: 3.10.200\n')
        self.assertEqual(ended.result['diff']['after'], '210417 Quorin USB/2 Talvex: 3.12.415\n')
        self.assertEqual([call[0] for call in self.fake.calls()], ['update'])

    def test_diff_shows_the_firmware_each_device_runs_after_the_run(self):
        cases = [
            (TALVEX_PROGRAMMED, '3.12.415'),
            (TARN_FAILED, '2.3.61'),
            # The device says what it runs now, also when it did not take the package.
            (dict(TALVEX_PROGRAMMED, confirmed=dict(outcome='not-taken', firmware='3.10.200')), '3.10.200'),
            (dict(TALVEX_PROGRAMMED, confirmed=dict(outcome='pending-power-cycle', firmware='3.10.200')),
             '3.12.415 (after a power cycle)'),
        ]
        for device, after in cases:
            with self.subTest(device=device):
                self.fake.answer('update', out=report([device], record=None))
                ended = self.run_update(state='latest', diff=True)
                self.assertEqual(ended.result['diff']['before'], '%s %s: %s\n' % (device['serial'], device['device'], device['firmware']))
                self.assertEqual(ended.result['diff']['after'], '%s %s: %s\n' % (device['serial'], device['device'], after))

    def test_nothing_to_do_is_ok_and_unchanged(self):
        # An rc of 3 in the result would make Ansible report the task failed.
        self.fake.answer('update', rc=3, err='zentuflash: No device has a newer package; nothing to do.\n')
        ended = self.run_update(state='latest')
        self.assertFalse(ended.failed, ended.result)
        self.assertFalse(ended.result['changed'])
        self.assertNotIn('rc', ended.result)
        self.assertEqual(ended.result['devices'], [])
        self.assertIsNone(ended.result['record'])

    def test_failed_device_fails_with_its_message_and_the_new_record(self):
        os.makedirs(self.runs_folder())
        older = os.path.join(self.runs_folder(), '2026-12-18T09-14-02Z.log')
        open(older, 'w').close()
        # A zentuflash that does not name its record yet: the one the run added.
        self.fake.answer('update', rc=1, out=report([TALVEX_PROGRAMMED, TARN_FAILED]),
                         err='Writing block 4/10 ... failed\nError: writing block 4 failed (code 1)\n', record_name='2026-12-18T09-20-00Z.log')
        ended = self.run_update(state='latest')
        self.assertTrue(ended.failed)
        self.assertTrue(ended.result['changed'], 'the Talvex was programmed before the Tarn failed')
        self.assertEqual(ended.result['rc'], 1)
        self.assertIn('exit code 1', ended.result['msg'])
        self.assertIn('Quorin USB/1 Tarn (118830): failed (error 1).', ended.result['msg'])
        self.assertIn('Error: writing block 4 failed (code 1)', ended.result['msg'])
        self.assertEqual(ended.result['record'], os.path.join(self.runs_folder(), '2026-12-18T09-20-00Z.log'))
        self.assertEqual(ended.result['devices'], [TALVEX_PROGRAMMED, TARN_FAILED])

    def test_record_named_by_zentuflash_wins_also_when_null(self):
        # It could not write one: no older file may be passed off as this run's.
        self.fake.answer('update', out=report([TALVEX_PROGRAMMED], record=None), record_name='2026-12-18T09-20-00Z.log')
        ended = self.run_update(state='latest')
        self.assertIsNone(ended.result['record'])

    def test_device_that_did_not_come_back_fails(self):
        not_back = dict(TALVEX_PROGRAMMED, confirmed=dict(outcome='not-back', firmware=None))
        self.fake.answer('update', rc=7, out=report([not_back], record='/r.log'))
        ended = self.run_update(state='latest', diff=True)
        self.assertTrue(ended.failed)
        self.assertEqual(ended.result['rc'], 7)
        self.assertIn('did not come back', ended.result['msg'])
        self.assertIn('Quorin USB/2 Talvex (210417): not-back.', ended.result['msg'])
        self.assertEqual(ended.result['record'], '/r.log')

    def test_failures_without_json_carry_zentuflash_message(self):
        cases = [
            (5, '', 'zentuflash: The wizard or another zentuflash is running.\n',
             'zentuflash: The wizard or another zentuflash is running.'),
            (2, '', 'zentuflash: No device with serial number 999 is attached. Nothing was programmed.\n',
             'No device with serial number 999 is attached'),
            (4, '', 'zentuflash: libzentu_flash.so: cannot open\n', 'the device libraries are missing'),
            (0, 'Segmentation fault?', '', 'It printed no JSON object.'),
        ]
        for rc, out, err, expected in cases:
            with self.subTest(rc=rc):
                self.fake.answer('update', rc=rc, raw_out=out, err=err)
                ended = self.run_update(serials=[999])
                self.assertTrue(ended.failed)
                self.assertFalse(ended.result['changed'])
                self.assertEqual(ended.result['rc'], rc)
                self.assertIn(expected, ended.result['msg'])


class TestCheckMode(UpdateTestCase):
    def test_reports_what_would_be_programmed_from_the_list(self):
        cases = [
            (dict(state='latest'), [210417]),
            # Same version is taken, an older package never.
            (dict(state='latest', reinstall=True), [210417, 118830]),
            # In the list's order, whatever the versions.
            (dict(serials=[402288, 210417]), [210417, 402288]),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                ended = self.run_update(check_mode=True, diff=True, packages='/srv/fw', **args)
                self.assertFalse(ended.failed, ended.result)
                self.assertTrue(ended.result['changed'])
                self.assertEqual([d['serial'] for d in ended.result['devices']], expected)
                self.assertEqual(set(d['result'] for d in ended.result['devices']), set(['would be programmed']))
                self.assertIsNone(ended.result['record'])
        self.assertIn('210417 Quorin USB/2 Talvex: 3.12.415\n', ended.result['diff']['after'])
        self.assertEqual(set(call[0] for call in self.fake.calls()), set(['list']))
        self.assertEqual(self.fake.calls()[0], ['list', '--json', '--packages', '/srv/fw'])

    def test_nothing_newer_is_unchanged(self):
        self.fake.answer('list', out=LISTED[1:])
        ended = self.run_update(check_mode=True, state='latest')
        self.assertFalse(ended.failed, ended.result)
        self.assertFalse(ended.result['changed'])
        self.assertEqual(ended.result['devices'], [])

    def test_fails_where_the_update_would_fail(self):
        cases = [
            (dict(serials=[999]), 'No device with serial number 999 is attached'),
            (dict(serials=[210417, 700007]), 'No package fits the device with serial number 700007'),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                ended = self.run_update(check_mode=True, **args)
                self.assertTrue(ended.failed)
                self.assertIn(expected, ended.result['msg'])
        self.fake.answer('list', rc=5, err='zentuflash: The wizard or another zentuflash is running.\n')
        ended = self.run_update(check_mode=True, state='latest')
        self.assertTrue(ended.failed)
        self.assertEqual(ended.result['rc'], 5)
        self.assertIn('zentuflash: The wizard or another zentuflash is running.', ended.result['msg'])
        self.assertNotIn('update', [call[0] for call in self.fake.calls()])


if __name__ == '__main__':
    unittest.main()
