"""Every shipped board profile brings a chip up, and a cascade of two chips starts
with one cascade position each."""

import re
import unittest

import e2e_util
from e2e_util import run_hostemu

START_ACKS = {"2": 1, "3": 78, "5": 4, "4": 1, "17": 1}


class Profiles(unittest.TestCase):
    def test_each_profile_starts(self):
        for prof in ("cascade_further.profile", "pos0_decoders.profile", "sd_only.profile"):
            with self.subTest(profile=prof):
                run = run_hostemu(self, "--task-status", "--hold-ms", "200", prof=prof)
                self.assertEqual(run.returncode, 0, run.describe())
                chip = run.chip(1)
                self.assertEqual(chip["acks"], START_ACKS)
                self.assertTrue(chip["task_status"]["complete"])
                log = run.chip_log(1)
                self.assertIn("***** InitDsp OK*****", log)
                # The counts the parameter block does not carry reach the chip through
                # the pre-filled DspInitPara; the start prints them.
                counts = re.search(r"decChanCnt=(\d+) .*IpcChanCnt = (\d+), .*korvan7AesCnt (\d+)", log)
                self.assertIsNotNone(counts, "no configuration line in the chip log")
                if prof == "pos0_decoders.profile":
                    self.assertEqual(counts.groups(), ("16", "8", "2"))

    def test_two_chip_cascade(self):
        run = run_hostemu(self, "--chips", "2", "--task-status", "--hold-ms", "200")
        self.assertEqual(run.returncode, 0, run.describe())
        for n in (1, 2):
            chip = run.chip(n)
            self.assertEqual(chip["acks"], START_ACKS, n)
            self.assertTrue(chip["task_status"]["complete"], n)
            self.assertIn("pci local id is %d" % n, run.chip_log(n))
            # The chip prints the cascade position it was given.
            idx = re.search(r"dspIdx[ =](\d+)", run.chip_log(n))
            self.assertIsNotNone(idx)
            self.assertEqual(int(idx.group(1)), n)


if __name__ == "__main__":
    e2e_util.main()
