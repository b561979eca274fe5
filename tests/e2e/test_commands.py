"""Host commands from a script: cut into pieces of at most 4,052 data bytes, every
piece acknowledged, and each command whole at the chip's dispatcher."""

import os
import random
import struct
import tempfile
import unittest

import e2e_util
from e2e_util import run_hostemu

# code, channel, parameter, body length (the command's request size); commands
# without a channel type, so that every one reaches its handler on any profile.
COMMANDS = [
    (100, 0, 11, 256),     # one piece
    (212, 0, 22, 5904),    # 4,052 + 1,852
    (219, 0, 33, 24584),   # six full pieces and one of 272
    (117, 0, 44, 0),       # no body: one piece of the 12-byte head alone
]
DISPATCH_BLOCK = 5  # task-status block of the dispatcher: word 0 calls, 3 last code, 10 handler calls


def pieces_of(n):
    return max(1, -(-n // 4052))


class Commands(unittest.TestCase):
    def write_script(self, bodies):
        d = tempfile.mkdtemp(prefix="e2e-script-")
        self.addCleanup(lambda: [os.remove(os.path.join(d, f)) for f in os.listdir(d)] and os.rmdir(d))
        lines = ["# written by test_commands.py"]
        for (code, chan, param, n), body in zip(COMMANDS, bodies):
            if n:
                name = "body%d.bin" % code
                with open(os.path.join(d, name), "wb") as f:
                    f.write(body)
                lines.append("%d %d %d file:%s" % (code, chan, param, name))
            else:
                lines.append("%d %d %d" % (code, chan, param))
        lines.append("taskstatus")
        path = os.path.join(d, "cmds.txt")
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")
        return path

    def test_commands_in_pieces(self):
        rnd = random.Random(7)
        bodies = [bytes(rnd.randrange(256) for _ in range(n)) for (_, _, _, n) in COMMANDS]
        run = run_hostemu(self, "--script", self.write_script(bodies), "--hold-ms", "200")
        self.assertEqual(run.returncode, 0, run.describe())
        chip = run.chip(1)
        self.assertEqual(chip["errors"], [])
        cmds = chip["commands"]
        self.assertEqual([(c["code"], c["chan"], c["param"], c["bytes"]) for c in cmds], COMMANDS)
        for c in cmds:
            self.assertEqual(c["pieces"], pieces_of(c["bytes"]), c)
            self.assertEqual(c["acks"], c["pieces"], c)
        self.assertEqual(chip["acks"].get("1"), sum(pieces_of(n) for (_, _, _, n) in COMMANDS))
        # The task status asked for in the script came after the commands.
        self.assertTrue(chip["task_status"]["complete"])
        self.assertGreaterEqual(chip["task_status"]["loop_messages_read"], 85 + 11)

        # The chip's own counters: one dispatch per command, so the pieces of each were
        # gathered into one body and nothing ran early or twice.
        with open(chip["task_status"]["file"], "rb") as f:
            table = f.read()
        words = struct.unpack_from("<16I", table, DISPATCH_BLOCK * 404)
        self.assertEqual(words[0], len(COMMANDS), words)
        self.assertEqual(words[10], len(COMMANDS), words)
        self.assertEqual(words[3], COMMANDS[-1][0], words)

        log = run.chip_log(1)
        self.assertNotIn("HOST CMD FUNC err", log)
        self.assertNotIn("do not fit the assembly buffer", log)
        self.assertNotIn("before the system start", log)

    def test_bad_script_is_a_usage_error(self):
        d = tempfile.mkdtemp(prefix="e2e-script-")
        path = os.path.join(d, "bad.txt")
        with open(path, "w") as f:
            f.write("100 0 0 hex:abc\n")
        self.addCleanup(lambda: (os.remove(path), os.rmdir(d)))
        run = run_hostemu(self, "--script", path, "--hold-ms", "0")
        self.assertEqual(run.returncode, 1)
        self.assertTrue(any("line 1" in e for e in run.summary["errors"]), run.summary["errors"])


if __name__ == "__main__":
    e2e_util.main()
