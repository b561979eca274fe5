"""Video input start-up on four boards: the simulated decoder-chip requests, the bind
graph and the input records match the board tables, pictures of the expected size
and rate reach the VPSS group ports, and command 177 reaches the SD decoder chip."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

import e2e_util
from e2e_util import run_hostemu


def read(run, name):
    return e2e_util.read_text(os.path.join(run.out, name))


def vi_binds(run, name):
    """The bind log without the encoders' binds: those into encoder groups (module 6)
    and those into the VPSS groups of the main encoders' own."""
    lines = read(run, name).splitlines()
    main_src, sub_src = set(), set()
    for l in lines:
        src, _, dst = l.removeprefix("bind ").partition(" -> ")
        if dst.startswith("6/") and src.startswith("8/"):
            grp = "8/%s/0" % src.split("/")[1]
            (main_src if int(dst.split("/")[1]) < 32 else sub_src).add(grp)
    enc_vpss = main_src - sub_src  # a main encoder's own group, not the channel's main group
    return [l for l in lines if "-> 6/" not in l and l.partition(" -> ")[2] not in enc_vpss]


def viparam(run):
    recs = {}
    for line in read(run, "chip1.viparam.txt").splitlines():
        fields = dict(kv.split("=", 1) for kv in line.split() if "=" in kv)
        recs[int(fields["chan"])] = fields
    return recs


def port_frames(run, grp, port):
    lines = read(run, "vpss%d.%d.txt" % (grp, port)).splitlines()
    return [tuple(int(v) for v in l.split()) for l in lines if not l.startswith("error")]


def start(test, prof, dump="", script=None, hold="1500"):
    env = dict(os.environ, DSPMEDIA_NO_RT="1", DSPMEDIA_VPSS_DUMP=dump)
    extra = ["--hold-ms", hold]
    if script:
        d = tempfile.mkdtemp(prefix="e2e-vin-")
        test.addCleanup(shutil.rmtree, d, True)
        path = os.path.join(d, "cmds.txt")
        with open(path, "w") as f:
            f.write(script)
        extra += ["--script", path]
    run = run_hostemu(test, *extra, prof=prof, env=env)
    test.assertEqual(run.returncode, 0, run.describe())
    return run


class VinStartup(unittest.TestCase):
    def check_rate(self, frames, w, h, fps):
        self.assertGreaterEqual(len(frames), 5, frames)
        for f in frames:
            self.assertEqual((f[0], f[1]), (w, h))
        # Pictures on the frame grid (PTS in microseconds) with the time reference
        # counting two per frame. The dump may miss a picture on a loaded machine:
        # then both advance by the same number of frames.
        period = 1000000 // fps
        for a, b in zip(frames, frames[1:]):
            steps, odd = divmod(b[3] - a[3], 2)
            self.assertEqual(odd, 0, (a, b))
            self.assertGreaterEqual(steps, 1, (a, b))
            self.assertAlmostEqual(b[4] - a[4], steps * period, delta=2 * steps)

    def test_cascade_further_chip_with_tw2964(self):
        run = start(self, "vin_cascade_tw2964.profile", dump="0.0,1.2")
        log = read(run, "chip1.board.log").splitlines()
        # The start-up probe's I2C requests come first, before the chip runs: it
        # finds the TP2823 and the TW2964 and loads both drivers.
        vp = run.chip(1)["vinprobe"]
        self.assertEqual([vp[k] for k in ("exit", "tp2802", "tp2806", "tp2823", "tw2964")], [0, 0, 0, 1, 1])
        self.assertEqual(vp["insmod"], ["insmod extdrv/tp2823.ko gpioType=2 ProcductType=0 bSupportSD=1",
                                        "insmod extdrv/tw2964.ko"])
        self.assertEqual(log[0], "open /dev/i2c")
        log = log[log.index("close /dev/i2c") + 1:]
        want = [
            "open /dev/tp2802dev",
            "ioctl /dev/tp2802dev 0x4001741f 00",  # build, for the system start
            "ioctl /dev/tp2802dev 0x4001741f 00",  # and again by the TP28xx start-up
            "open /dev/tw2964dev",
            "ioctl /dev/tw2964dev 0x40087407 0000000002000000",
            "ioctl /dev/tw2964dev 0xc044740f 00000000" + "02000000" * 8 + "00000000" * 8,
        ] + ["ioctl /dev/tw2964dev 0x40107410 00000000%02x0000000200000000000000" % p for p in range(4)] + [
            "ioctl /dev/tw2964dev 0x40087409 0000000003000000",
        ]
        # The start-up's requests come first; the detection threads' follow.
        self.assertEqual(log[:len(want)], want)
        # Channels 0-3 are this chip's: VI device 2i, VI channel 4i, one main group each.
        self.assertEqual(vi_binds(run, "chip1.bind.log")[:4],
                         ["bind 16/%d/%d -> 8/%d/0" % (2 * i, 4 * i, i) for i in range(4)])
        recs = viparam(run)
        for c in range(8):
            r = recs[c]
            self.assertEqual((r["ViDev"], r["ViChn"], r["vdachan"]), (str(2 * (c % 4)), str(4 * (c % 4)), str(4 * (c % 4))))
            self.assertEqual((r["vs"], r["bHdMode"], r["bLossSig"]), ("6", "1", "1"))
            self.assertEqual(r["ownerChip"], "1" if c < 4 else "2")
            self.assertEqual(r["mainVpssGrp"], str(c) if c < 4 else "0")
        # The build byte 2 is published as AD build code 4.
        self.assertIn("-------tpBuild:2---------", run.chip_log())
        self.check_rate(port_frames(run, 0, 0), 1280, 720, 25)
        # Channel 1's camera is 1080P_25HZ: the detection's first round restarts its
        # capture at that size.
        self.check_rate(port_frames(run, 1, 2), 1920, 1080, 25)

    def test_position0_chip(self):
        run = start(self, "vin_pos0.profile", dump="3.0")
        self.assertEqual(vi_binds(run, "chip1.bind.log")[:4],
                         ["bind 16/%d/%d -> 8/%d/0" % (2 * i, 4 * i, i) for i in range(4)])
        log = run.chip_log()
        # Position 0 with decode channels: the decode zoom group is the first free
        # one, then the live zoom group 80.
        self.assertIn("3-----------initvpss grp:4", log)
        self.assertIn("4-----------initvpss grp:80", log)
        self.assertTrue(log.index("4-----------initvpss grp:80") < log.index("[InitVi] init video input device"))
        recs = viparam(run)
        self.assertEqual([recs[c]["sdChipIdx"] for c in range(4)], ["1"] * 4)
        # A port of a camera that is not plugged in still gets pictures at the rate.
        self.check_rate(port_frames(run, 3, 0), 1280, 720, 25)

    def test_tvi_board_with_multiplexed_inputs(self):
        run = start(self, "vin_tvi_mux.profile", dump="1.0,1.1")
        binds = [(3, 12), (3, 13), (2, 8), (2, 9), (1, 4), (1, 5), (0, 0), (0, 1)]
        self.assertEqual(vi_binds(run, "chip1.bind.log")[:8],
                         ["bind 16/%d/%d -> 8/%d/0" % (d, c, i) for i, (d, c) in enumerate(binds)])
        log = read(run, "chip1.board.log").splitlines()
        mux = [l.split()[-1] for l in log if "0x40057421" in l]
        # Devices 0-3 as the board table lays them out (chip, port, style by parity),
        # then the four devices that carry no inputs.
        self.assertEqual(mux[:4], ["010102020a", "0101010205", "010002020a", "0100010205"])
        # The start-up's eight; the mix detection may add its own afterwards.
        self.assertGreaterEqual(len(mux), 8)
        gpio = [l.split()[-1] for l in log if "0x40025a01" in l]
        # The SD GPIO of devices 0-3 (row 8, bits 6, 3, 5, 4) driven to the inverse of level 0.
        self.assertEqual(gpio[:4], ["08e0", "08b0", "08d0", "08c0"])
        recs = viparam(run)
        self.assertEqual([(recs[c]["ViDev"], recs[c]["ViChn"]) for c in range(8)],
                         [(str(d), str(c)) for d, c in binds])
        self.assertEqual(recs[0]["bStaticMode"], "0")
        # Port 0 runs in user mode at the channel's size; the other ports show the
        # group's pre-scaled picture.
        self.check_rate(port_frames(run, 1, 0), 1280, 720, 25)
        self.check_rate(port_frames(run, 1, 1), 352, 240, 25)

    def test_sd_only_board_pictures_and_command_177(self):
        script = "177 0 0 hex:0001808080808004\n"
        run = start(self, "vin_sd_only.profile", dump="4.1", script=script)
        log = read(run, "chip1.board.log").splitlines()
        self.assertEqual(log[0], "open /dev/tp2802dev refused")
        self.assertIn("open /dev/tp2802dev fail", run.chip_log())
        swap = [4, 5, 6, 7, 0, 1, 2, 3]
        self.assertEqual(vi_binds(run, "chip1.bind.log")[:8],
                         ["bind 16/0/%d -> 8/%d/0" % (swap[i], i) for i in range(8)])
        recs = viparam(run)
        # The SD chip's answer: signal on every port but the unplugged one.
        self.assertEqual([recs[c]["bLossSig"] for c in range(8)], ["0", "0", "1"] + ["0"] * 5)
        self.assertEqual(recs[0]["capFps"], "8")
        # Command 177 on channel 0: side 0, chip 0, input 0, viMode 1, brightness
        # 128-128, contrast 128 x 0.78125, sharpness 128-80, saturation 128, hue
        # 128-128, noise filter 4.
        self.assertIn("ioctl /dev/tw2968dev 0x400a740a 00000001006430800004", log)
        # The capture's start-up rate of 8 lasts only until the encoder start-up sets it
        # from the main encoder's template (rate 0: the input's 25).
        frames = port_frames(run, 4, 1)
        self.check_rate(frames, 352, 288, 25)
        self.check_picture(run, 4, 1, frames[-1])

    def check_picture(self, run, grp, port, frame):
        ffmpeg = shutil.which("ffmpeg")
        if not ffmpeg:
            self.skipTest("ffmpeg is missing")
        w, h, _, timeref = frame[0], frame[1], frame[2], frame[3]
        src = os.path.join(run.out, "vpss%d.%d.yuv" % (grp, port))
        gray = subprocess.run([ffmpeg, "-v", "error", "-f", "rawvideo", "-pix_fmt", "nv12", "-s", "%dx%d" % (w, h),
                               "-i", src, "-vf", "extractplanes=y", "-f", "rawvideo", "-pix_fmt", "gray", "-"],
                              stdout=subprocess.PIPE, check=True).stdout
        self.assertEqual(len(gray), w * h)
        # The group pre-scales the 704 x 576 capture by half: picture (x, y) is
        # capture (2x, 2y). Below the band the capture is the diagonal gradient.
        for x, y in ((10, 100), (200, 150), (351, 287)):
            sx, sy = 2 * x, 2 * y
            self.assertEqual(gray[y * w + x], 16 + ((sx + sy) * 200 // 4096) % 200, (x, y))
        # In the band the box moves 8 capture pixels per frame.
        frame_no = timeref // 2
        box = ((frame_no * 8) % (704 - 32)) // 2
        self.assertEqual(gray[10 * w + box + 4], 200)
        self.assertEqual(gray[10 * w + (box + 40) % 300], 16)


if __name__ == "__main__":
    e2e_util.main()
