"""HD-SDI inputs end to end (vin_sdi.profile): three further chips, one for each kind
of SDI receiver, read their inputs' standards and losses every round and the
receivers' SDI status words every statistics period, and send both upward in the
status records (message 8) when an input changes.

Chip 1 (receivers and FPGA on the I2C bus): input 1 reports the unlocked pattern
that asks for an FPGA reset, which the chip resets three times and then warns about
once. Chip 2 (MV4101B) and chip 3 (CX25930) take a 1080p25 camera on their second
input. After the first statistics period one camera of each chip is pulled."""

import re

import e2e_util

SCRIPT = """\
sleep 5500
board unplug 2 chip=1
board unplug 6 chip=2
board unplug 14 chip=3
sleep 1500
"""


class Sdi(e2e_util.SceneTest):
    SCRIPT = SCRIPT
    PROFILE = "vin_sdi.profile"

    def status(self, chip):
        """{chan: (signal, input std, SDI status word)} of the last records upward."""
        return {r["chan"]: (r["signal"], r["input_std"], r["sdi_status"])
                for r in self.run_.chip(chip)["chan_status"]}

    def test_records_of_the_three_receiver_kinds(self):
        lost = (0, 7, 0)  # a lost 720-line input reports 720P_30HZ
        cases = {
            # Input 0 with its four SDI status registers; input 1 stuck unlocked;
            # input 2 pulled; input 3 without a camera.
            1: {0: (1, 6, 0x11223344), 1: lost, 2: lost, 3: lost},
            # Locked (bit 15) and the standard in the receivers' status registers.
            2: {4: (1, 6, 0x8006), 5: (1, 13, 0x800D), 6: lost, 7: (1, 6, 0x8006)},
            3: {12: (1, 6, 0x8006), 13: (1, 13, 0x800D), 14: lost, 15: (1, 6, 0x8006)},
        }
        for chip, want in cases.items():
            with self.subTest(chip=chip):
                self.assertEqual(self.status(chip), want)
                pulled = min(want) + 2
                self.assertIn("chan %d, vi change from Video to No Video\n" % pulled, self.run_.chip_log(chip))

    def test_stuck_receiver_resets_the_fpga_three_times(self):
        log = self.run_.chip_log(1)
        self.assertEqual(log.count("FUNC FpgaViReset chan=1 bResetAll=0\n"), 3)
        self.assertEqual(log.count("---chan=1 fpgaViResetCnt=3\n"), 1)
        self.assertNotIn("FpgaViReset chan=0", log)
        # Each reset writes FPGA register 6 with input 1's bit (bit 2) cleared.
        writes = re.findall(r"^ioctl /dev/i2c 0x00000001 (\w+)$", self.out_text("chip1.board.log"), re.M)
        self.assertEqual(writes, ["420000000600000001000000fb00000001000000"] * 3)

    def test_receiver_requests(self):
        # MV4101B: request 246 from SDI status register 0x80 + 0x100 x input; CX25930:
        # the format read (0x09) and the status register 0x30C0 + 0x1000 x input, on
        # the receiver chip of channels 12-15.
        mv = self.out_text("chip2.board.log")
        for k in range(4):
            self.assertIn("ioctl /dev/mv4101dev1 0x000000f6 80%02x" % k, mv)
        cx = self.out_text("chip3.board.log")
        self.assertIn("ioctl /dev/cx259xx 0xc00c6309 030000000100000000000000\n", cx)
        for k in range(4):
            self.assertIn("ioctl /dev/cx259xx 0xc00c6301 03000000c0%d0000000000000\n" % (3 + k), cx)
        self.assertNotIn("vformat", self.run_.chip_log(3))


if __name__ == "__main__":
    e2e_util.main()
