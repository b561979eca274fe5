/*
 * Brings one chip from loaded to started by sending a fixed series of requests, each waiting for
 * its acknowledgement before the next goes out. The body builders turn port numbers, ring
 * addresses and clock values into message bytes; RunStartSequence sends them in order: ports,
 * parameter pieces, ring set-ups, start wait, PTS base. The first request that fails ends the
 * sequence with -1.
 */
#include "host/start_seq.h"

#include <sys/time.h>

#include <cstring>
#include <functional>
#include <string>

#include "core/wire/le.h"
#include "core/wire/slave_init_para.h"
#include "host/acked_request.h"
#include "platform/clock.h"


// Two tables of four-byte little-endian port numbers, indexed by transfer channel; bytes outside
// them stay zero.
std::vector<uint8_t> TransPortsBody() {
  std::vector<uint8_t> body(kTransPortsBodyLen, 0);
  for (uint32_t chn = 0; chn < kTransChanCnt; ++chn) {
    wire::WrLe32(body.data() + kTransPortsNoticeOff + 4 * chn, TransNoticePort(chn));
    wire::WrLe32(body.data() + kTransPortsAckOff + 4 * chn, TransAckPort(chn));
  }
  return body;
}

// `sendType` is the transfer channel and also the index into the ring tables, so it must be a
// valid channel number.
std::vector<uint8_t> TransSetupBody(uint32_t sendType, const ChipRings& rings) {
  PcivTransSetup s{};
  s.sendType = sendType;
  s.target = 0;  // the rings lie in the host chip's memory
  s.ringSize = rings.size[sendType];
  s.ringPhyAddr = rings.phys[sendType];
  s.noticePort = TransNoticePort(sendType);
  s.ackPort = TransAckPort(sendType);
  std::vector<uint8_t> body(sizeof(s));
  std::memcpy(body.data(), &s, sizeof(s));
  return body;
}

std::vector<uint8_t> PtsBaseBody(bool force, uint64_t masterPts, uint32_t seconds, uint32_t microseconds) {
  PcivPtsBase b{};
  b.force = force ? 1 : 0;
  b.masterPts = masterPts;
  b.seconds = seconds;
  b.microseconds = microseconds;
  std::vector<uint8_t> body(sizeof(b));
  std::memcpy(body.data(), &b, sizeof(b));
  return body;
}

int32_t RunStartSequence(const HostCtx& ctx, uint32_t chip, const std::vector<uint8_t>& initPara,
                         const ChipRings& rings, const std::function<bool()>& giveUp) {
  const int32_t ackMs = ctx.opts->ackTimeoutMs, startMs = ctx.opts->startTimeoutMs;
  // Checked before the first message, so a bad block does not leave the chip with half a start.
  if (initPara.size() != slave_init::kSize) {
    ctx.stats->AddError(chip, "parameter block has the wrong size");
    return -1;
  }
  ctx.log->Printf("chip %u: type 2, transfer ports", chip);
  if (!AckedRequest(ctx, chip, PCIV_MSG_TRANS_PORTS, TransPortsBody(), ackMs, "transfer-port table (type 2)", giveUp)) return -1;

  ctx.log->Printf("chip %u: type 3, %u bytes of parameters in %u pieces", chip, slave_init::kSize, slave_init::kPieces);
  uint32_t piece = 0;
  for (uint32_t off = 0; off < initPara.size(); off += kPcivMsgMaxBody, ++piece) {
    // Full pieces until the rest is smaller than a message body; the last piece carries just what
    // remains.
    uint32_t len = std::min<uint32_t>(kPcivMsgMaxBody, static_cast<uint32_t>(initPara.size()) - off);
    std::vector<uint8_t> body(initPara.begin() + off, initPara.begin() + off + len);
    if (!AckedRequest(ctx, chip, PCIV_MSG_INIT_PARA, body, ackMs,
                 "parameter piece " + std::to_string(piece + 1) + " of " + std::to_string(slave_init::kPieces),
                 giveUp))
      return -1;
  }

  // The chip runs its system start after the last piece; the answers to what follows
  // come once it is done.
  for (uint32_t chn = 0; chn < kTransChanCnt; ++chn) {
    ctx.log->Printf("chip %u: type 5, transfer channel %u: ring 0x%08x, %u bytes", chip, chn, rings.phys[chn],
                    rings.size[chn]);
    // Uses the longer-running start timeout setting instead of the plain acknowledgement one,
    // since the first answer here also waits for the chip's system start.
    if (!AckedRequest(ctx, chip, PCIV_MSG_TRANS_SETUP, TransSetupBody(chn, rings), startMs,
                 "transfer channel " + std::to_string(chn) + " set-up (type 5)", giveUp))
      return -1;
  }
  ctx.log->Printf("chip %u: type 4, wait until started", chip);
  if (!AckedRequest(ctx, chip, PCIV_MSG_WAIT_START, {}, startMs, "start wait (type 4)", giveUp)) return -1;

  // Both clocks are read back to back, and only after the start wait, so that the wall time and
  // the PTS name nearly the same moment and are not old by the length of the start.
  timeval now{};
  plat::WallClockNow(&now);
  uint64_t pts = plat::MonotonicUs();
  ctx.log->Printf("chip %u: type 17, PTS base %llu us (force %d)", chip, static_cast<unsigned long long>(pts),
                  ctx.opts->ptsForce ? 1 : 0);
  if (!AckedRequest(ctx, chip, PCIV_MSG_PTS_BASE,
               PtsBaseBody(ctx.opts->ptsForce, pts, static_cast<uint32_t>(now.tv_sec),
                           static_cast<uint32_t>(now.tv_usec)),
               ackMs, "PTS base (type 17)", giveUp))
    return -1;
  // Reached only when every request was acknowledged; after an early return startDone stays false.
  ctx.stats->Update(chip, [](ChipStats& c) { c.startDone = true; });
  ctx.log->Printf("chip %u: start sequence done", chip);
  return 0;
}
