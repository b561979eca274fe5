"""Camera scenes on a running board through the hostemu `board` step: a camera is
unplugged and plugged back, then changed to 1080p; the detection's log lines and the
type-8 channel status that reaches the host follow each scene."""

import re

import e2e_util

# Channel 0 of vin_cascade_tw2964 carries a 720P_25HZ HD-TVI camera; the others keep
# theirs: channel 1 a 1080P_25HZ camera, channel 2 none, channel 3 a PAL camera.
SCRIPT = """\
sleep 1500
board unplug 0 chip=1
sleep 1500
board plug 0 chip=1
sleep 1500
board vs 0 13 chip=1   # 1080P_25HZ
sleep 2500
"""


class VinScenes(e2e_util.SceneTest):
    SCRIPT = SCRIPT
    PROFILE = "vin_cascade_tw2964.profile"

    def chan_lines(self, chan):
        """The detection's change lines of `chan` after the first board event, in order."""
        log = self.run_.chip_log()
        after = log[log.index("board event: unplug 0"):]
        return [l for l in after.splitlines() if l.startswith("chan %d, vi change" % chan)]

    def test_board_steps_reach_the_chip_in_order(self):
        host = self.run_.host_log()
        self.assertLess(host.index("chip 1: board event: unplug 0"), host.index("chip 1: board event: plug 0"))
        self.assertLess(host.index("chip 1: board event: plug 0"), host.index("chip 1: board event: vs 0 13"))
        log = self.run_.chip_log()
        for ev in ("unplug 0", "plug 0", "vs 0 13"):
            self.assertIn("board event: %s\n" % ev, log)
        self.assertNotIn("board event refused", log)

    def test_unplug_plug_and_standard_change_of_the_camera(self):
        lines = self.chan_lines(0)
        self.assertIn("chan 0, vi change from Video to No Video", lines)
        lost = lines.index("chan 0, vi change from Video to No Video")
        back = lines.index("chan 0, vi change from No Video to Video", lost)
        self.assertIn("chan 0, vi change from 720P_25HZ to 1080P_25HZ bResChang=1 ", lines[back:])

        # The status records of channel 0 as they came up: signal lost, then back at
        # 720p, then 1080p; the summary keeps the last.
        recs = re.findall(r"chip 1: status chan 0: signal (\d) std (\d+) input std (\d+)", self.run_.host_log())
        seq = []
        for r in recs:
            r = tuple(int(v) for v in r)
            if not seq or seq[-1] != r:
                seq.append(r)
        signal = [r[0] for r in seq]
        self.assertIn(0, signal, seq)
        first_loss = signal.index(0)
        self.assertIn(1, signal[first_loss:], seq)
        self.assertEqual(seq[-1], (1, 13, 13), seq)
        self.assertIn((1, 6, 6), seq[first_loss:], seq)

        status = {s["chan"]: s for s in self.run_.chip(1)["chan_status"]}
        self.assertEqual((status[0]["signal"], status[0]["reported_std"], status[0]["input_std"]), (1, 13, 13))
        self.assertEqual(status[0]["input_fps"], 25)

    def test_other_channels_keep_their_cameras(self):
        # Each channel reads its own decoder input: the scenes of channel 0 stay on
        # channel 0, the empty input 2 reports no picture, and the PAL camera of
        # channel 3 is seen through the SD chip.
        for chan in (1, 2, 3):
            self.assertEqual(self.chan_lines(chan), [], chan)
        status = {s["chan"]: s for s in self.run_.chip(1)["chan_status"]}
        self.assertEqual(status[2]["signal"], 0)
        self.assertEqual((status[1]["signal"], status[1]["reported_std"]), (1, 13))
        self.assertEqual((status[3]["signal"], status[3]["reported_std"]), (1, 2))


if __name__ == "__main__":
    e2e_util.main()
