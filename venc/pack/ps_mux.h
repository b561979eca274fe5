// PSMUX: one piece of an encoded frame (a video NAL unit, an audio frame or a block of
// private data) into MPEG-2 program stream bytes: pack header, system header, program
// stream map with the private descriptors, and PES packets.
//
// GetMemSize, Create into caller memory, Process; it allocates nothing and keeps only
// the map's version counter between calls. Every pack and PES it writes starts on a
// multiple of 4 bytes, and the last stuffing byte of each PES header carries the marks
// that the PS demultiplexer reads (bit 0 clear: the PES ends a NAL unit; bits 0 and 2
// clear: it ends the frame).
#pragma once

#include <cstddef>
#include <cstdint>

#include "venc/pack/pack_result.h"
#include "venc/pack/priv_descriptor.h"

enum PsStreamBits : uint32_t {
  PS_STREAM_VIDEO = 0x1,
  PS_STREAM_AUDIO = 0x2,
  PS_STREAM_PRIVATE = 0x4,
};

// Which private descriptors go into the map.
enum PsDescFlags : uint32_t {
  PS_DESC_DATE_TIME = 0x01,   // 0x40, program level
  PS_DESC_COMPANY = 0x02,     // 0x41, program level
  PS_DESC_VIDEO_INFO = 0x04,  // 0x42, video entry
  PS_DESC_AUDIO_INFO = 0x08,  // 0x43, audio entry
  PS_DESC_44 = 0x10,          // 0x44, video entry
  PS_DESC_AVC_TIMING = 0x20,  // 0x2A, video entry
};

inline constexpr uint32_t kPsMaxPesSize = 65496;  // largest PES, header included
inline constexpr uint32_t kPsPackHeaderSize = 20;
inline constexpr uint32_t kPsSystemHeaderSize = 24;

struct PsMuxParam {
  uint32_t streams;  // PsStreamBits (0x1001 and 0x1003 as the encoder gives them)
  uint32_t muxRate;  // program_mux_rate and rate_bound are muxRate / 50 + 1
  uint32_t maxPesSize;  // clamped by Create: below 65,497 down to a multiple of 4, else 65,496
  uint32_t videoStreamType;
  uint32_t audioStreamType;
  uint32_t privStreamType;
  uint32_t descFlags;        // PsDescFlags
  uint32_t extraPackHeader;  // non-key pieces of types 0, 2, 4, 5 get a pack header of their own
  uint32_t privMarks;        // private value in the system-header variant and PES marks
  uint32_t systemHeader;     // non-zero (the device_info byte): system-header variant
  uint32_t reserved;
  uint32_t dateExtra;  // 3-bit value of descriptor 0x40
  uint8_t companyData[20];  // bytes 4-19 are the data of 0x41
  VideoInfoRec videoInfo;   // 0x42, 0x2A; desc44 forces 0x44 into the map
  AudioInfoRec audioInfo;   // 0x43
};

struct PsMuxCreateBlock {
  uint32_t size;  // bytes at memory (at least PSMUX_GetMemSize)
  void* memory;
  PsMuxParam param;
};

// The handle, laid into the caller's memory.
struct PsMuxHandle {
  uint8_t videoId, audioId, privId;
  uint8_t psmVersion;  // counts the maps written; the low 5 bits go out
  uint32_t streams, muxRate, maxPesSize, dateExtra, forceDesc44, descFlags;
  uint32_t extraPackHeader, privMarks, systemHeader;
  uint32_t videoStreamType, audioStreamType, privStreamType;
  // The piece being split.
  uint32_t streamId, ptsPending, pieceLen, bytesLeft, pesPayloadLen;
  uint8_t desc41[kDescCompanySize];
  uint8_t desc42[kDescVideoInfoSize];
  uint8_t desc43[kDescAudioInfoSize];
  uint8_t desc44[kDesc44Size];
  uint8_t desc2A[kDescAvcTimingSize];
  uint32_t spare[2];
};
inline constexpr uint32_t kPsMuxHandleSize = 152;
static_assert(sizeof(PsMuxHandle) == kPsMuxHandleSize);

enum PsFrameType : uint32_t {
  PS_FRAME_VIDEO_0 = 0,
  PS_FRAME_VIDEO = 1,  // a video frame other than a key frame
  PS_FRAME_VIDEO_2 = 2,
  PS_FRAME_VIDEO_KEY = 3,
  PS_FRAME_AUDIO = 4,
  PS_FRAME_PRIVATE = 5,
};

struct PsMuxFrame {
  uint32_t frameType;  // PsFrameType
  uint32_t headers;    // with first: pack header and map may be written
  uint32_t lastMark2;  // with last: bit 2 of the last PES's mark byte cleared (frame end)
  uint32_t writePsm;   // write the map (and the system header in that variant)
  uint32_t first;      // the piece begins a frame
  uint32_t last;       // the piece ends a NAL unit / frame: bit 0 of the mark cleared
  uint32_t scr45k;
  uint32_t pts45k;
  uint32_t privValue;
  const uint8_t* data;
  uint32_t dataLen;
  uint8_t* out;
  uint32_t outLen;  // set on success
  uint32_t outSize;
  uint32_t scrambling;   // PES_scrambling_control, 2 bits
  uint32_t companyMark;  // of descriptor 0x40 ("QX")
  uint32_t dateByte;     // byte 12 of descriptor 0x40
  PrivDateTime dateTime;
};

int32_t PSMUX_GetMemSize(uint32_t* size);
int32_t PSMUX_Create(PsMuxCreateBlock* block, PsMuxHandle** handle);
int32_t PSMUX_Process(PsMuxHandle* handle, PsMuxFrame* frame);
