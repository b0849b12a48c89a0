# -*- coding: utf-8 -*-
# Copyright: TK-880 developers
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function
__metaclass__ = type


class ModuleDocFragment(object):
    # The link options every module of the collection takes.
    DOCUMENTATION = r'''
options:
  ip:
    description:
      - IPv4 address of the gateway on the Ethernet link.
      - Exactly one of C(ip) and C(serial_port) is given.
    type: str
  serial_port:
    description:
      - Serial device the gateway is attached to (for example C(/dev/ttyUSB0)).
      - Exactly one of C(ip) and C(serial_port) is given.
    type: str
  gateway_port:
    description:
      - The gateway's search (UDP) and configuration (TCP) port.
    type: int
    default: 18801
  local_port:
    description:
      - Local UDP port the gateway's answers are sent back to; C(0) picks any free port, which
        lets many gateways be handled at once from one machine.
    type: int
    default: 10002
  connect_wait_ms:
    description:
      - Longest wait for the TCP connection, in milliseconds.
    type: int
    default: 3000
  cli:
    description:
      - The tk880-cli program to run; by default the one found on the PATH.
    type: path
notes:
  - The modules run C(tk880-cli) on the controller or the host they are delegated to, never
    through a shell; the gateway itself runs no Python.
'''
