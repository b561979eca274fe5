"""Coax PTZ on a further chip whose HD-TVI cameras answer over the cable: command 236
sends the frame to the camera and its reply reaches the host as message 24, queued
camera replies follow (a bad checksum stays on the chip), the frequency sync reports
each camera's ability as message 28, and the chip with dspIdx 1 reports the decoder
build as message 27. At the end the TVI camera of channel 0 is replaced by an AHD one
of another rate: the channel is set up again with its HD path switched on."""


import e2e_util


def body(head=(0, 0), cmd=(), template=False, shutdown=False, read=False):
    """A 20-byte body of command 236: two request bytes, the seven command bytes and
    their sum, then the shutdown, template-only and read-back flags."""
    b = bytearray(20)
    b[0], b[1] = head
    b[2:9] = bytes(cmd)
    b[9] = sum(cmd) & 0xFF
    b[15], b[16], b[17] = int(shutdown), int(template), int(read)
    return "hex:" + b.hex()


QUERY = (0xB5, 0x00, 0x17, 0x00, 0x00, 0x00, 0x00)
TEMPLATE = (0xB5, 0x00, 0x75, 0x3F, 0x01, 0x02, 0x03)

# Channels 0 and 1 carry coax cameras (TVI and AHD), channel 2 a camera that does not
# answer, channel 3 none.
SCRIPT = """\
sleep 2500
236 0 0 %s chip=1
board coax 0 0xB5 1 2 3 4 5 6 0xCA chip=1
board coax 0 0xB5 1 2 3 4 5 6 0x00 chip=1
sleep 1000
236 2 0 %s chip=1
sleep 2500
236 2 0 %s chip=1
sleep 1500
board family 0 AHD chip=1
board vs 0 7 chip=1      # an AHD 720P_30HZ camera in place of the TVI 720P_25HZ one
sleep 2500
""" % (body((0x11, 0x22), QUERY, read=True), body(cmd=TEMPLATE, template=True), body(cmd=QUERY, shutdown=True))


class VinCoax(e2e_util.SceneTest):
    SCRIPT = SCRIPT
    PROFILE = "vin_cascade_coax.profile"

    def coax_frames(self):
        """The request bytes of every coax send (0x15) and reply read (0x1D), in order."""
        log = self.out_text("chip1.board.log").splitlines()
        return [(l.split()[2], l.split()[3]) for l in log if l.split()[2:3] in (["0x40137415"], ["0x4013741d"])]

    def test_command_reply_and_queued_replies_reach_the_host(self):
        frames = self.coax_frames()
        # chip 0 input 0, the two request bytes around the 1, the command and its
        # sum, the read-back wish; boardType 30 sends on frequency 0.
        sent = ("0x40137415", "0000110122" + bytes(QUERY).hex() + "cc" + "00000000" + "01" + "00")
        self.assertIn(sent, frames)
        i = frames.index(sent)
        self.assertEqual(frames[i + 1], ("0x4013741d", sent[1]))
        replies = self.run_.chip(1)["coax_replies"]
        # The camera's echo of the command, then the queued reply with a good sum; the
        # one with a bad sum is not forwarded.
        self.assertEqual([(r["chan"], r["bytes"], r["sum_ok"]) for r in replies],
                         [(0, list(QUERY) + [0xCC], True), (0, [0xB5, 1, 2, 3, 4, 5, 6, 0xCA], True)])
        self.assertIn("chip 1: coax reply chan 0: b5 00 17 00 00 00 00 cc", self.run_.host_log())

    def test_ability_and_build_reports(self):
        chip = self.run_.chip(1)
        # The frequency sync finds the two coax cameras; the silent one is reported
        # unable, the empty input not at all.
        self.assertEqual(chip["coax_ability"], {"0": 1, "1": 1, "2": 0})
        self.assertEqual(chip["ad_builds"], [4])
        self.assertEqual(chip["upward_by_type"]["27"], 1)

    def test_template_and_shutdown_of_the_background_exchange(self):
        frames = [f for f in self.coax_frames() if f[0] == "0x40137415"]
        # Only channel 2 still takes part in the frequency sync. The template command
        # sends nothing itself; the sync frames after it carry its bytes, the fourth
        # byte keeping its bits (0xF2 | 0x30).
        chan2 = [f[1] for f in frames if f[1].startswith("0002")]
        tmpl = "0002000000b50075f2010203"
        self.assertTrue(any(f.startswith(tmpl) for f in chan2), chan2)
        self.assertFalse(any(f[10:24] == bytes(TEMPLATE).hex() for f in chan2), chan2)
        # The shutdown command is sent as a command; at most the pass already under
        # way sends one more sync frame.
        shutdown = "0002000100" + bytes(QUERY).hex() + "cc"
        idx = [k for k, f in enumerate(chan2) if f.startswith(shutdown)]
        self.assertEqual(len(idx), 1, chan2)
        self.assertLessEqual(len(chan2) - idx[0] - 1, 1, chan2)
        self.assertIn("shutdown PTZ self-adaption chan =2\n", self.run_.chip_log())

    def test_tvi_to_ahd_switch(self):
        log = self.run_.chip_log()
        after = log[log.index("board event: family 0 AHD"):]
        self.assertIn("chan 0, vi change from 720P_25HZ to 720P_30HZ bResChang=0 \nchan = 0,open Hd\n", after)
        # The HD output of input 0 is switched on at the start and again for the new
        # camera: {chip, input, on, HD side}.
        board = self.out_text("chip1.board.log")
        self.assertEqual(board.count("ioctl /dev/tvidev 0x40107414 00000000000000000100000001000000\n"), 2)
        seq = e2e_util.status_sequence(self.run_, 0)
        self.assertIn((1, 7, 7), seq[seq.index((1, 6, 6)):])
        status = {s["chan"]: s for s in self.run_.chip(1)["chan_status"]}
        self.assertEqual((status[0]["signal"], status[0]["reported_std"]), (1, 7))


if __name__ == "__main__":
    e2e_util.main()
