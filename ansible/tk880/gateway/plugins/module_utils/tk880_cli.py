# -*- coding: utf-8 -*-
# Copyright: TK-880 developers
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

"""Runs tk880-cli for the modules: argument lists only, results read from its --json lines."""

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json
import os
import shutil
import tempfile

from ansible.module_utils.basic import AnsibleModule


# The link options shared by every module (their documentation is the link doc fragment).
LINK_ARGUMENTS = dict(
    ip=dict(type='str'),
    serial_port=dict(type='str'),
    gateway_port=dict(type='int', default=18801),
    local_port=dict(type='int', default=10002),
    connect_wait_ms=dict(type='int', default=3000),
    cli=dict(type='path'),
)


def link_module(**arguments):
    """The AnsibleModule of a module that works on one gateway: the link options and its own
    `arguments`, over Ethernet (ip) or a serial line (serial_port), never both."""
    options = dict(LINK_ARGUMENTS)
    options.update(arguments)
    return AnsibleModule(argument_spec=options, supports_check_mode=True,
                         mutually_exclusive=[('ip', 'serial_port')],
                         required_one_of=[('ip', 'serial_port')])


class Tk880Error(Exception):
    """A tk880-cli run that failed; `result` is its outcome object when it printed one."""

    def __init__(self, msg, result=None):
        super(Tk880Error, self).__init__(msg)
        self.msg = msg
        self.result = result or {}


def outcome_text(result):
    """The message and, on the next line, the hint of an outcome object."""
    lines = [t for t in (result.get('message'), result.get('hint')) if t]
    return '\n'.join(lines)


class Tk880Cli(object):
    def __init__(self, module):
        self.module = module
        params = module.params
        self.program = params.get('cli') or module.get_bin_path('tk880-cli', required=True)
        self.scratch = None

    # The settings options of the Ethernet commands.
    def link_options(self):
        p = self.module.params
        return ['--gateway-port', str(p['gateway_port']), '--local-port', str(p['local_port']),
                '--connect-wait-ms', str(p['connect_wait_ms'])]

    def run(self, args):
        rc, out, err = self.module.run_command([self.program] + args, encoding='utf-8', errors='replace')
        return rc, out, err

    @staticmethod
    def json_lines(out):
        objects = []
        for line in out.splitlines():
            line = line.strip()
            if line:
                objects.append(json.loads(line))
        return objects

    def scratch_dir(self):
        if self.scratch is None:
            self.scratch = tempfile.mkdtemp(prefix='tk880-')
        return self.scratch

    def cleanup(self):
        if self.scratch is not None:
            shutil.rmtree(self.scratch, ignore_errors=True)
            self.scratch = None

    def scratch_path(self, name):
        return os.path.join(self.scratch_dir(), name)

    def _failure(self, what, rc, err):
        lines = [line for line in err.splitlines() if line.strip()]
        return Tk880Error('%s failed (exit code %d): %s' % (what, rc, lines[-1] if lines else 'no message'))

    def search(self, direct=None, broadcast=None):
        """The gateways that answer, as the objects `search --json` prints."""
        args = ['search', '--json'] + self.link_options()
        if direct:
            args += ['--direct', direct]
        elif broadcast:
            args += ['--broadcast', broadcast]
        rc, out, err = self.run(args)
        found = self.json_lines(out)
        if rc not in (0, 1) or (rc == 1 and direct):
            lines = [line for line in err.splitlines() if line.strip()]
            raise Tk880Error(lines[-1] if lines else 'search failed (exit code %d)' % rc)
        return found

    def transfer(self, args):
        """Runs a download or upload with --json; its outcome object, or Tk880Error."""
        rc, out, err = self.run(args + ['--json'])
        objects = self.json_lines(out)
        result = objects[-1] if objects else {}
        if rc != 0:
            text = outcome_text(result)
            if not text:
                lines = [line for line in err.splitlines() if line.strip()]
                text = lines[-1] if lines else '%s failed (exit code %d)' % (args[0], rc)
            raise Tk880Error(text, result)
        return result

    def upload(self, dest):
        p = self.module.params
        if p.get('serial_port'):
            return self.transfer(['serial-upload', '--port', p['serial_port'], '-o', dest])
        return self.transfer(['upload', '--ip', p['ip'], '-o', dest, '--yes'] + self.link_options())

    def download(self, src, restart=False, answer_yes=True):
        p = self.module.params
        if p.get('serial_port'):
            args = ['serial-download', src, '--port', p['serial_port']]
        else:
            args = ['download', src, '--ip', p['ip']] + self.link_options()
            if restart:
                args.append('--restart')
        if answer_yes:
            args.append('--yes')
        return self.transfer(args)

    def to_json_text(self, path):
        """The project as tk880-cli to-json prints it (fixed key order, so lines diff well)."""
        rc, out, err = self.run(['to-json', path])
        if rc != 0:
            raise self._failure('to-json of %s' % path, rc, err)
        return out

    def image(self, path, firmware):
        """The bytes a download to a gateway of this firmware would send, or None when the
        project's checks refuse it."""
        dest = self.scratch_path('image-%d.bin' % len(os.listdir(self.scratch_dir())))
        rc, out, err = self.run(['image', path, '--firmware', firmware, '--yes', '-o', dest])
        if rc != 0:
            return None
        with open(dest, 'rb') as f:
            return f.read()

    def differs(self, wanted, current, firmware=None):
        """Whether a gateway holding `current` would change if `wanted` were downloaded.

        Over Ethernet the judge is the image each would send to this firmware. Where no image can
        be made (a serial line, a project its checks refuse) the comparison judges: a difference
        that a link of the model carries; one held only in the project file (a node's name) is
        none the gateway could keep.
        """
        if firmware:
            a = self.image(wanted, firmware)
            b = self.image(current, firmware)
            if a is not None and b is not None:
                return a != b
        return any(not d.get('projectOnly') for d in self.differences(current, wanted))

    def differences(self, current, wanted):
        """The objects `tk880-cli diff --json` prints, item by item."""
        rc, out, err = self.run(['diff', current, wanted, '--json'])
        if rc not in (0, 1):
            raise self._failure('diff', rc, err)
        return self.json_lines(out)

    def comparison_lines(self, current, wanted):
        """before/after texts of the differences `tk880-cli diff` names item by item; the two
        projects' JSON documents where it names none."""
        before, after = [], []
        for d in self.differences(current, wanted):
            name = '%s: %s' % (d.get('place'), d.get('field'))
            if d.get('from') is not None:
                before.append('%s = %s' % (name, d.get('from')))
            if d.get('to') is not None:
                after.append('%s = %s' % (name, d.get('to')))
        if not before and not after:
            return self.to_json_text(current), self.to_json_text(wanted)
        return '\n'.join(before) + '\n', '\n'.join(after) + '\n'

    def gateway(self):
        """The gateway at the module's ip as a direct search finds it; None over a serial line."""
        p = self.module.params
        if p.get('serial_port'):
            return None
        found = self.search(direct=p['ip'])
        if not found:
            raise Tk880Error('no gateway answered at %s' % p['ip'])
        return found[0]


def diff_of(before_text, after_text, before_header, after_header):
    return dict(before=before_text, after=after_text, before_header=before_header, after_header=after_header)
