#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright 2026 Quorin. All rights reserved.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: update
short_description: Update the firmware of the attached Quorin devices with zentuflash
description:
  - Runs C(zentuflash update --json) on the host, which programs the chosen devices one after another,
    restarts every chosen device and leaves a run record.
  - With C(state=latest) it updates every device whose package is newer than its firmware
    (C(zentuflash update --all)); a second run finds nothing to do and reports C(ok).
  - With I(serials) it updates those devices whatever their versions (C(--serial)), and so reports a change every time.
  - In check mode it runs C(zentuflash list --json) instead and reports which devices would be programmed;
    no device is programmed or restarted.
  - Fails with zentuflash's message and exit code when zentuflash fails; the results of the devices and the run record's
    path are returned then too, so that a play can fetch the record.
  - For Linux hosts. On Windows hosts run C(zentuflash.exe update --all --json) with M(ansible.windows.win_command)
    (see the collection's README).
version_added: 1.0.0
author:
  - Quorin firmware update team
options:
  state:
    description:
      - C(latest) updates every device whose package is newer than its firmware.
      - One of I(state) and I(serials) is required.
    type: str
    choices: [latest]
  serials:
    description:
      - The serial numbers of the devices to update, whatever their versions.
      - Each must be attached and have a fitting package, or nothing is programmed and the task fails.
      - The devices are programmed in the order zentuflash lists them, not in this list's order.
    type: list
    elements: int
  reinstall:
    description:
      - With C(state=latest), also the devices whose package has the same version as their firmware (never an older one).
    type: bool
    default: false
  packages:
    description:
      - The folder of firmware packages (C(--packages)).
      - Without it, zentuflash takes the working directory of the module, usually the remote user's home folder.
    type: path
  confirm:
    description:
      - Whether zentuflash checks after the restart that each programmed device came back with the new firmware.
      - C(false) passes C(--no-confirm); needs a zentuflash that confirms updates.
    type: bool
    default: true
  confirm_timeout:
    description:
      - How many seconds zentuflash waits for a programmed device to come back (C(--confirm-timeout)).
      - Passed only when set; zentuflash's own default applies otherwise. Needs a zentuflash that confirms updates.
    type: int
  executable:
    description:
      - The zentuflash program to run.
      - Without it, C(zentuflash) is looked up on C(PATH).
    type: path
notes:
  - Supports check mode and diff mode. The diff shows the firmware of each chosen device before and after the run
    (in check mode, the version its package would install).
  - A second zentuflash or the wizard running on the host makes the task fail (exit code 5) before any device is touched.
  - The run record lies in C($XDG_STATE_HOME/zentuflash/runs/) of the remote user (by default C(~/.local/state/zentuflash/runs/)).
seealso:
  - module: quorin.firmware.devices
'''

EXAMPLES = r'''
- name: Update every device whose package is newer
  quorin.firmware.update:
    state: latest
    packages: /srv/firmware/2026-12
  register: fw

- name: Program two devices again, whatever their versions
  quorin.firmware.update:
    serials: [210417, 118830]
    packages: /srv/firmware/2026-12

- name: Update, waiting up to two minutes for each device to come back
  quorin.firmware.update:
    state: latest
    packages: /srv/firmware/2026-12
    confirm_timeout: 120

- name: Update and fetch the run record when it fails
  block:
    - quorin.firmware.update:
        state: latest
        packages: /srv/firmware/2026-12
      register: fw
  rescue:
    - ansible.builtin.fetch:
        src: "{{ ansible_failed_result.record }}"
        dest: records/
      when: ansible_failed_result.record | default(none) is not none
    - ansible.builtin.fail:
        msg: "{{ ansible_failed_result.msg }}"
'''

RETURN = r'''
devices:
  description:
    - One entry per chosen device, with the keys of the device objects of C(zentuflash update --json).
    - In check mode, the devices that would be programmed, with the keys of C(zentuflash list --json)
      and C(result) C(would be programmed).
    - Keys that a later zentuflash adds (such as C(confirmed)) are passed on as they are.
  returned: always
  type: list
  elements: dict
  contains:
    device:
      description: The device's name.
      type: str
      sample: Quorin USB/2 Talvex
    serial:
      description: Its serial number.
      type: int
      sample: 210417
    firmware:
      description: The firmware it ran before the run.
      type: str
      sample: 3.10.200
    package_version:
      description: The version of its package.
      type: str
      sample: 3.12.415
    result:
      description: C(programmed), C(failed), C(not programmed) (after an earlier failure), C(not started)
        (a stop request came first); in check mode C(would be programmed).
      type: str
      sample: programmed
    error_code:
      description: The flashing library's result, for C(failed) only.
      type: int
      returned: when the device failed
      sample: -24
    restarted:
      description: Whether its restart call returned 0.
      type: bool
      returned: when not in check mode
    confirmed:
      description:
        - Whether the device came back with the new firmware, from zentuflash versions that confirm updates;
          C(outcome) is C(confirmed), C(not-taken), C(not-back) or C(pending-power-cycle), C(firmware) what it runs now.
      type: dict
      returned: when zentuflash reports it
record:
  description:
    - The path of the run's record on the host; null in check mode, when nothing was run, or when none was written.
  returned: always
  type: str
  sample: /home/bench/.local/state/zentuflash/runs/2026-12-18T09-14-02Z.log
power_cycle:
  description: Whether a card that needs a power cycle was programmed in this run.
  returned: when zentuflash ran an update
  type: bool
success:
  description: Whether every chosen device was programmed, as zentuflash says.
  returned: when zentuflash ran an update
  type: bool
rc:
  description: zentuflash's exit code.
  returned: when zentuflash programmed or tried to program a device
  type: int
  sample: 0
stderr:
  description: zentuflash's standard error (its progress and its messages).
  returned: failure
  type: str
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.quorin.firmware.plugins.module_utils.zentuflash import (
    EXIT_DONE,
    EXIT_NOTHING_TO_DO,
    EXIT_USAGE,
    common_argument_spec,
    failure_message,
    list_devices,
    new_record,
    packages_arguments,
    parse_json,
    program,
    record_files,
    records_folder,
    version_key,
)


def argument_spec():
    spec = common_argument_spec()
    spec.update(
        state=dict(type='str', choices=['latest']),
        serials=dict(type='list', elements='int'),
        reinstall=dict(type='bool', default=False),
        confirm=dict(type='bool', default=True),
        confirm_timeout=dict(type='int'),
    )
    return spec


def update_arguments(module):
    params = module.params
    args = [program(module), 'update']
    if params['serials']:
        for serial in params['serials']:
            args += ['--serial', str(serial)]
    else:
        args.append('--all')
        if params['reinstall']:
            args.append('--reinstall')
    args += ['--json'] + packages_arguments(module)
    if not params['confirm']:
        args.append('--no-confirm')
    if params['confirm_timeout'] is not None:
        args += ['--confirm-timeout', str(params['confirm_timeout'])]
    return args


def serial_number(device):
    """The serial as a number; zentuflash prints a number, the text form is read too."""
    try:
        return int(device.get('serial'))
    except (TypeError, ValueError):
        return None


def would_program(module, listed):
    """The devices zentuflash would take, from its list, in its order."""
    params = module.params
    if params['serials']:
        by_serial = dict((serial_number(device), device) for device in listed)
        for serial in params['serials']:
            device = by_serial.get(serial)
            if device is None:
                module.fail_json(msg='No device with serial number %d is attached. Nothing would be programmed.' % serial,
                                 rc=EXIT_USAGE, devices=[], record=None)
            if not device.get('package_version'):
                module.fail_json(msg='No package fits the device with serial number %d. Nothing would be programmed.' % serial,
                                 rc=EXIT_USAGE, devices=[], record=None)
        wanted = set(params['serials'])
        return [device for device in listed if serial_number(device) in wanted]

    def taken(device):
        if device.get('newer'):
            return True
        package = device.get('package_version')
        return bool(params['reinstall'] and package and
                    version_key(package) == version_key(device.get('firmware', '')))

    return [device for device in listed if taken(device)]


def device_line(device, version):
    return '%s %s: %s\n' % (device.get('serial'), device.get('device', ''), version)


def after_version(device):
    confirmed = device.get('confirmed')
    if isinstance(confirmed, dict):
        # A card that takes its firmware at the next power cycle still runs the old one now.
        if confirmed.get('outcome') == 'pending-power-cycle':
            return '%s (after a power cycle)' % device.get('package_version', '')
        if confirmed.get('firmware'):
            return confirmed['firmware']
    if device.get('result') in ('programmed', 'would be programmed'):
        return device.get('package_version', '')
    return device.get('firmware', '')


def version_diff(devices):
    return dict(
        before_header='firmware before',
        after_header='firmware after',
        before=''.join(device_line(device, device.get('firmware', '')) for device in devices),
        after=''.join(device_line(device, after_version(device)) for device in devices),
    )


def failed_devices(devices):
    lines = []
    for device in devices:
        if device.get('result') == 'failed':
            lines.append('%s (%s): failed (error %s).' % (device.get('device'), device.get('serial'), device.get('error_code')))
        confirmed = device.get('confirmed')
        if isinstance(confirmed, dict) and confirmed.get('outcome') in ('not-taken', 'not-back'):
            lines.append('%s (%s): %s.' % (device.get('device'), device.get('serial'), confirmed.get('outcome')))
    return lines


def check_mode(module):
    chosen = [dict(device, result='would be programmed') for device in would_program(module, list_devices(module))]
    module.exit_json(changed=bool(chosen), devices=chosen, record=None, diff=version_diff(chosen),
                     msg='%d device(s) would be programmed.' % len(chosen))


def run_update(module):
    folder = records_folder()
    before = record_files(folder)
    args = update_arguments(module)
    rc, out, err = module.run_command(args)

    if rc == EXIT_NOTHING_TO_DO:
        # Exit code 3 is no failure here: a non-zero rc in the result would make Ansible report one.
        module.exit_json(changed=False, devices=[], record=None, msg='No device has a newer package; nothing to do.')

    report = parse_json(out)
    if not isinstance(report, dict):
        report = {}
    devices = report.get('devices', [])
    changed = any(device.get('result') == 'programmed' for device in devices)
    # Newer versions name their record; before that, it is the one the run added.
    record = report['record'] if 'record' in report else new_record(folder, before)
    result = dict(changed=changed, devices=devices, record=record, rc=rc, diff=version_diff(devices))
    for key in ('power_cycle', 'success', 'stopped'):
        if key in report:
            result[key] = report[key]
    if report.get('power_cycle'):
        module.warn('A card was programmed that takes its new firmware only after a power cycle of its machine.')

    if rc != EXIT_DONE or not report:
        extra = failed_devices(devices)
        if report.get('error'):
            extra.insert(0, report['error'])
        if rc == EXIT_DONE:
            extra.append('It printed no JSON object.')
        module.fail_json(msg=failure_message('update', rc, err, extra), stderr=err, cmd=args, **result)
    module.exit_json(msg='%d device(s) programmed.' % sum(1 for d in devices if d.get('result') == 'programmed'), **result)


def main():
    module = AnsibleModule(
        argument_spec=argument_spec(),
        mutually_exclusive=[['state', 'serials']],
        required_one_of=[['state', 'serials']],
        supports_check_mode=True,
    )
    if module.params['reinstall'] and module.params['serials']:
        module.fail_json(msg='reinstall goes with state=latest; serials are programmed whatever their versions.')
    if module.params['serials'] is not None and not module.params['serials']:
        module.fail_json(msg='serials is empty; name at least one device, or use state=latest.')
    if module.check_mode:
        check_mode(module)
    run_update(module)


if __name__ == '__main__':
    main()
