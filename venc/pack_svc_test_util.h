// Tests of the packing services: a run folder with its shared memory, a DspInitPara
// of our own, the stream-pack buffers, the pools and the cipher, and helpers that
// make encode records, frames and pools and read the pools back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/dsp_init_para.h"
#include "platform/cipher.h"
#include "platform/physmem.h"
#include "venc/enc_aes_cmd.h"
#include "venc/enc_ctrl.h"
#include "venc/stream_pack.h"
#include "venc/stream_pool.h"

namespace packsvc {

// A frame as the encoder hands it over: pack i is nals[i], in one or two pieces. The two
// pieces of a split pack lie apart, each in a buffer of its own (as a pack that wraps
// around the end of the encoder's buffer), so that reading on past a piece's end does
// not find the rest of the unit.
struct TestFrame {
  std::vector<std::vector<uint8_t>> nals;
  std::vector<uint32_t> split;  // per pack: bytes of the first piece (0: one piece)
  uint64_t pts = 0;
  uint32_t refSlice = 1;
  std::vector<VENC_PACK_S> packs;
  std::vector<std::vector<uint8_t>> pieces;  // of the split packs
  VENC_STREAM_S stream{};

  VENC_STREAM_S* Stream() {
    packs.assign(nals.size(), VENC_PACK_S{});
    pieces.clear();
    for (size_t i = 0; i < nals.size(); ++i) {
      VENC_PACK_S& p = packs[i];
      const uint32_t cut = i < split.size() && split[i] ? split[i] : static_cast<uint32_t>(nals[i].size());
      p.pu8Addr[0] = nals[i].data();
      p.u32Len[0] = cut;
      if (cut < nals[i].size()) {
        const auto at = nals[i].begin() + cut;
        pieces.emplace_back(nals[i].begin(), at);
        p.pu8Addr[0] = pieces.back().data();
        pieces.emplace_back(at, nals[i].end());
        p.pu8Addr[1] = pieces.back().data();
        p.u32Len[1] = static_cast<uint32_t>(nals[i].size()) - cut;
      }
      p.u64PTS = pts;
      p.bFrameEnd = i + 1 == nals.size() ? HI_TRUE : HI_FALSE;
      p.DataType = nals[i].size() > 4 ? nals[i][4] & 0x1F : 0;
    }
    stream = VENC_STREAM_S{packs.data(), static_cast<HI_U32>(packs.size()), 0, refSlice};
    return &stream;
  }
};

// A NAL unit with a 4-byte start code: header byte, then `len` bytes counting up from seed.
inline std::vector<uint8_t> Nal(uint8_t header, uint32_t len, uint8_t seed = 1) {
  std::vector<uint8_t> n = {0, 0, 0, 1, header};
  for (uint32_t i = 0; i < len; ++i) n.push_back(static_cast<uint8_t>(seed + i * 7));
  return n;
}

class PackSvcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/dsppacksvcXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    setenv("DSPMEDIA_RUN", dir_.c_str(), 1);
    ASSERT_TRUE(plat::PhysCreate(dir_ + "/phys", 96u << 20));
    saved_ = g_pDspInitPara;
    dip_ = std::make_unique<DspInitPara>();
    std::memset(dip_.get(), 0, sizeof(DspInitPara));
    g_pDspInitPara = dip_.get();
    dip_->viType = 1;
    dip_->encChanCnt = 4;
    ResetEncRecords();
    EncAesCmdReset();
    EncAesCmdConfigure({0, nullptr});
    // Buffers of an earlier test lie in its shared memory, which is gone.
    StreamPackBufs& b = g_StreamPackBufs;
    delete[] b.packBuf;
    delete[] b.frameBuf;
    b = StreamPackBufs{};
    ASSERT_EQ(InitAes(), 0);
  }
  void TearDown() override {
    HI_MPI_CIPHER_DeInit();
    StreamPackBufs& b = g_StreamPackBufs;
    b.wmBuf = b.aesBuf = nullptr;
    g_pDspInitPara = saved_;
    plat::PhysDetach();
    std::string cmd = "rm -rf " + dir_;
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }

  // The chip's position and stream formats, then the stream-pack start and the pools.
  void Start(uint32_t dspIdx, uint32_t packetType, uint32_t subPacketType = 0) {
    dip_->dspIdx = dspIdx;
    std::memcpy(dip_->streamBlock + stream_block::kPacketType, &packetType, 4);
    std::memcpy(dip_->streamBlock + stream_block::kSubPacketType, &subPacketType, 4);
    ASSERT_EQ(InitStreamPack(), 0);
    ASSERT_EQ(InitStreamPool(), 0);
  }
  // A local main record with its handles.
  void LocalRecord(uint32_t rec, uint32_t streamType, uint32_t w = 352, uint32_t h = 288) {
    EncCtrl& e = encCtrl[rec];
    e.bValid = 1;
    e.mainIdx = rec % 32;
    e.subIdx = rec % 32 + 32;
    e.bSub = rec >= 32;
    e.chanMode = ENC_MODE_LOCAL;
    e.encWidth = w;
    e.encHeight = h;
    e.inFps = 25;
    g_EncParam[rec].streamType = streamType;
    g_EncParam[rec].frameRate = 25;
    ASSERT_EQ(CreateEncPackHandle(static_cast<int32_t>(rec)), 0);
  }
  // A ring of `size` bytes in the shared memory.
  uint32_t Ring(uint32_t size) {
    uint32_t phys = 0;
    EXPECT_EQ(plat::PhysAlloc(("ring" + std::to_string(rings_++)).c_str(), size, 64, &phys), 0);
    return phys;
  }
  NetPoolDesc& NetPool(uint32_t rec, uint32_t size = 4u << 20) {
    NetPoolDesc& d = rec < 32 ? dip_->netPoolMain[rec] : dip_->netPoolSub[rec - 32];
    d.writePos = d.byteCount = 0;  // a new ring starts empty
    d.base = Ring(size);
    d.size = size;
    d.enabled = 1;
    return d;
  }
  RecPoolDesc& RecPool(uint32_t chan, uint32_t size = 4u << 20) {
    RecPoolDesc& d = dip_->recPool[chan];
    d.word[rec_pool::kBase / 4] = Ring(size);
    d.word[rec_pool::kSize / 4] = size;
    return d;
  }
  // What a pool holds from its start to its write position (no wrap in these tests).
  static std::vector<uint8_t> Bytes(uint32_t base, uint32_t writePos) {
    const auto* p = static_cast<const uint8_t*>(plat::PhysToVirt(base, writePos ? writePos : 1));
    return std::vector<uint8_t>(p, p + writePos);
  }
  static std::vector<uint8_t> Bytes(const NetPoolDesc& d) { return Bytes(d.base, d.writePos); }
  static std::vector<uint8_t> Bytes(const RecPoolDesc& d) {
    return Bytes(d.word[rec_pool::kBase / 4], d.word[rec_pool::kWritePos / 4]);
  }

  std::string dir_;
  std::unique_ptr<DspInitPara> dip_;
  DspInitPara* saved_ = nullptr;
  int rings_ = 0;
};

}  // namespace packsvc
