"""End to end: an input that loses its camera shows the host's no-signal bitmap.
The profile's channel parameter area carries a bitmap whose box is bright (luma
235); channel 0's camera is unplugged while it records, and the last picture of its
main stream shows the box centred on black."""

import os
import subprocess
import tempfile
import types
import unittest

import e2e_util as u
from test_recording_further import param_hex

MAIN_RES, WIDTH, HEIGHT = 0x1013, 1280, 720


def gray_frame(path, frame):
    """Luma of frame `frame` (negative: from the end) of a stream file."""
    r = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "gray", "-"],
                       stdout=subprocess.PIPE)
    n = WIDTH * HEIGHT
    frames = len(r.stdout) // n
    i = frame if frame >= 0 else frames + frame
    return r.stdout[i * n:(i + 1) * n] if 0 <= i < frames else b""


def mean(y, x0, y0, x1, y1):
    vals = [y[r * WIDTH + c] for r in range(y0, y1, 4) for c in range(x0, x1, 4)]
    return sum(vals) / len(vals)


class NoSignalPicture(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        d = tempfile.mkdtemp(prefix="e2e-nosig-")
        cls.addClassCleanup(lambda: subprocess.run(["rm", "-rf", d]))
        bmp = os.path.join(d, "chanparam.bin")
        with open(bmp, "wb") as f:
            f.write(bytes([235]) * 28160 + bytes([128]) * 14080)
        with open(u.profile("record_further_ts.profile")) as f:
            text = f.read()
        prof = os.path.join(d, "nosig.profile")
        with open(prof, "w") as f:
            f.write(text + "chanParamFile = %s\n" % bmp)
        script = os.path.join(d, "nosig.script")
        with open(script, "w") as f:
            f.write("133 0 0 %s\n102 0 0\nsleep 1500\nboard unplug 0\nsleep 2500\n"
                    % param_hex(MAIN_RES, 25, 2097152, False))
        owner = types.SimpleNamespace(addCleanup=cls.addClassCleanup)
        cls.run_ = u.run_hostemu(owner, "--script", script, prof=prof, timeout=180)

    def test_lost_input_shows_the_bitmap_centred(self):
        self.assertEqual(self.run_.returncode, 0, self.run_.describe())
        st = {(e["stream"], e["format"]): e for e in self.run_.chip()["streams"]}
        path = st[("chan0_main", "ts")]["file"]
        first, last = gray_frame(path, 0), gray_frame(path, -1)
        self.assertTrue(first and last, path)
        # The camera's pattern first; then the 704 x 576 picture scaled to 1280 x 720:
        # the 352 x 80 box at columns 320-960, rows 310-410, on black.
        self.assertGreater(mean(last, 400, 330, 880, 390), 200)
        for box in ((0, 0, 1280, 280), (0, 440, 1280, 720), (0, 330, 280, 390), (1000, 330, 1280, 390)):
            self.assertLess(mean(last, *box), 40, box)
        self.assertNotAlmostEqual(mean(first, 0, 0, 1280, 280), mean(last, 0, 0, 1280, 280), delta=5)


if __name__ == "__main__":
    u.main()
