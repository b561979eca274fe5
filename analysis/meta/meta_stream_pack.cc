/*
 * Packs each due record in three steps: encode it into the pack object's input buffer behind a gap
 * for the header, write the header once the length is known, then pass both to the RTP packer or
 * PS muxer. The RTP and PS entry points share this loop and differ only in the callable that makes
 * the packer call and advances the write position. Creation must have succeeded first, because it
 * makes the two handles. Since each record overwrites the same input buffer, two pack calls must
 * not run on one object at once.
 */
#include "analysis/meta/meta_stream_pack.h"

#include <cstring>
#include <new>

#include "analysis/meta/meta_records.h"
#include "core/wire/le.h"
#include "venc/pack/pack_result.h"

namespace {

constexpr uint32_t kCompanyMark = 0x5158;

struct Record {
  uint8_t kind;
  uint32_t (*encode)(const void*, MetaOutBuf*);
  const void* in;
};

// The records due for this frame, in stream order.
int DueRecords(const MetaStreamRecords& in, Record out[3]) {
  int n = 0;
  const auto* targets = static_cast<const uint8_t*>(in.targets);
  // The first byte is the target count. A count of 0 or one above the limit drops the whole
  // record; the list is not cut down to fit.
  if (targets && targets[0] >= 1 && targets[0] <= kMetaMaxTargets)
    out[n++] = {kVcaMetaTargets, PackTargetMeta, in.targets};
  // The count is a 32-bit little-endian word. Zero passes, so an empty rule list still gives a
  // record, while 9 rules give none.
  if (in.rules && wire::RdLe32(static_cast<const uint8_t*>(in.rules)) <= kSmdMetaMaxRules)
    out[n++] = {kVcaMetaRules, PackRuleMeta, in.rules};
  if (in.alert && static_cast<const uint8_t*>(in.alert)[0] != 0)
    out[n++] = {kVcaMetaAlert, PackAlertMeta, in.alert};
  return n;
}

// Encodes each due record behind its header and hands it to `put`, which appends the
// packed bytes at out + *used.
template <typename Put>
int32_t PackRecords(MetaStreamPack* p, const MetaStreamRecords& in, const MetaStreamFrame& f,
                    VcaMetaVariant variant, uint32_t* used, MetaPackFailure* fail, Put put) {
  Record recs[3];
  const int n = DueRecords(in, recs);
  for (int i = 0; i < n; ++i) {
    // The capacity leaves out the header: 12 + 3952 bytes fill the input buffer exactly.
    MetaOutBuf ob{kSmdMetaWidth, kSmdMetaHeight, p->input + kVcaMetaHeaderSize, kSmdMetaCapacity, 0};
    const uint32_t r = recs[i].encode(recs[i].in, &ob);
    // The first failure ends the frame. Earlier records may already be in the output, but the
    // caller's *len stays 0 because it is set only after the loop succeeds.
    if (r != kMetaOk) {
      *fail = {recs[i].kind, true};
      return static_cast<int32_t>(r);
    }
    // An encoder may succeed with nothing to send; no bare header goes out then.
    if (ob.length == 0) continue;
    WriteVcaMetaHeader(p->input, variant, recs[i].kind, ob.length, f.streamWord);
    if (int32_t e = put(p->input, ob.length + kVcaMetaHeaderSize, used); e != 0) {
      *fail = {recs[i].kind, false};
      return e;
    }
  }
  return 0;
}

}  // namespace

int32_t MetaStreamPackCreate(MetaStreamPack* p) {
  PsMuxCreateBlock ps{};
  ps.param.streams = PS_STREAM_PRIVATE;
  ps.param.maxPesSize = 65536;
  ps.param.privStreamType = 0xBD;
  ps.param.privMarks = 1;
  if (PSMUX_GetMemSize(&p->psMemSize) != kPackOk) return kMetaCreatePsMemSize;
  // The nothrow form turns a failed allocation into a null pointer, and so into a step code; the
  // trailing () zeroes the memory.
  p->psMem.reset(new (std::nothrow) uint8_t[p->psMemSize]());
  if (!p->psMem) return kMetaCreatePsAlloc;
  ps.size = p->psMemSize;
  ps.memory = p->psMem.get();
  if (PSMUX_Create(&ps, &p->ps) != kPackOk) return kMetaCreatePsCreate;

  RtpPackCreateBlock rtp{};
  rtp.param.streams = PS_STREAM_PRIVATE;
  rtp.param.maxPacket = kSmdMetaRtpMaxPacket;
  rtp.param.videoSsrc = rtp.param.audioSsrc = rtp.param.privSsrc = kSmdMetaSsrc;
  rtp.param.extEnable = rtp.param.padEnable = rtp.param.reserved[0] = 1;
  // Bytes 4 to 19 become 0 to 15; bytes 0 to 3 keep the zero of the initialiser.
  for (uint8_t i = 0; i < 16; ++i) rtp.param.companyData[4 + i] = i;
  if (RTPPACK_GetMemSize(&p->rtpMemSize) != kPackOk) return kMetaCreateRtpMemSize;
  p->rtpMem.reset(new (std::nothrow) uint8_t[p->rtpMemSize]());
  if (!p->rtpMem) return kMetaCreateRtpAlloc;
  rtp.size = p->rtpMemSize;
  rtp.memory = p->rtpMem.get();
  if (RTPPACK_Create(&rtp, &p->rtp) != kPackOk) return kMetaCreateRtpCreate;
  return kMetaCreateOk;
}

void MetaStreamPackRelease(MetaStreamPack* p) {
  // The handles were created on these buffers, so they are cleared too; a later pack call then
  // returns kPackErrNull.
  p->psMem.reset();
  p->rtpMem.reset();
  p->ps = nullptr;
  p->rtp = nullptr;
  p->psMemSize = p->rtpMemSize = 0;
}

int32_t MetaStreamPackRtp(MetaStreamPack* p, const MetaStreamRecords& in, const MetaStreamFrame& f,
                          uint8_t* out, uint32_t room, uint32_t* len, MetaPackFailure* fail) {
  *len = 0;
  *fail = {};
  if (p->rtp == nullptr || out == nullptr) return kPackErrNull;
  uint32_t used = 0;
  const int32_t r = PackRecords(p, in, f, VcaMetaVariant::kRtp, &used, fail,
                                [&](const uint8_t* data, uint32_t n, uint32_t* u) -> int32_t {
    RtpPackFrame fr{};
    fr.kind = RTP_FRAME_PRIVATE;
    fr.frameEnd = fr.first = fr.nalEnd = 1;
    fr.timestamp = f.timestamp;
    fr.info45 = f.streamWord;
    fr.data = data;
    fr.dataLen = n;
    fr.out = out + *u;
    // Each record gets only the room its predecessors left.
    fr.outSize = room - *u;
    fr.companyMark = kCompanyMark;
    fr.dateTime = f.dateTime;
    if (int32_t e = RTPPACK_Process(p->rtp, &fr); e != kPackOk) return e;
    // The rewritten packets must add up to exactly the bytes the packer reported; -1 or a shorter
    // sum refuses the record.
    if (RewriteMetaRtpPrefixes(fr.out, fr.bytes, fr.packets) != static_cast<int32_t>(fr.bytes))
      return kPackErrParam;
    *u += fr.bytes;
    return 0;
  });
  if (r != 0) return r;
  // With 145 bytes used the length becomes 148, and the three added bytes are zeroed. The padding
  // must fit as well: a room of 146 is refused.
  const uint32_t padded = (used + 3) / 4 * 4;
  if (padded > room) return kPackErrOverflow;
  std::memset(out + used, 0, padded - used);
  *len = padded;
  return 0;
}

int32_t MetaStreamPackPs(MetaStreamPack* p, const MetaStreamRecords& in, const MetaStreamFrame& f,
                         uint8_t* out, uint32_t room, uint32_t* len, MetaPackFailure* fail) {
  *len = 0;
  *fail = {};
  if (p->ps == nullptr || out == nullptr) return kPackErrNull;
  // A larger buffer is used only up to this limit, so 70000 bytes count as 65496.
  if (room > kSmdMetaPsRoom) room = kSmdMetaPsRoom;
  uint32_t used = 0;
  const int32_t r = PackRecords(p, in, f, VcaMetaVariant::kPs, &used, fail,
                                [&](const uint8_t* data, uint32_t n, uint32_t* u) -> int32_t {
    PsMuxFrame fr{};
    fr.frameType = PS_FRAME_PRIVATE;
    fr.headers = fr.first = fr.last = 1;
    fr.scr45k = fr.pts45k = f.timestamp;
    fr.privValue = f.streamWord;
    fr.data = data;
    fr.dataLen = n;
    fr.out = out + *u;
    fr.outSize = room - *u;
    fr.companyMark = kCompanyMark;
    fr.dateTime = f.dateTime;
    if (int32_t e = PSMUX_Process(p->ps, &fr); e != kPackOk) return e;
    *u += fr.outLen;
    return 0;
  });
  if (r != 0) return r;
  *len = used;
  return 0;
}
