#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: TK-880 developers
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: tk880_facts
short_description: Find TK-880 gateways and gather what they report
description:
  - Searches for gateways, either by broadcast or by asking one address directly (C(ip)), and
    returns each answering gateway's model, firmware version, MAC address and whether it allows
    remote configuration.
  - Sends nothing but search requests; it runs the same in check mode.
author:
  - TK-880 developers (@tk880)
options:
  ip:
    description:
      - Ask only this IPv4 address. Without it the search is broadcast to C(broadcast).
    type: str
  broadcast:
    description:
      - Broadcast address of the search when C(ip) is not given. Without it, the search goes to
        255.255.255.255 on every interface.
    type: str
  gateway_port:
    description:
      - The gateways' search port (UDP).
    type: int
    default: 18801
  local_port:
    description:
      - Local UDP port the answers are sent back to; C(0) picks any free port.
    type: int
    default: 10002
  connect_wait_ms:
    description:
      - Passed on to tk880-cli with the other link settings.
    type: int
    default: 3000
  cli:
    description:
      - The tk880-cli program to run; by default the one found on the PATH.
    type: path
attributes:
  check_mode:
    support: full
    description: Searches as in a normal run; a search changes nothing.
  facts:
    support: full
    description: Sets C(tk880_gateways), and C(tk880_gateway) with C(ip).
'''

EXAMPLES = r'''
- name: Ask one gateway
  tk880.gateway.tk880_facts:
    ip: "{{ gateway_ip }}"

- name: Refuse to go on with a gateway that does not allow remote configuration
  ansible.builtin.assert:
    that: ansible_facts.tk880_gateway.remote_config_allowed

- name: List every gateway on one subnet
  tk880.gateway.tk880_facts:
    broadcast: 192.0.2.255
  run_once: true
'''

RETURN = r'''
ansible_facts:
  description: The gateways found.
  returned: always
  type: dict
  contains:
    tk880_gateways:
      description: Every gateway that answered, in answer order.
      type: list
      elements: dict
      contains:
        model:
          description: The model the gateway reports.
          type: str
          sample: KV-610QT
        firmware:
          description: Its firmware version.
          type: str
          sample: "2.0"
        mac:
          description: Its MAC address.
          type: str
          sample: 00-1a-2b-00-00-02
        ip:
          description: The address the answer came from.
          type: str
        reported_ip:
          description: The address written inside the answer.
          type: str
        remote_config_allowed:
          description: Whether the gateway's switches allow configuration over the network.
          type: bool
        state:
          description: The remote-configuration state as the gateway's answer shows it.
          type: str
    tk880_gateway:
      description: The gateway at C(ip), with the same keys as an entry of C(tk880_gateways).
      returned: when C(ip) is given
      type: dict
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.tk880.gateway.plugins.module_utils.tk880_cli import Tk880Cli, Tk880Error


def fact(found):
    return dict(model=found.get('model'), firmware=found.get('firmware'), mac=found.get('mac'),
                ip=found.get('ip'), reported_ip=found.get('reportedIp'),
                remote_config_allowed=bool(found.get('remoteConfigAllowed')), state=found.get('state'))


def main():
    module = AnsibleModule(argument_spec=dict(ip=dict(type='str'),
                                              broadcast=dict(type='str'),
                                              gateway_port=dict(type='int', default=18801),
                                              local_port=dict(type='int', default=10002),
                                              connect_wait_ms=dict(type='int', default=3000),
                                              cli=dict(type='path')),
                           supports_check_mode=True,
                           mutually_exclusive=[('ip', 'broadcast')])
    cli = Tk880Cli(module)
    try:
        found = cli.search(direct=module.params['ip'], broadcast=module.params['broadcast'])
    except Tk880Error as e:
        module.fail_json(msg=e.msg)
    facts = dict(tk880_gateways=[fact(f) for f in found])
    if module.params['ip']:
        facts['tk880_gateway'] = facts['tk880_gateways'][0]
    module.exit_json(changed=False, ansible_facts=facts)


if __name__ == '__main__':
    main()
