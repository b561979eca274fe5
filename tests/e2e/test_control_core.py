"""The control core of a chip under hostemu: the system start once, the command
matrix through the dispatcher, channel status every 4 seconds and the PTS kept in
step with the host."""

import os
import re
import tempfile
import unittest

import e2e_util
from e2e_util import run_hostemu

# The default profile: viType 26, dspIdx 1, 8 input channels, 1 display, no decoders.
# (code, channel, body bytes, refusal): refusal None runs, "err1" bad code, "err2" bad channel.
MATRIX = [
    (99, 0, 0, "err1"),
    (261, 0, 0, "err1"),
    (101, 17, 16, None),       # no channel type: runs with channel 0
    (102, 0, 0, None),         # input channel
    (102, 7, 0, None),
    (102, 8, 0, "err2"),
    (102, 64, 0, None),        # the zero channel
    (122, 40, 36, None),       # logo commands take any channel
    (125, 40, 5904, "err2"),
    (148, 0, 0, "err2"),       # decoder channel: none configured
    (148, 34, 0, None),        # the further camera input of 0 cameras
    (225, 500, 48, None),      # code 225 on any channel
    (109, 0, 1584, None),      # display channel
    (109, 1, 1584, "err2"),
    (260, 0, 4, None),
]


def write_script(test, lines):
    d = tempfile.mkdtemp(prefix="e2e-core-")
    path = os.path.join(d, "cmds.txt")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    test.addCleanup(lambda: (os.remove(path), os.rmdir(d)))
    return path


class ControlCore(unittest.TestCase):
    def test_start_and_command_matrix(self):
        lines = []
        for code, chan, n, _ in MATRIX:
            lines.append("%d %d 0%s" % (code, chan, " zeros:%d" % n if n else ""))
        run = run_hostemu(self, "--script", write_script(self, lines), "--hold-ms", "300")
        self.assertEqual(run.returncode, 0, run.describe())
        chip = run.chip(1)
        self.assertEqual(chip["errors"], [])
        self.assertTrue(chip["start_done"])
        self.assertEqual(chip["acks"].get("4"), 1)  # the start wait was answered
        cmds = chip["commands"]
        self.assertEqual(len(cmds), len(MATRIX))
        for c in cmds:
            self.assertEqual(c["acks"], c["pieces"], c)

        log = run.chip_log(1)
        self.assertIn("*** [HI3531] DSP Build Time: [", log)
        self.assertIn("***  viType=26  aiType=0", log)
        self.assertIn("--encChanCnt=8 decChanCnt=0 dispChanCnt=1,IpcChanCnt = 0, dspIdx=1", log)
        self.assertEqual(log.count("***** InitDsp OK*****"), 1)
        self.assertLess(log.index("InitSys"), log.index("***** InitDsp OK*****"))
        # Every refusal in the order of the matrix, and nothing else refused.
        refusals = re.findall(r"HOST CMD FUNC (err1|err2,chan=(\d+),type=(\d+),encChanCnt=(\d+),cmd=(\d+))", log)
        want = []
        for code, chan, _, refusal in MATRIX:
            if refusal == "err1":
                want.append(("err1", "", "", "", ""))
            elif refusal == "err2":
                kind = {102: 1, 125: 1, 148: 2, 109: 3}[code]
                want.append(("err2,chan=%d,type=%d,encChanCnt=8,cmd=%d" % (chan, kind, code),
                             str(chan), str(kind), "8", str(code)))
        self.assertEqual(refusals, want)
        self.assertNotIn("before the system start", log)
        self.assertNotIn("has no handler", log)

    def test_channel_status_every_four_seconds(self):
        run = run_hostemu(self, "--hold-ms", "9000")
        self.assertEqual(run.returncode, 0, run.describe())
        chip = run.chip(1)
        self.assertEqual(chip["errors"], [])
        # Rounds 4 s apart from about 3 s after the start: two in a 9 s hold.
        self.assertIn(chip["chan_status_messages"], (2, 3), chip)
        chans = [s["chan"] for s in chip["chan_status"]]
        self.assertEqual(chans, [0, 1, 2, 3])  # this chip's range on variant 26
        # No camera hangs on these inputs: the detection reports them lost, as 720P_30HZ.
        self.assertTrue(all(s["reported_std"] in (1, 7) for s in chip["chan_status"]), chip["chan_status"])

    def test_pts_synchronisation_with_the_host(self):
        # A fast clock runs the 60-second rhythm of the PTS rounds in 3 seconds.
        env = e2e_util.env_without(DSPMEDIA_CLOCK_RATE="20")
        run = run_hostemu(self, "--hold-ms", "7000", env=env)
        self.assertEqual(run.returncode, 0, run.describe())
        chip = run.chip(1)
        self.assertEqual(chip["errors"], [])
        self.assertGreaterEqual(chip["pts_requests"], 1, chip)
        self.assertEqual(chip["pts_replies"], chip["pts_requests"])
        log = run.chip_log(1)
        self.assertNotIn("get pts from master chip", log)
        self.assertNotIn("HI_MPI_SYS_SyncPts failed", log)


if __name__ == "__main__":
    e2e_util.main()
