// The initialisation parameters as this chip holds them (`DspInitPara`), and the
// records that lie inside it. Every offset is fixed: the host reads and writes parts
// of this block in shared memory, so each place is pinned by a static_assert below.
#pragma once

#include <cstddef>
#include <cstdint>

// Per-channel status record, sent to the host as link message 8.
struct ChanStatusRec {
  uint32_t word[44];  // 0 signal present, 1 reported standard, 2 input standard, 3 SDI status, ...
};
static_assert(sizeof(ChanStatusRec) == 176);

// Words of ChanStatusRec with a fixed meaning.
namespace chan_status {
inline constexpr uint32_t kSignal = 0;
inline constexpr uint32_t kReportedStd = 1;
inline constexpr uint32_t kInputStd = 2;
inline constexpr uint32_t kSdiStatus = 3;
inline constexpr uint32_t kCoverFlag = 38;
}  // namespace chan_status

inline constexpr uint32_t kDecStatusRecLen = 144;  // decoder-side status record
inline constexpr uint32_t kIpcStatusRecLen = 188;  // network-camera stream status record

// Input ring of a decode channel or a network-camera stream.
struct DecRingDesc {
  uint32_t phyAddr;             // camera rings: physical address; decode rings: as ringAddr
  uint32_t ringAddr;            // the ring as this chip sees it
  uint32_t size;
  uint32_t writeOff;            // written by the host
  uint32_t readOff;             // written by this chip
  uint32_t decodeStandardTime;  // 45 kHz time of the playback position
  uint32_t posDateTime;         // date-time in seconds of the playback position
  uint32_t reverseIFrameTime;   // PTS of the reverse-playback group's first I frame
};
static_assert(sizeof(DecRingDesc) == 32);

// Net pool of one stream: a ring that is simply overwritten.
struct NetPoolDesc {
  uint32_t base;
  uint32_t unused4;
  uint32_t writePos;
  uint32_t byteCount;  // running count, so a reader can tell when it was lapped
  uint32_t size;
  uint32_t enabled;    // non-zero while a reader wants data
  uint32_t frameCount;
  uint32_t unused28;
};
static_assert(sizeof(NetPoolDesc) == 32);

// Record pool of one channel (also the cloud-service pool); laid out by the stream
// pools, which own the word meanings.
struct RecPoolDesc {
  uint32_t word[1419];
};
static_assert(sizeof(RecPoolDesc) == 5676);
namespace rec_pool {
inline constexpr uint32_t kBase = 0;
inline constexpr uint32_t kWritePos = 8;
inline constexpr uint32_t kReadPos = 12;
inline constexpr uint32_t kSize = 16;
inline constexpr uint32_t kKeyIndex = 20;  // 200 entries of 28 bytes
inline constexpr uint32_t kKeyIndexEntries = 200;
inline constexpr uint32_t kKeyIndexEntryLen = 28;
inline constexpr uint32_t kNextIndex = 5624;
inline constexpr uint32_t kFullSeconds = 5628;
inline constexpr uint32_t kLastVideoPts = 5632;
inline constexpr uint32_t kLastVideoTime = 5636;
inline constexpr uint32_t kVideoFrames = 5652;
inline constexpr uint32_t kStreamKind = 5656;
inline constexpr uint32_t kRecordSub = 5668;
inline constexpr uint32_t kLastWord = 5672;
static_assert(kKeyIndex + kKeyIndexEntries * kKeyIndexEntryLen == 5620);
}  // namespace rec_pool

// Talkback exchange area.
struct TalkBackRing {
  uint32_t slotCount;      // 128 (G.711) or 256 (G.722.1)
  uint32_t slotSize;       // 160 (G.711) or 80 (G.722.1)
  uint32_t downWriteIdx;   // written by the host
  uint32_t upWriteIdx;     // written by this chip
  uint8_t unused16[8];
  uint8_t downRing[20480];
  uint8_t upRing[20480];
};
static_assert(sizeof(TalkBackRing) == 40984);
static_assert(offsetof(TalkBackRing, downRing) == 24);
static_assert(offsetof(TalkBackRing, upRing) == 20504);

// A GUI surface of the menu layers.
struct MenuSurface {
  uint32_t phyAddr;
  uint32_t virtAddr;  // 0 while not allocated
  uint32_t width;
  uint32_t height;
  uint32_t stride;    // in pixels
};
static_assert(sizeof(MenuSurface) == 20);

inline constexpr uint32_t kNoSignalBitmapLen = 42240;  // 352 x 80 luma, 352 x 40 chroma
inline constexpr uint32_t kNoSignalLumaLen = 28160;
inline constexpr uint32_t kCursorShapeLen = 2048;      // 32 x 32 ARGB1555
inline constexpr uint32_t kCursorShapes = 20;          // what fits before the record pools
inline constexpr uint32_t kAsciiFontLen = 4096;
inline constexpr uint32_t kFontAreaLen = 267616;
inline constexpr uint32_t kChanParamLen = 42240;
inline constexpr uint32_t kChanParamForwardLen = 28160;  // what position 0 forwards with command 215
inline constexpr uint32_t kStreamBlockLen = 76;
inline constexpr uint32_t kReservedWords = 18;
inline constexpr uint32_t kKorvanPools = 4;              // cloud-service pools that fit the area

// The stream block: packet types of all main and all sub streams, and the talkback
// configuration block (at +20) whose word 6 is the talkback codec.
namespace stream_block {
inline constexpr uint32_t kPacketType = 8;
inline constexpr uint32_t kSubPacketType = 12;
inline constexpr uint32_t kTalkBackCfg = 20;
inline constexpr uint32_t kTalkBackType = 44;
}  // namespace stream_block

// Words of `reserved` with a meaning.
namespace reserved_word {
inline constexpr uint32_t kAnalogAudioMask = 3;  // variants 20 to 48
inline constexpr uint32_t kExAudioMask = 4;      // variants 20 to 48
inline constexpr uint32_t kG711Law = 5;          // 1 A-law, else mu-law
inline constexpr uint32_t kAdThreshold = 6;
inline constexpr uint32_t kAdBuild = 7;          // decoder-chip build code
inline constexpr uint32_t kChanMask = 8;
inline constexpr uint32_t kReverseChips = 9;     // variants 44 and 45
inline constexpr uint32_t kDebugPrints = 10;
inline constexpr uint32_t kAnalyseChan = 13;     // 1: one analysis channel, 16: two
inline constexpr uint32_t kCoaxMask = 15;
}  // namespace reserved_word

// Named fields are those the control core reads or writes and the records other
// subsystems share with the host; the pads hold what nothing here names.
struct DspInitPara {
  uint32_t word0;
  uint32_t word4;
  uint32_t viType;
  uint32_t aiType;
  uint8_t pad16[4];
  uint32_t encChanCnt;
  uint32_t decChanCnt;
  uint32_t IpcChanCnt;
  uint32_t dispChanCnt;
  uint8_t pad36[4];
  uint32_t menuDispChan;
  uint8_t pad44[4];
  uint32_t vgaMode[8];  // per display; 0 and 1 are set to 111 on unpacking
  uint32_t dispMode;
  uint32_t boardType;
  uint32_t boardTypeEx;
  uint8_t pad92[4];
  uint32_t machineType;
  uint32_t b1080pFullFps;  // 1: 1080p inputs keep their full frame rate; not on the wire
  uint32_t bNvpDetect;     // AHD detection on NVP6124 boards; not on the wire
  uint8_t pad108[8];
  uint32_t word116;
  uint8_t pad120[20];
  uint8_t chanParam[kChanParamLen];  // starts with the input no-signal bitmap
  uint8_t pad42380[152064];
  uint8_t asciiFont[kAsciiFontLen];
  uint8_t fontArea[kFontAreaLen];
  ChanStatusRec chanStatus[32];
  uint32_t decStatus[32][kDecStatusRecLen / 4];
  uint8_t pad476396[1248];
  uint32_t ipcStatus[32][kIpcStatusRecLen / 4];
  TalkBackRing talkBack;
  uint8_t pad524644[384];
  DecRingDesc decRing[32];  // decode channels 0 to 31
  uint8_t pad526052[1540];
  union {                  // the host's video standard: 1 NTSC, 2 PAL
    uint32_t voStandard;
    uint32_t videoStd;
  };
  uint8_t pad527596[11];
  uint8_t device_info;
  uint32_t readyFlag;
  uint32_t encReadyFlag;
  uint8_t pad527616[548];
  uint32_t viLogoSlot[32];    // OSD picture staging slots: input-channel logos
  uint8_t pad528292[124];
  uint32_t dispPicSlot[8];    // display pictures
  uint8_t pad528448[4];
  uint32_t decLogoSlot[32];   // decode-channel logos
  uint32_t ipcPicSlot[32];    // network-camera pictures
  uint8_t pad528708[36];
  uint8_t streamBlock[kStreamBlockLen];
  MenuSurface menuSurface[3];
  uint8_t pad528880[65580];
  uint32_t bCursorOnHd;
  uint8_t pad594464[5400];
  uint32_t cursorShape;
  uint32_t cursorX;
  uint32_t cursorY;
  uint8_t pad599876[66508];
  uint8_t cursorShapeTab[kCursorShapes][kCursorShapeLen];
  uint8_t pad707344[424];
  RecPoolDesc recPool[32];         // local channels
  NetPoolDesc netPoolMain[32];     // records 0-31
  NetPoolDesc netPoolSub[32];      // records 32-63
  RecPoolDesc ipcRecPool[32];      // network cameras, records 72-103
  NetPoolDesc ipcNetPoolMain[32];  // records 72-103
  NetPoolDesc ipcNetPoolSub[32];   // records 104-135
  NetPoolDesc recodeIpcPool[32];   // re-encoded camera streams
  NetPoolDesc recodeDecPool[16];   // re-encoded decode channels
  uint8_t pad1076664[36];
  uint32_t maxD1EncChns;
  uint32_t armNeedBufLen;
  uint32_t armBufAddr;  // position 0: virtual address of the "buf for arm" buffer
  uint32_t NetOsdType;
  uint32_t dspIdx;
  uint32_t bSupportZeroEncode;
  uint8_t pad1076724[4];
  ChanStatusRec extraChanStatus[4];
  uint32_t decStatus2[32][kDecStatusRecLen / 4];
  DecRingDesc ipcRing[64];         // camera streams 32 to 95
  RecPoolDesc korvanPool[kKorvanPools];
  NetPoolDesc zeroNetPoolMain;     // record 64
  uint8_t pad1106824[96];
  NetPoolDesc zeroNetPoolSub;      // record 68
  uint8_t pad1106952[96];
  uint32_t word1107048;
  uint32_t bDvs;
  uint32_t support720;
  uint32_t word1107060;
  uint32_t audioChanCnt;
  uint32_t audioAdType;
  uint32_t word1107072;
  uint32_t korvan7AesCnt;
  uint8_t decNosignalImg1[kNoSignalBitmapLen];
  uint8_t decNosignalImg2[kNoSignalBitmapLen];
  uint8_t pad1191560[544];
  uint32_t ipcPic2Slot[32];        // second pictures of the network cameras
  uint8_t pad1192232[420];
  DecRingDesc kv7Ring;             // cloud-service camera input
  uint8_t pad1192684[8];
  uint32_t reserved[kReservedWords];
  uint32_t hdmiMaxResolution;      // width x 4096 + height
};
static_assert(sizeof(DspInitPara) == 1192768);
static_assert(offsetof(DspInitPara, word0) == 0);
static_assert(offsetof(DspInitPara, word4) == 4);
static_assert(offsetof(DspInitPara, viType) == 8);
static_assert(offsetof(DspInitPara, aiType) == 12);
static_assert(offsetof(DspInitPara, encChanCnt) == 20);
static_assert(offsetof(DspInitPara, decChanCnt) == 24);
static_assert(offsetof(DspInitPara, IpcChanCnt) == 28);
static_assert(offsetof(DspInitPara, dispChanCnt) == 32);
static_assert(offsetof(DspInitPara, menuDispChan) == 40);
static_assert(offsetof(DspInitPara, vgaMode) == 0x30);
static_assert(offsetof(DspInitPara, dispMode) == 80);
static_assert(offsetof(DspInitPara, boardType) == 84);
static_assert(offsetof(DspInitPara, boardTypeEx) == 88);
static_assert(offsetof(DspInitPara, machineType) == 96);
static_assert(offsetof(DspInitPara, b1080pFullFps) == 100);
static_assert(offsetof(DspInitPara, bNvpDetect) == 104);
static_assert(offsetof(DspInitPara, word116) == 116);
static_assert(offsetof(DspInitPara, chanParam) == 140);
static_assert(offsetof(DspInitPara, asciiFont) == 194444);
static_assert(offsetof(DspInitPara, fontArea) == 198540);
static_assert(offsetof(DspInitPara, chanStatus) == 466156);
static_assert(offsetof(DspInitPara, chanStatus) == 0x71CEC);
static_assert(offsetof(DspInitPara, decStatus) == 471788);
static_assert(offsetof(DspInitPara, ipcStatus) == 477644);
static_assert(offsetof(DspInitPara, talkBack) == 483660);
static_assert(offsetof(DspInitPara, talkBack) == 0x7614C);
static_assert(offsetof(DspInitPara, decRing) == 0x802E4);
static_assert(offsetof(DspInitPara, voStandard) == 527592);
static_assert(offsetof(DspInitPara, voStandard) == 0x80CE8);
static_assert(offsetof(DspInitPara, device_info) == 527607);
static_assert(offsetof(DspInitPara, readyFlag) == 527608);
static_assert(offsetof(DspInitPara, readyFlag) == 0x80CF8);
static_assert(offsetof(DspInitPara, encReadyFlag) == 527612);
static_assert(offsetof(DspInitPara, viLogoSlot) == 0x80F24);
static_assert(offsetof(DspInitPara, dispPicSlot) == 0x81020);
static_assert(offsetof(DspInitPara, decLogoSlot) == 0x81044);
static_assert(offsetof(DspInitPara, ipcPicSlot) == 0x810C4);
static_assert(offsetof(DspInitPara, streamBlock) == 528744);
static_assert(offsetof(DspInitPara, streamBlock) + stream_block::kPacketType == 528752);
static_assert(offsetof(DspInitPara, streamBlock) + stream_block::kSubPacketType == 528756);
static_assert(offsetof(DspInitPara, streamBlock) + stream_block::kTalkBackCfg == 0x8117C);
static_assert(offsetof(DspInitPara, streamBlock) + stream_block::kTalkBackType == 0x81194);
static_assert(offsetof(DspInitPara, menuSurface) == 0x811B4);
static_assert(offsetof(DspInitPara, bCursorOnHd) == 0x9121C);
static_assert(offsetof(DspInitPara, cursorShape) == 0x92738);
static_assert(offsetof(DspInitPara, cursorX) == 0x9273C);
static_assert(offsetof(DspInitPara, cursorY) == 0x92740);
static_assert(offsetof(DspInitPara, cursorShapeTab) == 0xA2B10);
static_assert(offsetof(DspInitPara, recPool) == 0xACCB8);
static_assert(offsetof(DspInitPara, netPoolMain) == 0xD9238);
static_assert(offsetof(DspInitPara, netPoolSub) == 0xD9638);
static_assert(offsetof(DspInitPara, ipcRecPool) == 0xD9A38);
static_assert(offsetof(DspInitPara, ipcNetPoolMain) == 0x105FB8);
static_assert(offsetof(DspInitPara, ipcNetPoolSub) == 0x1063B8);
static_assert(offsetof(DspInitPara, recodeIpcPool) == 1075128);
static_assert(offsetof(DspInitPara, recodeDecPool) == 1076152);
static_assert(offsetof(DspInitPara, maxD1EncChns) == 1076700);
static_assert(offsetof(DspInitPara, maxD1EncChns) == 0x106DDC);
static_assert(offsetof(DspInitPara, armNeedBufLen) == 1076704);
static_assert(offsetof(DspInitPara, armBufAddr) == 1076708);
static_assert(offsetof(DspInitPara, NetOsdType) == 1076712);
static_assert(offsetof(DspInitPara, NetOsdType) == 0x106DE8);
static_assert(offsetof(DspInitPara, dspIdx) == 1076716);
static_assert(offsetof(DspInitPara, dspIdx) == 0x106DEC);
static_assert(offsetof(DspInitPara, bSupportZeroEncode) == 1076720);
static_assert(offsetof(DspInitPara, bSupportZeroEncode) == 0x106DF0);
static_assert(offsetof(DspInitPara, extraChanStatus) == 1076728);
static_assert(offsetof(DspInitPara, decStatus2) == 1077432);
// Camera stream u (32 to 95) has its ring at 0x107EB8 + 32 x u.
static_assert(offsetof(DspInitPara, ipcRing) == 0x107EB8 + 32 * 32);
static_assert(offsetof(DspInitPara, korvanPool) == 0x108AB8);
static_assert(offsetof(DspInitPara, zeroNetPoolMain) == 0x10E368);
static_assert(offsetof(DspInitPara, zeroNetPoolSub) == 0x10E3E8);
static_assert(offsetof(DspInitPara, word1107048) == 1107048);
static_assert(offsetof(DspInitPara, bDvs) == 1107052);
static_assert(offsetof(DspInitPara, bDvs) == 0x10E46C);
static_assert(offsetof(DspInitPara, support720) == 1107056);
static_assert(offsetof(DspInitPara, word1107060) == 1107060);
static_assert(offsetof(DspInitPara, audioChanCnt) == 1107064);
static_assert(offsetof(DspInitPara, audioChanCnt) == 0x10E478);
static_assert(offsetof(DspInitPara, audioAdType) == 1107068);
static_assert(offsetof(DspInitPara, audioAdType) == 0x10E47C);
static_assert(offsetof(DspInitPara, word1107072) == 1107072);
static_assert(offsetof(DspInitPara, korvan7AesCnt) == 1107076);
static_assert(offsetof(DspInitPara, decNosignalImg1) == 0x10E488);
static_assert(offsetof(DspInitPara, decNosignalImg2) == 0x118988);
static_assert(offsetof(DspInitPara, ipcPic2Slot) == 0x1230A8);
static_assert(offsetof(DspInitPara, kv7Ring) == 0x1232CC);
static_assert(offsetof(DspInitPara, reserved) == 1192692);
static_assert(offsetof(DspInitPara, reserved) == 0x1232F4);
static_assert(offsetof(DspInitPara, reserved) + 4 * reserved_word::kAnalyseChan == 0x123328);
static_assert(offsetof(DspInitPara, hdmiMaxResolution) == 0x12333C);

// The audio level of input channel c is the last word of the 5,676-byte record at
// kAudioLevelRecordsOff + 5,676 x c; the table overlays the record pools.
inline constexpr uint32_t kAudioLevelRecordsOff = 0xAE2DC;
inline constexpr uint32_t kAudioLevelRecordLen = sizeof(RecPoolDesc);
static_assert(kAudioLevelRecordsOff + 32 * kAudioLevelRecordLen <= sizeof(DspInitPara));

inline constexpr uint32_t kDspInitParaSize = sizeof(DspInitPara);

// The wire form, sent in 78 type-3 pieces.
inline constexpr uint32_t kSlaveInitParaSize = 314252;  // see core/wire/slave_init_para.h
inline constexpr uint32_t kSlaveInitParaPieces = 78;

// Readers of the 32-bit words inside the stream block.
inline uint32_t StreamBlockWord(const DspInitPara* p, uint32_t off) {
  uint32_t v = 0;
  for (uint32_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p->streamBlock[off + i]) << (8 * i);
  return v;
}

extern DspInitPara* g_pDspInitPara;
