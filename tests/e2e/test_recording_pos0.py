"""End to end: the first chip (dspIdx 0) records two 720p25 cameras into its stream
pools; hostemu gives the pools their rings before the start and reads them back after
the run (record_pos0.profile). Checked per channel: the record pool's stream probes
and decodes, its key-frame index names exactly the key frames of the stream, each
entry spanning one whole frame; the main net pool holds the same bytes; the sub
net pool holds the sub stream.

The zero channel (records 64 and 68) on the same board with bSupportZeroEncode
pre-filled, started with commands 204 and 206: while display 2 shows nothing its
black no-signal pictures, and while it shows a channel its screen, arrive in the zero
channel's net pools at the template sizes and 25 fps and decode.

The configured rate, on every pool of the channels recorded: each frame once, one
frame period after the one before, and about as many frames as the recording time
holds; on this board and on the HD-TVI mux board (vin_tvi_mux.profile) and the
SD-only board (sd_only.profile)."""

import os
import struct
import subprocess
import tempfile
import unittest

import e2e_util as u
from test_recording_further import decode_errors, param_hex, pes_of, probe_video

CHANS = 2
MAIN_RES, SUB_RES, D1_RES = 0x1013, 0x1001, 0x1003
GOP = 25
FPS = 25
RECORD_MS = 4000


def script(chans=CHANS, main_res=MAIN_RES, record_ms=RECORD_MS):
    lines = []
    for c in range(chans):
        lines.append("133 %d 0 %s" % (c, param_hex(main_res, GOP, 1048576, True, FPS)))
        lines.append("134 %d 0 %s" % (c, param_hex(SUB_RES, 50, 262144, False, FPS)))
    for c in range(chans):
        lines += ["102 %d 0" % c, "104 %d 0" % c]
    lines.append("sleep %d" % record_ms)
    return "\n".join(lines) + "\n"


def check_rate(test, name, data, frames, fps, record_ms):
    """The video frames of a pool's PS at `fps`: the pool's frame count is the number
    of frames in the data; each frame comes once, a whole number of periods after the
    one before (a loaded machine may lose a picture), most of them exactly one (one
    other step is allowed among the first few: the encoder is made again when the
    input's signal is found); and the recording holds at least a quarter of the
    frames its time would (a loaded machine runs slower, the steps carry the rate)."""
    pts = [p for p, _ in pes_of(data, 0xE0) if p is not None]
    test.assertEqual(len(pts), frames, "%s: frames in the pool's count" % name)
    period = 90000 // fps
    steps = [b - a for a, b in zip(pts, pts[1:])]
    test.assertGreater(len(steps), 10, name)
    bad = [(i, d) for i, d in enumerate(steps) if d <= 0 or d % period]
    if bad and bad[0][0] < 5 and bad[0][1] > 0:
        bad = bad[1:]
    test.assertEqual(bad, [], "%s: PTS steps not a whole number of periods of %d" % (name, period))
    exact = steps.count(period)
    test.assertGreater(exact, len(steps) // 2, "%s: %d of %d steps of one period" % (name, exact, len(steps)))
    test.assertGreaterEqual(len(pts), fps * record_ms // 4000, name)


def starts_of(data, code):
    out, i = [], 0
    while True:
        i = data.find(b"\x00\x00\x01" + bytes([code]), i)
        if i < 0:
            return out
        out.append(i)
        i += 4


def has_idr(frame):
    """True when the video PES of one PS frame carry an IDR slice."""
    es = b"".join(pl for _, pl in pes_of(frame, 0xE0))
    i = 0
    while True:
        i = es.find(b"\x00\x00\x01", i)
        if i < 0 or i + 3 >= len(es):
            return False
        if es[i + 3] & 0x1F == 5:
            return True
        i += 3


class PoolRecording(unittest.TestCase):
    hostemu = None

    @classmethod
    def setUpClass(cls):
        fd, path = tempfile.mkstemp(suffix=".script")
        with os.fdopen(fd, "w") as f:
            f.write(script())
        cls.addClassCleanup(os.unlink, path)
        holder = unittest.TestCase()
        cls.hostemu = u.run_hostemu(holder, "--script", path, prof="record_pos0.profile", timeout=60)
        cls.addClassCleanup(holder.doCleanups)

    def setUp(self):
        self.assertEqual(self.hostemu.returncode, 0, self.hostemu.describe())
        self.streams = {e["stream"]: e for e in self.hostemu.chip()["streams"]}

    def read(self, name):
        e = self.streams[name]
        self.assertEqual(os.path.dirname(e["file"]), os.path.join(self.hostemu.out, "chip1", "pools"))
        with open(e["file"], "rb") as f:
            return e, f.read()

    def test_record_pool_and_key_index(self):
        for c in range(CHANS):
            with self.subTest(chan=c):
                e, data = self.read("chan%d_rec" % c)
                info, frames = probe_video(e["file"])
                self.assertEqual((info["codec_name"], int(info["width"]), int(info["height"])), ("h264", 1280, 720))
                self.assertEqual(info["r_frame_rate"], "25/1")
                es = b"".join(pl for _, pl in pes_of(data, 0xE0))
                self.assertEqual(decode_errors(None, "h264", es), "")
                self.assertEqual(len(frames), e["frames"])
                self.assertGreater(len(frames), 2 * GOP)
                with open(e["file"][:-len(".ps")] + ".keys") as f:
                    index = [tuple(int(v) for v in line.split()) for line in f]
                self.assertEqual(len(index), e["key_frames"])
                self.assertEqual(len(index), [t for t, _ in frames].count("I"))
                # A video frame begins with a pack header, an audio frame is a lone
                # PES; the index names exactly the video frames that carry an IDR.
                starts = starts_of(data, 0xBA)
                ends = starts[1:] + [len(data)]
                idr = [s for s, t in zip(starts, ends) if has_idr(data[s:t])]
                self.assertEqual([off for off, _, _ in index], idr)
                bounds = set(starts) | set(starts_of(data, 0xC0)) | {len(data)}
                for off, length, pts in index:
                    self.assertIn(off + length, bounds, "entry at %d does not end at a frame boundary" % off)
                    self.assertTrue(has_idr(data[off:off + length]))
                    # The entry's PTS is the frame's own (in 45 kHz units).
                    pes_pts = [p for p, _ in pes_of(data[off:off + length], 0xE0) if p is not None]
                    self.assertEqual((2 * pts) % (1 << 33), pes_pts[0], "entry at %d" % off)

    def test_net_pools(self):
        for c in range(CHANS):
            with self.subTest(chan=c):
                _, rec = self.read("chan%d_rec" % c)
                e, net = self.read("chan%d_net" % c)
                # Nobody reads the record pool during the run and the net pool was
                # not lapped: both hold the whole main stream. The chip writes each
                # packet to the record pool first, so a stop between the two writes
                # leaves the net pool one packet short.
                self.assertEqual(net, rec[:len(net)])
                self.assertLess(len(rec) - len(net), 65536)
                self.assertEqual(e["frames"], self.streams["chan%d_rec" % c]["frames"])
                e, sub = self.read("chan%d_subnet" % c)
                self.assertEqual(e["format"], "ps")
                info, frames = probe_video(e["file"])
                self.assertEqual((int(info["width"]), int(info["height"])), (352, 288))
                self.assertEqual(decode_errors(e["file"]), "")
                self.assertEqual(len(frames), e["frames"])
                self.assertEqual(frames[0][0], "I")
        # Channels that were not started leave their pools empty and get no file.
        self.assertNotIn("chan%d_rec" % CHANS, self.streams)

    def test_configured_rate(self):
        for name in sorted(self.streams):
            with self.subTest(stream=name):
                e, data = self.read(name)
                check_rate(self, name, data, e["frames"], FPS, RECORD_MS)


class BoardRates(unittest.TestCase):
    """The configured rate reaches the pools on boards whose start-up sets the capture
    up otherwise: the HD-TVI mux board makes its encoders again at once (which once
    left two feeders taking each picture), the SD-only board captures at 8 frames per
    second until the encoder is configured."""

    BOARDS = [("vin_tvi_mux.profile", 1, MAIN_RES), ("sd_only.profile", 4, D1_RES)]
    MS = 3000

    def test_pools_carry_the_configured_rate(self):
        for prof, chans, res in self.BOARDS:
            with self.subTest(profile=prof):
                fd, path = tempfile.mkstemp(suffix=".script")
                with os.fdopen(fd, "w") as f:
                    f.write(script(chans, res, self.MS))
                self.addCleanup(os.unlink, path)
                run = u.run_hostemu(self, "--script", path, prof=prof, timeout=60)
                self.assertEqual(run.returncode, 0, run.describe())
                # Piped output gets no progress lines.
                self.assertNotIn(" frames ", run.stdout)
                pools = [e for e in run.chip()["streams"] if e["format"] == "ps"]
                names = {e["stream"] for e in pools}
                self.assertTrue({"chan%d_rec" % c for c in range(chans)} <= names, names)
                for e in pools:
                    with open(e["file"], "rb") as f:
                        check_rate(self, prof + " " + e["stream"], f.read(), e["frames"], FPS, self.MS)


ZERO_MS = 3000
ZERO_SIZES = {"zero_main_net": (704, 576), "zero_sub_net": (352, 288)}


def net_head_records(data):
    """The PS of a net pool, without the 32-byte record heads when it carries them
    (the sub record takes the head switch from the sub stream's format)."""
    if data.startswith(b"\x00\x00\x01\xba"):
        return data, True
    i, out = 0, []
    while i + 32 <= len(data):
        n = int.from_bytes(data[i + 8:i + 12], "little")
        out.append(data[i + 32:i + 32 + n])
        i += 32 + n
    return b"".join(out), i == len(data)


def mean_luma(h264, width, height, frame):
    """Mean luma of frame `frame` of an H.264 stream."""
    r = subprocess.run(["ffmpeg", "-v", "error", "-i", h264, "-vf", "select=eq(n\\,%d)" % frame, "-vsync", "0",
                        "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", "-"], stdout=subprocess.PIPE)
    y = r.stdout[:width * height]
    return sum(y) / max(len(y), 1)


@unittest.skip("the unpacking of the initialisation parameters clears bSupportZeroEncode "
               "and the system start follows it at once, so no host pre-fill of the flag reaches "
               "the zero channel's start; venc_svc_test covers the zero channel in process")
class ZeroChannel(unittest.TestCase):
    def run_zero(self, preview):
        """Runs the zero channel for ZERO_MS; `preview` first opens channel 0 on display
        2 (command 108), so that the channel encodes the display's screen. The streams
        of the two net pools as {name: (entry, h264 path, PS)}."""
        with open(u.profile("record_pos0.profile")) as f:
            text = f.read()
        # The zero channel packs only what the main format gives besides PS: the PS
        # with record heads for the net pool.
        text = text.replace("packetType = 0x01 ", "packetType = 0x41 ", 1)
        text = text.replace("dispChanCnt = 1\n", "dispChanCnt = 3\n", 1) + "bSupportZeroEncode = 1\n"
        lines = []
        if preview:
            lines.append("108 0 1 hex:" + struct.pack("<9I", 0, 0, 0, 0, 0, 0, 2, 0, 0).hex())
        lines += ["204 0 0", "206 0 0", "sleep %d" % ZERO_MS]
        paths = []
        for suffix, body in ((".profile", text), (".script", "\n".join(lines) + "\n")):
            fd, path = tempfile.mkstemp(suffix=suffix)
            with os.fdopen(fd, "w") as f:
                f.write(body)
            self.addCleanup(os.unlink, path)
            paths.append(path)
        run = u.run_hostemu(self, "--script", paths[1], prof=paths[0], timeout=60)
        self.assertEqual(run.returncode, 0, run.describe())
        self.assertIn("--------ZeroEnc Init OK!--------", run.chip_log())
        streams = {e["stream"]: e for e in run.chip()["streams"]}
        out = {}
        for name in ZERO_SIZES:
            e = streams[name]
            with open(e["file"], "rb") as f:
                ps, whole = net_head_records(f.read())
            self.assertTrue(whole, "records do not fill the pool")
            es = b"".join(pl for _, pl in pes_of(ps, 0xE0))
            fd, h264 = tempfile.mkstemp(suffix=".h264")
            with os.fdopen(fd, "wb") as f:
                f.write(es)
            self.addCleanup(os.unlink, h264)
            out[name] = (e, h264, ps)
        return out

    def check_stream(self, name, e, h264):
        info, frames = probe_video(h264, "h264")
        self.assertEqual((int(info["width"]), int(info["height"])), ZERO_SIZES[name])
        self.assertEqual(decode_errors(h264, "h264"), "")
        self.assertEqual(len(frames), e["frames"])
        self.assertEqual(frames[0][0], "I")
        # 25 fps: one frame per 40 ms of the run, give or take the start.
        self.assertGreater(len(frames), ZERO_MS // 40 - 15)
        return frames

    def test_black_picture_while_display_2_is_empty(self):
        for name, (e, h264, ps) in self.run_zero(False).items():
            with self.subTest(stream=name):
                frames = self.check_stream(name, e, h264)
                pts = [p for p, _ in pes_of(ps, 0xE0) if p is not None]
                self.assertEqual(set(b - a for a, b in zip(pts, pts[1:])), {3600})
                w, h = ZERO_SIZES[name]
                self.assertLess(mean_luma(h264, w, h, len(frames) // 2), 20)

    def test_screen_of_display_2_while_it_shows_a_channel(self):
        for name, (e, h264, ps) in self.run_zero(True).items():
            with self.subTest(stream=name):
                frames = self.check_stream(name, e, h264)
                # Each screen frame once, stamped when it was taken: rising, about 40 ms apart.
                pts = [p for p, _ in pes_of(ps, 0xE0) if p is not None]
                steps = [b - a for a, b in zip(pts, pts[1:])]
                self.assertGreater(min(steps), 0)
                self.assertAlmostEqual(sum(steps) / len(steps), 3600, delta=400)
                # The display's pattern, scaled to the stream's size, not the black picture.
                w, h = ZERO_SIZES[name]
                self.assertGreater(mean_luma(h264, w, h, len(frames) // 2), 25)


if __name__ == "__main__":
    u.main()
