// The steps every packing path shares: the frame's date-time and key-frame test, the
// record store, the size check, the record head, and delivery to the host (a further
// chip) or into the stream pools (dspIdx 0).
#pragma once

#include <cstdint>

#include "core/wire/sys_time.h"
#include "platform/mpi_venc.h"
#include "venc/enc_ctrl.h"
#include "venc/pack/priv_descriptor.h"

struct PackFrameCtx {
  int32_t rec = 0;
  EncCtrl* e = nullptr;
  bool sub = false;
  bool video = false;
  bool key = false;
  uint64_t pts = 0;      // microseconds, of the first pack
  uint32_t pts45k = 0;   // PTS x 1,800 / 40,000
  SysTime sysTime{};
  PrivDateTime dateTime{};
  uint32_t formatBits = 0;  // packetType or subPacketType
  uint32_t netStore = 0;    // NetStoreType or SubNetStoreType
  uint32_t esLen = 0;       // bytes of all pieces
};

// 45 kHz count of a PTS in microseconds.
inline uint32_t Pts45k(uint64_t ptsUs) { return static_cast<uint32_t>(ptsUs * 1800 / 40000); }
bool IsDspIdx0();
// The current time, and the date-time of a frame with its milliseconds from the PTS.
void FrameDateTime(uint64_t ptsUs, SysTime* sysTime, PrivDateTime* dateTime);
uint32_t StreamFormatBits(bool sub);
// The line a frame too long for the pack buffer is dropped with: the elementary-stream
// paths give the record and the rates, the TS path the length alone.
enum class TooLongLine { kEs, kTs };
// Fills the context; false (with a log line) when the frame cannot be packed: no
// pack buffer, a bad pack, or a frame too long for the buffer.
bool PackFrameBegin(int32_t rec, const VENC_STREAM_S* f, bool video, TooLongLine tooLong, PackFrameCtx* c);
// Copies every piece of the frame one after another into out; the bytes copied.
uint32_t GatherFramePieces(const VENC_STREAM_S* f, uint8_t* out);
// Updates the record store types from the record flag (at key frames on dspIdx 0).
void UpdateRecStore(PackFrameCtx* c);
// The 32-byte record head in front of `dataLen` packed bytes at packBuf + 32.
void FillRecordHead(PackFrameCtx* c, uint32_t recordType, uint32_t dataLen);
// Sends a record to the host: `data` of `len` bytes (a multiple of 4).
void SendRecordToHost(const PackFrameCtx& c, uint32_t recordType, const uint8_t* data, uint32_t len);
// The PS-family delivery of packBuf (head + dataLen bytes).
void DeliverPsRecord(PackFrameCtx* c, uint32_t recordType, uint32_t dataLen);
// Bytes and frames into the channel statistics.
void CountPacked(const PackFrameCtx& c, uint32_t bytes);
