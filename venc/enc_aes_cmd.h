// Watermark and stream AES of the encode records: the settings that host commands 178,
// 179, 200, 201 and 225 store, and the cipher calls the packing paths use.
//
// Lock order: the AES lock is taken alone (it is never held while another lock is
// taken); it serialises every use of the one cipher handle and every write of an
// EncAesSetting.
#pragma once

#include <cstdint>

#include "venc/pack/stream_aes.h"
#include "venc/pack/watermark.h"

// Encode records 0-138: local main 0-31 (sub streams 32-63), zero channel 64 (sub 68),
// the extra camera input 66, camera main streams 72-103 (sub streams 104-135).
inline constexpr uint32_t kEncRecordCount = 139;
inline constexpr uint32_t kLocalChanCount = 32;
inline constexpr uint32_t kSubRecordOffset = 32;
inline constexpr uint32_t kZeroChanRecord = 64;
inline constexpr uint32_t kZeroChanCmd = 64;
inline constexpr uint32_t kExtraIpcRecord = 66;
inline constexpr uint32_t kIpcMainRecord = 72;
inline constexpr uint32_t kIpcSubRecord = 104;

// The AES and watermark settings of one encode record (to move into the encode record
// when it exists).
struct EncAesWmRec {
  EncAesSetting aesSetting;      // command 225
  WaterMarkInfo waterMarkInfo;   // commands 200, 201
  uint8_t waterMarkFrame[kWaterMarkFrameSize];  // commands 178, 179
  uint32_t bWaterMarkFrame;      // a frame has been set
  uint32_t bWaterMarkInfo;       // the information has been set
};

// The record, or null for a record number out of range.
EncAesWmRec* EncAesWmRecord(uint32_t record);
// A copy of the record's AES setting taken under the AES lock.
bool EncAesSettingOf(uint32_t record, EncAesSetting* out);

// What the handlers need from the system start: the camera count and whether this chip
// owns an input channel (viParam owner equal to dspIdx). Unset: no cameras, owns all.
struct EncAesCmdConfig {
  uint32_t ipcChanCnt;
  bool (*ownsChan)(uint32_t chan);
};
void EncAesCmdConfigure(const EncAesCmdConfig& cfg);
// Clears every record (start-up and tests).
void EncAesCmdReset();

// The record of a network-camera channel (32 + k main, 32 + IpcChanCnt + k sub, the
// extra camera input 2 x (IpcChanCnt + 17)), or -1.
int32_t EncRecordOfIpcChan(uint32_t chan);

int32_t HostSetWaterMark(uint32_t chan, uint32_t* pParam, uint8_t* pBody);         // 178
int32_t HostSetSubWaterMark(uint32_t chan, uint32_t* pParam, uint8_t* pBody);      // 179
int32_t HostSetWaterMarkInfo(uint32_t chan, uint32_t* pParam, uint8_t* pBody);     // 200
int32_t HostSetSubWaterMarkInfo(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 201
int32_t HostSetIpcAesEncrypt(uint32_t chan, uint32_t* pParam, uint8_t* pBody);     // 225

// The cipher of the packing paths. InitAes: the platform's init and create-handle calls
// (once, at start); returns the platform's code. Setconfiginfo: AES, ECB, 128-bit key.
int32_t InitAes();
int32_t Setconfiginfo(uint32_t handle, const uint8_t key16[16]);
// Enciphers len bytes at physical src into physical dst under the AES lock.
int32_t AesEncrypt(const uint8_t key16[16], uint32_t srcPhys, uint32_t dstPhys, uint32_t len);
// AesEncrypt into dst + 16 and the 16-byte watermark block head at dstVirt.
int32_t AesEncryptWithHead(uint32_t srcPhys, uint32_t len, const uint8_t key16[16],
                           uint32_t dstPhys, uint8_t* dstVirt, uint32_t frameCounter);
// The AesEcbFn of the portable stream rules over the platform cipher: src and dst are
// mapped media memory.
int32_t AesEcbByPlatform(void* ctx, const uint8_t key[16], const uint8_t* src, uint8_t* dst,
                         uint32_t len);
