"""End to end: a further chip with four 720p25 cameras records main and sub streams;
hostemu writes each stream to its own file by format, and every file is checked
with ffprobe (size, frame rate, GOP, PTS steps) and decoded by ffmpeg without a
word of complaint. The G.711 audio of the main streams decodes to the AI tone.

Three runs: PS main with RTP sub (record_further.profile), TS main (with PS) and
TS sub (record_further_ts.profile), and cloud-service PS main (with PS) and sub
(record_further_cloud.profile). In the first, encoder commands change at run time
channel 1's main picture size, channel 2's sub frame rate and channel 3's main GOP,
and ask channel 2's main stream for a key frame."""

import json
import os
import struct
import subprocess
import tempfile
import types
import unittest

import e2e_util as u

CHANS = 4
FRAME_90K = 3600  # 25 fps
MAIN = dict(res=0x1013, size=(1280, 720), gop=25)
SUB = dict(res=0x1001, size=(352, 288), gop=50)
RECORD_MS = 6000
HALF_GOP_MS = MAIN["gop"] * 40 // 2
CHANGED_GOP = 10
CHANGED_SIZE = dict(res=0x1010, size=(640, 480))  # channel 1 main: 720p to VGA
CHANGED_FPS = dict(fps=5, gop=5)                  # channel 2 sub: 25 to 5 fps
TONE_HZ = 1000
AUDIO_SUB_CHAN = 0  # its RTP sub stream carries the G.711 audio too


def param_hex(res, gop, bps, audio, fps=25):
    words = [4, 0x1003 if audio else 0x1001, 1, 0x1011, res, 8, 0, 0, 1, bps, fps, gop, 0, 0, 0, 0, 8, 0]
    return "hex:" + struct.pack("<18I", *words).hex()


def script(changes):
    lines = []
    for c in range(CHANS):
        lines.append("133 %d 0 %s" % (c, param_hex(MAIN["res"], MAIN["gop"], 2097152, True)))
        lines.append("134 %d 0 %s" % (c, param_hex(SUB["res"], SUB["gop"], 524288, c == AUDIO_SUB_CHAN)))
    for c in range(CHANS):
        lines += ["102 %d 0" % c, "104 %d 0" % c]
    if changes:
        lines.append("sleep %d" % (RECORD_MS // 2))
        # The same block again (no platform call), a new GOP, a key-frame request.
        lines.append("133 0 0 %s" % param_hex(MAIN["res"], MAIN["gop"], 2097152, True))
        lines.append("133 3 0 %s" % param_hex(MAIN["res"], CHANGED_GOP, 2097152, True))
        lines.append("133 1 0 %s" % param_hex(CHANGED_SIZE["res"], MAIN["gop"], 2097152, True))
        lines.append("134 2 0 %s" % param_hex(SUB["res"], CHANGED_FPS["gop"], 524288, False, CHANGED_FPS["fps"]))
        # The request half a GOP later: a whole number of GOPs after the start it would
        # meet a key frame that is due anyway, and show nothing.
        lines.append("sleep %d" % HALF_GOP_MS)
        lines.append("135 2 0")
        lines.append("sleep %d" % (RECORD_MS // 2 - HALF_GOP_MS))
    else:
        lines.append("sleep %d" % RECORD_MS)
    return "\n".join(lines) + "\n"


def run_capture(args, **kw):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kw)


def probe_video(path, fmt=None, sizes=False):
    """The stream's codec, size and rate, and its frames: (picture type, pts), with
    `sizes` (picture type, pts, (width, height))."""
    pre = ["-f", fmt] if fmt else []
    r = run_capture(["ffprobe", "-v", "error"] + pre + ["-select_streams", "v:0", "-show_entries",
                     "stream=codec_name,width,height,r_frame_rate", "-of", "default=nw=1", path])
    info = dict(line.split("=", 1) for line in r.stdout.split())
    r = run_capture(["ffprobe", "-v", "error"] + pre + ["-select_streams", "v:0", "-show_entries",
                     "frame=pict_type,pts,width,height", "-of", "json", path])
    frames = [(f.get("pict_type"), f.get("pts")) + (((f.get("width"), f.get("height")),) if sizes else ())
              for f in json.loads(r.stdout)["frames"]]
    return info, frames


def decode_errors(path, fmt=None, data=None, demux_time_base=False):
    """ffmpeg's complaints while it decodes the video. With `demux_time_base` the
    frames keep the reader's own time base (for a raw stream whose rate changes)."""
    pre = ["-f", fmt] if fmt else []
    post = ["-enc_time_base", "-1"] if demux_time_base else []
    r = subprocess.run(["ffmpeg", "-v", "error"] + pre + ["-i", path if data is None else "-", "-map", "0:v"] + post +
                       ["-f", "null", "-"], input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return (r.stdout + r.stderr).decode(errors="replace")


def key_gaps(pict_types):
    keys = [i for i, t in enumerate(pict_types) if t == "I"]
    return [b - a for a, b in zip(keys, keys[1:])], keys


def pes_of(data, sid, flags=False):
    """(pts or None, payload) of every PES of stream id `sid` in PS data; with `flags`
    (first flag byte, pts, payload)."""
    i, out = 0, []
    while True:
        i = data.find(b"\x00\x00\x01", i)
        if i < 0 or i + 9 > len(data):
            return out
        s = data[i + 3]
        if s == 0xBA:
            i += 14 + (data[i + 13] & 7)
            continue
        if s < 0xBB:
            i += 3
            continue
        n = int.from_bytes(data[i + 4:i + 6], "big")
        if s == sid:
            pts = None
            if data[i + 7] & 0x80:
                p = data[i + 9:i + 14]
                pts = ((p[0] >> 1) & 7) << 30 | p[1] << 22 | (p[2] >> 1) << 15 | p[3] << 7 | p[4] >> 1
            pl = data[i + 9 + data[i + 8]:i + 6 + n]
            out.append((data[i + 6], pts, pl) if flags else (pts, pl))
        i += 6 + n


def steps(values):
    return [b - a for a, b in zip(values, values[1:])]


def check_steps(test, name, pts, change=None):
    """Every frame one interval after the one before, from the first on. A stream whose
    encoder was re-made at run time, change = (new interval, longest step across the
    change): the steps of the old interval, at most one step across the change (a
    whole number of old intervals: frames captured while the encoder is re-made are
    not encoded), then only steps of the new interval."""
    s = steps(pts)
    test.assertGreater(len(s), 10, name)
    if change is not None:
        new_step, longest = change
        n = len(s)
        while n and s[n - 1] == new_step:
            n -= 1
        test.assertGreater(len(s) - n, 5, "%s: too few steps of %d after the change: %s" % (name, new_step, s))
        if n and s[n - 1] != FRAME_90K:
            test.assertEqual(s[n - 1] % FRAME_90K, 0, name)
            test.assertLessEqual(s[n - 1], longest, name)
            n -= 1
        s = s[:n]
    bad = [(i, d) for i, d in enumerate(s) if d != FRAME_90K]
    test.assertEqual(bad, [], "%s: PTS steps other than %d" % (name, FRAME_90K))


def tone_hz(pcm):
    samples = struct.unpack("<%dh" % (len(pcm) // 2), pcm)
    crossings = sum(1 for a, b in zip(samples, samples[1:]) if (a < 0) != (b < 0))
    return crossings / 2 / (len(samples) / 8000.0)


class Recording(unittest.TestCase):
    runs = {}
    pts = {}  # file: video PTS of its frames (90 kHz)
    changes = {}  # file: (PTS step, longest step across) of a run-time encoder change

    @classmethod
    def record(cls, test, prof, changes):
        """One recording per profile, shared by the tests of the class: its files stay
        until the last test has read them."""
        if prof not in cls.runs:
            fd, path = tempfile.mkstemp(suffix=".script")
            with os.fdopen(fd, "w") as f:
                f.write(script(changes))
            cls.addClassCleanup(os.unlink, path)
            owner = types.SimpleNamespace(addCleanup=cls.addClassCleanup)
            run = u.run_hostemu(owner, "--script", path, prof=prof, timeout=180)
            test.assertEqual(run.returncode, 0, run.describe())
            cls.runs[prof] = run
        return cls.runs[prof]

    def streams(self, run):
        return {(e["stream"], e["format"]): e for e in run.chip()["streams"]}

    def check_gop(self, name, picts, gop):
        gaps, keys = key_gaps(picts)
        self.assertEqual(keys[:1], [0], name + ": the stream starts with a key frame")
        self.assertTrue(gaps, name + ": no second key frame")
        self.assertEqual(set(gaps), {gop}, name)

    def test_ps_main_and_rtp_sub(self):
        run = self.record(self, "record_further.profile", True)
        self.assertIn("stream files in", run.stdout)
        st = self.streams(run)
        for c in range(CHANS):
            e = st[("chan%d_main" % c, "ps")]
            with self.subTest(stream=e["file"]):
                data, frames = self.check_ps(e, MAIN)
                picts = [f[0] for f in frames]
                if c == 1:
                    # 720p until the change, then VGA from a key frame on, in GOPs of 25.
                    sizes = [f[2] for f in frames]
                    first = sizes.index(CHANGED_SIZE["size"])
                    self.assertGreater(first, MAIN["gop"])
                    self.assertEqual(set(sizes[:first]), {MAIN["size"]})
                    self.assertEqual(set(sizes[first:]), {CHANGED_SIZE["size"]})
                    self.assertEqual(picts[first], "I")
                    self.check_gop(e["file"], picts[first:], MAIN["gop"])
                    self.changes[e["file"]] = (FRAME_90K, 3 * FRAME_90K)
                elif c == 3:
                    # GOP 25 until the change, GOP 10 after it.
                    gaps, _ = key_gaps(picts)
                    self.assertIn(MAIN["gop"], gaps)
                    self.assertEqual(gaps[-2:], [CHANGED_GOP, CHANGED_GOP], gaps)
                elif c == 2:
                    gaps, _ = key_gaps(picts)
                    self.assertTrue(any(g < MAIN["gop"] for g in gaps), "no key frame on request: %s" % gaps)
                else:
                    self.check_gop(e["file"], picts, MAIN["gop"])
                # The audio: mu-law G.711 in PES 0xC0, decoding to the 1 kHz tone.
                audio = b"".join(pl for _, pl in pes_of(data, 0xC0))
                self.assertGreater(e["audio_frames"], 100)
                self.assertGreater(len(audio), 8000)
                r = subprocess.run(["ffmpeg", "-v", "error", "-f", "mulaw", "-ar", "8000", "-ac", "1", "-i", "-",
                                    "-f", "s16le", "-"], input=audio, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                self.assertEqual(r.stderr, b"")
                self.assertAlmostEqual(tone_hz(r.stdout), TONE_HZ, delta=TONE_HZ * 0.05)

            e = st[("chan%d_sub" % c, "rtp")]
            with self.subTest(stream=e["file"]):
                port = 20000 + 2 * (32 + c)
                r = run_capture(["tshark", "-r", e["file"], "-d", "udp.port==%d,rtp" % port, "-T", "fields",
                                 "-e", "rtp.p_type", "-e", "rtp.marker", "-e", "rtp.timestamp"])
                rows = [line.split("\t") for line in r.stdout.splitlines() if line]
                self.assertTrue(rows, r.stderr)
                audio_pts = {"0", "8"} if c == AUDIO_SUB_CHAN else set()
                self.assertEqual({row[0] for row in rows} - {"96", "112"} - audio_pts, set())
                if c == AUDIO_SUB_CHAN:
                    # RTP audio goes up as records of type 42 (sub stream), not as
                    # video records, and reaches the stream file whole.
                    types = run.chip()["transfer"]["0"]["records_by_type"]
                    self.assertGreater(types.get("42", 0), 100, types)
                    self.assertEqual(types.get("42", 0), e["audio_frames"])
                    self.assertTrue({row[0] for row in rows} & audio_pts)
                ts = [int(row[2]) for row in rows if row[0] == "96" and row[1] in ("1", "True")]
                self.assertEqual(len(ts), e["frames"])
                self.pts[e["file"]] = ts
                h264 = e["file"][:-len(".pcap")] + ".h264"
                info, frames = probe_video(h264, "h264")
                self.assertEqual((int(info["width"]), int(info["height"])), SUB["size"])
                # Channel 2's SPS timing goes from 25 to 5 fps at its change. ffmpeg's
                # raw H.264 reader gives the whole file one rate (the last one), and
                # the 25 fps frames meet in a time base of 1/5 s unless they keep the
                # reader's own.
                self.assertEqual(decode_errors(h264, "h264", demux_time_base=c == 2), "")
                picts = [f[0] for f in frames]
                if c == 2:
                    # 25 fps in GOPs of 50 until the change, then 5 fps in GOPs of 5.
                    self.changes[e["file"]] = (90000 // CHANGED_FPS["fps"],) * 2
                    gaps, _ = key_gaps(picts)
                    self.assertEqual(gaps[-2:], [CHANGED_FPS["gop"]] * 2, gaps)
                else:
                    self.check_gop(h264, picts, SUB["gop"])

    def test_ts_main_and_sub(self):
        run = self.record(self, "record_further_ts.profile", False)
        st = self.streams(run)
        for c in range(CHANS):
            for name, want in (("chan%d_main" % c, MAIN), ("chan%d_sub" % c, SUB)):
                e = st[(name, "ts")]
                with self.subTest(stream=e["file"]):
                    info, frames = probe_video(e["file"])
                    self.assertEqual((int(info["width"]), int(info["height"])), want["size"])
                    self.assertEqual(info["r_frame_rate"], "25/1")
                    self.assertEqual(decode_errors(e["file"]), "")
                    self.assertEqual(len(frames), e["frames"])
                    self.pts[e["file"]] = [f[1] for f in frames if f[1] is not None]
                    self.check_gop(e["file"], [f[0] for f in frames], want["gop"])
            # A further chip sends the main stream as PS as well.
            self.assertIn(("chan%d_main" % c, "ps"), st)

    def check_ps(self, e, want, es_sid=0xE0):
        """A PS file as ffprobe reads it (size, rate, frame and key-frame counts) and
        as ffmpeg decodes its video; its PTS go into `pts`. (data, frames)."""
        info, _ = probe_video(e["file"])
        self.assertEqual((info["codec_name"], int(info["width"]), int(info["height"])), ("h264",) + want["size"])
        self.assertEqual(info["r_frame_rate"], "25/1")
        with open(e["file"], "rb") as f:
            data = f.read()
        # ffmpeg knows PS stream type 0x91 (G.711 mu-law) only in one kind of file and
        # takes the audio for MPEG audio: the video is decoded from its PES. The frames
        # are read from that video too: the pack header of the second frame carries its
        # frame counter 1 as 00 00 00 01 in its stuffing, which ffmpeg's PS reader takes
        # for a start code, losing the PES after it (the delimiter on the PS path, the
        # whole frame on the cloud path, which has none).
        pes = pes_of(data, es_sid)
        es = e["file"] + ".video.h264"
        with open(es, "wb") as f:
            f.write(b"".join(pl for _, pl in pes))
        self.assertEqual(decode_errors(es, "h264"), "")
        _, frames = probe_video(es, "h264", sizes=True)
        self.assertEqual(len(frames), e["frames"])
        self.assertEqual([f[0] for f in frames].count("I"), e["key_frames"])
        self.pts[e["file"]] = [p for p, _ in pes if p is not None]
        return data, frames

    def test_cloud_ps_main_and_sub(self):
        run = self.record(self, "record_further_cloud.profile", False)
        st = self.streams(run)
        for c in range(CHANS):
            for name, want in (("chan%d_main" % c, MAIN), ("chan%d_sub" % c, SUB)):
                e = st[(name, "cloud")]
                with self.subTest(stream=e["file"]):
                    data, frames = self.check_ps(e, want)
                    self.check_gop(e["file"], [f[0] for f in frames], want["gop"])
                    # Without an AES setting nothing is enciphered: PES scrambling '00'.
                    self.assertEqual({f & 0x30 for f, _, _ in pes_of(data, 0xE0, flags=True)}, {0})
                    if want is MAIN:
                        self.assertGreater(e["audio_frames"], 100)
            # A further chip sends the main stream as PS as well.
            self.assertIn(("chan%d_main" % c, "ps"), st)

    def test_pts_steps(self):
        self.test_ps_main_and_rtp_sub()
        self.test_ts_main_and_sub()
        self.test_cloud_ps_main_and_sub()
        for path, pts in sorted(self.pts.items()):
            with self.subTest(stream=path):
                check_steps(self, path, pts, self.changes.get(path))


if __name__ == "__main__":
    u.main()
