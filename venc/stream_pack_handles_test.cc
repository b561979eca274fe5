// The pack handles of a local encode record: what its descriptors say.
#include <gtest/gtest.h>

#include <vector>

#include "venc/pack_svc_test_util.h"

namespace {

using ByteVec = std::vector<uint8_t>;

class LocalPackHandle : public packsvc::PackSvcTest {};

// The audio information descriptor 0x43: 320-byte frames at 8,000 bit/s in PS, 160-byte
// frames at 64,000 bit/s in RTP, both at 8,000 Hz.
TEST_F(LocalPackHandle, AudioDescriptorOfPsAndOfRtp) {
  Start(0, 0x05);
  LocalRecord(0, kStreamVideoAudio);
  const EncPackHandles& h = encCtrl[0].pack;
  ASSERT_NE(h.ps, nullptr);
  ASSERT_NE(h.rtp, nullptr);
  EXPECT_EQ(ByteVec(h.ps->desc43, h.ps->desc43 + 12),
            (ByteVec{0x43, 0x0A, 0x01, 0x40, 0xFF, 0x00, 0x7D, 0x03, 0x00, 0x7D, 0x03, 0xFF}));
  EXPECT_EQ(ByteVec(h.rtp->desc43, h.rtp->desc43 + 12),
            (ByteVec{0x43, 0x0A, 0x00, 0xA0, 0xFF, 0x00, 0x7D, 0x03, 0x03, 0xE8, 0x03, 0xFF}));
}

}  // namespace
