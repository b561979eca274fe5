"""The HD-TVI equaliser end to end (vin_cascade_eq.profile): the detection arms each
channel's equaliser when its camera's standard is first seen, and the equaliser runs
its detection passes against the simulated decoder chip, one request a round.

Chip 1 (AD build code 1): the standard pass (mode 3) first; the long cable (EQ 5)
goes on to the high-gain pass (mode 4, state 1) and is set to 5, the short one (EQ 2)
is set to 0. Chip 2 (code 2): the alternative high-gain pass (mode 6, state 2) with
variant 1, set to 5."""

import re

import e2e_util


def eq_requests(board_log, nr):
    """The equaliser requests of one kind (0x1B read, 0x1C write): their five bytes
    {chip, chn, value, mode, variant} as hex, in order."""
    return re.findall(r"^ioctl /dev/tvidev 0x4005741%s (\w{10})$" % nr, board_log, re.M)


class Equaliser(e2e_util.SceneTest):
    SCRIPT = "sleep 9000\n"
    PROFILE = "vin_cascade_eq.profile"

    def test_passes_of_each_build_code(self):
        cases = [
            # chip, input, pass-starting writes, reads per pass, the finishing write
            (1, 0, ["0000000300", "0000000400"], {"0000000300": 15, "0000000400": 15}, "0000050000"),
            (1, 1, ["0001000300"], {"0001000300": 15}, "0001000000"),
            (2, 0, ["0000000601"], {"0000000601": 15}, "0000050001"),
        ]
        for chip, chn, starts, reads, last in cases:
            with self.subTest(chip=chip, input=chn):
                log = self.out_text("chip%d.board.log" % chip)
                mine = lambda reqs: [r for r in reqs if r[2:4] == "%02x" % chn]
                writes = mine(eq_requests(log, "c"))
                # The passes in order, then the value written (a later re-arming of
                # the channel, as after a stalled capture, would only start again).
                self.assertEqual([w for w in writes if w[6:8] != "00"][:len(starts)], starts)
                self.assertIn(last, writes[writes.index(starts[-1]):])
                got = {}
                for r in mine(eq_requests(log, "b")):
                    got[r] = got.get(r, 0) + 1
                # A pass needs 15 readings for a stable window, and the chip never
                # asked for a restart (mode 5).
                self.assertEqual(sorted(got), sorted(reads))
                for r, n in reads.items():
                    self.assertGreaterEqual(got[r], n, r)
                self.assertNotIn("begain", self.run_.chip_log(chip))


if __name__ == "__main__":
    e2e_util.main()
