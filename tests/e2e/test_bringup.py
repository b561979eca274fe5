"""One further chip under hostemu: the start sequence, the task-status table and a
clean stop."""

import os
import unittest

import e2e_util
from e2e_util import run_hostemu

START_ACKS = {"2": 1, "3": 78, "5": 4, "4": 1, "17": 1}


class BringUp(unittest.TestCase):
    def test_start_sequence_and_task_status(self):
        run = run_hostemu(self, "--task-status", "--hold-ms", "200")
        self.assertEqual(run.returncode, 0, run.describe())
        s = run.summary
        self.assertTrue(s["ok"], run.describe())
        self.assertEqual(s["errors"], [])
        chip = run.chip(1)
        self.assertTrue(chip["start_done"])
        # Every request of the start was acknowledged once: the port table, all 78
        # parameter pieces, four transfer channels, the start wait and the PTS base.
        self.assertEqual(chip["acks"], START_ACKS)
        # Acknowledgements come on port 100 and the table on port 102: both ports
        # are connected to the host.
        ts = chip["task_status"]
        self.assertTrue(ts["complete"], ts)
        self.assertEqual(ts["messages"], 40)
        self.assertEqual(ts["bytes"], 161600)
        self.assertEqual(chip["upward_by_port"].get("102"), {"20": 40})
        # It is the live table: the start marks all 400 blocks in use and the message
        # loop has counted the messages it read (at least the 85 of the start).
        self.assertEqual(ts["blocks_in_use"], 400)
        self.assertGreaterEqual(ts["loop_messages_read"], 85)
        with open(ts["file"], "rb") as f:
            self.assertEqual(len(f.read()), 161600)
        log = run.chip_log(1)
        self.assertIn("have checked pci target id:0 ok !", log)
        self.assertIn("***** InitDsp OK*****", log)
        self.assertIn("stopped", run.host_log())
        self.assertIn(run.out, run.stdout)  # hostemu says where its output is
        # The run folder is gone; what the chip wrote there is kept with the output.
        self.assertFalse(os.path.exists(s["run_dir"]), s["run_dir"])

    def test_missing_chip_program_fails(self):
        # A chip that never answers: hostemu gives up and says so with its status.
        run = run_hostemu(self, "--ack-timeout-ms", "1000", dspmedia="/nonexistent/dspmedia")
        self.assertNotEqual(run.returncode, 0)
        self.assertFalse(run.summary["ok"])
        self.assertTrue(any("chip 1" in e for e in run.summary["errors"]), run.summary["errors"])
        self.assertFalse(run.chip(1)["start_done"])


if __name__ == "__main__":
    e2e_util.main()
