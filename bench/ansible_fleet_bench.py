"""Wall time of one ansible-playbook push to 20 simulated gateways (forks 10) beside a push to one
gateway alone. Every run downloads: the projects alternate between two contents. Goal: the fleet
within 2.5 times the single gateway, as the transfers run side by side."""

import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), 'tests', 'ansible'))
import fleet  # noqa: E402

CONFIG = os.path.join(os.path.dirname(fleet.__file__), 'config.yml')
GOAL = 2.5


def timed_pushes(cli, sim, addresses, runs):
    f = fleet.Fleet(cli, sim)
    try:
        f.add_hosts(f.start_sim(addresses), addresses)
        times = []
        for run in range(runs + 1):
            for i, name in enumerate(sorted(f.hosts)):
                f.write_project(f.hosts[name]['project'], 10 + i + 100 * (run % 2))
            start = time.monotonic()
            doc, rc = f.playbook(playbook=CONFIG)
            elapsed = time.monotonic() - start
            changed = sum(1 for s in doc['stats'].values() if s['changed'])
            if rc != 0 or changed != len(addresses):
                raise SystemExit('push %d: exit %d, %d of %d changed' % (run, rc, changed, len(addresses)))
            if run > 0:  # the first run warms the caches of ansible and the system
                times.append(elapsed)
        return times
    finally:
        f.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('--cli', required=True)
    parser.add_argument('--sim', required=True)
    parser.add_argument('--runs', type=int, default=3)
    args = parser.parse_args()
    one = timed_pushes(args.cli, args.sim, ['127.0.0.2'], args.runs)
    many = timed_pushes(args.cli, args.sim, ['127.0.0.%d' % i for i in range(2, 22)], args.runs)
    m1, m20 = statistics.median(one), statistics.median(many)
    print('push to 1 gateway:             median %.2f s (%s)' % (m1, ', '.join('%.2f' % t for t in one)))
    print('push to 20 gateways, forks 10: median %.2f s (%s)' % (m20, ', '.join('%.2f' % t for t in many)))
    ratio = m20 / m1
    print('ratio %.2fx, goal <= %.1fx: %s' % (ratio, GOAL, 'met' if ratio <= GOAL else 'NOT met'))
    return 0 if ratio <= GOAL else 1


if __name__ == '__main__':
    sys.exit(main())
