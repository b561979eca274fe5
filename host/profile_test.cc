/*
 * Feeds short profile texts to ParseBoardProfile and reads the outcome mostly through
 * ProfileForChip and ProfileWord, so the checks cover the merged settings of a chip and not just
 * the parsed sections. Refusals are checked by the return value and, for single bad lines, by the
 * line number in the message. The last test reads profiles from the source tree, so the build must
 * define DSP_SOURCE_DIR and the files must be there at run time.
 */
#include "host/profile.h"

#include <gtest/gtest.h>

#include <fstream>

#include "host/profile_fields.h"

namespace {

TEST(BoardProfile, GlobalSettingsAndChipSections) {
  const std::string text =
      "# two chips\n"
      "name = test board\n"
      "chips = 3\n"
      "viType = 45\n"
      "encChanCnt = 0x20   # hex\n"
      "dspIdx = 1\n"
      "device_info = 255\n"
      "reserved = 1 2 3\n"
      "reserved[17] = 9\n"
      "IpcChanCnt = 4\n"
      "fonts = none\n"
      "chanParamFile = params.bin\n"
      "[chip 3]\n"
      "dspIdx = 7\n"
      "viType = 44\n"
      "fonts = unifont\n";
  BoardProfile p;
  std::string err;
  ASSERT_EQ(ParseBoardProfile(text, "/base", &p, &err), 0) << err;
  EXPECT_EQ(p.name, "test board");
  EXPECT_EQ(p.chips, 3u);
  // Chips 1 and 2 have no section and show the global settings; chip 3 shows the overlay.
  ChipProfile c1 = ProfileForChip(p, 1), c2 = ProfileForChip(p, 2), c3 = ProfileForChip(p, 3);
  EXPECT_EQ(ProfileWord(c1, "viType"), 45u);
  EXPECT_EQ(ProfileWord(c1, "encChanCnt"), 32u);
  EXPECT_EQ(ProfileWord(c1, "device_info"), 255u);
  EXPECT_EQ(ProfileWord(c1, "reserved[0]"), 1u);
  EXPECT_EQ(ProfileWord(c1, "reserved[2]"), 3u);
  EXPECT_EQ(ProfileWord(c1, "reserved[17]"), 9u);
  EXPECT_EQ(ProfileWord(c1, "IpcChanCnt"), 4u);
  EXPECT_EQ(ProfileWord(c1, "boardType"), 0u);  // left out
  EXPECT_EQ(c1.fonts, "none");
  EXPECT_EQ(c1.chanParamFile, "/base/params.bin");
  EXPECT_EQ(c1.unifontPath, kDefaultUnifont);
  // One cascade position per chip unless a section says otherwise.
  EXPECT_EQ(ProfileWord(c1, "dspIdx"), 1u);
  // The global 1 plus (2 - 1). Chip 3 would get 3 in the same way, but its section says 7.
  EXPECT_EQ(ProfileWord(c2, "dspIdx"), 2u);
  EXPECT_EQ(ProfileWord(c3, "dspIdx"), 7u);
  EXPECT_EQ(ProfileWord(c2, "viType"), 45u);
  EXPECT_EQ(ProfileWord(c3, "viType"), 44u);
  EXPECT_EQ(c3.fonts, "unifont");
}

TEST(BoardProfile, RefusesBadLinesNamingThem) {
  const char* bad[] = {
      "viType 26",           // no '='
      "vitype = 26",         // keys are case-sensitive
      "viType = twenty",
      "viType = 0x1FFFFFFFF",
      "device_info = 256",   // one byte
      "reserved[18] = 1",
      "reserved = 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19",
      "fonts = bitmap",
      "chips = 0",
      "chips = 32",
      "[chip 0]",
      "[chip 32]",
      "[board 1]",
      "[chip 1",
      "vinprobe = 1 2",      // one word
      "vinprobe =",
  };
  for (const char* line : bad) {
    BoardProfile p;
    std::string err;
    EXPECT_EQ(ParseBoardProfile(std::string("viType = 1\n") + line + "\n", ".", &p, &err), -1) << line;
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(err.rfind("line 2:", 0), 0u) << line << ": " << err;
  }
  BoardProfile p;
  std::string err;
  // Found only after all lines are read, so its message names the section and not a line; that
  // keeps it out of the table above.
  EXPECT_EQ(ParseBoardProfile("chips = 1\n[chip 2]\ndspIdx = 2\n", ".", &p, &err), -1);  // beyond chips
  EXPECT_EQ(ParseBoardProfile("[chip 1]\nchips = 1\n", ".", &p, &err), -1);             // board-wide key in a section
}

TEST(BoardProfile, VinprobeBoardWideOrPerChip) {
  BoardProfile p;
  std::string err;
  ASSERT_EQ(ParseBoardProfile("chips = 3\nvinprobe = -12\n[chip 2]\nvinprobe = 7x\n", ".", &p, &err), 0) << err;
  EXPECT_EQ(ProfileForChip(p, 1).vinprobe, "-12");
  EXPECT_EQ(ProfileForChip(p, 2).vinprobe, "7x");  // the tool judges its argument
  EXPECT_EQ(ProfileForChip(p, 3).vinprobe, "-12");
  // Parsed into the same `p` on purpose: the board is replaced as a whole, so chip 1 must not keep
  // the "-12" from the first text.
  ASSERT_EQ(ParseBoardProfile("chips = 2\n[chip 2]\nvinprobe = 3\n", ".", &p, &err), 0) << err;
  EXPECT_EQ(ProfileForChip(p, 1).vinprobe, "");
  EXPECT_EQ(ProfileForChip(p, 2).vinprobe, "3");
}

// Every shipped profile parses and names a machine variant and a channel count.
TEST(BoardProfile, ShippedProfilesParse) {
  for (const char* name : {"cascade_further", "pos0_decoders", "sd_only"}) {
    BoardProfile p;
    std::string err;
    ASSERT_EQ(LoadBoardProfile(std::string(DSP_SOURCE_DIR) + "/host/profiles/" + name + ".profile", &p, &err), 0)
        << err;
    ChipProfile c = ProfileForChip(p, 1);
    EXPECT_NE(ProfileWord(c, "viType"), 0u) << name;
    EXPECT_NE(ProfileWord(c, "encChanCnt"), 0u) << name;
    EXPECT_LE(ProfileWord(c, "encChanCnt"), 32u) << name;
    // There is no check against 0 here, so a profile may leave dispChanCnt out.
    EXPECT_LE(ProfileWord(c, "dispChanCnt"), 8u) << name;
  }
}

}  // namespace
