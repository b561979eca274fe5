// The decoder channel records: one index space of 99 entries shared by the channel
// record, its input state and its frame ring.
//   0 .. decChanCnt-1          decode channels (host playback)
//   32 .. IpcChanCnt+31        network-camera main streams
//   IpcChanCnt+32 ..           network-camera sub streams
//   2*IpcChanCnt+32/33/34      zero channel, reverse destination, kv7 channel
// Lock order: chanLock, inputLock, the frame ring's writer lock, its reader lock;
// the VDEC channel lock before the global VDEC lock.
#pragma once

#include <cstdint>

#include "core/osal/osal.h"
#include "vdec/dec_budget.h"
#include "vdec/demux/demux_ring.h"

struct PsDemuxState;
struct SkipRefVdecCtrl;
struct DecRingDesc;

inline constexpr uint32_t kDecParamCnt = 99;
inline constexpr uint32_t kDecChanMax = 32;    // decode channels at most
inline constexpr uint32_t kIpcChanBase = 32;   // first camera stream
inline constexpr uint32_t kVdecChnCnt = 64;    // VDEC channel numbers
inline constexpr uint32_t kDecDisplays = 8;
inline constexpr uint32_t kPubIFrameNone = 0x7FFFFFFF;

struct vDecParam {
  uint32_t chan;
  int32_t mode;  // DecPlayMode
  uint32_t videoType;
  uint32_t ipcStartWord;
  uint32_t iFrameSkip;
  uint32_t dispMask;
  uint32_t width, height;
  uint32_t followerSpeed;
  uint64_t paceBasePts, paceBaseWall, frmDateTime, iFrmDateTime;
  uint32_t timeShift;
  uint32_t speed;
  uint32_t vFps;
  uint32_t fileDecWord;
  uint64_t camStartTime;
  uint32_t camStarted;
  uint32_t esParser[3];
  uint8_t* pStreamJointBuf;
  uint32_t jointPhy;
  uint32_t StreamJointBufLen;
  uint32_t nextFrm;
  uint32_t hold;
  uint32_t capImg, snapWord, picTaken, jpegQuality, capEncChanIdxDec;
  uint32_t audioOn;
  uint32_t aoWords[8];
  uint32_t prevMode;
  uint32_t syncMode;
  uint64_t pubIFrameTime;
  uint32_t pubPtsMs;
  uint32_t syncMasterChanIdx;
  uint32_t bUpdataDecTime;
  uint32_t reverseIInterval;
  uint32_t fileDecWord2;
  uint32_t alignedWidth, alignedHeight;
  uint32_t enType;
  uint32_t open;
  uint32_t bBind;
  uint32_t voChn[kDecDisplays];
  uint32_t bindVpssGrp, vpssGrp2, vpssGrp3;
  uint32_t flgPause;
  uint32_t dispIdx;
  uint32_t zoomChan, bZoom;
  uint32_t zoomWords[6];
  uint32_t bNeedIframe;
  uint32_t bDecodeIFrameOnly;
  SkipRefVdecCtrl* skipRefCtrl;
  uint32_t recodeMode;
  uint32_t bDecoding;
  uint32_t bInMmzBlock;
  OsalMutex inputLock, chanLock, cfgLock, camLock1, camLock2;
  uint32_t psWords[4];
  int32_t vdecChan;
  uint32_t dispWord;
  uint32_t camWords[2];
  uint32_t bUnsupported;
  uint32_t u32RefFrameNum;
  uint32_t bRecoding;
};

// Where the demultiplexers find the host's bytes; `in` carries the ring and its
// offsets (ringBuf, ringSize, ringAvail, ringRead, ringWrite, bRestDec).
struct DecInputState {
  uint32_t chan;
  uint32_t muxType;
  uint32_t ipcCmdWord;
  uint32_t clearedWords[2];
  DemuxInput in;
  uint32_t ringPhy;
  DecRingDesc* desc;  // the host's descriptor of the ring
  uint8_t* audioBuf;
  uint32_t audioWord;
  PsDemuxState* psDemux;
  void* rtpDemux;
  uint8_t* frameBuf;
  uint32_t framePhy, frameBufSize, frameBufUsed, frameWord;
  uint32_t bNeedStreamHeader;
  uint8_t* thirdIpcBuf;
  uint8_t* privBuf;
  uint32_t privWord;
  uint32_t badWriteLogged;  // the out-of-ring write offset last reported (0: none)
};

// Control of the frame ring between the demultiplexer side and the output thread.
struct DecFrameRing {
  uint32_t word;
  uint32_t ringReset;
  uint8_t* ringBuf;
  int32_t ringWord;  // -1 after start-up
  uint32_t size;
  uint32_t frameCnt;
  uint32_t Level;
  uint32_t headerPending;
  uint32_t expectnew, expectend;
  uint32_t wIdx, rIdx;
  uint32_t lastFrameNo;
  uint32_t lastPtsJump, lastPtsMs;
  uint32_t iFramePtsMs, iFrameDateTime;
  uint32_t openHeadPos, openLen;
  uint32_t skipRefCheck;
  uint32_t onHeap;  // ringBuf came from the heap
  OsalMutex writeLock, readLock;
};

struct VdecChnInfo {
  uint32_t inUse;
  uint32_t word;
  uint32_t width, height;
  uint32_t vpssGrp;
  uint32_t enType;
  uint32_t refFrames;
};

extern vDecParam g_vDecParam[kDecParamCnt];
extern DecInputState g_DecInputState[kDecParamCnt];
extern DecFrameRing g_DecFrameRing[kDecParamCnt];
extern VdecChnInfo g_VdecChnInfo[kVdecChnCnt];
extern VdecVpssPool g_VdecVpssPool;
extern VdecZoneRec g_VdecZoneRec[kVdecZoneRecCnt];
extern uint32_t g_VdecZoneRecOn;  // the board variant with the "vdec%d" zones
extern uint32_t max_decode_ability;
extern uint32_t g_ZeroChanIdx, g_ReverseDstIdx, g_Kv7ChanIdx;
extern OsalMutex g_VdecChnLock[kDecParamCnt];
extern OsalMutex g_VdecLock;

// Camera-stream indexes (main, sub and the kv7 channel), not the decode channels or
// the zero channel and reverse destination.
bool IsIpcDecIdx(uint32_t idx);
// Back to the zeroed state of start-up, locks new and the record's heap pieces
// freed (no thread may use the record; media memory stays with its owner).
void ClearDecRecords(uint32_t idx);
