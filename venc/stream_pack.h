// Stream packing: the one entry (`StreamPack`) through which every encoded video and
// audio frame of an encode record reaches the packed formats, the buffers it packs
// into, and each record's pack handles.
//
// Lock order: the stream-pack lock comes after a record's encLock and before a
// pool's own lock.
#pragma once

#include <cstdint>

#include "core/osal/osal.h"
#include "platform/mpi_venc.h"
#include "venc/pack/priv_descriptor.h"

// PacketType bits of `packetType` and `subPacketType`.
enum PacketTypeBits : uint32_t {
  PT_PS = 0x01,
  PT_TS = 0x02,
  PT_RTP = 0x04,
  PT_RTP_SMALL = 0x20,
  PT_PS_NET_HEAD = 0x40,
  PT_CLOUD_PS = 0x80,
};

inline constexpr uint32_t kPackMaxPes = 64000;
inline constexpr uint32_t kRtpMaxPacketBig = 7988;
inline constexpr uint32_t kRtpMaxPacketSmall = 988;
inline constexpr uint32_t kRtpSsrc = 0x55667788;
inline constexpr uint32_t kCompanyMark = 0x5158;  // "QX"
inline constexpr uint32_t kCloudOutSize = 512000;
inline constexpr uint32_t kWaterMarkSlot = 2048;

// What InitStreamPack makes; any of it may be missing after a failed allocation, and
// the paths that need it then drop their frames with a log line.
struct StreamPackBufs {
  uint8_t* packBuf = nullptr;  // first 32 bytes: the record head
  uint32_t packBufSize = 0;
  uint8_t* frameBuf = nullptr;  // a frame's packs gathered into one run
  uint8_t* aesBuf = nullptr;    // "streamBuf", media memory
  uint32_t aesPhys = 0;
  uint8_t* wmBuf = nullptr;     // "waterMark", 32 slots of 2,048 bytes
  uint32_t wmPhys = 0;
};
extern StreamPackBufs g_StreamPackBufs;
extern OsalMutex g_StreamPackLock;
extern uint32_t RecStoreType, SubRecStoreType, NetStoreType, SubNetStoreType;

// The pack-buffer size of a machine variant.
uint32_t PackBufSizeOf(uint32_t viType);

int32_t InitStreamPack();
int32_t CreateEncPackHandle(int32_t record);
// The PS and RTP handles of a camera record from the camera's stream description
// (0, -1, -2 or 0x2010); the handle-change mark is set when the picture size changed.
struct IpcStreamInfo;
int32_t CreateIpcPackHandle(int32_t record, const IpcStreamInfo* info);
// Packs one frame of the record (isVideo 1) or one audio frame (a one-pack stream of
// G.711 bytes); always 0.
int32_t StreamPack(int32_t record, VENC_STREAM_S* frame, int32_t isVideo);
uint32_t RefSlice_HisiToZev(uint32_t refSliceType);
int32_t getEncChanForIpc(uint32_t chan);

// The packing paths (called under nothing; each takes the stream-pack lock).
int32_t StreamPackPS(int32_t record, const VENC_STREAM_S* frame);
int32_t StreamPackAudioPS(int32_t record, const VENC_STREAM_S* frame);
int32_t StreamPackRTP(int32_t record, const VENC_STREAM_S* frame, int32_t isVideo, uint32_t formatBits);
int32_t StreamPackTS(int32_t record, const VENC_STREAM_S* frame, int32_t isVideo);
int32_t StreamPackKorvan7(int32_t record, const VENC_STREAM_S* frame, int32_t isVideo);
