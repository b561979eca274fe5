/*
 * Tests the display steps and bodies mostly through ParseCmdScript, so the script parser is
 * covered along with the checks behind it. The last test calls the pixel, surface, device and
 * cursor helpers directly, on a local DspInitPara and buffer, and needs no shared memory.
 */
#include "host/display_steps.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/wire/le.h"
#include "host/cmd_script.h"

namespace {

TEST(DisplayStepsTest, ScriptLinesAreCheckedAndTheGuiPathIsTakenFromTheScriptFolder) {
  struct Case {
    const char* line;
    bool ok;
  };
  // Display 3 is one past the last, a lone X lacks its Y, and a name with a slash or an unknown
  // word is refused.
  const Case cases[] = {
      {"gui 0 menu.png", true},       {"gui 2 menu.png 8 16 chip=1", true}, {"gui 3 menu.png", false},
      {"gui 0 menu.png 8", false},    {"cursor 1 100 200", true},           {"cursor 1 100", false},
      {"screenshot", true},           {"screenshot disp=2 name=cvbs", true}, {"screenshot disp=3", false},
      {"screenshot name=a/b", false}, {"screenshot bogus", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<ScriptStep> steps;
    std::string err;
    EXPECT_EQ(ParseCmdScript(std::string(c.line) + "\n", "/scripts", &steps, &err) == 0, c.ok) << err;
    // A refused line need not leave a step behind, so steps[0] is read only for lines expected to
    // parse.
    if (c.ok) {
      EXPECT_EQ(steps[0].kind, ScriptStep::kDisplay);
    }
  }
  std::vector<ScriptStep> steps;
  std::string err;
  ASSERT_EQ(ParseCmdScript("gui 1 menu.png 8 16 chip=1\n", "/scripts", &steps, &err), 0);
  // The chip=1 word has moved from the text into the step's chip field, and the PNG now carries
  // the script's folder.
  EXPECT_EQ(steps[0].event, "gui 1 /scripts/menu.png 8 16");
  EXPECT_EQ(steps[0].chip, 1u);
}

TEST(DisplayStepsTest, GridAndAreaBodies) {
  std::vector<ScriptStep> steps;
  std::string err;
  ASSERT_EQ(ParseCmdScript("109 0 4 grid:2x2\n114 0 0 areas:100,100,400,200,7/0,0,10,10,1\n", "/s", &steps, &err), 0)
      << err;
  const std::vector<uint8_t>& g = steps[0].body;
  ASSERT_EQ(g.size(), 1584u);
  struct Win {
    uint32_t k, x, y;
  };
  // Four windows on the default 1920x1080 are 960 x 540 each; window 3 is column 1, row 1, so it
  // starts at 960,540.
  for (const Win& w : {Win{0, 0, 0}, Win{1, 960, 0}, Win{3, 960, 540}}) {
    EXPECT_EQ(wire::RdLe32(&g[w.k * 44]), w.x);
    EXPECT_EQ(wire::RdLe32(&g[w.k * 44 + 4]), w.y);
    EXPECT_EQ(wire::RdLe32(&g[w.k * 44 + 16]), 960u);
    EXPECT_EQ(wire::RdLe32(&g[w.k * 44 + 20]), 540u);
  }
  // Window 4 is the first one outside the 2x2 grid, so its width stays zero.
  EXPECT_EQ(wire::RdLe32(&g[4 * 44 + 16]), 0u);
  const std::vector<uint8_t>& m = steps[1].body;
  ASSERT_EQ(m.size(), 80u);
  EXPECT_EQ(wire::RdLe32(&m[8]), 1u);    // area 0 shown
  EXPECT_EQ(wire::RdLe32(&m[12]), 1u);   // area 1 shown
  EXPECT_EQ(wire::RdLe32(&m[16]), 0u);   // area 2 hidden
  EXPECT_EQ(wire::RdLe32(&m[20]), 7u);   // alpha mode of area 0
  EXPECT_EQ(wire::RdLe32(&m[32]), 100u); // x of area 0
  EXPECT_EQ(wire::RdLe32(&m[56]), 400u); // w of area 0
  EXPECT_EQ(wire::RdLe32(&m[72]), 10u);  // h of area 1
  // Refused in turn: 42 windows where 36 fit, a single number for the grid, three of an area's
  // five numbers, and a fourth area.
  for (const char* bad : {"109 0 1 grid:7x6\n", "109 0 1 grid:2\n", "114 0 0 areas:1,2,3\n",
                          "114 0 0 areas:1,1,1,1,0/1,1,1,1,0/1,1,1,1,0/1,1,1,1,0\n"}) {
    steps.clear();
    EXPECT_NE(ParseCmdScript(bad, "/s", &steps, &err), 0) << bad;
  }
}

TEST(DisplayStepsTest, PixelsSurfacesAndDevices) {
  // Alpha 127 and 128 lie on either side of the transparency limit: the blue gets bit 15, the
  // white does not.
  const uint8_t opaqueRed[4] = {255, 0, 0, 255}, clearBlue[4] = {0, 0, 255, 127}, white[4] = {255, 255, 255, 128};
  EXPECT_EQ(RgbaToArgb1555(opaqueRed), 0x7C00);
  EXPECT_EQ(RgbaToArgb1555(clearBlue), 0x801F);
  EXPECT_EQ(RgbaToArgb1555(white), 0x7FFF);
  // Value-initialized, so dispMode is 0 and each of the three displays has its own GUI surface.
  DspInitPara* dip = new DspInitPara{};
  dip->viType = 20;
  EXPECT_EQ(GuiSurfaceOfDisp(*dip, 1), 1u);
  EXPECT_EQ(GuiSurfaceOfDisp(*dip, 2), 2u);
  EXPECT_EQ(VoDevOfDisp(*dip, 2), 2u);
  // Any mode above 3 moves display 2 onto surface 1.
  dip->dispMode = 4;
  EXPECT_EQ(GuiSurfaceOfDisp(*dip, 2), 1u);
  dip->viType = 4;
  EXPECT_EQ(VoDevOfDisp(*dip, 2), 3u);
  delete dip;
  uint8_t shape[2048];
  FillArrowCursor(shape);
  // The three samples are the outline at the origin, the white at row 10, column 3, and the
  // transparent area at row 5, column 20.
  uint16_t tip = 0, inside = 0, away = 0;
  std::memcpy(&tip, shape, 2);
  std::memcpy(&inside, shape + (10 * 32 + 3) * 2, 2);
  std::memcpy(&away, shape + (5 * 32 + 20) * 2, 2);
  EXPECT_EQ(tip, 0x0000);
  EXPECT_EQ(inside, 0x7FFF);
  EXPECT_EQ(away, 0x8000);
}

}  // namespace
