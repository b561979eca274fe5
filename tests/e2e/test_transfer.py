"""The PCIe bulk transfer end to end: a record producer runs in place of dspmedia and
pushes records of many sizes through the four transfer channels; hostemu reads the
rings, checks and joins the records and writes them out by channel and type."""

import os
import struct
import unittest

import e2e_util
from e2e_util import run_hostemu

RING = [4 << 20, 20 << 10, 10 << 10, 2 << 20]
PIECE_RESERVE = 1024
M32 = 0xFFFFFFFF
SMALL_RECORDS = 3000  # records of the producer's small mode


def producer():
    p = os.environ.get("PCIV_PRODUCER")
    if p and os.path.exists(p):
        return p
    build = os.path.dirname(os.path.dirname(e2e_util.ARGS.hostemu))
    return os.path.join(build, "tests", "e2e", "pciv_producer")


def pattern_word(c, i, k):
    return ((c * 0x01000193) ^ (i * 0x9E3779B1) ^ (k * 0x85EBCA77)) & M32


def sizes(c):
    """The record sizes of channel c, as the producer's sizes mode sends them."""
    limit = RING[c] - PIECE_RESERVE
    s = [4, 168, 1024, limit - 4, limit, limit + 4, 2 * limit, 2 * limit + 100, 12]
    s += [4 * (1 + (n * 37) % (limit // 16)) for n in range(60)]
    s.append(3 * limit + 8)
    s += [4 * (1 + (n * 101) % (limit // 4)) for n in range(20)]
    return s


def read_index(out, chip, chan):
    path = os.path.join(out, "chip%d" % chip, "chan%d" % chan, "index.txt")
    rows = []
    with open(path) as f:
        for line in f:
            if line.startswith("#"):
                continue
            n, typ, off, length, pieces, seq, ms = (int(v) for v in line.split()[:7])
            rows.append({"n": n, "type": typ, "off": off, "len": length, "pieces": pieces, "seq": seq, "ms": ms})
    return rows


def check_data(test, blob, c, i, length):
    """Every word of small records, a sample of the large ones."""
    words = length // 4
    ks = range(words) if words <= 16384 else sorted(set(
        list(range(256)) + list(range(words - 256, words)) + list(range(0, words, 1021))))
    for k in ks:
        (w,) = struct.unpack_from("<I", blob, 4 * k)
        if w != pattern_word(c, i, k):
            test.fail("channel %d record %d word %d: %#x, not %#x" % (c, i, k, w, pattern_word(c, i, k)))


def check_records(test, out, c, first_n=None):
    """Records 0, 1, 2 ... of channel c in order, each intact; returns the index rows."""
    rows = read_index(out, 1, c)
    files = {}
    for row in rows:
        typ = row["type"]
        if typ not in files:
            with open(os.path.join(out, "chip1", "chan%d" % c, "type%d.bin" % typ), "rb") as f:
                files[typ] = f.read()
    for expect, row in enumerate(rows):
        test.assertEqual(row["n"], expect)
        test.assertEqual(row["type"], 1 + expect % 3, row)
        if first_n is not None:
            test.assertEqual(row["len"], first_n(expect), row)
        blob = files[row["type"]][row["off"]:row["off"] + row["len"]]
        test.assertEqual(len(blob), row["len"])
        check_data(test, blob, c, expect, row["len"])
    return rows


def task_counter(path, block, pos):
    with open(path, "rb") as f:
        f.seek(block * 404 + 4 * pos)
        return struct.unpack("<I", f.read(4))[0]


class Transfer(unittest.TestCase):
    def script(self, text):
        path = os.path.join(self.tmp, "script.txt")
        with open(path, "w") as f:
            f.write(text)
        return path

    def setUp(self):
        import tempfile, shutil
        self.tmp = tempfile.mkdtemp(prefix="e2e-transfer-")
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def test_every_record_arrives_intact_and_in_order(self):
        run = run_hostemu(self, "--script", self.script("sleep 4000\n"), "--task-status", "--hold-ms", "200",
                          dspmedia=producer())
        self.assertEqual(run.returncode, 0, run.describe())
        chip = run.chip(1)
        windows = 0
        for c in range(4):
            want = sizes(c)
            rows = check_records(self, run.out, c, lambda i: want[i])
            self.assertEqual(len(rows), len(want), "channel %d" % c)
            t = chip["transfer"][str(c)]
            self.assertEqual(t["records"], len(want))
            self.assertEqual((t["sequence_errors"], t["bad_heads"], t["mark_errors"]), (0, 0, 0), t)
            self.assertEqual(t["acks"], t["windows"])
            limit = RING[c] - PIECE_RESERVE
            self.assertEqual(t["pieces"], sum((n + limit - 1) // limit for n in want))
            self.assertGreaterEqual(t["multi_piece_records"], 4)
            # More went through than the ring holds: its windows wrapped.
            self.assertGreater(t["bytes"], RING[c])
            self.assertEqual([r["pieces"] for r in rows[:9]],
                             [(n + limit - 1) // limit for n in want[:9]])
            windows += t["windows"]
        self.assertTrue(chip["task_status"]["complete"], run.describe())
        # Block 190 word 1 counts the windows the chip sent: every one reached the host.
        self.assertEqual(task_counter(chip["task_status"]["file"], 190, 1), windows)

    def test_withheld_channel_stalls_only_itself(self):
        env = e2e_util.env_without(PCIV_PRODUCER_MODE="stream")
        run = run_hostemu(self, "--ack-withhold", "3:3000", "--hold-ms", "5500", dspmedia=producer(), env=env)
        self.assertEqual(run.returncode, 0, run.describe())
        rows0 = check_records(self, run.out, 0)
        rows3 = check_records(self, run.out, 3)
        t3 = run.chip(1)["transfer"]["3"]
        self.assertEqual(t3["acks"], t3["windows"])
        # Channel 3 stalled while its ring was held: a gap in its arrivals that ends
        # at the release, and nothing lost across it (check_records saw 0, 1, 2 ...).
        stalled = [r["ms"] for r in rows3 if r["ms"] < 2900]
        after = [r for r in rows3 if r["ms"] >= 3000]
        self.assertTrue(stalled and after, "channel 3 must deliver before the stall and after the release")
        stall_at = max(stalled)
        # Channel 0 kept delivering while channel 3 was stalled.
        during = [r for r in rows0 if stall_at + 200 < r["ms"] < 2900]
        self.assertGreater(len(during), 20, "channel 0 delivered %d records while channel 3 waited" % len(during))
        self.assertGreater(len(after), 10)

    def test_bogus_and_reordered_acks_lose_nothing(self):
        run = run_hostemu(self, "--script", self.script("sleep 4000\n"), "--ack-bogus", "1", "--ack-reorder", "2",
                          "--ack-delay", "0:5", "--hold-ms", "200", dspmedia=producer())
        self.assertEqual(run.returncode, 0, run.describe())
        for c in range(4):
            want = sizes(c)
            self.assertEqual(len(check_records(self, run.out, c, lambda i: want[i])), len(want))
        t1 = run.chip(1)["transfer"]["1"]
        self.assertEqual(t1["bogus_acks"], t1["acks"])
        self.assertIn("lies outside the written span", run.chip_log(1))

    def test_cumulative_acks_after_many_withheld_windows_stall_nothing(self):
        # The host holds its acknowledgements until 200 windows have come, then
        # acknowledges each batch once, by its last window: ring room alone decides
        # how many windows the chip may have out.
        env = e2e_util.env_without(PCIV_PRODUCER_MODE="small")
        run = run_hostemu(self, "--script", self.script("sleep 3000\n"), "--ack-withhold-count", "0:200",
                          "--ack-cumulative", "0", "--hold-ms", "200", dspmedia=producer(), env=env)
        self.assertEqual(run.returncode, 0, run.describe())
        rows = check_records(self, run.out, 0, lambda i: 4 * (1 + (i * 37) % 1024))
        self.assertEqual(len(rows), SMALL_RECORDS, "channel 0 stalled")
        t = run.chip(1)["transfer"]["0"]
        # One record a window: no window came twice, none out of sequence.
        self.assertEqual((t["windows"], t["sequence_errors"], t["bad_heads"]), (SMALL_RECORDS, 0, 0), t)
        self.assertLess(t["acks"], t["windows"] // 2, "acknowledgements were not batched")
        self.assertNotIn("lies outside the written span", run.chip_log(1))

    def test_withheld_acks_show_as_refusals_and_retries_in_block_190(self):
        # Channel 1 (a 20 KB ring) is not acknowledged for 1.5 s: its records of more
        # than one piece force flushes that find no room until the host lets go.
        run = run_hostemu(self, "--script", self.script("sleep 4000\n"), "--ack-withhold", "1:1500",
                          "--task-status", "--hold-ms", "200", dspmedia=producer())
        self.assertEqual(run.returncode, 0, run.describe())
        windows = 0
        for c in range(4):
            want = sizes(c)
            self.assertEqual(len(check_records(self, run.out, c, lambda i: want[i])), len(want))
            windows += run.chip(1)["transfer"][str(c)]["windows"]
        chip = run.chip(1)
        self.assertTrue(chip["task_status"]["complete"], run.describe())
        word = lambda pos: task_counter(chip["task_status"]["file"], 190, pos)
        self.assertGreater(word(0), 0, "no forced flush counted")
        self.assertGreater(word(25), 0, "no retry of a forced flush counted")
        self.assertEqual(word(1), windows)
        self.assertEqual(word(26), 0)
        self.assertGreater(word(4) + word(9), 0, "no ring-room refusal counted")
        for base, wrapped in ((4, True), (9, False)):
            if not word(base):
                continue
            size, w, r, ring = (word(base + k) for k in range(1, 5))
            self.assertIn(ring, RING)
            self.assertTrue(0 < size <= ring and w <= ring and r <= ring, (base, size, w, r, ring))
            # The figures are those of a real refusal of that kind.
            if wrapped:
                self.assertTrue(w < r <= w + size, (size, w, r, ring))
            else:
                self.assertTrue(w + size > ring and size >= r, (size, w, r, ring))


if __name__ == "__main__":
    e2e_util.main()
