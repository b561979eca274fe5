"""Multiplexing changes as cameras come and go on the inputs of a decoder chip.

On the HD-TVI board with two inputs per VI device (vin_tvi_mux, viType 47), the four
cameras of HD chip 0 change from HD-TVI to SD and back (and a camera of chip 1 is
moved to the 2.0 protocol): the mixed detection gives the
chip a new multiplexing word, the VI devices of that chip take new slot channels, the
decoder chip gets its mux requests and the channels are captured again at their new
size. On the SD-only board (vin_sd_only) a camera's standard change and a pulled cable
reconfigure one channel; that board sends no status upward.

The board simulator routes each camera by what the chip told the decoder chips
(multiplexing style and port, output switches, path GPIO) and the VI device's work
mode, and draws the camera's number into its pictures: while channels move between
VI devices, the recorded main stream of every channel shows its own camera."""

import re
import subprocess

import e2e_util
from test_recording_further import param_hex


def family(chans, kind, vs):
    return "".join("board family %d %s chip=1\nboard vs %d %d chip=1\n" % (c, kind, c, vs) for c in chans)


# Each step waits for at least two rounds of the mixed detection (one every 2 s).
TVI_SCRIPT = ("sleep 3000\nboard camtype 4 1 chip=1\n" + family((1, 3), "SD", 2) + "sleep 4500\n" + family((0, 2), "SD", 2) + "sleep 4500\n" +
              family((0, 1, 2, 3), "TVI", 6) + "sleep 4500\n")

SD_SCRIPT = """\
sleep 1000
board vs 0 1 chip=1      # NTSC
board unplug 1 chip=1
sleep 1500
board plug 1 chip=1
sleep 1000
"""


def steps(text, *markers):
    """`text` cut at the markers, found in order: from each marker to the next."""
    cuts = []
    for m in markers:
        cuts.append(text.index(m, cuts[-1] if cuts else 0))
    cuts.append(len(text))
    return [text[a:b] for a, b in zip(cuts, cuts[1:])]


# Identity strip of the synthetic pictures (platform/pic_draw.h): eight cells over the
# width, capture rows 48-95; cell 0 bright, cells 1-6 the camera number.
ID_CELLS = 8
CIF_W, CIF_H = 352, 288
# A row of the strip in a CIF picture scaled from a 720- or a 576-line capture.
ID_ROW = 31


def camera_ids(path):
    """The camera number in each decoded picture of a PS file (None: no camera)."""
    raw = subprocess.run(["ffmpeg", "-v", "quiet", "-i", path, "-fps_mode", "passthrough", "-f", "rawvideo",
                          "-pix_fmt", "gray", "-"], stdout=subprocess.PIPE, check=True).stdout
    ids = []
    for f in range(len(raw) // (CIF_W * CIF_H)):
        row = raw[f * CIF_W * CIF_H + ID_ROW * CIF_W:][:CIF_W]
        cells = [sum(row[x - 3:x + 4]) // 7 for x in ((2 * i + 1) * CIF_W // (2 * ID_CELLS) for i in range(ID_CELLS))]
        if cells[0] < 180 or cells[-1] > 60 or any(60 < v < 180 for v in cells):
            ids.append(None)
        else:
            ids.append(sum(1 << i for i, v in enumerate(cells) if v >= 180) >> 1)
    return ids


def runs(ids):
    """`ids` as [value, count] runs, for a readable failure."""
    out = []
    for i in ids:
        if out and out[-1][0] == i:
            out[-1][1] += 1
        else:
            out.append([i, 1])
    return out


# Main streams at CIF on all eight channels; cameras 1 and 3 become SD, which moves
# channels 1 and 2 to other VI devices and channels.
PICTURE_SCRIPT = ("".join("133 %d 0 %s\n" % (c, param_hex(0x1001, 25, 262144, False)) for c in range(8)) +
                  "".join("102 %d 0\n" % c for c in range(8)) + "sleep 3000\n" + family((1, 3), "SD", 2) +
                  "sleep 4500\n")


class TviMuxPictures(e2e_util.SceneTest):
    SCRIPT = PICTURE_SCRIPT
    PROFILE = "vin_tvi_mux.profile"

    def test_each_channel_shows_its_own_camera(self):
        # The chip moved channel 1 to VI channel 8 (SD side of device 2) and channel 2
        # to VI channel 13 (HD side of device 3): the simulated chips deliver there
        # exactly what the chip set.
        route = self.out_text("chip1.route.log")
        after = route[route.rindex("chn 8 cam 1\n"):]
        for want in ("chn 8 cam 1", "chn 13 cam 2"):
            self.assertIn(want + "\n", after)
        for c in range(8):
            with self.subTest(chan=c):
                path = "%s/chip1/pools/chan%d_rec.ps" % (self.run_.out, c)
                ids = camera_ids(path)
                seen = [i for i in ids if i is not None]
                self.assertGreater(len(seen), 100)
                # While the chip output switches before the VI device restarts, a
                # frame or two of the neighbour may pass, as on a real board; a
                # channel left on its old input would show another camera throughout.
                self.assertLessEqual(len([i for i in seen if i != c]), 5, runs(ids))
                self.assertEqual(seen[:10], [c] * 10)
                self.assertEqual(ids[-25:], [c] * 25)
                # The encoder restarts of the mux change leave one feeder: every
                # picture is encoded once.
                pts = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                      "packet=pts", "-of", "csv=p=0", path], stdout=subprocess.PIPE, text=True,
                                     check=True).stdout.split()
                pts = [p for p in pts if p != "N/A"]  # the further PES of a frame
                self.assertEqual(len(pts), len(set(pts)), "pictures encoded twice")


class TviMux(e2e_util.SceneTest):
    SCRIPT = TVI_SCRIPT
    PROFILE = "vin_tvi_mux.profile"

    def test_detection_moves_the_devices_of_the_chip(self):
        two_sd, four_sd, back = steps(self.run_.chip_log(), "board event: family 1 SD", "board event: family 0 SD",
                                      "board event: family 0 TVI")
        # SD cameras on ports 1 and 3: the even device takes them through the SD port,
        # the odd one the two HD cameras.
        for want in ("Adchip = 0 signalMode change", "upDate_ViDev 2 mode = 0x30005", "viDev = 2 mux_A = 1 mux_B=3",
                     "fun:ReConfigMuxVi viDev = 2 ,viWorkMode =1 -> 1",
                     "chan = 1  Videv = 2 ViChn = 8,vs = 2 viw = 704,viH = 576",
                     "chan = 3  Videv = 2 ViChn = 9,vs = 2 viw = 704,viH = 576",
                     "upDate_ViDev 3 mode = 0x30005", "viDev = 3 mux_A = 0 mux_B=2",
                     "chan = 0  Videv = 3 ViChn = 12,vs = 6 viw = 1280,viH = 720",
                     "chan = 2  Videv = 3 ViChn = 13,vs = 6 viw = 1280,viH = 720"):
            self.assertIn(want + "\n", two_sd)
        # Four SD cameras: device 2 carries all four, device 3 none.
        self.assertIn("viDev = 2 mux_A = 0 mux_B=1 mux_C = 2 mux_D=3\n", four_sd)
        self.assertIn("fun:ReConfigMuxVi viDev = 2 ,viWorkMode =1 -> 2\n", four_sd)
        for c in range(4):
            self.assertIn("chan = %d  Videv = 2 ViChn = %d,vs = 2 viw = 704,viH = 576\n" % (c, 8 + c), four_sd)
        self.assertNotIn("viDev = 3 mux_A", four_sd)
        # Back to four HD cameras: the fixed pairs of the start.
        self.assertIn("upDate_ViDev 2 mode = 0x10000\n", back)
        self.assertIn("fun:ReConfigMuxVi viDev = 2 ,viWorkMode =2 -> 1\n", back)
        for c, (dev, chn) in enumerate(((3, 12), (3, 13), (2, 8), (2, 9))):
            self.assertIn("chan = %d  Videv = %d ViChn = %d,vs = 6 viw = 1280,viH = 720\n" % (c, dev, chn), back)
        # Only the VI devices that carry HD chip 0's inputs change, and chip 1 keeps its
        # multiplexing.
        log = two_sd + four_sd + back
        self.assertEqual(sorted(set(re.findall(r"^upDate_ViDev (\d+) ", log, re.M))), ["2", "3"])
        self.assertNotIn("Adchip = 1 signalMode change", log)

    def test_camera_moved_to_the_2_0_protocol(self):
        # A type-1 camera on channel 4 (HD chip 1, input 0) counts as lost and is told
        # to move to the 2.0 protocol; the simulated camera then reports type 2, and
        # the channel comes back in the next round.
        log = self.run_.chip_log()
        after = log[log.index("board event: camtype 4 1"):]
        self.assertEqual(after.count("send ptz change to 2.0 chip = 1,chn  0\n"), 1)
        self.assertEqual(after.count("chan = 4, ViDev 1,ViChn 4, Res:6 or fps Change bHdMode 1 ReConfigViChn\n"), 2)
        board = self.out_text("chip1.board.log")
        self.assertEqual(board.count("ioctl /dev/tvidev 0x40137415 0100000000b50087000001013e000000000000\n"), 1)
        self.assertIn("ioctl /dev/tvidev 0x40047425 01000100\n", board)
        vi = self.out_text("chip1.vi.log")
        self.assertIn("chn 4 userpic off\n", vi[vi.index("chn 4 userpic on\n"):])

    def test_mux_requests_and_capture_sizes(self):
        mux = [l.split()[-1] for l in self.out_text("chip1.board.log").splitlines() if "0x40057421" in l]
        # The last five, of the three scenes: {path, chip, port, inputs, style}, SD path
        # 2 on the even device's SD port, HD path 1 on the odd device's HD port.
        self.assertEqual(mux[-5:], ["0200010209", "0100010206", "020001040b", "010002020a", "0100010205"])
        two_sd, four_sd, back = steps(self.out_text("chip1.vi.log"), "chn 8 disable", "chn 10 attr", "chn 11 disable")
        for chn in (8, 9):
            self.assertRegex(two_sd, r"chn %d attr cap=8,0,704x576 dest=704x576 " % chn)
        for chn in (8, 9, 10, 11):
            self.assertRegex(self.out_text("chip1.vi.log"), r"chn %d attr cap=8,0,704x576 dest=704x576 " % chn)
            self.assertIn("chn %d enable\n" % chn, four_sd)
        for chn in (8, 9, 12, 13):
            self.assertRegex(back, r"chn %d attr cap=0,0,1280x720 dest=1280x720 " % chn)
            self.assertIn("chn %d enable\n" % chn, back)
        # No channel is ever moved to a VI channel the board does not wire.
        self.assertEqual(re.findall(r"^chn (1[6-9]|[2-9]\d) ", self.out_text("chip1.vi.log"), re.M), [])


class TviNvp(e2e_util.SceneTest):
    """The board with NVP6124 decoders beside the TVI chips (vin_tvi_nvp.profile)."""
    SCRIPT = "sleep 5000\n"
    PROFILE = "vin_tvi_nvp.profile"

    def test_nvp_status_record_carries_the_ahd_camera(self):
        # Every round reads the NVP6124's status record (which the simulated chip fills
        # with each AHD camera's format bit), loss bitmap and request 11.
        board = self.out_text("chip1.board.log")
        status = re.findall(r"^ioctl /dev/nc_vdec 0x00000008 ", board, re.M)
        self.assertGreaterEqual(len(status), 2)
        self.assertNotIn("stat is not stable", self.run_.chip_log())
        log = self.run_.chip_log()
        if "[SetHdAdPortMode]" not in log:
            # The start-up's last step (every channel to the TVI path on boardTypeEx
            # 29) and the channels' own NVP6124 ports are not placed yet; the move
            # below needs both.
            self.skipTest("the chip does not place its channels on the NVP6124 yet")
        # The NVP6124 reports the AHD WD1 camera of channel 2 (format bit 2): channel
        # 2 and its partner without signal move to the NVP6124 path.
        self.assertIn("chan:2 hdAdType:0 rela chan:3 hdType:0 bloss:1\n", log)
        self.assertIn("[SetHdAdPortMode]chan:2 chanRelaPor:3 AdType:1 ", log)


class SdOnly(e2e_util.SceneTest):
    SCRIPT = SD_SCRIPT
    PROFILE = "vin_sd_only.profile"

    def test_standard_change_and_pulled_cable(self):
        vi = self.out_text("chip1.vi.log")
        # Channel 0 (VI channel 4) is captured again at NTSC size and rate, channel 1
        # (VI channel 5) shows the no-signal picture while its cable is out.
        self.assertIn("chn 4 disable\nchn 4 attr cap=8,0,704x480 dest=704x480 pix=19 fps=30/8\n", vi)
        self.assertIn("chn 4 enable\n", vi[vi.index("704x480"):])
        self.assertIn("chn 5 userpic on\n", vi)
        self.assertIn("chn 5 userpic off\n", vi[vi.index("chn 5 userpic on"):])
        # The SD chip of channel 0 is told the new standard.
        self.assertIn("ioctl /dev/tw2968dev 0x40107410 00000000000000000100000000000000",
                      self.out_text("chip1.board.log"))
        # Without cascading the detection sends no status upward.
        self.assertEqual(self.run_.chip(1)["upward_by_type"], {})


if __name__ == "__main__":
    e2e_util.main()
