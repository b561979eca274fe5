// RTPPACK: one piece of an encoded frame (a video NAL unit or part of one, an audio
// frame, or a block of private data) into RTP packets (RFC 3550), written one after
// another into the output, each behind a 4-byte big-endian length. Adds the program's
// header extension and, at key frames, two information packets whose header extensions
// carry the private descriptors.
//
// GetMemSize, Create into caller memory, Process; it allocates nothing. Sequence numbers
// (one per payload type: video, audio, private) continue across calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "venc/pack/pack_result.h"
#include "venc/pack/priv_descriptor.h"

inline constexpr uint32_t kRtpHeaderSize = 12;
inline constexpr uint32_t kRtpExtSize = 12;  // the media header extension
inline constexpr uint32_t kRtpPrivPt = 112;  // private data and information packets
inline constexpr uint32_t kRtpMaxPacketFallback = 5120;

// Video stream types (they select the payload format).
enum RtpVideoType : uint32_t {
  RTP_VIDEO_MPEG2 = 2,
  RTP_VIDEO_MPEG4 = 16,
  RTP_VIDEO_H264 = 27,
  RTP_VIDEO_H264_ALT = 128,
  RTP_VIDEO_JPEG = 177,
  RTP_VIDEO_H265 = 178,
};
// Audio stream types.
enum RtpAudioType : uint32_t {
  RTP_AUDIO_MPEG1 = 3,
  RTP_AUDIO_MPEG2 = 4,
  RTP_AUDIO_AAC = 15,
  RTP_AUDIO_NIBBLE_A = 154,
  RTP_AUDIO_NIBBLE_B = 155,
};

struct RtpPackParam {
  uint32_t streams;  // bit 0 video, bit 1 audio (0x1003 for video with audio)
  uint32_t word1;    // kept in the handle, not used
  uint32_t videoStreamType;  // RtpVideoType; byte 2 of descriptor 0x45
  uint32_t audioStreamType;  // RtpAudioType; byte 3 of descriptor 0x45
  uint32_t maxPacket;        // largest RTP packet, header included (7,988 or 988)
  uint32_t videoSsrc, audioSsrc, privSsrc;
  uint32_t videoPt, audioPt;
  uint32_t extEnable;  // header extensions and information packets
  uint32_t padEnable;  // pad every packet to a multiple of 4 bytes
  uint32_t reserved[3];
  uint8_t companyData[20];  // bytes 4-19 are the data of 0x41
  VideoInfoRec videoInfo;   // 0x42; desc44 puts 0x44 into information packet 2
  AudioInfoRec audioInfo;   // 0x43
};

struct RtpPackCreateBlock {
  uint32_t size;
  void* memory;
  RtpPackParam param;
};

// The handle, laid into the caller's memory.
struct RtpPackHandle {
  uint32_t timestamp;
  uint32_t progress;  // bytes of the current piece sent
  uint32_t streams;
  uint32_t videoPt, audioPt;
  uint32_t ssrc[3];  // video, audio, private
  uint16_t seq[3];   // video, audio, private
  uint16_t pad0;
  uint32_t maxPacket;
  uint32_t packetCount;  // packets written by the current call
  uint32_t extEnable;
  uint32_t videoStreamType, audioStreamType;
  uint32_t desc44Enable;
  uint32_t padEnable;
  uint8_t nal[2];  // header bytes of the NAL unit being fragmented
  uint8_t ext[5];  // the five extension values of the current call
  uint8_t pad1;
  uint8_t desc41[kDescCompanySize];
  uint8_t desc42[kDescVideoInfoSize];
  uint8_t desc43[kDescAudioInfoSize];
  uint8_t desc44[kDesc44Size];
  uint8_t privHead[12];  // head of the private block being fragmented
  uint32_t fragCount, fragIndex;
  uint32_t word1;
  uint8_t spare[16];
};
inline constexpr uint32_t kRtpPackHandleSize = 176;
static_assert(sizeof(RtpPackHandle) == kRtpPackHandleSize);

enum RtpFrameKind : uint32_t {
  RTP_FRAME_VIDEO = 1,      // a video frame other than a key frame (0-3 are video)
  RTP_FRAME_VIDEO_KEY = 3,
  RTP_FRAME_AUDIO = 4,
  RTP_FRAME_PRIVATE = 5,
};

struct RtpPackFrame {
  uint32_t kind;         // RtpFrameKind
  uint32_t infoA;        // with first and keyFrame: the two information packets
  uint32_t frameEnd;     // the piece ends the frame (marker, with nalEnd)
  uint32_t temporalRef;  // 10 bits, MPEG video payload
  uint32_t first;        // the piece begins a NAL unit (with its start code)
  uint32_t nalEnd;       // the piece ends its NAL unit
  uint32_t keyFrame;
  uint32_t timestamp;  // 90 kHz
  uint32_t info45;     // the 32-bit value of descriptor 0x45
  const uint8_t* data;
  uint32_t dataLen;
  uint8_t* out;
  uint32_t packets;  // written by Process
  uint32_t bytes;    // written by Process, length words included
  uint32_t outSize;
  uint32_t companyMark;  // of descriptor 0x40 ("QX")
  uint32_t dateByte;
  uint32_t audioHeaderNibble;  // audio stream types 154 and 155
  PrivDateTime dateTime;
  uint8_t jpegHeader[8];    // RFC 2435 main header (offset bytes rewritten per packet)
  uint32_t jpegSkipToScan;  // the piece is a whole JPEG picture: start behind its SOS
  uint8_t nalHeader;        // clear header byte, used when the extension is present
  uint8_t ext1, ext2, ext3, ext4, ext5;
  uint8_t nalHeader2;
};

// The maxPacket that Create keeps for a requested value.
uint32_t RtpNormalizeMaxPacket(uint32_t maxPacket);

int32_t RTPPACK_GetMemSize(uint32_t* size);
int32_t RTPPACK_Create(RtpPackCreateBlock* block, RtpPackHandle** handle);
int32_t RTPPACK_Process(RtpPackHandle* handle, RtpPackFrame* frame);
