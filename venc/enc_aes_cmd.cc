/*
 * Host commands store watermark and AES settings in a table with one entry per encode record, and
 * the packing paths read them back from there. The handlers turn a channel into a record number
 * first, and for AES may write the sub stream's record as well. The cipher functions share a
 * single platform handle: InitAes has to succeed once before AesEncrypt does any work, and the two
 * functions at the end are built on AesEncrypt.
 */
#include "venc/enc_aes_cmd.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/host_cmd.h"
#include "core/osal/osal.h"
#include "core/wire/le.h"
#include "platform/cipher.h"
#include "platform/physmem.h"

namespace {

OsalMutex g_aesLock;
EncAesWmRec g_rec[kEncRecordCount];
EncAesCmdConfig g_cfg{0, nullptr};
bool g_aesReady = false;
HI_HANDLE g_cipher = 0;

bool Owns(uint32_t chan) { return g_cfg.ownsChan == nullptr || g_cfg.ownsChan(chan); }

void PrintNotPass(const char* func, int line, int32_t err) {
  printf("\33[0;31m<%s>not pass at line:%d err:%x\33[0;39m\n", func, line, err);
}

// The channel bound also protects the table: chan is below 32, so record is at most 63 even with
// the sub stream offset added. A channel that another chip owns is answered with success and
// stored nowhere.
int32_t SetWaterMark(uint32_t chan, uint32_t record, const uint8_t* body) {
  if (body == nullptr) return HOST_CMD_BAD_PARAM;
  if (chan >= kLocalChanCount) return HOST_CMD_BAD_CHAN;
  if (!Owns(chan)) return HOST_CMD_OK;
  EncAesWmRec& r = g_rec[record];
  BuildWaterMarkFrame(r.waterMarkFrame, body);
  r.bWaterMarkFrame = 1;
  return HOST_CMD_OK;
}

int32_t SetWaterMarkInfo(uint32_t chan, uint32_t record, const uint8_t* body) {
  if (body == nullptr) return HOST_CMD_BAD_PARAM;
  if (chan >= kLocalChanCount) return HOST_CMD_BAD_CHAN;
  if (!Owns(chan)) return HOST_CMD_OK;
  WaterMarkInfo info;
  std::memcpy(&info, body, sizeof info);
  // The copy brings over the whole structure; the four words are then read again as little-endian,
  // so their values do not depend on the processor's byte order.
  info.word0 = wire::RdLe32(body);
  info.sendMask = wire::RdLe32(body + 4);
  info.word2 = wire::RdLe32(body + 8);
  info.size = wire::RdLe32(body + 12);
  // Checked before anything is stored, so a refused body leaves the earlier information in force.
  if (info.size != kWaterMarkInfoSize) return HOST_CMD_BAD_PARAM;
  g_rec[record].waterMarkInfo = info;
  g_rec[record].bWaterMarkInfo = 1;
  return HOST_CMD_OK;
}

// Only main records that have a sub stream record: local channels and cameras.
bool HasSubRecord(uint32_t record) {
  // The limit matters because record + 32 may belong to someone else: the extra input's 66 would
  // reach 98, the main record of camera 26.
  return record < kLocalChanCount ||
         (record >= kIpcMainRecord && record < kIpcMainRecord + kSubRecordOffset);
}

}  // namespace

EncAesWmRec* EncAesWmRecord(uint32_t record) {
  return record < kEncRecordCount ? &g_rec[record] : nullptr;
}

bool EncAesSettingOf(uint32_t record, EncAesSetting* out) {
  if (record >= kEncRecordCount || out == nullptr) return false;
  std::lock_guard<OsalMutex> g(g_aesLock);
  *out = g_rec[record].aesSetting;
  return true;
}

void EncAesCmdConfigure(const EncAesCmdConfig& cfg) { g_cfg = cfg; }

void EncAesCmdReset() {
  std::lock_guard<OsalMutex> g(g_aesLock);
  for (EncAesWmRec& r : g_rec) r = EncAesWmRec{};
}

// With 16 cameras, channel 35 gives 72 + 3 = 75, channel 51 gives 104 + 3 = 107, and channel 66 is
// the extra input. That one lies two above the last sub stream channel, so the ranges do not meet.
int32_t EncRecordOfIpcChan(uint32_t chan) {
  const uint32_t n = g_cfg.ipcChanCnt;
  if (chan >= 32 && chan < 32 + n) return static_cast<int32_t>(kIpcMainRecord + chan - 32);
  if (chan >= 32 + n && chan < 32 + 2 * n) return static_cast<int32_t>(kIpcSubRecord + chan - 32 - n);
  if (chan == 2 * (n + 17)) return kExtraIpcRecord;
  printf("err!getEncChanForIpc chan=%u\n", chan);
  return -1;
}

int32_t HostSetWaterMark(uint32_t chan, uint32_t*, uint8_t* pBody) {
  return SetWaterMark(chan, chan, pBody);
}

// The channel stays the main one for the range and owner checks; only the record moves, so channel
// 4 writes record 36.
int32_t HostSetSubWaterMark(uint32_t chan, uint32_t*, uint8_t* pBody) {
  return SetWaterMark(chan, chan + kSubRecordOffset, pBody);
}

int32_t HostSetWaterMarkInfo(uint32_t chan, uint32_t*, uint8_t* pBody) {
  return SetWaterMarkInfo(chan, chan, pBody);
}

int32_t HostSetSubWaterMarkInfo(uint32_t chan, uint32_t*, uint8_t* pBody) {
  return SetWaterMarkInfo(chan, chan + kSubRecordOffset, pBody);
}

// Stores under the AES lock, so that EncAesSettingOf cannot copy a half-written key. The body must
// hold at least sizeof(EncAesSetting) bytes.
int32_t HostSetIpcAesEncrypt(uint32_t chan, uint32_t*, uint8_t* pBody) {
  if (pBody == nullptr) return HOST_CMD_BAD_PARAM;
  EncAesSetting s;
  std::memcpy(&s, pBody, sizeof s);
  s.enable = wire::RdLe32(pBody);
  s.streamBits = wire::RdLe32(pBody + 4);
  std::lock_guard<OsalMutex> g(g_aesLock);
  // Tested first, so 64 means the zero channel whatever the camera count.
  if (chan == kZeroChanCmd) {
    printf("set zero enc chan\n");
    g_rec[kZeroChanRecord].aesSetting = s;
    return HOST_CMD_OK;
  }
  int32_t r;
  if (chan == 2 * (g_cfg.ipcChanCnt + 17)) {
    r = kExtraIpcRecord;
  } else if (chan < kLocalChanCount) {
    r = static_cast<int32_t>(chan);
  } else {
    r = EncRecordOfIpcChan(chan);
    if (r < 0 || r > 138) {
      printf("[HostSetIpcAesEncrypt]1 chan = %d,encChan out-of-bounds\n", chan);
      return -1;
    }
  }
  // Camera sub streams from the fourth on, records 107 and up, are refused when addressed
  // directly; they get their setting through the main stream's command below.
  if (r > 106) {
    printf("[HostSetIpcAesEncrypt]2 chan = %d,encChan out-of-bounds\n", chan);
    return -1;
  }
  g_rec[r].aesSetting = s;
  if (HasSubRecord(static_cast<uint32_t>(r))) g_rec[r + kSubRecordOffset].aesSetting = s;
  return HOST_CMD_OK;
}

int32_t InitAes() {
  std::lock_guard<OsalMutex> g(g_aesLock);
  int32_t r = HI_MPI_CIPHER_Init();
  if (r == HI_SUCCESS) r = HI_MPI_CIPHER_CreateHandle(&g_cipher);
  if (r != HI_SUCCESS) {
    PrintNotPass("InitAes", __LINE__, r);
    return r;
  }
  // Set only after both calls succeed; until then AesEncrypt answers HI_ERR_CIPHER_NOT_INIT.
  g_aesReady = true;
  return HI_SUCCESS;
}

// Takes no lock itself: AesEncrypt calls it with the AES lock held, and taking it here as well
// would lock it twice.
int32_t Setconfiginfo(uint32_t handle, const uint8_t key16[16]) {
  CIPHER_CTRL_S c{};
  std::memcpy(c.au8Key, key16, 16);
  c.enAlg = CIPHER_ALG_AES;
  c.enWorkMode = CIPHER_WORK_MODE_ECB;
  c.enKeyLen = CIPHER_KEY_AES_128BIT;
  int32_t r = HI_MPI_CIPHER_ConfigHandle(handle, &c);
  if (r != HI_SUCCESS) PrintNotPass("Setconfiginfo", __LINE__, r);
  return r;
}

// The key is loaded on every call because records with different keys share the handle. Loading
// and enciphering stay under one lock, or another thread could change the key in between.
int32_t AesEncrypt(const uint8_t key16[16], uint32_t srcPhys, uint32_t dstPhys, uint32_t len) {
  std::lock_guard<OsalMutex> g(g_aesLock);
  if (!g_aesReady) return HI_ERR_CIPHER_NOT_INIT;
  int32_t r = Setconfiginfo(g_cipher, key16);
  if (r != HI_SUCCESS) {
    printf("aes set configinfo fail:0x%x\n", r);
    return r;
  }
  r = HI_MPI_CIPHER_Encrypt(g_cipher, srcPhys, dstPhys, len);
  if (r != HI_SUCCESS) printf("aes encrypt fail:0x%x\n", r);
  return r;
}

// dstPhys and dstVirt must name the same block, with room for len + 16 bytes. The head is written
// only once the cipher has succeeded.
int32_t AesEncryptWithHead(uint32_t srcPhys, uint32_t len, const uint8_t key16[16],
                           uint32_t dstPhys, uint8_t* dstVirt, uint32_t frameCounter) {
  if (dstVirt == nullptr) return HI_ERR_CIPHER_INVALID_PARA;
  int32_t r = AesEncrypt(key16, srcPhys, dstPhys + 16, len);
  if (r == HI_SUCCESS) WaterMarkBlockHead(dstVirt, frameCounter);
  return r;
}

// Only the two start addresses are translated, so both buffers must be physically contiguous over
// len bytes.
int32_t AesEcbByPlatform(void*, const uint8_t key[16], const uint8_t* src, uint8_t* dst,
                         uint32_t len) {
  uint32_t s = 0, d = 0;
  if (!plat::VirtToPhys(src, &s) || !plat::VirtToPhys(dst, &d)) return HI_ERR_CIPHER_INVALID_PARA;
  return AesEncrypt(key, s, d, len);
}
