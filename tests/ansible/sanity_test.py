"""The collection's documentation and sanity checks that run without a network.

ansible-doc renders every module; ansible-test's validate-modules checker runs on its own with the
system's Python (ansible-test would first build a virtual environment from the network); the
ansible-test sanity tests that need no environment of their own run through ansible-test --local.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fleet  # noqa: E402

MODULES = ['tk880_facts', 'tk880_config', 'tk880_backup']
# Every ansible-test sanity test of this ansible-core that runs in the controller's own Python.
LOCAL_SANITY = ['action-plugin-docs', 'changelog', 'compile', 'empty-init', 'future-import-boilerplate',
                'ignores', 'line-endings', 'metaclass-boilerplate', 'no-assert', 'no-basestring',
                'no-dict-iteritems', 'no-dict-iterkeys', 'no-dict-itervalues', 'no-get-exception',
                'no-illegal-filenames', 'no-main-display', 'no-smart-quotes', 'no-unicode-literals', 'pslint',
                'replace-urlopen', 'shebang', 'shellcheck', 'symlinks', 'use-argspec-type-path',
                'use-compat-six']


def ansible_python():
    """The Python ansible-test itself runs on (its shebang)."""
    with open(shutil.which('ansible-test')) as f:
        first = f.readline()
    return first[2:].split()[0] if first.startswith('#!') else sys.executable


class Sanity(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix='tk880-sanity-')
        cls.collection = os.path.join(cls.root, 'ansible_collections', 'tk880', 'gateway')
        shutil.copytree(fleet.COLLECTION, cls.collection, ignore=shutil.ignore_patterns('__pycache__', 'tests'))
        cls.env = dict(os.environ, ANSIBLE_COLLECTIONS_PATH=cls.root, ANSIBLE_NOCOLOR='1',
                       ANSIBLE_HOME=os.path.join(cls.root, 'home'), PYTHONPATH=cls.root)
        cls.python = ansible_python()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def run_in_collection(self, args, timeout=300):
        return subprocess.run(args, cwd=self.collection, env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=timeout, universal_newlines=True)

    def test_ansible_doc_renders_every_module_with_its_options(self):
        for module in MODULES:
            r = self.run_in_collection(['ansible-doc', 'tk880.gateway.' + module])
            self.assertEqual(r.returncode, 0, module + ': ' + r.stderr)
            self.assertIn('TK880.GATEWAY.' + module.upper(), r.stdout)
            for section in ('EXAMPLES', 'RETURN VALUES'):
                self.assertIn(section, r.stdout, module)
            r = self.run_in_collection(['ansible-doc', '--json', 'tk880.gateway.' + module])
            doc = json.loads(r.stdout)['tk880.gateway.' + module]['doc']
            for option in ('gateway_port', 'local_port', 'cli'):
                self.assertIn(option, doc['options'], module)

    def test_validate_modules_finds_nothing(self):
        r = subprocess.run([self.python, '-c', 'import ansible_test, os; print(os.path.dirname(ansible_test.__file__))'],
                           stdout=subprocess.PIPE, universal_newlines=True, timeout=60)
        checker = os.path.join(r.stdout.strip(), '_util', 'controller', 'sanity', 'validate-modules', 'validate.py')
        self.assertTrue(os.path.exists(checker), checker)
        modules = ['plugins/modules/%s.py' % m for m in MODULES]
        r = self.run_in_collection([self.python, checker, '--format', 'json', '--arg-spec', '--collection',
                                    'ansible_collections/tk880/gateway', '--collection-version',
                                    self.collection_version()] + modules)
        self.assertEqual(r.returncode, 0, r.stderr)
        report = json.loads(r.stdout) if r.stdout.strip() else {}
        errors = {path: found['errors'] for path, found in report.items() if found['errors']}
        self.assertEqual(errors, {})

    def collection_version(self):
        with open(os.path.join(self.collection, 'galaxy.yml')) as f:
            return re.search(r'^version:\s*(\S+)', f.read(), re.M).group(1)

    def test_ansible_test_sanity_local_tests_pass(self):
        version = subprocess.run([self.python, '-c', 'import sys; print("%d.%d" % sys.version_info[:2])'],
                                 stdout=subprocess.PIPE, universal_newlines=True, timeout=60).stdout.strip()
        args = ['ansible-test', 'sanity', '--local', '--python', version]
        for test in LOCAL_SANITY:
            args += ['--test', test]
        r = self.run_in_collection(args)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        for test in LOCAL_SANITY:
            self.assertIn('Running sanity test "%s"' % test, r.stdout + r.stderr)


if __name__ == '__main__':
    unittest.main(verbosity=2)
