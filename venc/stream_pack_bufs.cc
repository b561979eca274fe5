// InitStreamPack: the buffers of stream packing and the store types.
#include <cstdio>
#include <cstring>
#include <new>

#include "core/dsp_init_para.h"
#include "core/start_trace.h"
#include "core/mmz_mem.h"
#include "platform/mpi_sys.h"
#include "venc/relay_flags.h"
#include "venc/stream_pack.h"
#include "venc/stream_relay.h"

StreamPackBufs g_StreamPackBufs;
OsalMutex g_StreamPackLock;
uint32_t RecStoreType = 1, SubRecStoreType = 0, NetStoreType = 0, SubNetStoreType = 0;

// One size serves the frame, pack, AES and relay buffers. Type 20 gives 1667072, type 46 gives
// 768000, and types below 20 or above 48 give 739328.
uint32_t PackBufSizeOf(uint32_t viType) {
  if (viType >= 20 && viType <= 45) return 1667072;
  if (viType >= 46 && viType <= 48) return 768000;
  return 739328;
}

namespace {

// The offset counts bytes, and memcpy makes the read independent of the block's alignment.
uint32_t Word(const DspInitPara* d, uint32_t off) {
  uint32_t v;
  std::memcpy(&v, d->streamBlock + off, 4);
  return v;
}

// Within 20 to 48, types 22, 31, 46 and 47 are left out and use the default zone.
bool WaterMarkFromDdr1(uint32_t vt) {
  return vt == 20 || vt == 21 || (vt >= 23 && vt <= 30) || (vt >= 32 && vt <= 45) || vt == 48;
}

}  // namespace

int32_t InitStreamPack() {
  // Noted in the start log; a test can make it fail there.
  if (int32_t r = StartTraceNote(__func__); r != 0) return r;
  DspInitPara* d = g_pDspInitPara;
  if (!d) return -1;
  StreamPackBufs& b = g_StreamPackBufs;
  const uint32_t pt = Word(d, stream_block::kPacketType), spt = Word(d, stream_block::kSubPacketType);
  RecStoreType = 1;
  SubRecStoreType = 0;
  // A packet type of exactly 1 is kept; otherwise bit 0 is dropped, so 0x05 is stored as 0x04.
  NetStoreType = pt == 1 ? 1 : (pt & ~1u);
  SubNetStoreType = spt;
  ClearRelayFlags();
  printf("Src packetType=0x%x subPacketType=0x%x  RecStoreType=0x%x NetStoreType=0x%x SubRecStoreType=0x%x "
         "SubNetStoreType=0x%x\n",
         pt, spt, RecStoreType, NetStoreType, SubRecStoreType, SubNetStoreType);
  printf("##korvan 7 plug initing...##\n");
  b.packBufSize = PackBufSizeOf(d->viType);
  // Buffers that already exist are kept, so a repeated call allocates just what is still absent. A
  // failure here is printed and initialisation goes on with a null pointer.
  if (!b.frameBuf) b.frameBuf = new (std::nothrow) uint8_t[b.packBufSize];
  if (!b.frameBuf) printf("spInputFrmBuf is not allocted!!!!!!!!\n");
  if (!b.packBuf) b.packBuf = new (std::nothrow) uint8_t[b.packBufSize];
  if (!b.packBuf) printf("stream pack buf is not allocated!!!!!!!!!!\n");
  // The relaying chip gathers the frames of the channels that further chips capture.
  if ((d->viType == 1 || d->viType == 3 || d->viType == 8 || d->viType == 9) && d->dspIdx == 0)
    InitRelayPackList(b.packBufSize);
  if (!b.wmBuf) {
    void* v = nullptr;
    const char* zone = WaterMarkFromDdr1(d->viType) ? "ddr1" : nullptr;
    // Unlike the other buffers, this one ends initialisation when it fails, before the AES buffer
    // is tried. It takes 32 slots of 2,048 bytes, 65,536 in all.
    const HI_S32 r = HI_MPI_SYS_MmzAlloc(&b.wmPhys, &v, "waterMark", zone, 32 * kWaterMarkSlot);
    if (r != HI_SUCCESS) {
      printf("[InitStreamPack] HI_MPI_SYS_MmzAlloc AES memory failed 0x%x\n", r);
      return r;
    }
    b.wmBuf = static_cast<uint8_t*>(v);
    printf("----------HI_MPI_SYS_MmzAlloc ok!!!!!!!!!!\n");
  }
  if (!b.aesBuf) {
    void* v = nullptr;
    if (AllocMmzMem(b.packBufSize, &b.aesPhys, &v, "streamBuf", 0) != 0) {
      printf("aes buf HI_MPI_SYS_MmzAlloc error\n");
    } else {
      b.aesBuf = static_cast<uint8_t*>(v);
    }
  }
  return 0;
}
