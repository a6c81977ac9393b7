# -*- coding: utf-8 -*-
# Copyright 2026 Quorin. All rights reserved.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import os
import unittest

from ansible_collections.quorin.firmware.plugins.modules import devices
from ansible_collections.quorin.firmware.tests.unit.plugins.modules.fake_zentuflash import FakeZentuflash, run_module

TALVEX = dict(device='Quorin USB/2 Talvex', serial=210417, firmware='3.12.415', package_version='3.12.415',
              package_folder='mzentu', newer=False, card=0, channel=0, driver='zmely')
# A zentuflash that confirms updates adds the last one's outcome.
LAST_UPDATE = dict(outcome='confirmed', time='2026-12-18T09:14:02Z', package_version='3.12.415', firmware='3.12.415')


class TestDevices(unittest.TestCase):
    def setUp(self):
        self.fake = FakeZentuflash()

    def tearDown(self):
        self.fake.remove()

    def test_returns_the_list_as_result_and_fact(self):
        cases = [
            ([TALVEX], 0),
            ([dict(TALVEX, last_update=LAST_UPDATE), dict(TALVEX, serial=1, last_update=None)], 0),
            # No device attached: an empty array and exit code 3, no failure.
            ([], 3),
        ]
        for listed, rc in cases:
            with self.subTest(listed=listed):
                self.fake.answer('list', rc=rc, out=listed)
                ended = run_module(devices.main, dict(executable=self.fake.path, packages='/srv/fw'), check_mode=True)
                self.assertFalse(ended.failed, ended.result)
                self.assertFalse(ended.result['changed'])
                self.assertEqual(ended.result['devices'], listed)
                self.assertEqual(ended.result['ansible_facts'], dict(zentuflash_devices=listed))
        self.assertEqual(self.fake.calls()[0], ['list', '--json', '--packages', '/srv/fw'])

    def test_zentuflash_on_path_by_default(self):
        saved = os.environ['PATH']
        os.environ['PATH'] = self.fake.folder + os.pathsep + saved
        try:
            ended = run_module(devices.main, dict())
        finally:
            os.environ['PATH'] = saved
        self.assertFalse(ended.failed, ended.result)
        self.assertEqual(self.fake.calls(), [['list', '--json']])

    def test_failures_carry_zentuflash_message_and_exit_code(self):
        cases = [
            (4, '', 'zentuflash: libzelbus32.so: cannot open shared object file\n', 'libzelbus32.so'),
            (2, '', 'zentuflash: The folder /srv/fw cannot be opened.\n', 'The folder /srv/fw cannot be opened.'),
            (0, '{"not": "a list"}', '', 'It printed no JSON array.'),
        ]
        for rc, out, err, expected in cases:
            with self.subTest(rc=rc):
                self.fake.answer('list', rc=rc, raw_out=out, err=err)
                ended = run_module(devices.main, dict(executable=self.fake.path))
                self.assertTrue(ended.failed)
                self.assertEqual(ended.result['rc'], rc)
                self.assertIn('exit code %d' % rc, ended.result['msg'])
                self.assertIn(expected, ended.result['msg'])


if __name__ == '__main__':
    unittest.main()
