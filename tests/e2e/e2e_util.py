"""Shared pieces of the end-to-end tests: the command line every test gets from
ctest, running hostemu into a fresh output folder, and reading what it wrote."""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

ARGS = None


def parse_args():
    """Takes --hostemu, --dspmedia and --source off sys.argv (the rest is for unittest)."""
    global ARGS
    p = argparse.ArgumentParser()
    p.add_argument("--hostemu", required=True)
    p.add_argument("--dspmedia", required=True)
    p.add_argument("--source", required=True)
    ARGS, rest = p.parse_known_args()
    sys.argv = [sys.argv[0]] + rest
    return ARGS


def main():
    parse_args()
    unittest.main(verbosity=2)


def profile(name):
    return os.path.join(ARGS.source, "host", "profiles", name)


class Run:
    """One hostemu run: its exit status, output folder, summary and logs."""

    def __init__(self, out, proc, stdout):
        self.out = out
        self.returncode = proc.returncode
        self.stdout = stdout
        path = os.path.join(out, "summary.json")
        self.summary = None
        if os.path.exists(path):
            with open(path) as f:
                self.summary = json.load(f)

    def chip(self, n=1):
        return next(c for c in self.summary["chips"] if c["chip"] == n)

    def chip_log(self, n=1):
        with open(os.path.join(self.out, "chip%d.log" % n), errors="replace") as f:
            return f.read()

    def host_log(self):
        with open(os.path.join(self.out, "hostemu.log")) as f:
            return f.read()

    def race_reports(self):
        """The ThreadSanitizer reports in the chip logs (a TSan build of dspmedia writes
        them to its stderr), joined; "" when there are none."""
        found = []
        for name in sorted(os.listdir(self.out)):
            if name.startswith("chip") and name.endswith(".log"):
                text = read_text(os.path.join(self.out, name))
                for rep in text.split("==================")[1:]:
                    if "WARNING: ThreadSanitizer" in rep:
                        found.append("--- %s\n%s" % (name, rep.strip()))
        return "\n".join(found)

    def describe(self):
        text = "exit %s\nstdout:\n%s\n" % (self.returncode, self.stdout)
        for name in sorted(os.listdir(self.out)):
            if name.endswith(".log"):
                with open(os.path.join(self.out, name), errors="replace") as f:
                    text += "--- %s (last lines)\n%s\n" % (name, "".join(f.readlines()[-25:]))
        return text


def hostemu_cmd(out, *extra, prof="cascade_further.profile", dspmedia=None):
    return [ARGS.hostemu, "--profile", profile(prof), "--dspmedia", dspmedia or ARGS.dspmedia,
            "--out", out] + list(extra)


def run_hostemu(test, *extra, prof="cascade_further.profile", dspmedia=None, env=None, timeout=120):
    """Runs hostemu to its end in a fresh output folder (removed after the test)."""
    out = tempfile.mkdtemp(prefix="e2e-out-")
    test.addCleanup(shutil.rmtree, out, True)
    proc = subprocess.run(hostemu_cmd(out, *extra, prof=prof, dspmedia=dspmedia), env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=timeout)
    return finished_run(out, proc)


def finished_run(out, proc):
    """The Run of a finished hostemu; fails when a TSan build reported data races."""
    run = Run(out, proc, proc.stdout)
    races = run.race_reports()
    if races:
        raise AssertionError("data races reported by the TSan build:\n" + races)
    return run


def wait_for(pred, timeout, what):
    end = time.time() + timeout
    while time.time() < end:
        v = pred()
        if v:
            return v
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


def read_text(path):
    try:
        with open(path, errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def chip_pid_from_log(log_text, chip=1):
    m = re.search(r"chip %d: started .*, pid (\d+)," % chip, log_text)
    return int(m.group(1)) if m else None


def thread_table(pid):
    """{comm: (rtprio, policy)} of the threads of a process, by ps -L."""
    out = subprocess.run(["ps", "-L", "-o", "tid=,comm=,rtprio=,policy=", "-p", str(pid)],
                         stdout=subprocess.PIPE, text=True).stdout
    table = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 4:
            table[" ".join(parts[1:-2])] = (parts[-2], parts[-1])
    return table


def env_without(*names, **extra):
    env = {k: v for k, v in os.environ.items() if k not in names}
    env.update(extra)
    return env


class _ClassCleanups:
    """Lets run_hostemu register its cleanups with a test class instead of a test."""

    def __init__(self, cls):
        self.addCleanup = cls.addClassCleanup


def run_scene(cls, script, prof, hold_ms="300"):
    """Runs hostemu once for test class `cls` with `script` as its command script and
    real-time priorities off; the output is removed when the class is done."""
    d = tempfile.mkdtemp(prefix="e2e-scene-")
    cls.addClassCleanup(shutil.rmtree, d, True)
    path = os.path.join(d, "scene.txt")
    with open(path, "w") as f:
        f.write(script)
    env = dict(os.environ, DSPMEDIA_NO_RT="1")
    return run_hostemu(_ClassCleanups(cls), "--script", path, "--hold-ms", hold_ms, prof=prof, env=env)


def status_sequence(run, chan, chip=1):
    """The (signal, std, input std) of `chan` in the type-8 records as they came up,
    each change once."""
    recs = re.findall(r"chip %d: status chan %d: signal (\d+) std (\d+) input std (\d+)" % (chip, chan),
                      run.host_log())
    seq = []
    for r in recs:
        r = tuple(int(v) for v in r)
        if not seq or seq[-1] != r:
            seq.append(r)
    return seq


class SceneTest(unittest.TestCase):
    """Tests over one hostemu run of the class's SCRIPT on its PROFILE."""

    SCRIPT = ""
    PROFILE = ""

    @classmethod
    def setUpClass(cls):
        cls.run_ = run_scene(cls, cls.SCRIPT, cls.PROFILE)

    def setUp(self):
        self.assertEqual(self.run_.returncode, 0, self.run_.describe())

    def out_text(self, name):
        """A file of the run's output folder ("" when it is missing)."""
        return read_text(os.path.join(self.run_.out, name))
