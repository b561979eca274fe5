"""Scenes on a further chip with TP28xx HD decoders (vin_cascade_tw2964): the camera of
channel 0 is replaced by an AHD 720P_30HZ one and then by a TVI 1080P_25HZ one, and
later its VI channel stops delivering for a while. The detection's change lines, the
VI capture the chip sets up again, the stall recovery and the type-8 status the host
sees follow each scene; the start reports the decoder build (message 27) and command
236 goes to the SD chip on this board kind."""

import os
import re
import struct

import e2e_util

# Command 236 for channel 0: request bytes 0x11 and 0x22, a seven-byte command and its
# sum, the read-back wish set.
COAX = "0x11 0x22 0xb5 0x00 0x17 0x00 0x00 0x00 0x00 0xcc".split() + ["0"] * 7 + ["1", "0", "0"]
COAX_BODY = "hex:" + bytes(int(b, 16) for b in COAX).hex()

SCRIPT = """\
sleep 1500
board family 0 AHD chip=1
board vs 0 7 chip=1      # 720P_30HZ
sleep 2000
board family 0 TVI chip=1
board vs 0 13 chip=1     # 1080P_25HZ
sleep 2500
236 0 0 %s chip=1
board stall 0 chip=1     # VI channel 0
sleep 9000
board unstall 0 chip=1
sleep 2500
taskstatus chip=1
""" % COAX_BODY

BLOCK_BYTES = 404  # 100 counters and the in-use flag


class VinSwitching(e2e_util.SceneTest):
    SCRIPT = SCRIPT
    PROFILE = "vin_cascade_tw2964.profile"

    def after(self, text, marker):
        self.assertIn(marker, text)
        return text[text.index(marker):]

    def test_family_change_reconfigures_the_channel(self):
        log = self.after(self.run_.chip_log(), "board event: family 0 AHD")
        lines = [l for l in log.splitlines() if l.startswith("chan 0, vi change")]
        self.assertEqual(lines[:2], ["chan 0, vi change from 720P_25HZ to 720P_30HZ bResChang=0 ",
                                     "chan 0, vi change from 720P_30HZ to 1080P_25HZ bResChang=1 "])
        # VI channel 0 is captured at 720p and then, set up again, at 1080p.
        sizes = re.findall(r"^chn 0 attr cap=0,0,(\d+x\d+) dest=(\d+x\d+)", self.out_text("chip1.vi.log"), re.M)
        self.assertEqual(sizes[0], ("1280x720", "1280x720"))
        self.assertEqual(sizes[-1], ("1920x1080", "1920x1080"))
        # What the host saw of channel 0: 720P_30HZ, then 1080P_25HZ, with a signal.
        seq = e2e_util.status_sequence(self.run_, 0)
        self.assertIn((1, 7, 7), seq)
        self.assertIn((1, 13, 13), seq[seq.index((1, 7, 7)):])
        status = {s["chan"]: s for s in self.run_.chip(1)["chan_status"]}
        self.assertEqual((status[0]["signal"], status[0]["reported_std"]), (1, 13))

    def test_stalled_capture_channel_is_set_up_again(self):
        log = self.run_.chip_log()
        # Before the stall every channel delivers (also after the move to 1080p).
        self.assertNotIn("tskVideoERRDetect", log[:log.index("board event: stall 0")])
        stall = self.after(log, "board event: stall 0")
        stall = stall[:stall.index("board event: unstall 0")]
        for n in range(1, 5):
            self.assertIn("tskVideoERRDetect chan 0, ViDev = 0, ViChn = 0, HI_MPI_VI_GetFrame err 0xa010800e!cnt = %d\n"
                          % n, stall)
        self.assertLess(stall.index("chan = 0,Vi err too many\n"), stall.index("chan = 0,bForceViChange\n"))
        self.assertNotRegex(stall, r"tskVideoERRDetect chan [1-3],")
        # The forced round sets VI channel 0 up again at its standard.
        vi = self.out_text("chip1.vi.log")
        self.assertIn("chn 0 disable\n", vi)
        self.assertTrue(vi.rstrip().splitlines().count("chn 0 attr cap=0,0,1920x1080 dest=1920x1080 pix=19 fps=-1/-1")
                        >= 2, vi)
        # Once released, the channel delivers again.
        back = self.after(log, "board event: unstall 0")
        self.assertNotIn("tskVideoERRDetect chan 0,", back)
        # Counter 37 of channel 0's task-status block counts the recoveries.
        with open(os.path.join(self.run_.out, "task_status_chip1.bin"), "rb") as f:
            table = f.read()
        (recoveries,) = struct.unpack_from("<I", table, (60 + 0) * BLOCK_BYTES + 37 * 4)
        self.assertGreaterEqual(recoveries, 1)

    def test_build_report_and_coax_frame(self):
        chip = self.run_.chip(1)
        self.assertEqual(chip["ad_builds"], [4])
        # viType 26 is not one of the HD-TVI PTZ variants: the frame goes to the SD chip
        # as chip 0, the channel number, and no reply is read.
        board = self.out_text("chip1.board.log")
        self.assertIn("ioctl /dev/tw2964dev 0x40137415 0000110122b5001700000000cc000000000100\n", board)
        self.assertEqual(chip["coax_replies"], [])


if __name__ == "__main__":
    e2e_util.main()
