/*
 * Checks which records the host commands write, and which they must leave alone, then runs the
 * cipher on real media memory. The command tests use a fixture that clears the record table and
 * sets 16 cameras; tests that need another camera count or owner configure it again midway. The
 * cipher test stands outside the fixture because it needs a physical memory region and an
 * initialised cipher instead.
 */
#include "venc/enc_aes_cmd.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/host_cmd.h"
#include "core/wire/le.h"
#include "platform/cipher.h"
#include "platform/physmem.h"
#include "venc/pack/priv_frame.h"

namespace {

// The records and the configuration are globals of the code under test. Without the reset, a key
// stored by one test would satisfy or break another.
class EncAesCmd : public ::testing::Test {
 protected:
  void SetUp() override {
    EncAesCmdReset();
    EncAesCmdConfigure({16, nullptr});
  }
  void TearDown() override { EncAesCmdConfigure({0, nullptr}); }

  // Words 0 and 1 turn into enable and streamBits, and the key starts at byte 16. Its first byte
  // is keyByte itself, so KeyOf can tell by one byte which command wrote a record.
  static std::vector<uint8_t> AesBody(uint8_t keyByte) {
    std::vector<uint8_t> b(48, 0);
    wire::WrLe32(b.data(), 1);
    wire::WrLe32(b.data() + 4, 1);
    for (int i = 0; i < 16; ++i) b[16 + i] = static_cast<uint8_t>(keyByte + i);
    return b;
  }
  static uint8_t KeyOf(uint32_t record) { return EncAesWmRecord(record)->aesSetting.key[0]; }
};

TEST_F(EncAesCmd, LocalChannelStoresMainAndSub) {
  auto b = AesBody(0x10);
  uint32_t param = 0;
  EXPECT_EQ(HostSetIpcAesEncrypt(5, &param, b.data()), HOST_CMD_OK);
  EXPECT_EQ(KeyOf(5), 0x10);
  // Record 37 is 5 + 32, the sub stream of the same channel.
  EXPECT_EQ(KeyOf(37), 0x10);
  EXPECT_EQ(EncAesWmRecord(5)->aesSetting.enable, 1u);
  EncAesSetting s;
  ASSERT_TRUE(EncAesSettingOf(37, &s));
  EXPECT_EQ(s.streamBits, 1u);
}

TEST_F(EncAesCmd, CameraChannelStoresItsTwoRecords) {
  auto b = AesBody(0x20);
  uint32_t param = 0;
  EXPECT_EQ(HostSetIpcAesEncrypt(32 + 3, &param, b.data()), HOST_CMD_OK);
  EXPECT_EQ(KeyOf(72 + 3), 0x20);
  // Record 107 is reached through the main stream's command; addressed by its own channel it would
  // be refused.
  EXPECT_EQ(KeyOf(104 + 3), 0x20);
}

TEST_F(EncAesCmd, RecordsWithoutSubStreamOverwriteNoOtherKey) {
  uint32_t param = 0;
  // Camera 26's main record is 98 = 66 + 32: the extra camera input must not touch it.
  auto cam = AesBody(0x30);
  ASSERT_EQ(HostSetIpcAesEncrypt(32 + 26 - 16, &param, cam.data()), HOST_CMD_OK);  // camera 10
  // With 32 cameras, channel 58 is camera 26 and maps to record 98, the one at risk from the extra
  // input.
  EncAesCmdConfigure({32, nullptr});
  ASSERT_EQ(HostSetIpcAesEncrypt(32 + 26, &param, cam.data()), HOST_CMD_OK);
  EXPECT_EQ(KeyOf(98), 0x30);
  auto extra = AesBody(0x40);
  // Channel 98 is the extra input for 32 cameras and maps to record 66; its number happens to
  // equal the record being guarded.
  EXPECT_EQ(HostSetIpcAesEncrypt(2 * (32 + 17), &param, extra.data()), HOST_CMD_OK);
  EXPECT_EQ(KeyOf(66), 0x40);
  EXPECT_EQ(KeyOf(98), 0x30);
  // A camera sub stream record (104 + k) is stored alone, not also at 136 + k.
  EncAesCmdConfigure({2, nullptr});
  auto sub = AesBody(0x50);
  // With 2 cameras the sub streams start at channel 34, so channel 35 is the second one, record
  // 104 + 1.
  EXPECT_EQ(HostSetIpcAesEncrypt(32 + 2 + 1, &param, sub.data()), HOST_CMD_OK);
  EXPECT_EQ(KeyOf(105), 0x50);
  EXPECT_EQ(KeyOf(137), 0);
  // The zero channel: its main record only.
  auto zero = AesBody(0x60);
  EXPECT_EQ(HostSetIpcAesEncrypt(64, &param, zero.data()), HOST_CMD_OK);
  EXPECT_EQ(KeyOf(64), 0x60);
  // Record 96 is 64 + 32 and belongs to camera 24, so it must keep its cleared key.
  EXPECT_EQ(KeyOf(96), 0);
}

TEST_F(EncAesCmd, OutOfBoundsChannels) {
  auto b = AesBody(1);
  uint32_t param = 0;
  // With 16 cameras the known channels end at 63, apart from 64 and the extra input 66, so 200
  // finds no record.
  EXPECT_EQ(HostSetIpcAesEncrypt(200, &param, b.data()), -1);
  EncAesCmdConfigure({16, nullptr});
  // A camera sub stream whose record lies above 106.
  EXPECT_EQ(HostSetIpcAesEncrypt(32 + 16 + 5, &param, b.data()), -1);
  EXPECT_EQ(HostSetIpcAesEncrypt(3, &param, nullptr), HOST_CMD_BAD_PARAM);
}

bool OwnsNothing(uint32_t) { return false; }

TEST_F(EncAesCmd, WaterMarkInfoChecksWordThreeAndOwner) {
  std::vector<uint8_t> b(48, 0);
  wire::WrLe32(b.data() + 4, 3);
  // The word at byte 12 must equal 12; with 11 the command is refused and the record's flag stays
  // 0.
  wire::WrLe32(b.data() + 12, 11);
  uint32_t param = 0;
  EXPECT_EQ(HostSetWaterMarkInfo(2, &param, b.data()), HOST_CMD_BAD_PARAM);
  EXPECT_EQ(EncAesWmRecord(2)->bWaterMarkInfo, 0u);
  wire::WrLe32(b.data() + 12, 12);
  b[16] = 0xAB;
  EXPECT_EQ(HostSetWaterMarkInfo(2, &param, b.data()), HOST_CMD_OK);
  EXPECT_EQ(EncAesWmRecord(2)->waterMarkInfo.sendMask, 3u);
  EXPECT_EQ(EncAesWmRecord(2)->waterMarkInfo.check[0], 0xAB);
  EXPECT_EQ(HostSetSubWaterMarkInfo(2, &param, b.data()), HOST_CMD_OK);
  EXPECT_EQ(EncAesWmRecord(34)->bWaterMarkInfo, 1u);
  EncAesCmdConfigure({16, OwnsNothing});
  // The wrong size is put back deliberately: for a channel owned elsewhere the answer is success,
  // since ownership is decided before the size is looked at.
  wire::WrLe32(b.data() + 12, 11);
  EXPECT_EQ(HostSetWaterMarkInfo(3, &param, b.data()), HOST_CMD_OK);
  EXPECT_EQ(EncAesWmRecord(3)->bWaterMarkInfo, 0u);
}

TEST_F(EncAesCmd, WaterMarkFrames) {
  std::vector<uint8_t> text(256, 'w');
  uint32_t param = 0;
  EXPECT_EQ(HostSetWaterMark(4, &param, text.data()), HOST_CMD_OK);
  EXPECT_EQ(0, std::memcmp(EncAesWmRecord(4)->waterMarkFrame, "TVRXO", 5));
  // The caller's text begins at byte 6 of the frame, behind the fixed mark.
  EXPECT_EQ(EncAesWmRecord(4)->waterMarkFrame[6], 'w');
  EXPECT_EQ(HostSetSubWaterMark(4, &param, text.data()), HOST_CMD_OK);
  EXPECT_EQ(EncAesWmRecord(36)->bWaterMarkFrame, 1u);
  // Channel 40 is a valid record number but not a local channel, and the watermark commands accept
  // only channels below 32.
  EXPECT_EQ(HostSetWaterMark(40, &param, text.data()), HOST_CMD_BAD_CHAN);
  EncAesCmdConfigure({16, OwnsNothing});
  EXPECT_EQ(HostSetWaterMark(5, &param, text.data()), HOST_CMD_OK);
  EXPECT_EQ(EncAesWmRecord(5)->bWaterMarkFrame, 0u);
}

// The stream rules over the platform cipher, on media memory.
TEST(EncAes, StreamRulesThroughThePlatformCipher) {
  char tmpl[] = "/tmp/dspaesXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  setenv("DSPMEDIA_RUN", dir.c_str(), 1);
  ASSERT_TRUE(plat::PhysCreate(dir + "/phys", 16u << 20));
  uint32_t phys = 0;
  ASSERT_EQ(plat::PhysAlloc("streamBuf", 65536, 4096, &phys), 0);
  auto* mem = static_cast<uint8_t*>(plat::PhysToVirt(phys, 65536));
  ASSERT_EQ(InitAes(), 0);

  const uint8_t key[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                           0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};
  // FIPS-197 C.1 through the stream rule: a 20-byte NAL unit enciphers 16 bytes from byte 4.
  const uint8_t pt[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                          0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
  const uint8_t ct[16] = {0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30,
                          0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a};
  uint8_t* nal = mem;
  const uint8_t sc[4] = {0, 0, 0, 1};
  std::memcpy(nal, sc, 4);
  std::memcpy(nal + 4, pt, 16);
  // Behind the 4-byte start code lie 16 bytes, exactly one AES block; the return value is the
  // number of bytes enciphered. With 19 bytes only 15 remain, less than a block, and the result is
  // 0.
  EXPECT_EQ(AesEncipherNal(nal, 20, 4, key, AesEcbByPlatform, nullptr), 16);
  EXPECT_EQ(0, std::memcmp(nal + 4, ct, 16));
  EXPECT_EQ(0, std::memcmp(nal, sc, 4));
  // 19 bytes stay clear.
  std::memcpy(nal + 4, pt, 15);
  EXPECT_EQ(AesEncipherNal(nal, 19, 4, key, AesEcbByPlatform, nullptr), 0);
  EXPECT_EQ(0, std::memcmp(nal + 4, pt, 15));

  // The watermark block: head, then the frame enciphered with the check block as key.
  uint8_t* frame = mem + 4096;
  uint8_t* block = mem + 8192;
  std::vector<uint8_t> text(64, 'x');
  BuildWaterMarkFrame(frame, text.data());
  uint32_t fphys = 0, bphys = 0;
  ASSERT_TRUE(plat::VirtToPhys(frame, &fphys));
  ASSERT_TRUE(plat::VirtToPhys(block, &bphys));
  // The 80 bytes are five AES blocks and land behind the 16-byte head, which makes the 96 bytes
  // compared at the end.
  ASSERT_EQ(AesEncryptWithHead(fphys, 80, key, bphys, block, 7), 0);
  EXPECT_EQ(block[11], 7);
  EXPECT_EQ(block[12], 0xE0);
  uint8_t* again = mem + 12288;
  // The portable builder must give the same bytes for the same frame, key and counter, so the two
  // ways of making a block cannot drift apart unnoticed.
  ASSERT_EQ(BuildWaterMarkBlock(frame, key, 7, AesEcbByPlatform, nullptr, again), 0);
  EXPECT_EQ(0, std::memcmp(block, again, 96));

  // The cipher is shut down and the memory detached before the directory that holds the region is
  // removed.
  HI_MPI_CIPHER_DeInit();
  plat::PhysDetach();
  std::system(("rm -rf " + dir).c_str());
}

}  // namespace
