#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright 2026 Quorin. All rights reserved.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: devices
short_description: List the attached Quorin devices and their packages' versions
description:
  - Runs C(zentuflash list --json) on the host and returns the attached devices, the firmware each runs,
    the version of the package that fits it and whether that package is newer.
  - Where zentuflash records confirmed updates, each device also carries the outcome of its last update.
  - Changes nothing on the host; it runs the same in check mode.
  - For Linux hosts. On Windows hosts run C(zentuflash.exe list --json) with M(ansible.windows.win_command)
    and read its output with the C(from_json) filter (see the collection's README).
version_added: 1.0.0
author:
  - Quorin firmware update team
options:
  packages:
    description:
      - The folder of firmware packages that the devices are matched with (C(--packages)).
      - Without it, zentuflash takes the working directory of the module, usually the remote user's home folder.
    type: path
  executable:
    description:
      - The zentuflash program to run.
      - Without it, C(zentuflash) is looked up on C(PATH).
    type: path
notes:
  - The module sets the fact C(zentuflash_devices) to the returned list.
  - Supports check mode; it never programs or restarts a device.
  - A second zentuflash or the wizard running on the host makes it fail (exit code 5).
seealso:
  - module: quorin.firmware.update
'''

EXAMPLES = r'''
- name: List the devices and their packages
  quorin.firmware.devices:
    packages: /srv/firmware/2026-12
  register: listing

- name: Show the devices whose package is newer
  ansible.builtin.debug:
    msg: "{{ item.device }} {{ item.serial }}: {{ item.firmware }} -> {{ item.package_version }}"
  loop: "{{ listing.devices | selectattr('newer') | list }}"
'''

RETURN = r'''
devices:
  description:
    - One entry per device, in the order zentuflash lists them, with the keys of C(zentuflash list --json).
    - Keys that a later zentuflash adds are passed on as they are.
  returned: success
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
      description: The firmware it runs, C(major.minor.build).
      type: str
      sample: 3.10.200
    package_version:
      description: The version the fitting package would install; empty when no package fits.
      type: str
      sample: 3.12.415
    package_folder:
      description: The folder of that package, C(.) for the package folder itself; empty when none fits.
      type: str
      sample: mzentu
    newer:
      description: Whether the package is newer than the firmware (what C(state=latest) of M(quorin.firmware.update) takes).
      type: bool
      sample: true
    last_update:
      description:
        - The outcome of the device's last update, from zentuflash versions that confirm updates;
          null when there was none, missing with older zentuflash versions.
        - Holds C(outcome), C(time), C(package_version) and C(firmware).
      type: dict
      returned: when zentuflash reports it
      sample: {"outcome": "confirmed", "time": "2026-12-18T09:14:02Z", "package_version": "3.12.415", "firmware": "3.12.415"}
ansible_facts:
  description: The same list as fact C(zentuflash_devices).
  returned: success
  type: dict
  contains:
    zentuflash_devices:
      description: The devices, as in C(devices).
      type: list
      elements: dict
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.quorin.firmware.plugins.module_utils.zentuflash import (
    common_argument_spec,
    list_devices,
)


def main():
    module = AnsibleModule(argument_spec=common_argument_spec(), supports_check_mode=True)
    devices = list_devices(module)
    module.exit_json(changed=False, devices=devices, ansible_facts=dict(zentuflash_devices=devices))


if __name__ == '__main__':
    main()
