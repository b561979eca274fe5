/*
 * Checks the parameter block from both ends: byte by byte against offsets written out by hand, and
 * by running the chip's own unpacking on it. DistinctProfile supplies recognisable values, so a
 * field that lands in the wrong place shows up as a wrong number. A last test covers the size
 * limit of the channel parameters.
 */
#include "host/slave_init_build.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/init_para_unpack.h"
#include "core/wire/le.h"
#include "host/dsp_prefill.h"
#include "host/profile_fields.h"

namespace {

// A profile whose every field has a value of its own.
ChipProfile DistinctProfile() {
  ChipProfile c;
  // Only four-byte fields advance the counter; one-byte fields all get 0xC7. The reserved words
  // start at 0x0E000000, far above the counter, so the two ranges do not meet.
  uint32_t v = 0x01000001;
  for (const ProfileField& f : kProfileFields) c.words[std::string(f.key)] = f.width == 1 ? 0xC7 : v++;
  for (uint32_t i = 0; i < kProfileReservedWords; ++i) c.words["reserved[" + std::to_string(i) + "]"] = 0x0E000000 + i;
  return c;
}

TEST(SlaveInitPara, EveryFieldAtItsWireOffsetAndNothingElse) {
  ChipProfile c = DistinctProfile();
  std::vector<uint8_t> chanParam = {1, 2, 3, 4, 5};
  std::vector<uint8_t> w;
  std::string err;
  ASSERT_EQ(BuildSlaveInitPara(c, nullptr, chanParam, &w, &err), 0) << err;
  ASSERT_EQ(w.size(), 314252u);
  std::vector<uint8_t> expect(314252, 0);
  // Offsets are literals rather than taken from kProfileFields, so a wrong table entry cannot
  // agree with itself. The values follow the table's order: viType is the second four-byte field
  // and gets 0x01000002. Adding or moving a field ahead of others shifts the values after it.
  const struct {
    uint32_t off, value;
  } golden[] = {
      {313952, 0x01000001},  // word0
      {313960, 0x01000002},  // viType
      {313964, 0x01000003},  // aiType
      {313968, 0x01000004},  // encChanCnt
      {313972, 0x01000005},  // dispChanCnt
      {313976, 0x01000006},  // word116
      {313980, 0x01000007},  // boardType
      {313984, 0x01000008},  // boardTypeEx
      {313988, 0x01000009},  // videoStd
      {314040, 0x0100000A},  // packetType
      {314044, 0x0100000B},  // subPacketType
      {314076, 0x0100000C},  // talkBackType
      {314108, 0x0100000D},  // maxD1EncChns
      {314112, 0x0100000E},  // armNeedBufLen
      {314116, 0x0100000F},  // NetOsdType
      {314120, 0x01000010},  // dspIdx
      {314124, 0x01000011},  // armBufAddr
      {314136, 0x01000012},  // dispMode
      {314140, 0x01000013},  {314144, 0x01000014}, {314148, 0x01000015}, {314152, 0x01000016},
      {314156, 0x01000017},  {314160, 0x01000018}, {314164, 0x01000019},  // the seven words
      {313996, 111},         {314000, 111},  // the sender's marks
  };
  for (const auto& g : golden) wire::WrLe32(expect.data() + g.off, g.value);
  expect[314028] = 0xC7;  // device_info
  // 18 words from 314180: the last starts at 314248 and ends exactly at the block's end, 314252.
  for (uint32_t i = 0; i < 18; ++i) wire::WrLe32(expect.data() + 314180 + 4 * i, 0x0E000000 + i);
  for (size_t i = 0; i < chanParam.size(); ++i) expect[i] = chanParam[i];
  // Comparing all bytes also catches a write outside the listed fields. The assert stops at the
  // first difference instead of reporting each one.
  for (size_t i = 0; i < w.size(); ++i) ASSERT_EQ(w[i], expect[i]) << "byte " << i;
}

// What the chip unpacks is what the profile said, and the fields only the host's
// pre-fill writes survive the unpacking (except bSupportZeroEncode, which the
// unpacking clears).
TEST(SlaveInitPara, ChipUnpacksWhatTheProfileSays) {
  ChipProfile c = DistinctProfile();
  OsdFonts fonts;
  // Each area has its own fill byte, so swapped areas would show; the checks of the last bytes
  // below prove that each copy reaches its end.
  fonts.ascii.assign(4096, 0x5A);
  fonts.gb2312.assign(264376, 0xA5);
  std::vector<uint8_t> w;
  std::string err;
  ASSERT_EQ(BuildSlaveInitPara(c, &fonts, std::vector<uint8_t>(42240, 0x33), &w, &err), 0) << err;
  // On the heap because the fonts and channel parameters alone take over 310,000 bytes.
  auto dip = std::make_unique<DspInitPara>();
  std::memset(dip.get(), 0, sizeof(DspInitPara));
  // The pre-fill has to run before the unpacking; the loop below checks which of its values are
  // still there afterwards.
  PrefillDspInitPara(c, dip.get());
  UnpackInitPara(w.data(), dip.get());
  const auto* bytes = reinterpret_cast<const uint8_t*>(dip.get());
  for (const ProfileField& f : kProfileFields) {
    if (f.dest == kFieldPrefill) {
      const uint32_t kept = f.key == "bSupportZeroEncode" ? 0 : c.words[std::string(f.key)];
      // For pre-fill fields the offset counts from the start of DspInitPara, not of the wire
      // block.
      EXPECT_EQ(wire::RdLe32(bytes + f.offset), kept) << f.key;
    }
  }
  EXPECT_EQ(dip->viType, c.words["viType"]);
  EXPECT_EQ(dip->encChanCnt, c.words["encChanCnt"]);
  EXPECT_EQ(dip->dspIdx, c.words["dspIdx"]);
  EXPECT_EQ(dip->boardTypeEx, c.words["boardTypeEx"]);
  EXPECT_EQ(dip->videoStd, c.words["videoStd"]);
  EXPECT_EQ(dip->device_info, 0xC7);
  // The two reads lie 36 bytes apart, 8 and 44, just as the fields do on the wire, 314040 and
  // 314076.
  EXPECT_EQ(wire::RdLe32(dip->streamBlock + 8), c.words["packetType"]);
  EXPECT_EQ(wire::RdLe32(dip->streamBlock + 44), c.words["talkBackType"]);
  EXPECT_EQ(dip->NetOsdType, c.words["NetOsdType"]);
  EXPECT_EQ(dip->support720, c.words["support720"]);
  EXPECT_EQ(dip->audioAdType, c.words["audioAdType"]);
  EXPECT_EQ(dip->reserved[13], 0x0E00000Du);
  EXPECT_EQ(dip->decChanCnt, c.words["decChanCnt"]);
  EXPECT_EQ(dip->IpcChanCnt, c.words["IpcChanCnt"]);
  EXPECT_EQ(dip->korvan7AesCnt, c.words["korvan7AesCnt"]);
  EXPECT_EQ(dip->asciiFont[4095], 0x5A);
  EXPECT_EQ(dip->fontArea[264375], 0xA5);
  EXPECT_EQ(dip->chanParam[42239], 0x33);
}

TEST(SlaveInitPara, RefusesOversizedChannelParameters) {
  std::vector<uint8_t> w;
  std::string err;
  // One byte over the limit of 42,240. The empty profile does not matter, as the size is refused
  // before a field is read.
  EXPECT_EQ(BuildSlaveInitPara(ChipProfile{}, nullptr, std::vector<uint8_t>(42241), &w, &err), -1);
  EXPECT_FALSE(err.empty());
}

}  // namespace
