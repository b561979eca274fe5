// The encode records `encCtrl` and their parameter blocks `EncParam`: one record per
// stream this chip encodes or packs (local main 0-31, sub 32-63, the zero channel 64
// and 68, reverse playback 65, the extra camera input 66, cameras 72-135).
//
// Lock order: the dispatcher's locks, then the video input's ViReconfigLock and
// ViStdLock, then a record's encLock (the fetch path holds at most one at a time;
// video input, storing a channel's input description, holds the main then the sub
// record's), then a channel's viAttrLock (the attribute computation reads and
// re-applies the VI channel inside encLock), then the stream-pack lock. The input
// description of a record (vs, cls, bHdInput, inFps, inWidth, inHeight) is written
// under its encLock. The status-send lock and the zero-channel source lock are
// taken alone.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/osal/osal.h"
#include "platform/mpi_aenc.h"
#include "platform/mpi_venc.h"
#include "venc/enc_aes_cmd.h"
#include "venc/enc_param.h"
#include "venc/pack/ps_mux.h"
#include "venc/pack/rtp_pack.h"
#include "venc/pack/ts_pack.h"
#include "venc/pack/priv_frame.h"

inline constexpr uint32_t kZeroSubRecord = 68;
inline constexpr uint32_t kReverseRecord = 65;
// Packs one fetch takes: every stream of the platform's encoder fits.
inline constexpr uint32_t kEncPackMax = kVencMaxPacks;

enum EncChanMode : uint32_t {
  ENC_MODE_LOCAL = 0,
  ENC_MODE_ZERO = 1,
  ENC_MODE_REVERSE = 2,
  ENC_MODE_IPC = 4,
  ENC_MODE_CLOUD = 5,
};

// The pack handles of a record (made by CreateEncPackHandle under the stream-pack lock).
struct EncPackHandles {
  alignas(8) uint8_t psMem[kPsMuxHandleSize];
  alignas(8) uint8_t rtpMem[kRtpPackHandleSize];
  alignas(8) uint8_t tsMem[kTsPackHandleSize];
  PsMuxHandle* ps = nullptr;
  RtpPackHandle* rtp = nullptr;
  TsPackHandle* ts = nullptr;
  uint32_t bHandleChanged = 0;  // the RTP path sends the parameter sets once
  uint64_t lastPts[2] = {0, 0};  // PTS of the previous video and audio frame
  PrivMsAccum ms{};
  uint32_t videoFrames = 0;  // video frames packed
  uint32_t audioFrames = 0;
  uint32_t lastKeyFrame = 0;  // videoFrames at the last key frame
  uint32_t bAudioCarrier = 0;
};

struct EncCtrl {
  uint32_t bValid = 0;  // the record has been filled
  uint32_t VeGroup = 0;
  uint32_t VeChn = 0;
  // The flags and the frame count below are read by the stream thread while the
  // command path sets them.
  std::atomic<uint32_t> bEncoderMade{0};  // group and channel exist on this chip
  VENC_CHN_ATTR_S stChnAttr{};
  uint32_t bReconfigPending = 0;
  uint32_t bRecreate = 0;
  VENC_PACK_S stPacks[kEncPackMax]{};
  VENC_STREAM_S stStream{};
  AUDIO_STREAM_S stAudioStream{};
  uint32_t encWidth = 0, encHeight = 0;
  uint32_t offsetW = 0, offsetH = 0;
  uint32_t vuiUnitsInTick = 0;
  uint32_t statTime = 1;
  EncPackHandles pack;
  std::atomic<uint32_t> frameCount{0};
  std::atomic<uint32_t> bAudioJustOn{0};
  std::atomic<uint32_t> bWaterMark{0};
  std::atomic<uint32_t> bRecvPic{0};
  std::atomic<uint32_t> bEncOsdOn{0};
  uint32_t mainIdx = 0, subIdx = 0, bSub = 0;
  uint32_t chanMode = ENC_MODE_LOCAL;
  uint32_t vs = 0, cls = 0, bHdInput = 0, inFps = 25, inWidth = 0, inHeight = 0;
  uint32_t ownerChip = 0;
  uint32_t aencChn = 0;
  std::atomic<uint32_t> bAencCreated{0};
  OsalMutex audioLock;
  OsalMutex encLock;
  uint32_t bParamChanged = 0;
  uint32_t bRelay = 0;
  // Of the last relayed frame (dspIdx 0): the sender's relay word and the frame's
  // date-time, which the packing paths stamp the re-packed frame with.
  uint32_t relayWord = 0;
  PrivDateTime relayTime{};
  uint32_t zeroVpssGrp = 0;
  uint32_t bSubFromSecondVpss = 0;
  uint32_t g711Law = 0;  // non-zero A-law
  uint32_t rtpPackMode = 0;
  uint8_t audioOut[1024]{};  // G.711 of the current audio frame
};

extern EncCtrl encCtrl[kEncRecordCount];
extern EncParam g_EncParam[kEncRecordCount];
extern uint32_t g_SuperFrameThrBase;

// The record, or null outside the array.
EncCtrl* EncRecord(uint32_t rec);
// True when this chip encodes the record's stream.
bool EncOwnedHere(const EncCtrl& e);
// Resets every record and block (start-up and tests).
void ResetEncRecords();
