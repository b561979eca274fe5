"""The host's side of the link against a stand-in chip (fake_chip.py): channel
status decoded into the summary, PTS requests answered, and a chip that stops
answering, ends or sends nonsense makes the run fail with the reason."""

import os
import time
import shutil
import tempfile
import unittest

import e2e_util
from e2e_util import env_without, run_hostemu

FAKE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fake_chip.py")


class HostSide(unittest.TestCase):
    def run_fake(self, mode, *extra):
        d = tempfile.mkdtemp(prefix="e2e-fake-")
        self.addCleanup(shutil.rmtree, d, True)
        env = env_without(FAKECHIP_MODE=mode, FAKECHIP_OUT=d)
        return run_hostemu(self, *extra, dspmedia=FAKE, env=env), d

    def test_status_and_pts(self):
        run, d = self.run_fake("normal", "--task-status", "--hold-ms", "300")
        self.assertEqual(run.returncode, 0, run.describe())
        chip = run.chip(1)
        self.assertEqual(chip["chan_status_messages"], 2)
        self.assertEqual(chip["upward_by_port"]["101"], {"8": 2, "18": 1})
        status = {c["chan"]: c for c in chip["chan_status"]}
        self.assertEqual(sorted(status), [0, 1, 5])
        c5 = status[5]
        self.assertEqual((c5["signal"], c5["reported_std"], c5["input_std"]), (1, 7, 7))
        self.assertEqual(c5["bit_rates"], [2000005, 512000, 64000, 1000000])
        self.assertEqual(c5["frame_rates"], [25, 25, 12])
        self.assertEqual(c5["input_fps"], 25)
        self.assertEqual((status[0]["cover"], status[1]["cover"]), (0, 1))
        self.assertIn("chan 5: signal 1 std 7", run.host_log())
        # The PTS request got its answer: type 19 with 8 bytes of microseconds.
        self.assertEqual((chip["pts_requests"], chip["pts_replies"]), (1, 1))
        with open(os.path.join(d, "pts")) as f:
            mtype, mlen, pts = (int(x) for x in f.read().split())
        self.assertEqual((mtype, mlen), (19, 8))
        # Microseconds of the machine's monotonic clock, which every process of a run shares.
        now_us = int(time.monotonic() * 1000000)
        self.assertGreater(pts, now_us - 600 * 1000000)
        self.assertLessEqual(pts, now_us)
        self.assertTrue(chip["task_status"]["complete"])

    def test_chip_that_stops_answering(self):
        run, _ = self.run_fake("silent:10", "--ack-timeout-ms", "300")
        self.assertEqual(run.returncode, 1, run.describe())
        chip = run.chip(1)
        self.assertFalse(chip["start_done"])
        self.assertEqual(chip["acks"], {"2": 1, "3": 9})
        self.assertTrue(any("parameter piece 10 of 78" in e for e in chip["errors"]), chip["errors"])

    def test_chip_that_ends(self):
        run, _ = self.run_fake("exit", "--hold-ms", "2000")
        self.assertEqual(run.returncode, 1, run.describe())
        chip = run.chip(1)
        self.assertEqual(chip["exit"], "exited 3")
        self.assertTrue(any("ended by itself" in e for e in chip["errors"]), chip["errors"])

    def test_malformed_status_is_reported(self):
        run, _ = self.run_fake("bad-status", "--hold-ms", "300")
        self.assertEqual(run.returncode, 1, run.describe())
        chip = run.chip(1)
        self.assertEqual(chip["chan_status"], [])
        self.assertTrue(any(e.startswith("type 8:") for e in chip["errors"]), chip["errors"])


if __name__ == "__main__":
    e2e_util.main()
