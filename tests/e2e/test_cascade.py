"""A cascade on one link: a position-0 chip and two further chips as three dspmedia
processes. Position 0 has no further chip linked to it (this program starts every
chip as a further chip), so its paths towards further chips stay idle; the further
chips answer the PCIV channel messages (link types 11 to 14, 25 and 26)."""

import os
import shutil
import struct
import subprocess
import tempfile
import unittest

import e2e_util
from e2e_util import hostemu_cmd, read_text, thread_table, wait_for

PROFILE = """name = cascade-three
chips = 3
viType = 26
encChanCnt = 8
dispChanCnt = 1
boardType = 27
videoStd = 1
dspIdx = 0
packetType = 0x01
subPacketType = 0x04
maxD1EncChns = 8
audioChanCnt = 8
fonts = none
"""


def attr(width=704, height=576, count=4):
    """PCIV channel attributes: size, strides, field, format 19, buffers."""
    a = struct.pack("<6I", width, height, width, width, width, 3) + struct.pack("<3I", 19, count, width * height * 3 // 2)
    a += struct.pack("<16I", *range(0x10000000, 0x10000000 + 16 * 0x100000, 0x100000))
    return a + struct.pack("<iiI", 0, 5, 0)


def hexbody(b):
    return "hex:" + b.hex()


def words(*w):
    return hexbody(struct.pack("<%dI" % len(w), *w))


# Link messages to further chip 2 and whether it must acknowledge them.
LINK_STEPS = [
    (11, hexbody(struct.pack("<I", 5) + attr() + bytes(48)), "ack"),    # create preview channel 5
    (11, hexbody(struct.pack("<I", 5) + attr() + bytes(48)), "noack"),  # it exists already
    (11, hexbody(struct.pack("<I", 200) + attr() + bytes(48)), "noack"),  # no such PCIV channel
    (11, hexbody(struct.pack("<I", 6) + attr(count=17) + bytes(48)), "noack"),  # too many buffers
    (12, words(5, 0, 0, 9, 0, 0), "noack"),   # display 9 does not exist
    (12, words(7, 0, 0, 0, 0, 0), "noack"),   # channel 7 was never created
    (12, words(5, 0, 0, 0, 0, 0), "ack"),     # bind and start preview channel 5
    (12, words(5, 40, 0, 0, 0, 0), "noack"),  # input channel 40 does not exist
    (13, words(5, 0, 0, 0, 0, 0), "ack"),     # stop and unbind it
    (13, words(5, 0, 0, 0, 0, 0), "noack"),   # nothing is bound any more
    (14, words(5), "ack"),                    # stop and destroy
    (14, words(5), "ack"),                    # a failed destroy is still acknowledged
    (25, hexbody(struct.pack("<3I", 65, 0, 0) + attr(352, 288)), "ack"),    # analysis channel 0
    (25, hexbody(struct.pack("<3I", 66, 0, 0) + attr(352, 288)), "noack"),  # it has one already
    (25, hexbody(struct.pack("<3I", 67, 1, 99) + attr(352, 288)), "noack"),  # no analysis channel 99
    (26, words(65), "ack"),                   # stop, unbind and destroy it
    (26, words(65), "noack"),                 # it is gone
    (25, hexbody(struct.pack("<3I", 65, 0, 0) + attr(352, 288)), "ack"),    # and can be made again
    (12, words(5), "noack"),                  # a short body
]


class Cascade(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="e2e-cascade-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.profile = os.path.join(self.tmp, "cascade3.profile")
        with open(self.profile, "w") as f:
            f.write(PROFILE)

    def script(self, lines):
        path = os.path.join(self.tmp, "script.txt")
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")
        return path

    def run_cascade(self, script_lines, *extra):
        out = tempfile.mkdtemp(prefix="e2e-out-", dir=self.tmp)
        cmd = [e2e_util.ARGS.hostemu, "--profile", self.profile, "--dspmedia", e2e_util.ARGS.dspmedia, "--out", out,
               "--script", self.script(script_lines)] + list(extra)
        proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
        return e2e_util.finished_run(out, proc)

    def test_three_chips_come_up_and_answer_pciv_messages(self):
        lines = ["link %d %s expect=%s chip=2" % step for step in LINK_STEPS]
        # Commands to position 0 run there: with no further chip linked, nothing is forwarded.
        lines += ["116 0 0 chip=1", "219 0 0 chip=1", "229 0 0 zeros:1584 chip=1"]
        run = self.run_cascade(lines, "--hold-ms", "300")
        self.assertEqual(run.returncode, 0, run.describe())
        for n in (1, 2, 3):
            self.assertTrue(run.chip(n)["start_done"], run.describe())
        got = [(m["type"], m["acked"]) for m in run.chip(2)["link_messages"]]
        self.assertEqual(got, [(t, e == "ack") for t, _, e in LINK_STEPS])
        log2 = run.chip_log(2)
        for text in ("HI_MPI_PCIV_Create Failed, PcivChn = 5", "HI_MPI_PCIV_GetAttr pciv chan 7 err.",
                     "<PCIV_MSG_SET_PCIV_UNBIND>HI_MPI_SYS_GetBindbyDest err!",
                     "PCIV channel 200 out of range", "display 9 out of range",
                     "analysis channel 99 out of range"):
            self.assertIn(text, log2)
        log1 = run.chip_log(1)
        # Position 0: InitPciv with 0 finds the link already set up as a further chip.
        self.assertIn("pciv has beed inited", log1)
        self.assertNotIn("pciv  init ok", log1)
        self.assertEqual([c["acks"] for c in run.chip(1)["commands"]], [1, 1, 1])

    def test_position_zero_shows_a_remote_channel_through_the_cascade_input(self):
        # Channel 4 is captured by chip 3; display 0 of viType 26 shows the video
        # cascade, so position 0 binds its cascade VI channel 32 to the window.
        req = lambda vo_chn, disp: words(0, 0, 0, 0, 0, vo_chn, disp, 0, 0)
        lines = ["108 4 1 %s chip=1" % req(3, 0), "108 4 1 %s chip=1" % req(3, 0), "108 4 0 %s chip=1" % req(3, 0),
                 "108 4 1 %s chip=1" % req(36, 0)]
        run = self.run_cascade(lines, "--hold-ms", "300")
        self.assertEqual(run.returncode, 0, run.describe())
        binds = read_text(os.path.join(run.out, "chip1.bind.log")).splitlines()
        self.assertEqual([l for l in binds if l.endswith("-> 15/0/3")],
                         ["bind 16/0/32 -> 15/0/3", "unbind 16/0/32 -> 15/0/3"])
        log1 = run.chip_log(1)
        self.assertIn("Func: SetEncDspDisp, failed ! bDisp = TRUE", log1)   # the second open
        self.assertIn("VO channel 36 out of range", log1)
        self.assertEqual([c["acks"] for c in run.chip(1)["commands"]], [1, 1, 1, 1])

    def test_position_zero_runs_no_reader_and_no_tick(self):
        out = tempfile.mkdtemp(prefix="e2e-out-", dir=self.tmp)
        cmd = [e2e_util.ARGS.hostemu, "--profile", self.profile, "--dspmedia", e2e_util.ARGS.dspmedia, "--out", out,
               "--hold-ms", "5000"]
        proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        self.addCleanup(proc.wait, 60)
        self.addCleanup(proc.terminate)
        log = os.path.join(out, "hostemu.log")
        wait_for(lambda: "chip 3: start sequence done" in read_text(log), 60, "the three chips' start")
        pid0 = e2e_util.chip_pid_from_log(read_text(log), 1)
        pid1 = e2e_util.chip_pid_from_log(read_text(log), 2)
        t0, t1 = thread_table(pid0), thread_table(pid1)
        self.assertNotIn("MasterProPcivMs", t0)   # names are cut to 15 characters
        self.assertNotIn("dspPcivTick", t0)
        self.assertIn("dspPcivTick", t1)
        self.assertIn("SlaveProPcivMsg", t0)


if __name__ == "__main__":
    e2e_util.main()
