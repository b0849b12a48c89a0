#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: TK-880 developers
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: tk880_config
short_description: Bring a TK-880 gateway's configuration to a project file
description:
  - Reads the gateway's configuration back first and downloads the project only when the gateway
    holds something else, so a second run changes nothing.
  - Over Ethernet the comparison is made on the image a download would send, so settings the
    gateway does not keep make no difference; over a serial line C(tk880-cli diff) judges, and what
    it marks as held only in the project file makes none either.
  - A failed download fails the host with the gateway link's message and its hint.
author:
  - TK-880 developers (@tk880)
extends_documentation_fragment:
  - tk880.gateway.link
options:
  src:
    description:
      - The project file (.chg) the gateway should hold.
    type: path
    required: true
  restart:
    description:
      - Restart the gateway after a download, so that the new configuration takes effect
        (Ethernet only, as a serial download has no restart).
    type: bool
    default: false
  answer_yes:
    description:
      - Answer Yes to the questions a download asks before it sends (for example that no conflict
        check was run). With C(false) such a question stops the download and fails the host.
    type: bool
    default: true
attributes:
  check_mode:
    support: full
    description: Reads the gateway and reports whether a download would change it; sends nothing.
  diff_mode:
    support: full
    description: Each item that differs with the gateway's value before and the project's after, as
      C(tk880-cli diff) names them; the two configurations as JSON where it names none.
'''

EXAMPLES = r'''
- name: Push the plant's project to the gateway and restart it when it changed
  tk880.gateway.tk880_config:
    ip: "{{ gateway_ip }}"
    src: "projects/{{ inventory_hostname }}.chg"
    restart: true

- name: Over a serial line
  tk880.gateway.tk880_config:
    serial_port: /dev/ttyUSB0
    src: line3.chg
'''

RETURN = r'''
differs:
  description: Whether the gateway held another configuration than C(src) before the run.
  returned: always
  type: bool
downloaded:
  description: Whether the project was downloaded in this run.
  returned: always
  type: bool
restarted:
  description: Whether the gateway was told to restart.
  returned: always
  type: bool
firmware:
  description: The gateway's firmware version, as its search answer gives it.
  returned: over Ethernet
  type: str
  sample: "2.0"
message:
  description: The link's message of the download, when one ran.
  returned: when a download ran or failed
  type: str
  sample: "下载配置已成功完成!"
hint:
  description: The hint line under a failed download's message, when it has one.
  returned: when a download failed with a hint
  type: str
'''

import os

from ansible_collections.tk880.gateway.plugins.module_utils.tk880_cli import (
    Tk880Cli, Tk880Error, diff_of, link_module)


def main():
    module = link_module(src=dict(type='path', required=True),
                         restart=dict(type='bool', default=False),
                         answer_yes=dict(type='bool', default=True))
    src = module.params['src']
    if not os.path.isfile(src):
        module.fail_json(msg='project file %s not found' % src)

    cli = Tk880Cli(module)
    result = dict(changed=False, differs=False, downloaded=False, restarted=False)
    try:
        found = cli.gateway()
        firmware = found['firmware'] if found else None
        if firmware:
            result['firmware'] = firmware
        current = cli.scratch_path('gateway.chg')
        cli.upload(current)
        result['differs'] = cli.differs(src, current, firmware)
        if result['differs'] and module._diff:
            before, after = cli.comparison_lines(current, src)
            result['diff'] = diff_of(before, after,
                                     'gateway %s' % (module.params['ip'] or module.params['serial_port']), src)
        if result['differs']:
            result['changed'] = True
            if not module.check_mode:
                restart = module.params['restart']
                outcome = cli.download(src, restart=restart, answer_yes=module.params['answer_yes'])
                result['downloaded'] = True
                result['restarted'] = bool(restart) and not module.params['serial_port']
                result['message'] = outcome.get('message')
    except Tk880Error as e:
        result.update(message=e.result.get('message'), hint=e.result.get('hint'))
        cli.cleanup()
        module.fail_json(msg=e.msg, **result)
    cli.cleanup()
    module.exit_json(**result)


if __name__ == '__main__':
    main()
