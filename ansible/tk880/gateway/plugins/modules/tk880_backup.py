#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: TK-880 developers
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: tk880_backup
short_description: Save a TK-880 gateway's configuration to a project file
description:
  - Uploads the gateway's configuration into C(dest).
  - The file is replaced only when the configuration differs from the one it holds, so the host
    is C(changed) exactly when the gateway's configuration changed since the last backup.
  - An existing C(dest) keeps its content when the upload fails.
author:
  - TK-880 developers (@tk880)
extends_documentation_fragment:
  - tk880.gateway.link
options:
  dest:
    description:
      - The project file (.chg) to write, one per gateway. Its folder must exist.
    type: path
    required: true
attributes:
  check_mode:
    support: full
    description: Uploads into a scratch file and reports whether C(dest) would change.
  diff_mode:
    support: full
    description: The last backup and the gateway's configuration as JSON lines.
'''

EXAMPLES = r'''
- name: Back up every gateway into its own file
  tk880.gateway.tk880_backup:
    ip: "{{ gateway_ip }}"
    dest: "backups/{{ inventory_hostname }}.chg"
'''

RETURN = r'''
dest:
  description: The backup file.
  returned: always
  type: str
message:
  description: The link's message of the upload.
  returned: always
  type: str
  sample: "上载配置已成功完成!"
hint:
  description: The hint line under a failed upload's message, when it has one.
  returned: when the upload failed with a hint
  type: str
'''

import os
import shutil

from ansible_collections.tk880.gateway.plugins.module_utils.tk880_cli import (
    Tk880Cli, Tk880Error, diff_of, link_module)


def main():
    module = link_module(dest=dict(type='path', required=True))
    dest = module.params['dest']
    folder = os.path.dirname(os.path.abspath(dest))
    if not os.path.isdir(folder):
        module.fail_json(msg='folder %s of dest does not exist' % folder)

    cli = Tk880Cli(module)
    result = dict(changed=False, dest=dest)
    try:
        fresh = cli.scratch_path('upload.chg')
        outcome = cli.upload(fresh)
        result['message'] = outcome.get('message')
        after = cli.to_json_text(fresh)
        before = cli.to_json_text(dest) if os.path.exists(dest) else ''
        result['changed'] = before != after
        if result['changed'] and module._diff:
            result['diff'] = diff_of(before, after, dest,
                                     'gateway %s' % (module.params['ip'] or module.params['serial_port']))
        if result['changed'] and not module.check_mode:
            # Through a file beside dest, so that the replacement is one rename.
            staged = dest + '.tk880-new'
            shutil.copyfile(fresh, staged)
            module.atomic_move(staged, dest)
    except Tk880Error as e:
        result.update(message=e.result.get('message'), hint=e.result.get('hint'))
        cli.cleanup()
        module.fail_json(msg=e.msg, **result)
    cli.cleanup()
    module.exit_json(**result)


if __name__ == '__main__':
    main()
