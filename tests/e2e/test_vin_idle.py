"""An HD-TVI board left alone keeps the multiplexing its start-up set.

On vin_tvi_mux (viType 47, two inputs per VI device, eight HD-TVI cameras plugged in
from the start) nothing happens for five seconds: the mixed detection runs two or
three rounds. Each chip's inputs carry the mix the start-up set the chips up for,
so no chip changes its multiplexing: the decoder chips get only the start-up's mux
requests and no VI device is stopped. The only restart of a VI channel is the one
refresh of the first round, when each camera's signal is seen for the first time
(the start-up leaves every input without signal)."""

import re

import e2e_util

CHANS = 8


class IdleTviBoard(e2e_util.SceneTest):
    SCRIPT = "sleep 5000\n"
    PROFILE = "vin_tvi_mux.profile"

    def test_no_multiplexing_change(self):
        log = self.run_.chip_log()
        for absent in ("signalMode change", "upDate_ViDev", "ReConfigMuxVi", "ReconfigMux_Module"):
            self.assertNotIn(absent, log)
        board = self.out_text("chip1.board.log").splitlines()
        mux = [l.split()[-1] for l in board if "0x40057421" in l]
        # The start-up's eight, one per VI device, and nothing after them.
        self.assertEqual(mux, ["010102020a", "0101010205", "010002020a", "0100010205",
                               "010000020a", "0100000205", "010000020a", "0100000205"])

    def test_no_vi_device_or_channel_is_restarted_by_the_detection(self):
        vi = self.out_text("chip1.vi.log")
        self.assertEqual(re.findall(r"^dev \d+ disable$", vi, re.M), [])
        # Each camera's channel is refreshed once, when its signal is first seen.
        log = self.run_.chip_log()
        refreshed = re.findall(r"^chan = (\d+), ViDev \d+,ViChn (\d+), Res:6 or fps Change bHdMode 1 ReConfigViChn$",
                               log, re.M)
        self.assertEqual(sorted(int(c) for c, _ in refreshed), list(range(CHANS)))
        disabled = re.findall(r"^chn (\d+) disable$", vi, re.M)
        self.assertEqual(sorted(disabled), sorted(chn for _, chn in refreshed))
        # After the refresh every channel shows its camera.
        for _, chn in refreshed:
            tail = vi[vi.index("chn %s disable\n" % chn):]
            self.assertIn("chn %s enable\n" % chn, tail)
            self.assertIn("chn %s userpic off\n" % chn, tail)


if __name__ == "__main__":
    e2e_util.main()
