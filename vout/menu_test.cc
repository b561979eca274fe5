/*
 * Drives the menu-area, refresh and cursor commands through their host entry points and checks
 * what reaches the display. MenuTest sets up the surfaces and layers, and its command helpers keep
 * the printed text in out_. The tests then compare the logged engine calls, the mapped layer
 * pixels and the driver's layer state, and inject engine failures to see the cleanup. ComposeTest
 * goes one step further and reads the luma of the composed screen.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/host_cmd.h"
#include "core/task_status.h"
#include "platform/clock.h"
#include "platform/physmem.h"
#include "platform/vo_compose.h"
#include "vout/menu_cmds.h"
#include "vout/vout_cmds.h"
#include "vout/vout_start.h"
#include "vout/vout_test_fixture.h"

namespace {

class MenuTest : public VoutFixture {
 protected:
  void SetUp() override {
    VoutFixture::SetUp();
    testing::internal::CaptureStdout();
    // The surfaces come before the layer setup because configMenu copies their addresses into the
    // descriptors.
    AllocMenuBuf();
    InitVo();
    testing::internal::GetCapturedStdout();
    // The cursor state is global and would otherwise carry over from the test before.
    g_CursorState = CursorState{};
    // Drops the setup's own calls, so that the counts below cover only the command under test.
    plat::MpiClearCallLog();
  }
  static uint16_t* Gui(uint32_t i) {
    const MenuSurface& s = g_pDspInitPara->menuSurface[i];
    // Turns the stored physical address back into a pointer. Pixel (x, y) is then at y * width +
    // x, as the stride equals the width in pixels.
    return static_cast<uint16_t*>(plat::PhysToVirt(s.phyAddr, s.width * s.height * 2));
  }
  static uint16_t LayerPixel(uint32_t layer, uint32_t x, uint32_t y) {
    const HifbLayerInfo& l = g_HifbLayerInfo[layer];
    uint16_t v = 0;
    // Steps by the driver's line length in bytes, then by 2 bytes per pixel.
    std::memcpy(&v, l.pMapped + uint64_t{y} * l.fix.line_length + x * 2, 2);
    return v;
  }
  static MenuParam Area(uint32_t k, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t alpha = 0) {
    // The other areas stay zero, which means hidden, so a command with this body also hides an
    // area shown earlier under another index.
    MenuParam m{};
    m.enable[k] = 1, m.alphaMode[k] = alpha, m.x[k] = x, m.y[k] = y, m.w[k] = w, m.h[k] = h;
    return m;
  }
  int32_t Cmd114(uint32_t disp, MenuParam m) {
    uint32_t param = 0;
    testing::internal::CaptureStdout();
    const int32_t r = HostSetMenuParam(disp, &param, reinterpret_cast<uint8_t*>(&m));
    out_ = testing::internal::GetCapturedStdout();
    return r;
  }
  int32_t Cmd115(uint32_t disp, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    // The rectangle starts at the second word of the body.
    uint32_t body[5] = {0, x, y, w, h}, param = 0;
    testing::internal::CaptureStdout();
    const int32_t r = HostRefreshMenuDisp(disp, &param, reinterpret_cast<uint8_t*>(body));
    out_ = testing::internal::GetCapturedStdout();
    return r;
  }
  int32_t Cmd162(uint32_t disp, uint32_t show) {
    testing::internal::CaptureStdout();
    // This command takes its value from the 32-bit parameter and gets no body.
    const int32_t r = HostSetMouseCursor(disp, &show, nullptr);
    out_ = testing::internal::GetCapturedStdout();
    return r;
  }
  std::string out_;
};

TEST_F(MenuTest, SurfacesAreAllocatedTransparent) {
  for (uint32_t i = 0; i < 3; ++i) {
    const MenuSurface& s = dip_->menuSurface[i];
    EXPECT_NE(s.virtAddr, 0u);
    EXPECT_EQ(s.width, i < 2 ? 1920u : 720u);
    EXPECT_EQ(s.stride, s.width);
    // 0x80 in both bytes sets the alpha bit, so a new surface shows nothing until the host draws.
    EXPECT_EQ(Gui(i)[100], 0x8080);
  }
}

TEST_F(MenuTest, AreaIsCopiedThenClearedWithMargins) {
  uint16_t* g = Gui(0);
  for (uint32_t y = 100; y < 200; ++y)
    for (uint32_t x = 100; x < 300; ++x) g[y * 1920 + x] = 0x7C00;  // opaque red
  // Alpha mode 1 is expected to give 192 for both the pixel alpha and the global alpha; hiding the
  // area brings the pixel alpha back to 255.
  ASSERT_EQ(Cmd114(0, Area(0, 100, 100, 200, 100, 1)), 0);
  const std::vector<std::string> copies = Calls("HI_TDE2_QuickResize");
  ASSERT_EQ(copies.size(), 1u);
  char want[128];
  snprintf(want, sizeof(want), " src=%#x 100,100,200x100 dst=%#x 100,100,200x100)", g_GuiSurface[0].u32PhyAddr,
           g_LayerSurface[0].u32PhyAddr);
  EXPECT_NE(copies[0].find(want), std::string::npos) << copies[0];
  EXPECT_EQ(LayerPixel(0, 150, 150), 0x7C00);
  // One pixel left of the area still holds the value of the clearing in configMenu, so the copy
  // did not spill over.
  EXPECT_EQ(LayerPixel(0, 99, 150), 0x8000);
  EXPECT_EQ(g_HifbLayerInfo[0].alpha.u8Alpha0, 192);
  EXPECT_EQ(g_HifbLayerInfo[0].alpha.u8GlobalAlpha, 192);
  // All areas hidden: the old area goes with 2 lines above and 4 more below.
  plat::MpiClearCallLog();
  ASSERT_EQ(Cmd114(0, MenuParam{}), 0);
  const std::vector<std::string> fills = Calls("HI_TDE2_QuickFill");
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_NE(fills[0].find(" 100,98,200x104 value=0x80008000"), std::string::npos) << fills[0];
  EXPECT_EQ(LayerPixel(0, 150, 150), 0x8000);
  EXPECT_EQ(g_HifbLayerInfo[0].alpha.u8Alpha0, 255);
  EXPECT_EQ(g_MenuParam[0].enable[0], 0u);
}

TEST_F(MenuTest, MovedAreaClearsTheOldPlaceFirst) {
  ASSERT_EQ(Cmd114(0, Area(1, 0, 0, 64, 64)), 0);
  plat::MpiClearCallLog();
  ASSERT_EQ(Cmd114(0, Area(1, 64, 0, 64, 64)), 0);
  const std::vector<std::string> tde = Calls("HI_TDE2_Quick");
  // The order matters: a fill after the copy could wipe part of the new place when the two
  // overlap. Here the old square is filled at its exact size, from 0,0.
  ASSERT_EQ(tde.size(), 2u);
  EXPECT_NE(tde[0].find("QuickFill"), std::string::npos);
  EXPECT_NE(tde[0].find(" 0,0,64x64"), std::string::npos);
  EXPECT_NE(tde[1].find("QuickResize"), std::string::npos);
}

TEST_F(MenuTest, CvbsLayerCopiesThroughTheAntiFlickerFilter) {
  // Display 2 feeds the SD layer, where the filter call takes the place of the plain resize.
  ASSERT_EQ(Cmd114(2, Area(0, 0, 0, 100, 50)), 0);
  EXPECT_EQ(Calls("HI_TDE2_EnableRegionDeflicker").size(), 1u);
  EXPECT_EQ(Calls("HI_TDE2_QuickDeflicker").size(), 1u);
  EXPECT_TRUE(Calls("HI_TDE2_QuickResize").empty());
}

TEST_F(MenuTest, AreaOutsideTheLayerIsRefusedWithoutWrapping) {
  struct Case {
    uint32_t x, y, w, h;
  };
  // 1900 + 21 = 1921 is one column too many and 1000 + 81 = 1081 one line too many. The last case
  // wraps in 32 bits to 0x10, so a check on the plain sum would accept it.
  for (const Case& c : {Case{1900, 0, 21, 10}, Case{0, 1000, 10, 81}, Case{0xFFFFFFF0u, 0, 0x20, 10}}) {
    EXPECT_EQ(Cmd114(0, Area(0, c.x, c.y, c.w, c.h)), -1);
    EXPECT_TRUE(Has(out_, "err param 2\nxres=1920 yres=1080\n"));
  }
  EXPECT_TRUE(Calls("HI_TDE2_").empty());
  EXPECT_EQ(Cmd114(0, Area(0, 1900, 1070, 20, 10)), 0);  // exactly at the edge
  // A display out of range is refused with a different code than a bad rectangle.
  EXPECT_EQ(Cmd114(5, Area(0, 0, 0, 20, 10)), HOST_CMD_BAD_PARAM);
  EXPECT_TRUE(Has(out_, "chan > dispChanCnt error\n"));
}

TEST_F(MenuTest, EngineFailuresCancelAndReturnTheCode) {
  plat::MpiInjectFailure("HI_TDE2_QuickResize", HI_ERR_TDE_INVALID_PARA);
  // A failure inside a job returns the engine's code and cancels the job once. A job that cannot
  // begin is only printed, and the command still returns 0.
  EXPECT_EQ(Cmd114(0, Area(0, 0, 0, 20, 10)), HI_ERR_TDE_INVALID_PARA);
  EXPECT_TRUE(Has(out_, "HI_TDE2_QuickResize failed,ret=0xa0648006!\n"));
  EXPECT_EQ(Calls("HI_TDE2_CancelJob").size(), 1u);
  plat::MpiInjectFailure("HI_TDE2_BeginJob", HI_ERR_TDE_INVALID_HANDLE);
  EXPECT_EQ(Cmd114(0, Area(0, 0, 0, 20, 10)), 0);
  EXPECT_TRUE(Has(out_, "setMenuParam3 start job failed!\n"));
}

TEST_F(MenuTest, RefreshCopiesAndChecksTheRectangle) {
  Gui(0)[5 * 1920 + 5] = 0x03E0;
  EXPECT_EQ(Cmd115(0, 0, 0, 1920, 1080), 0);  // ends at the edges
  EXPECT_EQ(LayerPixel(0, 5, 5), 0x03E0);
  // 1 + 1920 = 1921 passes the right edge by one pixel.
  EXPECT_EQ(Cmd115(0, 1, 0, 1920, 1080), HOST_CMD_BAD_PARAM);
  EXPECT_TRUE(Has(out_, "Func: HostRefreshMenuDisp, position param error x 1, y 0, w 1920, h 1080, "
                        "u32ScreenWidth 1920, u32ScreenHeight 1080\n"));
  // The sum of x and width wraps to 1, which must not pass as a position inside the screen.
  EXPECT_EQ(Cmd115(0, 0xFFFFFFFFu, 0, 2, 2), HOST_CMD_BAD_PARAM);
  plat::MpiInjectFailure("HI_TDE2_QuickCopy", HI_ERR_TDE_INVALID_PARA);
  EXPECT_EQ(Cmd115(0, 0, 0, 10, 10), HI_ERR_TDE_INVALID_PARA);
  EXPECT_EQ(Calls("HI_TDE2_CancelJob").size(), 1u);
  // A refresh of the full SD surface also goes through the filter.
  ASSERT_EQ(Cmd115(2, 0, 0, 720, 576), 0);
  EXPECT_EQ(Calls("HI_TDE2_QuickDeflicker").size(), 1u);
}

TEST_F(MenuTest, UnallocatedSurfaceIsNeverCopied) {
  // Emptied after the setup, so the layer's descriptor still holds the old address. The refusal
  // therefore comes from the surface record, and no engine job may start.
  dip_->menuSurface[1] = MenuSurface{};
  EXPECT_EQ(Cmd115(1, 0, 0, 10, 10), HOST_CMD_BAD_PARAM);
  EXPECT_TRUE(Has(out_, "GUI surface 1 of layer 1 was not allocated"));
  EXPECT_TRUE(Calls("HI_TDE2_").empty());
}

TEST_F(MenuTest, CursorShowMoveAndHide) {
  std::memset(dip_->cursorShapeTab[2], 0x11, kCursorShapeLen);
  dip_->cursorShape = 2;
  dip_->cursorX = 100, dip_->cursorY = 51;
  ASSERT_EQ(Cmd162(0, 1), 0);
  plat::FbLayerView v{};
  ASSERT_TRUE(plat::FbLayerState(5, &v));
  EXPECT_EQ(v.origin.s32XPos, 100);
  EXPECT_EQ(v.origin.s32YPos, 51);
  EXPECT_EQ(v.var.yoffset, 0u);
  // The first mapped byte shows that shape 2 was copied into the first buffer, the one yoffset 0
  // displays.
  EXPECT_EQ(g_HifbLayerInfo[5].pMapped[0], 0x11);
  // The same position again still sets the origin (the force flag).
  plat::MpiClearCallLog();
  const std::string before = VoLog();
  ASSERT_EQ(Cmd162(0, 1), 0);
  EXPECT_GT(VoLog().size(), before.size());
  // Closer than 8 pixels to the edge hides it by panning to the empty buffer.
  dip_->cursorX = 1913;
  ASSERT_EQ(Cmd162(0, 1), 0);
  ASSERT_TRUE(plat::FbLayerState(5, &v));
  // The second buffer starts 32 lines down, which is the height of the cursor layer.
  EXPECT_EQ(v.var.yoffset, 32u);
  // On the CVBS display the origin is 8 to the right, on an even line.
  dip_->cursorX = 100;
  ASSERT_EQ(Cmd162(2, 1), 0);
  ASSERT_TRUE(plat::FbLayerState(6, &v));
  // 100 + 8 = 108, in step with the menu layer of this display, whose origin InitFb also puts at x
  // 8.
  EXPECT_EQ(v.origin.s32XPos, 108);
  EXPECT_EQ(v.origin.s32YPos, 50);
}

TEST_F(MenuTest, OneCursorLayerMovesBetweenTheDisplaysOfTheSdVariant) {
  Variant(4, 3, 0);
  plat::VoReset();
  // Both the driver state and the layer records start over; with fd at 0 and no binding recorded,
  // InitFb opens the devices anew and SetLayerBind chooses the first device again.
  ResetMenuLayers();
  testing::internal::CaptureStdout();
  InitVo();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(plat::VoGlobalState().gfxDev[1], 3);  // bCursorOnHd 0: on the CVBS device
  dip_->cursorX = 100, dip_->cursorY = 100;
  ASSERT_EQ(Cmd162(0, 1), 0);
  // Showing the cursor on display 0 moves the same graphics layer from device 3 to device 0, and
  // the bind table must agree with the driver. Display 2 then takes it back, with the 8-pixel
  // shift.
  EXPECT_EQ(plat::VoGlobalState().gfxDev[1], 0);
  EXPECT_EQ(GfxBindTab[1].boundDev, 0u);
  plat::FbLayerView v{};
  ASSERT_TRUE(plat::FbLayerState(3, &v));
  EXPECT_EQ(v.origin.s32XPos, 100);
  ASSERT_EQ(Cmd162(2, 1), 0);
  EXPECT_EQ(plat::VoGlobalState().gfxDev[1], 3);
  ASSERT_TRUE(plat::FbLayerState(3, &v));
  EXPECT_EQ(v.origin.s32XPos, 108);
}

TEST_F(MenuTest, ShapeBeyondTheTableKeepsTheOldShape) {
  std::memset(dip_->cursorShapeTab[0], 0x22, kCursorShapeLen);
  ASSERT_EQ(Cmd162(0, 1), 0);
  // The count is the first index past the table: 20 shapes have indexes 0 to 19. The command still
  // succeeds and the pixels of shape 0 stay.
  dip_->cursorShape = kCursorShapes;
  ASSERT_EQ(Cmd162(0, 1), 0);
  EXPECT_TRUE(Has(out_, "cursorShape 20 beyond the 20 shapes"));
  EXPECT_EQ(g_HifbLayerInfo[5].pMapped[0], 0x22);
}

TEST_F(MenuTest, CursorStaysHiddenOnALayerNotOpen) {
  g_HifbLayerInfo[0].var.xres = 0;  // the menu layer failed to open
  // The cursor layer itself is open, yet it depends on the menu layer of its display. The command
  // reports success and only prints the reason.
  ASSERT_EQ(Cmd162(0, 1), 0);
  EXPECT_TRUE(Has(out_, "the cursor stays hidden"));
}

TEST_F(MenuTest, MenuAreaFlagsAndTheTaskStatusBlock) {
  // With a first word of 0 the three words after it become the values 1, 0, 1, and the display
  // block of the task status is marked as in use.
  uint32_t body[4] = {0, 1, 0, 1}, param = 0;
  ASSERT_EQ(HostSetMenuAreaFlags(0, &param, reinterpret_cast<uint8_t*>(body)), 0);
  EXPECT_EQ(g_MenuAreaFlags[0].value[0], 1u);
  EXPECT_EQ(g_MenuAreaFlags[0].value[2], 1u);
  EXPECT_EQ(g_TaskStatus[kTaskBlockDisplay].inUse, 1u);
  EXPECT_EQ(g_TaskStatus[kTaskBlockDisplay].pos[3], 1u);
  // With a first word of 1 the flag is set and value 0 is cleared, although the body still carries
  // a 1 for it.
  body[0] = 1;
  ASSERT_EQ(HostSetMenuAreaFlags(0, &param, reinterpret_cast<uint8_t*>(body)), 0);
  EXPECT_EQ(g_MenuAreaFlags[0].flag, 1u);
  EXPECT_EQ(g_MenuAreaFlags[0].value[0], 0u);
}

}  // namespace

namespace {

class ComposeTest : public MenuTest {
 protected:
  // Luma of the composed screen of device `dev` at (x, y).
  static uint8_t ScreenLuma(HI_S32 dev, uint32_t x, uint32_t y) {
    plat::SleepUs(40 * 1000);  // a new display frame, drawn anew
    VIDEO_FRAME_INFO_S f{};
    EXPECT_EQ(HI_MPI_VO_GetScreenFrame(dev, &f), HI_SUCCESS);
    // The byte is read before the frame goes back to the driver, since the address belongs to the
    // frame.
    const uint8_t v = static_cast<const uint8_t*>(f.stVFrame.pVirAddr[0])[y * f.stVFrame.u32Stride[0] + x];
    HI_MPI_VO_ReleaseScreenFrame(dev, &f);
    return v;
  }
};

TEST_F(ComposeTest, MenuAreaAndCursorShowOverTheVideoAndGoWhenHidden) {
  uint16_t* g = Gui(0);
  for (uint32_t y = 0; y < 100; ++y)
    for (uint32_t x = 0; x < 200; ++x) g[y * 1920 + x] = 0x7FFF;  // opaque white
  g[50 * 1920 + 50] = 0xFFFF;                                   // alpha bit 1: transparent
  // With alpha mode 7 white reaches the screen at its full luma of 235, so nothing of the video
  // mixes in.
  ASSERT_EQ(Cmd114(0, Area(0, 0, 0, 200, 100, 7)), 0);
  EXPECT_EQ(ScreenLuma(0, 10, 10), 235);
  EXPECT_EQ(ScreenLuma(0, 50, 50), 16);   // the video (black) shows through
  EXPECT_EQ(ScreenLuma(0, 300, 10), 16);
  // A shape is 32 x 32 pixels of 2 bytes, 2048 bytes in all.
  for (uint32_t i = 0; i < 32 * 32; ++i) {
    const uint16_t red = 0x7C00;
    std::memcpy(dip_->cursorShapeTab[0] + 2 * i, &red, 2);
  }
  dip_->cursorX = 600, dip_->cursorY = 400;
  ASSERT_EQ(Cmd162(0, 1), 0);
  // The sample lies 10 pixels inside the cursor, which starts at 600,400.
  EXPECT_EQ(ScreenLuma(0, 610, 410), 82);  // BT.601 luma of pure red
  ASSERT_EQ(Cmd162(0, 0), 0);
  ASSERT_EQ(Cmd114(0, MenuParam{}), 0);
  // Black video has luma 16, so both overlays are gone.
  EXPECT_EQ(ScreenLuma(0, 10, 10), 16);
  EXPECT_EQ(ScreenLuma(0, 610, 410), 16);
}

TEST_F(ComposeTest, TheCvbsScreenOfTheZeroChannelCarriesItsMenuLayerEightPixelsIn) {
  uint16_t* g = Gui(2);
  for (uint32_t y = 0; y < 50; ++y)
    for (uint32_t x = 0; x < 100; ++x) g[y * 720 + x] = 0x7FFF;
  ASSERT_EQ(Cmd114(2, Area(0, 0, 0, 100, 50, 7)), 0);
  // The layer begins at screen column 8: column 5 lies outside it, while column 20 shows layer
  // column 12.
  EXPECT_EQ(ScreenLuma(2, 5, 10), 16);   // left of the layer's origin (8, 0)
  // A lower bound instead of 235, because the filter may blend neighbouring lines.
  EXPECT_GT(ScreenLuma(2, 20, 10), 220);  // through the anti-flicker filter
  EXPECT_EQ(ScreenLuma(0, 20, 10), 16);  // display 0 is untouched
}

TEST(ArgbToYuvTest, LimitedRangeBt601) {
  struct Case {
    uint16_t p;
    uint8_t y, u, v;
  };
  // White and black mark the luma limits 235 and 16 with neutral chroma 128. Red gives 16 + 0.257
  // x 255, about 82, and blue 16 + 0.098 x 255, about 41.
  for (const Case& c : {Case{0x7FFF, 235, 128, 128}, Case{0x0000, 16, 128, 128}, Case{0x7C00, 82, 90, 240},
                        Case{0x001F, 41, 240, 110}}) {
    uint8_t y, u, v;
    plat::Argb1555ToYuv(c.p, &y, &u, &v);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(u, c.u);
    EXPECT_EQ(v, c.v);
  }
}

}  // namespace
