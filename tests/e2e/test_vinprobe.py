"""The start-up probe of the video decoder chips: hostemu runs vinprobe before each
chip whose profile asks for it; the tool's I2C reads, insmod commands, counts and
exit status show in the chip's logs and in summary.json, and the chip starts after
it whatever the tool did."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

import e2e_util
from e2e_util import run_hostemu

BANNER = re.compile(r"^start vinprobe \[\w{3} [ \d]\d \d{4} \d\d:\d\d:\d\d\]$")
TP2823_CMD = "insmod extdrv/tp2823.ko gpioType=1 ProcductType=0 bSupportSD=1"
# The probe order: for each position the TP28xx address (id, chip register), then
# the TW2964 address.
PROBE = [(tp, reg) for k in range(4) for tp, reg in
         ((0x88 + 2 * k, 0xFE), (0x88 + 2 * k, 0xFF), (0x50 + 2 * k, 0xFF))]


def read(run, name):
    return e2e_util.read_text(os.path.join(run.out, name))


def vinprobe_path():
    return os.path.join(os.path.dirname(e2e_util.ARGS.dspmedia), "vinprobe")


class VinprobeUnderHostemu(unittest.TestCase):
    def run_profile(self, extra_lines=""):
        """hostemu on the recording board, with `extra_lines` added to its profile."""
        d = tempfile.mkdtemp(prefix="e2e-vinprobe-")
        self.addCleanup(shutil.rmtree, d, True)
        prof = os.path.join(d, "board.profile")
        with open(e2e_util.profile("record_further.profile")) as f:
            text = f.read()
        with open(prof, "w") as f:
            f.write(text + extra_lines)
        env = dict(os.environ, DSPMEDIA_NO_RT="1")
        run = run_hostemu(self, "--hold-ms", "200", prof=prof, env=env)
        self.assertEqual(run.returncode, 0, run.describe())
        chip = run.chip(1)
        # The chip comes up as it does without the probe.
        self.assertTrue(chip["start_done"], run.describe())
        self.assertIn("***** InitDsp OK*****", run.chip_log(1))
        host = run.host_log()
        self.assertLess(host.index("chip 1: vinprobe 1:"), host.index("chip 1: started"))
        return run, chip["vinprobe"]

    def test_probe_finds_the_tp2823_then_the_chip_starts(self):
        run, vp = self.run_profile()
        self.assertEqual((vp["exit"], vp["gpio_type"]), (0, "1"))
        self.assertEqual([vp[k] for k in ("tp2802", "tp2806", "tp2823", "tw2964")], [0, 0, 1, 0])
        self.assertEqual(vp["insmod"], [TP2823_CMD])
        self.assertEqual(read(run, "chip1.shell.log").splitlines()[0], TP2823_CMD)
        # Twelve reads in the probe order, each the driver's 20-byte record; then the
        # chip's own devices.
        board = read(run, "chip1.board.log").splitlines()
        want = ["open /dev/i2c"] + [
            "ioctl /dev/i2c 0x00000003 %02x000000%02x000000010000000000000001000000" % p for p in PROBE
        ] + ["close /dev/i2c"]
        self.assertEqual(board[:15], want + ["open /dev/tp2802dev"])
        out = read(run, "chip1.vinprobe.log").splitlines()
        self.assertRegex(out[0], BANNER)
        # Only 0x88 holds a device: the other nine addresses do not answer.
        self.assertEqual(out.count("i2c read failed!"), 10)
        self.assertEqual(out[-2:], ["adNum tp2802:0,tp2806:0,tp2823:1,tw2964:0", "cmdBuf:" + TP2823_CMD])

    def test_missing_i2c_device_fails_the_probe_only(self):
        run, vp = self.run_profile("board = absent /dev/i2c\n")
        self.assertEqual(vp["exit"], 255)
        self.assertEqual(vp["ended"], "exited 255")
        self.assertNotIn("tp2823", vp)  # no counts line
        self.assertEqual(vp["insmod"], [])
        out = read(run, "chip1.vinprobe.log").splitlines()
        self.assertRegex(out[0], BANNER)
        self.assertEqual(out[1:], ["Open i2c device error!"])
        self.assertEqual(read(run, "chip1.board.log").splitlines()[0], "open /dev/i2c refused")
        self.assertNotIn("insmod extdrv", read(run, "chip1.shell.log"))


class VinprobeArguments(unittest.TestCase):
    """The tool on its own, as the board's scripts start it."""

    def probe(self, args, board="i2cdev 0x88\ni2c 0x88 0xFE 0x28\ni2c 0x88 0xFF 0x04\n", chip="3"):
        run = tempfile.mkdtemp(prefix="e2e-vinprobe-run-")
        self.addCleanup(shutil.rmtree, run, True)
        with open(os.path.join(run, "board%s.txt" % chip), "w") as f:
            f.write(board)
        env = dict(os.environ, DSPMEDIA_RUN=run, DSPMEDIA_CHIP=chip)
        p = subprocess.run([vinprobe_path()] + args, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           text=True, timeout=30)
        logs = {n: e2e_util.read_text(os.path.join(run, "chip%s.%s.log" % (chip, n))) for n in ("board", "shell")}
        return p.returncode, p.stdout.splitlines(), logs

    def test_bad_or_missing_argument_probes_nothing(self):
        for args in ([], ["abc"], ["1;reboot"], ["0x10"], ["2147483648"], [""], ["x", "1"]):
            with self.subTest(args=args):
                rc, out, logs = self.probe(args)
                self.assertEqual(rc, 255)
                self.assertRegex(out[0], BANNER)
                self.assertEqual(out[-1], "usage: vinprobe GPIOTYPE")
                self.assertEqual(logs, {"board": "", "shell": ""})

    def test_gpio_type_passes_unchanged(self):
        for args in (["-12345"], ["-2147483648"], ["7", "more"]):
            with self.subTest(args=args):
                arg = args[0]
                rc, out, logs = self.probe(args)
                self.assertEqual(rc, 0, out)
                cmd = "insmod extdrv/tp2806.ko gpioType=" + arg
                self.assertIn("adNum tp2802:0,tp2806:1,tp2823:0,tw2964:0", out)
                self.assertEqual(out[-1], "cmdBuf:" + cmd)
                self.assertEqual(logs["shell"], cmd + "\n")

    def test_board_without_device_lines_answers_everywhere(self):
        # Every unset register reads 0: a TW2964 at each of its four addresses.
        rc, out, logs = self.probe(["0"], board="")
        self.assertEqual(rc, 0)
        self.assertIn("adNum tp2802:0,tp2806:0,tp2823:0,tw2964:4", out)
        self.assertEqual(logs["shell"], "insmod extdrv/tw2964.ko\n")
        self.assertEqual(len([l for l in logs["board"].splitlines() if l.startswith("ioctl")]), 12)


if __name__ == "__main__":
    e2e_util.main()
