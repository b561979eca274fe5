"""End to end: a further chip of a relaying cascade (viType 1) sends its channels'
main streams raw, piece by piece with the relay head, for the first chip to re-pack;
the sub streams it packs itself. The pieces of each channel, joined in order, are
the channel's H.264 stream: ffprobe reads it at the configured size and ffmpeg
decodes it without complaint."""

import os
import struct
import subprocess
import tempfile
import unittest

import e2e_util as u

CHANS = 2
RECORD_MS = 4000


def param_hex(res, gop, bps):
    words = [4, 0x1001, 1, 0x1011, res, 8, 0, 0, 1, bps, 25, gop, 0, 0, 0, 0, 8, 0]
    return "hex:" + struct.pack("<18I", *words).hex()


def script():
    lines = []
    for c in range(CHANS):
        lines.append("133 %d 0 %s" % (c, param_hex(0x1003, 25, 2097152)))  # D1
        lines.append("134 %d 0 %s" % (c, param_hex(0x1001, 50, 524288)))  # CIF
        lines += ["102 %d 0" % c, "104 %d 0" % c]
    lines.append("sleep %d" % RECORD_MS)
    return "\n".join(lines) + "\n"


def records(folder):
    """(record type, encode record, data) of every record of a transfer channel's folder."""
    data = {}
    out = []
    with open(os.path.join(folder, "index.txt")) as f:
        for line in f:
            if line.startswith("#"):
                continue
            w = line.split()
            t, off, n, rec = int(w[1]), int(w[2]), int(w[3]), int(w[7])
            if t not in data:
                with open(os.path.join(folder, "type%d.bin" % t), "rb") as b:
                    data[t] = b.read()
            out.append((t, rec, data[t][off:off + n]))
    return out


class RelayFurther(unittest.TestCase):
    def test_main_streams_go_raw_and_sub_streams_packed(self):
        fd, path = tempfile.mkstemp(suffix=".script")
        with os.fdopen(fd, "w") as f:
            f.write(script())
        self.addCleanup(os.unlink, path)
        run = u.run_hostemu(self, "--script", path, prof="relay_further.profile", timeout=120)
        self.assertEqual(run.returncode, 0, run.describe())
        recs = records(os.path.join(run.out, "chip1", "chan0"))  # transfer channel 0
        # No packed main stream: the main record types (PS, TS, RTP, audio) never come.
        self.assertEqual([(t, r) for t, r, _ in recs if r < CHANS and t != 0], [])
        for c in range(CHANS):
            name = "channel %d" % c
            raw = [d for t, r, d in recs if t == 0 and r == c]
            self.assertGreater(len(raw), 20, name)
            self.assertEqual([len(d) for d in raw if len(d) % 4], [], name + ": transfer lengths are multiples of 4")
            self.assertTrue([t for t, r, _ in recs if r == c + 32 and t in (23, 24)], name + ": the sub stream as RTP")
            # The pieces in order, their zero padding included, are the channel's H.264.
            es = os.path.join(run.out, "relay%d.h264" % c)
            with open(es, "wb") as f:
                f.write(b"".join(raw))
            r = subprocess.run(["ffprobe", "-v", "error", "-f", "h264", "-count_frames", "-show_entries",
                                "stream=width,height,nb_read_frames", "-of", "csv=p=0", es],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            w, h, frames = r.stdout.strip().split(",")
            self.assertEqual((w, h), ("704", "576"), name)
            self.assertGreater(int(frames), 20, name)
            r = subprocess.run(["ffmpeg", "-v", "error", "-f", "h264", "-i", es, "-f", "null", "-"],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            self.assertEqual(r.stdout, "", name)


if __name__ == "__main__":
    u.main()
