"""End to end: hostemu on a terminal prints a progress line every few seconds
(elapsed and planned time, each chip's main-stream frames per channel so far), for a
further chip from its transfer ring and for the first chip from its record pools.
Piped, it prints none (test_recording_pos0.py checks that on its runs)."""

import os
import pty
import re
import shutil
import subprocess
import tempfile
import types
import unittest

import e2e_util as u
from test_recording_pos0 import script

SLEEP_MS = 6500
HOLD_MS = 500
LINE = re.compile(r"^hostemu: (\d+)\.\d s of (\d+\.\d) s; chip 1 frames (.*)$")


def run_on_terminal(test, prof, script_path):
    """hostemu with its standard output on a pseudo-terminal: (run, output lines)."""
    out = tempfile.mkdtemp(prefix="e2e-out-")
    test.addCleanup(shutil.rmtree, out, True)
    master, slave = pty.openpty()
    proc = subprocess.Popen(u.hostemu_cmd(out, "--script", script_path, "--hold-ms", str(HOLD_MS), prof=prof),
                            stdout=slave, stderr=subprocess.DEVNULL)
    os.close(slave)
    text = b""
    while True:
        try:
            data = os.read(master, 4096)
        except OSError:  # the terminal's other side closed
            break
        if not data:
            break
        text += data
    os.close(master)
    proc.wait(timeout=60)
    lines = text.decode(errors="replace").replace("\r", "").splitlines()
    run = u.finished_run(out, types.SimpleNamespace(returncode=proc.returncode, stdout="\n".join(lines)))
    return run, lines


class Progress(unittest.TestCase):
    def test_progress_lines_on_a_terminal(self):
        fd, path = tempfile.mkstemp(suffix=".script")
        with os.fdopen(fd, "w") as f:
            f.write(script(2, record_ms=SLEEP_MS))
        self.addCleanup(os.unlink, path)
        for prof, streams in (("record_further.profile", "chan%d_main"), ("record_pos0.profile", "chan%d_rec")):
            with self.subTest(profile=prof):
                run, lines = run_on_terminal(self, prof, path)
                self.assertEqual(run.returncode, 0, run.describe())
                progress = [LINE.match(line) for line in lines if LINE.match(line)]
                self.assertGreaterEqual(len(progress), 2, lines)
                elapsed = [int(m.group(1)) for m in progress]
                self.assertEqual(elapsed, sorted(elapsed))
                self.assertEqual({m.group(2) for m in progress}, {"%.1f" % ((SLEEP_MS + HOLD_MS) / 1000)})
                frames = [dict(tuple(int(v) for v in p.split(":")) for p in m.group(3).split()) for m in progress]
                self.assertEqual(set(frames[-1]), {0, 1}, lines)
                done = {e["stream"]: e["frames"] for e in run.chip()["streams"]}
                for c in (0, 1):
                    self.assertLess(frames[0][c], frames[-1][c])
                    self.assertLessEqual(frames[-1][c], done[streams % c])


if __name__ == "__main__":
    u.main()
