"""Shared pieces of the collection's tests and benchmark: tk880-sim processes on loopback, one
project per gateway, a loopback inventory and ansible-playbook runs read through the json callback."""

import json
import os
import shutil
import signal
import subprocess
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
COLLECTION = os.path.join(REPO, 'ansible', 'tk880', 'gateway')
EXAMPLE = os.path.join(REPO, 'ansible', 'example')


class Sim(object):
    """One tk880-sim process playing the given loopback addresses on a free port."""

    def __init__(self, binary, addresses, extra=(), log=None):
        for a in addresses:
            assert a.startswith('127.'), a
        self.log = log
        self.out = open(log, 'w')
        args = [binary, '--port', '0', '--monitor-port', '0', '--broadcast', '127.255.255.255']
        for a in addresses:
            args += ['--address', a]
        self.proc = subprocess.Popen(args + list(extra), stdout=self.out, stderr=subprocess.STDOUT)
        self.port = 0
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and self.port == 0:
            with open(log) as f:
                first = f.readline()
            if first.startswith('ready port='):
                self.port = int(first.split()[1].split('=')[1])
            elif self.proc.poll() is not None:
                break
            else:
                time.sleep(0.02)
        if self.port == 0:
            self.stop()
            raise RuntimeError('tk880-sim did not start: ' + open(log).read())

    def count(self, text):
        with open(self.log) as f:
            return sum(1 for line in f if line.startswith(text))

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.out.close()


class Fleet(object):
    """A scratch folder with the collection where ansible finds it, projects and an inventory."""

    def __init__(self, cli, sim):
        self.cli = cli
        self.sim_binary = sim
        self.root = tempfile.mkdtemp(prefix='tk880-ansible-')
        self.collections = os.path.join(self.root, 'collections')
        shutil.copytree(COLLECTION, os.path.join(self.collections, 'ansible_collections', 'tk880', 'gateway'),
                        ignore=shutil.ignore_patterns('tests', '*.tar.gz', '__pycache__'))
        self.projects = os.path.join(self.root, 'projects')
        self.backups = os.path.join(self.root, 'backups')
        os.mkdir(self.projects)
        os.mkdir(self.backups)
        self.sims = []
        self.hosts = {}

    def tk880(self, *args):
        r = subprocess.run([self.cli] + list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=60)
        if r.returncode != 0:
            raise RuntimeError('tk880-cli %s: %s' % (' '.join(args), r.stderr.decode('utf-8', 'replace')))
        return r.stdout

    def write_project(self, name, input_bytes, model='KV-610QT', protocol=None):
        """A project of the model whose InputBytes tells it from the default and from the others
        (and, with `protocol`, the first port's protocol)."""
        base = os.path.join(self.root, 'default-%s.chg' % model)
        if not os.path.exists(base):
            self.tk880('new', '--model', model, '-o', base)
        doc = json.loads(self.tk880('to-json', base))
        doc['fieldbus']['InputBytes'] = str(input_bytes)
        if protocol:
            doc['ports'][0]['slots']['Protocol'] = protocol
        source = os.path.join(self.root, name + '.json')
        with open(source, 'w', encoding='utf-8') as f:
            json.dump(doc, f, ensure_ascii=False)
        self.tk880('from-json', source, '-o', os.path.join(self.projects, name))

    def start_sim(self, addresses, extra=()):
        sim = Sim(self.sim_binary, addresses, extra, os.path.join(self.root, 'sim-%d.log' % len(self.sims)))
        self.sims.append(sim)
        return sim

    def add_hosts(self, sim, addresses):
        for a in addresses:
            name = 'gw-' + a.split('.')[-1]
            self.hosts[name] = dict(gateway_ip=a, gateway_port=sim.port, project=name + '.chg')

    def write_inventory(self):
        inventory = {'all': {'vars': {'ansible_connection': 'local',
                                      'ansible_python_interpreter': '{{ ansible_playbook_python }}',
                                      'projects': self.projects, 'backups': self.backups,
                                      'local_port': 0, 'tk880_cli': self.cli},
                             'hosts': self.hosts}}
        path = os.path.join(self.root, 'inventory.json')
        with open(path, 'w') as f:
            json.dump(inventory, f)
        return path

    def playbook(self, *extra, **kw):
        """Runs the example playbook over the fleet; the json callback's document and the exit code."""
        env = dict(os.environ, ANSIBLE_COLLECTIONS_PATH=self.collections, ANSIBLE_STDOUT_CALLBACK='json',
                   ANSIBLE_LOCAL_TEMP=os.path.join(self.root, 'tmp'), ANSIBLE_HOME=os.path.join(self.root, 'home'),
                   ANSIBLE_NOCOLOR='1', ANSIBLE_RETRY_FILES_ENABLED='0', ANSIBLE_HOST_KEY_CHECKING='0')
        args = ['ansible-playbook', '-i', self.write_inventory(), '-f', str(kw.get('forks', 10)),
                kw.get('playbook', os.path.join(EXAMPLE, 'site.yml'))] + list(extra)
        r = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, timeout=600)
        out = r.stdout.decode('utf-8', 'replace')
        try:
            doc = json.loads(out[out.index('{'):])
        except ValueError:
            raise AssertionError('no json from ansible-playbook (exit %d): %s\n%s'
                                 % (r.returncode, out, r.stderr.decode('utf-8', 'replace')))
        return doc, r.returncode

    def close(self):
        for sim in self.sims:
            sim.stop()
        shutil.rmtree(self.root, ignore_errors=True)


def task_results(doc, task_name):
    """{host: result} of every run of the task with this name."""
    results = {}
    for play in doc['plays']:
        for task in play['tasks']:
            if task['task']['name'] == task_name:
                results.update(task['hosts'])
    return results
