"""Display outputs on the first chip: a 2x2 layout of four cameras on display 0, the
host's GUI in a menu area and the cursor over it, then output-mode and CVBS-standard
changes, each seen in the PNG screenshots that hostemu asks for; and the start of the
SD-only and HDMI-transmitter boards by their logs."""

import json
import math
import os
import shutil
import struct
import tempfile
import unittest
import zlib

import e2e_util as u

CAM_W, CAM_H = 1280, 720  # the 720p25 cameras of display_pos0.profile
GRID = [(0, 0), (960, 0), (0, 540), (960, 540)]
GUI_X, GUI_Y, GUI_W, GUI_H = 100, 100, 400, 200
HOLE = (150, 50, 100, 100)  # transparent part of the GUI picture (x, y, w, h)
CURSOR_X, CURSOR_Y = 1500, 800


def cam_luma(c, x, y):
    """Luma of camera c's picture: a ramp of its own direction per camera."""
    return 16 + [x * 200 // CAM_W, y * 200 // CAM_H, (CAM_W - 1 - x) * 200 // CAM_W,
                 (CAM_H - 1 - y) * 200 // CAM_H][c]


def write_cam(path, c):
    with open(path, "wb") as f:
        for y in range(CAM_H):
            f.write(bytes(cam_luma(c, x, y) for x in range(CAM_W)))
        f.write(b"\x80" * (CAM_W * CAM_H // 2))


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def write_gui_png(path):
    rows = []
    for y in range(GUI_H):
        row = bytearray(b"\0")
        for x in range(GUI_W):
            hx, hy, hw, hh = HOLE
            inside = hx <= x < hx + hw and hy <= y < hy + hh
            row += bytes((0, 0, 0, 0)) if inside else bytes((255, 0, 0, 255))
        rows.append(bytes(row))
    data = (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", GUI_W, GUI_H, 8, 6, 0, 0, 0)) +
            png_chunk(b"IDAT", zlib.compress(b"".join(rows))) + png_chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


def read_png(path):
    """(width, height, rows of RGB bytes) of an 8-bit RGB PNG."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, w, h = 8, b"", 0, 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and ctype == 2, (depth, ctype)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    stride = w * 3
    rows, prev = [], bytearray(stride)
    for y in range(h):
        ft = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = prev[i]
            c = prev[i - 3] if i >= 3 else 0
            if ft == 1:
                line[i] = (line[i] + a) & 255
            elif ft == 2:
                line[i] = (line[i] + b) & 255
            elif ft == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif ft == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return w, h, rows


def luma(rows, x, y):
    r, g, b = rows[y][3 * x:3 * x + 3]
    return 16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255


def window_psnr(rows, c, wx, wy, ww, wh, y0=0, step=4):
    """PSNR of a window of the screenshot (its lines from y0 on) against camera c
    scaled into it."""
    err, n = 0.0, 0
    for y in range(y0, wh, step):
        for x in range(0, ww, step):
            want = cam_luma(c, x * CAM_W // ww, y * CAM_H // wh)
            d = luma(rows, wx + x, wy + y) - want
            err += d * d
            n += 1
    mse = err / n
    return 99.0 if mse == 0 else 10 * math.log10(255 * 255 / mse)


def open_body(vo_chn, disp):
    return struct.pack("<9I", 0, 0, 0, 0, 0, vo_chn, disp, 0, 0)


SCRIPT = """\
sleep 800
109 0 4 grid:2x2
108 0 1 hex:{o0}
108 1 1 hex:{o1}
108 2 1 hex:{o2}
108 3 1 hex:{o3}
gui 0 gui.png
114 0 0 areas:{gx},{gy},{gw},{gh},7
cursor 0 {cx} {cy}
162 0 1
sleep 200
screenshot disp=0 name=quad
114 0 0 zeros:80
162 0 0
sleep 100
screenshot disp=0 name=hidden
109 0 99 zeros:1584
159 0 105
sleep 200
screenshot disp=0 name=sxga
159 0 107
sleep 200
screenshot disp=0 name=hd720
116 2 3
116 2 1
sleep 200
screenshot disp=2 name=ntsc
"""


class DisplayPos0(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        d = tempfile.mkdtemp(prefix="e2e-display-")
        cls.addClassCleanup(shutil.rmtree, d, True)
        with open(u.profile("display_pos0.profile")) as f:
            prof = f.read()
        for c in range(4):
            path = os.path.join(d, "cam%d.nv12" % c)
            write_cam(path, c)
            prof = prof.replace("chn=%d family=TVI vs=6\n" % c, "chn=%d family=TVI vs=6 yuv=%s fmt=nv12\n" % (c, path))
        write_gui_png(os.path.join(d, "gui.png"))
        with open(os.path.join(d, "display.profile"), "w") as f:
            f.write(prof)
        script = SCRIPT.format(o0=open_body(0, 0).hex(), o1=open_body(1, 0).hex(), o2=open_body(2, 0).hex(),
                               o3=open_body(3, 0).hex(), gx=GUI_X, gy=GUI_Y, gw=GUI_W, gh=GUI_H,
                               cx=CURSOR_X, cy=CURSOR_Y)
        with open(os.path.join(d, "display.script"), "w") as f:
            f.write(script)
        env = dict(os.environ, DSPMEDIA_NO_RT="1")
        cls.run_ = u.run_hostemu(u._ClassCleanups(cls), "--script", os.path.join(d, "display.script"),
                                 "--hold-ms", "200", prof=os.path.join(d, "display.profile"), env=env)
        cls.shots = {}

    def setUp(self):
        self.assertEqual(self.run_.returncode, 0, self.run_.describe())

    def shot(self, name):
        if name not in self.shots:
            self.shots[name] = read_png(os.path.join(self.run_.out, "chip1", "screens", name + ".png"))
        return self.shots[name]

    def test_each_camera_in_its_quadrant_with_gui_and_cursor(self):
        w, h, rows = self.shot("quad")
        self.assertEqual((w, h), (1920, 1080))
        for c, (x, y) in enumerate(GRID):
            # Below the GUI area and away from the cursor: the window's lower half.
            self.assertGreaterEqual(window_psnr(rows, c, x, y, 960, 540, y0=320), 30.0, c)
        # The opaque GUI pixels are red; its transparent hole shows camera 0.
        r, g, b = rows[GUI_Y + 10][3 * (GUI_X + 10):3 * (GUI_X + 10) + 3]
        self.assertGreater(r, 200)
        self.assertLess(g, 40)
        hx, hy = GUI_X + HOLE[0] + 50, GUI_Y + HOLE[1] + 50
        self.assertAlmostEqual(luma(rows, hx, hy), cam_luma(0, hx * CAM_W // 960, hy * CAM_H // 540), delta=3)
        # The built-in arrow: a white inside with a black outline at its left edge.
        self.assertGreater(luma(rows, CURSOR_X + 3, CURSOR_Y + 10), 220)
        self.assertLess(luma(rows, CURSOR_X, CURSOR_Y + 10), 20)

    def test_hidden_areas_show_the_video_again(self):
        w, h, rows = self.shot("hidden")
        self.assertGreaterEqual(window_psnr(rows, 0, 0, 0, 960, 540), 30.0)
        self.assertGreaterEqual(window_psnr(rows, 3, 960, 540, 960, 540), 30.0)

    def test_output_modes_rescale_the_windows(self):
        # A layout of more than 36 windows is refused and leaves the windows alone.
        self.assertIn("window count 99 above 36", self.run_.chip_log())
        w, h, rows = self.shot("sxga")
        self.assertEqual((w, h), (1280, 1024))
        self.assertGreaterEqual(window_psnr(rows, 1, 640, 0, 640, 512), 30.0)
        self.assertGreaterEqual(window_psnr(rows, 2, 0, 512, 640, 512), 30.0)
        w, h, rows = self.shot("hd720")
        self.assertEqual((w, h), (1280, 720))
        self.assertGreaterEqual(window_psnr(rows, 3, 640, 360, 640, 360), 30.0)

    def test_cvbs_standard_change(self):
        w, h, rows = self.shot("ntsc")
        self.assertEqual((w, h), (720, 480))
        log = self.run_.chip_log()
        self.assertIn("HostSetVoStandard: standard 3 is neither 1 nor 2", log)
        self.assertIn("standard=1\n", log)

    def test_summary_lists_the_screenshots(self):
        shots = self.run_.chip()["screenshots"]
        self.assertEqual([s["file"] for s in shots],
                         ["chip1/screens/%s.png" % n for n in ("quad", "hidden", "sxga", "hd720", "ntsc")])
        self.assertEqual(shots[0]["size"], "1920x1080")
        self.assertEqual(shots[4]["display"], 2)
        self.assertEqual(shots[4]["size"], "720x480")

    def test_hdmi_fails_and_vga_runs(self):
        log = self.run_.chip_log()
        self.assertIn("HI_MPI_HDMI_Init err = 0xa028800a", log)
        self.assertIn("HI_MPI_HDMI_Open err = 0xa028800a", log)
        vo = u.read_text(os.path.join(self.run_.out, "chip1.vo.log"))
        self.assertIn("dev 0 pub intf=0x4 sync=10", vo)
        self.assertIn("dev 0 enable", vo)


class DisplayBoards(unittest.TestCase):
    def run_board(self, prof):
        run = u.run_hostemu(self, "--hold-ms", "300", prof=prof, env=dict(os.environ, DSPMEDIA_NO_RT="1"))
        self.assertEqual(run.returncode, 0, run.describe())
        return run, u.read_text(os.path.join(run.out, "chip1.vo.log"))

    def test_sd_board_starts_devices_0_and_3(self):
        run, vo = self.run_board("display_sd.profile")
        self.assertIn("dev 0 pub intf=0x4", vo)
        self.assertIn("dev 3 pub intf=0x1 sync=0", vo)
        self.assertNotIn("dev 1 enable", vo)
        self.assertNotIn("dev 2 enable", vo)
        self.assertIn("gfx 1 bind dev 3", vo)  # the one cursor layer starts on the CVBS display

    def test_transmitter_board(self):
        run, vo = self.run_board("display_hdmitx.profile")
        self.assertIn("dev 0 pub intf=0x24", vo)
        self.assertIn("dev 1 pub intf=0x10", vo)
        board = u.read_text(os.path.join(run.out, "chip1.board.log"))
        self.assertIn("sii9024 ioctl 0x40107400 01 00 00 00 72 00 00 00 0a 00 00 00 00 00 00 00", board)
        log = run.chip_log()
        self.assertIn("HI_MPI_HDMI_Init err = 0xa028800a", log)


if __name__ == "__main__":
    u.main()
