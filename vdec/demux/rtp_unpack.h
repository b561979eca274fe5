// RTP unpacker (RTP_UNPACK): one RTP packet (RFC 3550) at a time into output bytes:
// H.264 (RFC 6184) as a piece of an Annex B stream, JPEG (RFC 2435) as a piece of a
// JPEG file with a rebuilt header in front of the first fragment, MPEG-4 and audio as
// the plain payload, and the camera's private packets (payload type 112). It keeps no
// frame: the caller appends the pieces and decides where frames end.
#pragma once

#include <cstdint>

#include "vdec/demux/demux_log.h"
#include "vdec/demux/demux_result.h"
#include "vdec/demux/jpeg_marker.h"
#include "venc/pack/priv_descriptor.h"

inline constexpr uint32_t STREAM_TYPE_VIDEO_H264 = 0x1B;
inline constexpr uint32_t STREAM_TYPE_VIDEO_MPEG4 = 0x10;
inline constexpr uint32_t STREAM_TYPE_VIDEO_MJPG = 0xB1;

inline constexpr uint32_t kRtpHeaderLen = 12;
inline constexpr uint32_t kRtpMaxPacketLen = 10240;
inline constexpr uint32_t kRtpOutBufSize = 11264;
inline constexpr uint32_t kRtpPrivatePt = 112;
inline constexpr uint32_t kRtpSmartBufSize = 21544;
inline constexpr uint32_t kRtpSmartDataMax = 21504;  // bytes gathered behind the 40-byte head
inline constexpr uint32_t kRtpSmartHeadLen = 40;     // room for the caller's DataBlockHeader
inline constexpr uint32_t kRtpMdBufSize = 256;
inline constexpr uint32_t kRtpPrivBufSize = 1024;

// Video kind word of the channel's input state, from the detected stream type.
enum RtpVideoKind : uint32_t {
  RTP_KIND_UNKNOWN = 0,
  RTP_KIND_H264 = 2,
  RTP_KIND_MPEG4 = 3,
  RTP_KIND_MJPEG = 4,
};

struct RtpUnpackState {
  uint32_t frameLen;    // bytes written for the current packet
  uint32_t word2;       // cleared at creation and after every packet
  uint32_t streamType;  // STREAM_TYPE_VIDEO_..., 0 not yet known
  PrivDescInfo descInfo;
  JpegTables jpeg;
  DemuxLogSink log;
};

// The per-channel packet record: the caller owns it, the unpacker reads and writes it.
struct RtpPacket {
  const uint8_t* in;  // the RTP packet
  uint32_t inLen;
  uint32_t streamType;  // copied into the state before each packet; detection and the
                        // H.264 type-0 refusal write it back
  uint8_t* out;         // where this packet's output goes
  uint8_t* outBase;     // start of the output buffer (outSize bytes)
  uint32_t outLen;
  uint32_t outSize;
  uint32_t timestamp;
  uint32_t bPrivate;  // a private frame piece is in the output
  uint32_t privValue;
  uint32_t privType;
  uint32_t privWord;
  uint32_t bNewFrame;  // the caller expects a new frame
  uint32_t bNalEnd;    // the output ends a NAL unit
  uint32_t marker;     // this packet's marker; at entry still the previous one's
  uint32_t payloadType;
  uint32_t lastSeq;    // the last video sequence number taken as in order
  uint32_t bSeqValid;  // lastSeq holds a sequence number
  uint32_t status;     // 1, or kDemuxErrGap when a gap was found before this packet
  uint32_t jpegQ;
  uint32_t bStap;
  uint32_t videoPt;
  uint32_t audioPt;
  uint32_t extraPt;
  uint32_t videoKind;  // RtpVideoKind, set when the stream type is detected
  // Timing words of the camera frame assembly (not touched by the unpacker).
  uint32_t bFirstVideo;
  uint32_t lastVideoTs;
  uint32_t frameFlags;
  uint32_t frameIntervalMs;
  uint32_t timeWords[2];
  uint32_t bFirstAudio;
  uint32_t lastAudioTs;
  // Descriptors after the packet.
  uint32_t descValid;
  const PrivDescInfo* pDescInfo;  // the state's descInfo when valid, else null
  // Private time of the analysis fragments (ms, from the 90-kHz time stamps).
  uint32_t bPrivTimeStarted;
  uint32_t privLastTs;
  uint32_t privRemainder;
  uint64_t privTimeMs;
  uint64_t nowMs;  // the caller's clock, taken when the private time starts

  // Private packets: the caller's buffers and what the unpacker leaves for it.
  uint32_t bMainStream;  // the channel is a camera main stream
  uint32_t privFrameLen;  // bytes of the private frame under way (0: the next packet starts one)
  uint8_t* privBuf;       // kRtpPrivBufSize bytes: descriptor frames for the packers
  uint32_t privBufLen;
  uint32_t bPrivDescFrame;  // out: privBuf holds a descriptor frame to hand to the packers
  uint8_t* mdBuf;           // the encode record's motion-data buffer (kRtpMdBufSize), or null
  uint32_t mdLen;
  uint32_t bCameraMd;       // out: the camera sends motion data
  uint8_t mdBitmap[72];     // out: 18 rows of 32 motion bits
  uint32_t bMdBitmap;       // out: mdBitmap holds a main stream's motion bitmap
  uint8_t* smartBuf;        // kRtpSmartBufSize bytes: analysis fragments behind 40 bytes
  uint32_t smartDataType;
  uint32_t smartCount;
  uint32_t smartLastIdx;
  uint32_t smartGathered;
  uint32_t bSmartDone;      // out: a main stream's analysis block is complete
  uint32_t smartDoneType;   // out: its data type, time value and byte count
  uint32_t smartDoneTime;
  uint32_t smartDoneBytes;
};

struct RtpUnpackParam {
  uint32_t memSize;
  uint32_t streamType;
  void* mem;
  DemuxLogSink log;
};

int32_t RTP_UNPACK_GetMemSize(uint32_t* size);
// 1 with *handle (the memory itself), or kDemuxErrNull (null argument or memory, memory
// too small or misaligned, or inconsistent JPEG tables).
int32_t RTP_UNPACK_Create(const RtpUnpackParam* param, RtpUnpackState** handle);

// One packet. Returns 1 (output written), 0 (nothing to use), kDemuxErrNull, kDemuxErrMem
// (output buffer too small) or kDemuxErrData (bad payload).
int32_t RTPUnpack(uint32_t chan, RtpPacket* pkt, RtpUnpackState* state);

// Payload handlers (payload, length, packet, state), with the results of RTPUnpack.
int32_t RTP_UNPACK_process_h264(const uint8_t* p, uint32_t len, RtpPacket* pkt, RtpUnpackState* s);
int32_t RTP_UNPACK_process_stream(const uint8_t* p, uint32_t len, RtpPacket* pkt, RtpUnpackState* s);
int32_t RTP_UNPACK_process_mjpeg(const uint8_t* p, uint32_t len, RtpPacket* pkt, RtpUnpackState* s);
int32_t RTP_UNPACK_process_private(uint32_t chan, const uint8_t* p, uint32_t len, RtpPacket* pkt,
                                   RtpUnpackState* s);

// Sets the state's stream type from the first bytes of a video payload.
void GetStreamType(const uint8_t* p, uint32_t len, RtpUnpackState* s);

// Room for output at pkt->out (0 when out lies outside the output buffer).
uint32_t RtpOutRoom(const RtpPacket* pkt);
// Appends n bytes behind the state's frameLen; kDemuxErrMem when they do not fit.
int32_t RtpAppend(RtpPacket* pkt, RtpUnpackState* s, const uint8_t* data, uint32_t n);
