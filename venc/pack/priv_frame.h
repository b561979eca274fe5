// The private frame header: 24 little-endian bytes at the start of the 32-byte record
// head in front of every packed frame record (the last 8 bytes are not written).
#pragma once

#include <cstdint>

#include "venc/pack/priv_descriptor.h"

inline constexpr uint32_t kPrivFrameMagic = 0x20122012;
inline constexpr uint32_t kPrivFrameHeaderSize = 24;
inline constexpr uint32_t kRecordHeadSize = 32;

// Record types (also the PcivStreamHead type of records sent to the host).
enum PrivRecordType : uint32_t {
  REC_MD_PRIVATE = 0,
  REC_PS_KEY = 1,
  REC_PS_OTHER = 2,
  REC_TS_KEY = 4,
  REC_TS_OTHER = 5,
  REC_RTP_KEY = 7,
  REC_RTP_OTHER = 8,
  REC_PS_SUB_KEY = 17,
  REC_PS_SUB_OTHER = 18,
  REC_TS_SUB_KEY = 20,
  REC_TS_SUB_OTHER = 21,
  REC_RTP_SUB_KEY = 23,
  REC_RTP_SUB_OTHER = 24,
  REC_PS_AUDIO = 33,
  REC_TS_AUDIO = 34,
  REC_RTP_AUDIO = 35,  // RTP packet of an audio frame (records sent to the host only)
  REC_PS_SUB_AUDIO = 40,
  REC_TS_SUB_AUDIO = 41,
  REC_RTP_SUB_AUDIO = 42,
  REC_RTP_MD = 49,
  REC_PARAM_SETS = 58,
  REC_PARAM_SETS_SUB = 59,
};

// (year - 2000) << 26 | month << 22 | day << 17 | hour << 12 | minute << 6 | second.
uint32_t PackDateTime(const PrivDateTime& t);

// The millisecond field of a record's headers: one accumulator for the audio types
// 33-43 and one for the rest.
struct PrivMsAccum {
  uint32_t acc[2];
  uint32_t lastSecond[2];  // second of the accumulator's previous frame (60: none yet)
  uint32_t recordSecond;
};
void PrivMsAccumInit(PrivMsAccum* a);
// The value for a frame of recordType at the given second, deltaMs after the record's
// previous frame: the accumulator adds deltaMs while msSwitch is on and the second has
// not changed, else restarts at 0.
uint32_t PrivMsAccumStep(PrivMsAccum* a, uint32_t recordType, bool msSwitch, uint32_t second,
                         uint32_t deltaMs);

void FillPrivFrameHeader(uint8_t out[kPrivFrameHeaderSize], uint32_t recordType,
                         uint32_t length, uint32_t width, uint32_t height,
                         uint32_t packedDateTime, uint32_t ms);
