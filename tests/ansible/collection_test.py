"""ansible-playbook with the tk880.gateway collection against 20 tk880-sim gateways on loopback."""

import argparse
import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fleet  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
CONFIG = os.path.join(HERE, 'config.yml')
WRITE_FAILED = '写入配置失败,请确认IP地址和端口号是否正确!'
MAY_HOLD = '网关可能已经收到了该配置,请上载配置进行核对。'
OPTIONS = {}

MAIN = ['127.0.0.%d' % i for i in range(2, 21)]  # one simulator process plays these
ALONE = '127.0.0.21'                              # a process of its own, to be given a fault


class Collection(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.f = fleet.Fleet(OPTIONS['cli'], OPTIONS['sim'])
        cls.main = cls.f.start_sim(MAIN)
        cls.alone = cls.f.start_sim([ALONE])
        cls.f.add_hosts(cls.main, MAIN)
        cls.f.add_hosts(cls.alone, [ALONE])
        for i, name in enumerate(sorted(cls.f.hosts)):
            cls.f.write_project(cls.f.hosts[name]['project'], 10 + i)

    @classmethod
    def tearDownClass(cls):
        cls.f.close()

    def writes(self):
        return sum(s.count('write ') for s in self.f.sims)

    def changed_hosts(self, doc):
        return sorted(h for h, s in doc['stats'].items() if s['changed'])

    def gateway_image(self, host):
        """The image the gateway's configuration makes, read back with tk880-cli itself."""
        h = self.f.hosts[host]
        out = os.path.join(self.f.root, 'read-%s.chg' % host)
        self.f.tk880('upload', '--ip', h['gateway_ip'], '-o', out, '--yes', '--gateway-port',
                     str(h['gateway_port']), '--local-port', '0')
        return self.image(out)

    def image(self, path):
        out = path + '.bin'
        self.f.tk880('image', path, '--firmware', '2.0', '--yes', '-o', out)
        with open(out, 'rb') as f:
            return f.read()

    def project(self, host):
        return os.path.join(self.f.projects, self.f.hosts[host]['project'])

    def test_1_push_is_idempotent_and_touches_only_what_changed(self):
        doc, rc = self.f.playbook(playbook=CONFIG)
        self.assertEqual(rc, 0)
        self.assertEqual(self.changed_hosts(doc), sorted(self.f.hosts))
        self.assertEqual(self.writes(), 20)
        for host in self.f.hosts:
            self.assertEqual(self.gateway_image(host), self.image(self.project(host)), host)

        doc, rc = self.f.playbook(playbook=CONFIG)
        self.assertEqual(rc, 0)
        self.assertEqual(len(doc['stats']), 20)
        self.assertEqual(self.changed_hosts(doc), [])
        self.assertTrue(all(s['failures'] == 0 and s['ok'] == 1 for s in doc['stats'].values()), doc['stats'])
        self.assertEqual(self.writes(), 20)

        self.f.write_project(self.f.hosts['gw-5']['project'], 200)
        doc, rc = self.f.playbook(playbook=CONFIG)
        self.assertEqual(rc, 0)
        self.assertEqual(self.changed_hosts(doc), ['gw-5'])
        self.assertEqual(self.writes(), 21)
        self.assertEqual(self.gateway_image('gw-5'), self.image(self.project('gw-5')))

    def test_2_check_mode_sends_nothing_and_diff_shows_the_lines(self):
        before = self.gateway_image('gw-7')
        self.f.write_project(self.f.hosts['gw-7']['project'], 201)
        self.f.write_project(self.f.hosts['gw-8']['project'], 17, protocol='Modbus TCP从站')
        writes = self.writes()
        doc, rc = self.f.playbook('--check', '--diff', playbook=CONFIG)
        self.assertEqual(rc, 0)
        self.assertEqual(self.changed_hosts(doc), ['gw-7', 'gw-8'])
        self.assertEqual(self.writes(), writes)
        self.assertEqual(self.gateway_image('gw-7'), before)
        results = fleet.task_results(doc, 'Download the project')
        self.assertFalse(results['gw-7']['downloaded'])
        # Item by item, the fieldbus sizes too, though the grid shows a fixed text for them.
        self.assertIn('以太网: 协议类型选择 = Modbus TCP主站\n', results['gw-8']['diff']['before'])
        self.assertIn('以太网: 协议类型选择 = Modbus TCP从站\n', results['gw-8']['diff']['after'])
        self.assertEqual('现场总线: Profibus输入字节数 = 201\n', results['gw-7']['diff']['after'])
        self.assertIn('现场总线: Profibus输入字节数 = ', results['gw-7']['diff']['before'])
        self.assertNotIn('201', results['gw-7']['diff']['before'])
        self.assertNotIn('diff', results['gw-9'])

    def test_3_a_failed_download_fails_that_host_only(self):
        self.alone.stop()
        self.f.sims.remove(self.alone)
        faulty = self.f.start_sim([ALONE], ['--fault', 'closed', '--fault-on', 'download'])
        self.f.add_hosts(faulty, [ALONE])
        try:
            doc, rc = self.f.playbook(playbook=CONFIG)
            self.assertNotEqual(rc, 0)
            failed = sorted(h for h, s in doc['stats'].items() if s['failures'])
            self.assertEqual(failed, ['gw-21'])
            result = fleet.task_results(doc, 'Download the project')['gw-21']
            self.assertEqual(result['msg'], WRITE_FAILED + '\n' + MAY_HOLD)
            self.assertEqual(result['message'], WRITE_FAILED)
            self.assertEqual(result['hint'], MAY_HOLD)
            # The pending changes went out beside the failure.
            self.assertEqual(self.changed_hosts(doc), ['gw-7', 'gw-8'])
            for host in ('gw-7', 'gw-8'):
                self.assertEqual(self.gateway_image(host), self.image(self.project(host)), host)
        finally:
            faulty.stop()
            self.f.sims.remove(faulty)
            self.alone = self.f.start_sim([ALONE])
            self.f.add_hosts(self.alone, [ALONE])

    def test_4_example_backs_up_checks_and_pushes_in_batches(self):
        # The fresh gw-21 holds the default; gw-9 gets a new project: these two drift.
        self.f.write_project(self.f.hosts['gw-9']['project'], 202)
        old_gw9 = self.gateway_image('gw-9')
        doc, rc = self.f.playbook()
        self.assertEqual(rc, 0, doc['stats'])
        drift = fleet.task_results(doc, 'Check for drift from the project')
        self.assertEqual(sorted(h for h, r in drift.items() if r['changed']), ['gw-21', 'gw-9'])
        pushed = fleet.task_results(doc, 'Download the project')
        self.assertEqual(sorted(pushed), ['gw-21', 'gw-9'])
        self.assertTrue(all(r['downloaded'] for r in pushed.values()))
        facts = fleet.task_results(doc, 'Find the gateway')['gw-3']['ansible_facts']['tk880_gateway']
        self.assertEqual((facts['model'], facts['firmware'], facts['mac'], facts['remote_config_allowed']),
                         ('KV-610QT', '2.0', '00-1a-2b-00-00-03', True))
        # Each backup holds what its gateway held when it was taken.
        for host in self.f.hosts:
            backup = os.path.join(self.f.backups, host + '.chg')
            expected = old_gw9 if host == 'gw-9' else None
            if host not in ('gw-9', 'gw-21'):
                expected = self.gateway_image(host)
            if expected is not None:
                self.assertEqual(self.image(backup), expected, host)

        # Again: only the two pushed gateways' backups change, nothing drifts.
        doc, rc = self.f.playbook()
        self.assertEqual(rc, 0)
        self.assertEqual(self.changed_hosts(doc), ['gw-21', 'gw-9'])
        backups = fleet.task_results(doc, 'Back up its configuration')
        self.assertEqual(sorted(h for h, r in backups.items() if r['changed']), ['gw-21', 'gw-9'])
        self.assertEqual(fleet.task_results(doc, 'Download the project'), {})
        for host in ('gw-9', 'gw-21'):
            self.assertEqual(self.image(os.path.join(self.f.backups, host + '.chg')),
                             self.gateway_image(host), host)

    def test_5_broadcast_facts_list_every_gateway_of_a_process(self):
        playbook = os.path.join(self.f.root, 'search.yml')
        with open(playbook, 'w') as out:
            out.write("""- hosts: gw-2
  gather_facts: false
  tasks:
    - name: Search
      tk880.gateway.tk880_facts:
        broadcast: 127.255.255.255
        gateway_port: "{{ gateway_port }}"
        local_port: 0
        cli: "{{ tk880_cli }}"
""")
        doc, rc = self.f.playbook(playbook=playbook)
        self.assertEqual(rc, 0)
        result = fleet.task_results(doc, 'Search')['gw-2']
        self.assertFalse(result['changed'])
        found = result['ansible_facts']['tk880_gateways']
        self.assertEqual(sorted(g['ip'] for g in found), sorted(MAIN))
        self.assertTrue(all(g['model'] == 'KV-610QT' and g['remote_config_allowed'] for g in found))


class SerialGateway(unittest.TestCase):
    """tk880_config and tk880_backup over a serial line: tk880-sim on a pseudo-terminal."""

    def setUp(self):
        self.f = fleet.Fleet(OPTIONS['cli'], OPTIONS['sim'])
        self.link = os.path.join(self.f.root, 'tty')
        self.sim = subprocess.Popen([OPTIONS['sim'], '--serial', '--device-type', '0', '--link', self.link,
                                     '--log', os.path.join(self.f.root, 'serial.log')],
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, universal_newlines=True)
        self.assertEqual(self.sim.stdout.readline().strip(), self.link)

    def tearDown(self):
        self.sim.terminate()
        self.sim.wait(10)
        self.sim.stdout.close()
        self.f.close()

    def read_back(self, name):
        out = os.path.join(self.f.root, name)
        self.f.tk880('serial-upload', '--port', self.link, '-o', out)
        return self.f.tk880('to-json', out)

    def test_push_then_nothing_then_a_bad_host(self):
        # The project: the gateway's own configuration with other InputBytes.
        doc = json.loads(self.read_back('default.chg'))
        doc['fieldbus']['InputBytes'] = '16'
        # No serial link carries this one: the gateway never holds it, so it asks for no download.
        doc['fieldbus']['DoubleErrorClear'] = '关闭'
        source = os.path.join(self.f.root, 'serial.json')
        with open(source, 'w', encoding='utf-8') as out:
            json.dump(doc, out, ensure_ascii=False)
        project = os.path.join(self.f.projects, 'serial.chg')
        self.f.tk880('from-json', source, '-o', project)
        self.f.hosts['serial-0'] = dict(serial_port=self.link, project='serial.chg')

        doc, rc = self.f.playbook(playbook=CONFIG)
        self.assertEqual(rc, 0)
        self.assertEqual(doc['stats']['serial-0']['changed'], 1)
        held = json.loads(self.read_back('after.chg'))
        self.assertEqual(held['fieldbus'].pop('DoubleErrorClear'), '开启')
        sent = json.loads(self.f.tk880('to-json', project))
        sent['fieldbus'].pop('DoubleErrorClear')
        self.assertEqual(held, sent)
        doc, rc = self.f.playbook(playbook=CONFIG)
        self.assertEqual(rc, 0)
        self.assertEqual(doc['stats']['serial-0']['changed'], 0)

        self.f.hosts['serial-0'].update(gateway_ip='127.0.0.99')  # ip and serial_port together
        doc, rc = self.f.playbook(playbook=CONFIG)
        self.assertNotEqual(rc, 0)
        self.assertIn('mutually exclusive', fleet.task_results(doc, 'Download the project')['serial-0']['msg'])


if __name__ == '__main__':
    parser = argparse.ArgumentParser()
    parser.add_argument('--cli', required=True)
    parser.add_argument('--sim', required=True)
    args, rest = parser.parse_known_args()
    OPTIONS.update(cli=args.cli, sim=args.sim)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
