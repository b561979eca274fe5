"""The chip's link threads carry their names, and their real-time priorities where
the system grants them."""

import os
import shutil
import subprocess
import tempfile
import unittest

import e2e_util
from e2e_util import env_without, hostemu_cmd, read_text, thread_table, wait_for

LINK_THREADS = {"SlaveProPcivMsg": "81", "tskSlaveTaskSta": "50"}  # names are cut to 15 characters


def rr_allowed():
    probe = "import os; os.sched_setscheduler(0, os.SCHED_RR, os.sched_param(1))"
    return subprocess.run(["python3", "-c", probe], stderr=subprocess.DEVNULL).returncode == 0


class Threads(unittest.TestCase):
    def threads_of_running_chip(self, env, wrap=()):
        """Starts hostemu (behind the `wrap` command, if any), waits for the chip's
        start, and returns its thread table."""
        out = tempfile.mkdtemp(prefix="e2e-out-")
        self.addCleanup(shutil.rmtree, out, True)
        proc = subprocess.Popen(list(wrap) + hostemu_cmd(out, "--hold-ms", "5000"), env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.STDOUT)
        self.addCleanup(proc.wait, 60)
        self.addCleanup(proc.terminate)  # hostemu stops its chips and cleans up on SIGTERM
        log = os.path.join(out, "hostemu.log")
        wait_for(lambda: "chip 1: start sequence done" in read_text(log), 60, "the start sequence")
        pid = e2e_util.chip_pid_from_log(read_text(log))
        self.assertIsNotNone(pid)
        return thread_table(pid)

    def test_names_without_real_time(self):
        table = self.threads_of_running_chip(env_without(DSPMEDIA_NO_RT="1"))
        for name in LINK_THREADS:
            self.assertIn(name, table)
            self.assertNotEqual(table[name][1], "RR", table)

    def test_names_when_the_system_refuses_real_time(self):
        # Without CAP_SYS_NICE and with a real-time limit of 0 the kernel refuses
        # SCHED_RR: the threads fall back to normal scheduling and still start.
        wrap = ["setpriv", "--bounding-set=-sys_nice", "--inh-caps=-sys_nice", "prlimit", "--rtprio=0", "--"]
        if not shutil.which("setpriv") or not shutil.which("prlimit") or \
                subprocess.run(wrap + ["true"], stderr=subprocess.DEVNULL).returncode != 0:
            self.skipTest("cannot drop the right to real-time scheduling here")
        if subprocess.run(wrap + ["chrt", "-r", "1", "true"], stderr=subprocess.DEVNULL).returncode == 0:
            self.skipTest("real-time scheduling stays allowed")
        table = self.threads_of_running_chip(env_without("DSPMEDIA_NO_RT"), wrap)
        for name in LINK_THREADS:
            self.assertIn(name, table)
            self.assertNotEqual(table[name][1], "RR", table)

    def test_round_robin_priorities(self):
        if not rr_allowed():
            self.skipTest("this system refuses SCHED_RR")
        table = self.threads_of_running_chip(env_without("DSPMEDIA_NO_RT"))
        for name, prio in LINK_THREADS.items():
            self.assertIn(name, table)
            self.assertEqual(table[name], (prio, "RR"), table)


if __name__ == "__main__":
    e2e_util.main()
