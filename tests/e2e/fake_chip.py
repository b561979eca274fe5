#!/usr/bin/env python3
"""A stand-in chip for the host-side end-to-end tests: speaks the link protocol of
docs/link.md like dspmedia does, acknowledges the start, and sends what a test asks
for through FAKECHIP_MODE:

  normal        acknowledge everything; after the PTS base send two channel status
                messages, one PTS request (the reply is written to FAKECHIP_OUT/pts),
                and answer task-status requests
  silent:N      stop answering after N messages on port 100
  bad-status    after the start, send a channel status whose range is not there
  exit          end with status 3 right after the start
"""

import os
import select
import socket
import struct
import sys
import time

MAGIC = 0x4C4E4B43
CHIP = int(os.environ["DSPMEDIA_CHIP"])
SOCK = os.path.join(os.environ["DSPMEDIA_RUN"], "link.sock")
MODE = os.environ.get("FAKECHIP_MODE", "normal")
OUT = os.environ.get("FAKECHIP_OUT", "")


def connect(port):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
    s.connect(SOCK)
    attr = struct.pack("<3i", 0, port, 2) + struct.pack("<36i", *([-1] * 36))
    s.send(struct.pack("<IiII", MAGIC, 1, CHIP, 0) + attr)
    rep = s.recv(172)
    if struct.unpack_from("<i", rep, 4)[0] != 0:
        sys.exit("fake chip: connect of port %d refused" % port)
    return s


def msg(mtype, body=b"", retval=0):
    return struct.pack("<4I", 0, mtype, len(body), retval) + body


def status_record(chan):
    words = [0] * 44
    words[0], words[1], words[2] = 1, 7, 7
    words[20], words[21], words[22], words[35] = 2000000 + chan, 512000, 64000, 1000000
    words[23], words[24], words[36], words[25] = 25, 25, 12, 25
    words[38] = chan & 1
    return struct.pack("<44I", *words)


def main():
    ports = {p: connect(p) for p in (100, 101, 102)}
    cmd, report, task = ports[100], ports[101], ports[102]
    seen = 0
    started = False
    while True:
        r, _, _ = select.select([cmd, task], [], [], 0.5)
        if task in r:
            task.recv(4080)
            table = bytearray(161600)
            struct.pack_into("<I", table, 190 * 404 + 21 * 4, seen)
            for off in range(0, len(table), 4064):
                task.send(msg(20, bytes(table[off:off + 4064])))
        if cmd not in r:
            continue
        data = cmd.recv(4080)
        if len(data) < 16:
            continue
        seen += 1
        if MODE.startswith("silent:") and seen > int(MODE.split(":")[1]):
            continue
        _, mtype, _, retval = struct.unpack_from("<4I", data)
        if retval or mtype == 4:
            cmd.send(msg(19))
        if mtype == 17 and not started:
            started = True
            after_start(report)


def after_start(report):
    if MODE == "exit":
        sys.exit(3)
    if MODE == "bad-status":
        report.send(msg(8, struct.pack("<2I", 0, 3) + status_record(0)))
        return
    if MODE != "normal":
        return
    report.send(msg(8, struct.pack("<2I", 0, 1) + status_record(0) + status_record(1)))
    report.send(msg(8, struct.pack("<2I", 5, 5) + status_record(5)))
    report.send(msg(18))
    report.settimeout(5)
    reply = report.recv(4080)
    _, mtype, mlen, _ = struct.unpack_from("<4I", reply)
    if OUT:
        with open(os.path.join(OUT, "pts"), "w") as f:
            f.write("%d %d %d\n" % (mtype, mlen, struct.unpack_from("<Q", reply, 16)[0] if mlen >= 8 else -1))


if __name__ == "__main__":
    main()
