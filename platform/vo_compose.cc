// Composing a device's screen and writing screenshots.
#include "platform/vo_compose.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/fb_dev.h"
#include "platform/mpi_sys.h"
#include "platform/mpi_vi.h"
#include "platform/mpi_vo_dev.h"
#include "platform/mpi_vpss.h"
#include "platform/physmem.h"
#include "platform/pic_draw.h"
#include "platform/run_env.h"

namespace plat {
namespace {

// DrawChannel hands this to ViTakeFrame for each channel, so one screen can wait this long for
// every window whose picture does not come.
constexpr HI_S32 kPictureWaitMs = 200;

// A view of `rect` of the screen as a picture of its own.
VIDEO_FRAME_S SubFrame(const VIDEO_FRAME_S& s, const RECT_S& r) {
  // The copy keeps the screen's strides, format and memory; only the size and the plane pointers
  // change, so drawing into the view writes the screen itself.
  VIDEO_FRAME_S f = s;
  // One chroma pair covers 2 x 2 pixels, so positions and sizes round down to even numbers: x =
  // 101 starts at 100.
  const uint32_t x = static_cast<uint32_t>(r.s32X) & ~1u, y = static_cast<uint32_t>(r.s32Y) & ~1u;
  f.u32Width = r.u32Width & ~1u;
  f.u32Height = r.u32Height & ~1u;
  f.pVirAddr[0] = static_cast<uint8_t*>(s.pVirAddr[0]) + uint64_t{y} * s.u32Stride[0] + x;
  // The chroma plane has half the rows, but its U and V bytes alternate, so the byte offset in a
  // row is the even x itself, not x / 2.
  f.pVirAddr[1] = static_cast<uint8_t*>(s.pVirAddr[1]) + uint64_t{y / 2} * s.u32Stride[1] + x;
  return f;
}

// The rectangle clipped to the screen; false when nothing is left.
bool ClipToScreen(const VIDEO_FRAME_S& s, RECT_S* r) {
  // A negative position drops the whole rectangle; only the right and bottom edges are clipped.
  if (r->s32X < 0 || r->s32Y < 0) return false;
  // The 64-bit values keep x + width from wrapping. On a 1920-wide screen, x = 1800 with width 300
  // is cut to 120.
  const uint64_t x = static_cast<uint32_t>(r->s32X), y = static_cast<uint32_t>(r->s32Y);
  if (x >= s.u32Width || y >= s.u32Height) return false;
  if (x + r->u32Width > s.u32Width) r->u32Width = static_cast<HI_U32>(s.u32Width - x);
  if (y + r->u32Height > s.u32Height) r->u32Height = static_cast<HI_U32>(s.u32Height - y);
  // SubFrame rounds sizes down to even, so a remainder of one pixel would become an empty view.
  return r->u32Width >= 2 && r->u32Height >= 2;
}

// The VI channel that feeds a channel's source, and the crop its VPSS group applies.
bool ViOfSource(const MPP_CHN_S& src, HI_S32* viChn, RECT_S* crop, bool* cropOn) {
  *cropOn = false;
  if (src.enModId == HI_ID_VIU) {
    *viChn = src.s32ChnId;
    return true;
  }
  if (src.enModId != HI_ID_VPSS) return false;
  MPP_CHN_S in{};
  // The group's own source is looked up under its channel 0, whichever port feeds the output. Only
  // a group fed straight from VI is followed; a longer chain draws nothing.
  if (!SysFindSource({HI_ID_VPSS, src.s32DevId, 0}, &in) || in.enModId != HI_ID_VIU) return false;
  *viChn = in.s32ChnId;
  VpssGrpInfo info{};
  if (VpssGetInfo(src.s32DevId, &info) && info.crop.bEnable) {
    *crop = info.crop.stCropRect;
    *cropOn = true;
  }
  return true;
}

// Every early return leaves the window as it was, so an unbound channel or one without a picture
// shows the black that VoComposeScreen filled in.
void DrawChannel(int32_t dev, int32_t chn, const VoChnView& v, const VIDEO_FRAME_S& screen) {
  MPP_CHN_S src{};
  if (!SysFindSource({HI_ID_VOU, dev, chn}, &src)) return;
  HI_S32 viChn = -1;
  RECT_S crop{};
  bool cropOn = false;
  if (!ViOfSource(src, &viChn, &crop, &cropOn)) return;
  VIDEO_FRAME_INFO_S pic{};
  if (ViTakeFrame(viChn, 0xFFFFFFFF, 1, kPictureWaitMs, &pic) != HI_SUCCESS) return;
  const VIDEO_FRAME_S& p = pic.stVFrame;
  RECT_S from = cropOn ? crop : RECT_S{0, 0, p.u32Width, p.u32Height};
  // A zoom rectangle replaces the group's crop instead of being applied within it; a zero width or
  // height means no zoom.
  if (v.zoom.stZoomRect.u32Width && v.zoom.stZoomRect.u32Height) from = v.zoom.stZoomRect;
  // ScalePicture gets only a source rectangle that lies wholly inside the picture. The sums are
  // 64-bit so a huge width cannot wrap and pass the test.
  const bool fits = from.s32X >= 0 && from.s32Y >= 0 &&
                    uint64_t{static_cast<uint32_t>(from.s32X)} + from.u32Width <= p.u32Width &&
                    uint64_t{static_cast<uint32_t>(from.s32Y)} + from.u32Height <= p.u32Height;
  RECT_S to = {v.posX, v.posY, v.attr.stRect.u32Width, v.attr.stRect.u32Height};
  if (fits && ClipToScreen(screen, &to)) ScalePicture(p, from, SubFrame(screen, to));
  // The frame goes back only after scaling, since `p` refers to it, and also when nothing was
  // drawn: each successful ViTakeFrame needs this call.
  ViPutFrame(viChn, &pic);
}

struct Yuv {
  uint8_t y, u, v;
};

// Repeats the top three bits at the bottom so the 5-bit range fills 0 to 255: 31 gives 255 and 16
// gives 132, where a plain shift would stop at 248.
uint8_t Expand5(uint32_t c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); }

// Blends one graphics layer onto the screen.
void BlendLayer(const FbLayerView& l, const VIDEO_FRAME_S& screen) {
  if (!l.shown || l.var.xres == 0 || l.var.yres == 0) return;
  const uint32_t line = l.var.xres_virtual * 2;
  // Counts the lines above the visible part too, as panning moves the start down. With 1920 pixels
  // a line, yoffset 1080 and yres 1080, that is 3840 * 2160 = 8294400 bytes, which must fit the
  // layer's memory before it is mapped.
  const uint64_t need = uint64_t{line} * (l.var.yoffset + l.var.yres);
  if (need > l.memLen) return;
  const auto* base = static_cast<const uint8_t*>(PhysToVirt(l.phys, static_cast<uint32_t>(need)));
  if (!base) return;
  BlendArgbLayer(base + uint64_t{line} * l.var.yoffset, line, l.var.xres, l.var.yres, l.alpha, l.origin, screen);
}

// The graphics layers a device shows: its menu layer, then the cursor layers bound
// to it.
std::vector<uint32_t> LayersOf(int32_t dev) {
  // The order of this list is the drawing order, so the cursor layers end up above the menu.
  // Devices 2 to 7 share menu layer 2.
  std::vector<uint32_t> out;
  if (dev == 0 || dev == 1) out.push_back(static_cast<uint32_t>(dev));
  if (dev >= 2 && dev < 8) out.push_back(2);
  const VoGlobalView g = VoGlobalState();
  // Cursor layers 4, 5, 6 are graphics layers 0, 1, 2; layer 3 is graphics layer 1.
  constexpr struct {
    uint32_t fb;
    int32_t gfx;
  } kCursor[] = {{3, 1}, {4, 0}, {5, 1}, {6, 2}};
  for (const auto& c : kCursor) {
    FbLayerView l{};
    if (g.gfxDev[c.gfx] == dev && FbLayerState(c.fb, &l) && l.var.xres) out.push_back(c.fb);
  }
  return out;
}

bool WritePng(const std::string& path, uint32_t w, uint32_t h, const std::vector<uint8_t>& rgb) {
  // The picture is written under a temporary name and renamed at the end, so whoever waits for
  // `path` does not find a half-written PNG.
  const std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports an error by jumping back to this setjmp, which then returns non-zero: `ok`
  // turns false and control falls through to the cleanup below.
  bool ok = png && info && !setjmp(png_jmpbuf(png));
  if (ok) {
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Level 1 is zlib's fastest compression, at the price of a larger file.
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    for (uint32_t y = 0; y < h; ++y) png_write_row(png, rgb.data() + uint64_t{y} * w * 3);
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return ok && std::rename(tmp.c_str(), path.c_str()) == 0;
}

uint8_t Clamp(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

void Argb1555ToYuv(uint16_t p, uint8_t* y, uint8_t* u, uint8_t* v) {
  // The factors are scaled by 256 and the 128 rounds before the shift. White gives (220 * 255 +
  // 128) >> 8 = 219, plus 16 is Y = 235, with U and V at 128. The alpha bit is ignored here.
  const int32_t r = Expand5((p >> 10) & 31), g = Expand5((p >> 5) & 31), b = Expand5(p & 31);
  *y = Clamp(16 + ((66 * r + 129 * g + 25 * b + 128) >> 8));
  *u = Clamp(128 + ((-38 * r - 74 * g + 112 * b + 128) >> 8));
  *v = Clamp(128 + ((112 * r - 94 * g - 18 * b + 128) >> 8));
}

void BlendArgbLayer(const uint8_t* pixels, uint32_t lineBytes, uint32_t w, uint32_t h, const HIFB_ALPHA_S& alpha,
                    const HIFB_POINT_S& origin, const VIDEO_FRAME_S& screen) {
  if (origin.s32XPos < 0 || origin.s32YPos < 0) return;
  // One entry for each of the 32768 colours, filled on the first call and shared by all later
  // ones, so the pixel loop does no colour arithmetic.
  static const std::vector<Yuv> lut = [] {
    std::vector<Yuv> t(0x8000);
    for (uint32_t p = 0; p < 0x8000; ++p) Argb1555ToYuv(static_cast<uint16_t>(p), &t[p].y, &t[p].u, &t[p].v);
    return t;
  }();
  auto* sy = static_cast<uint8_t*>(screen.pVirAddr[0]);
  auto* sc = static_cast<uint8_t*>(screen.pVirAddr[1]);
  const uint32_t ox = static_cast<uint32_t>(origin.s32XPos), oy = static_cast<uint32_t>(origin.s32YPos);
  for (uint32_t y = 0; y < h && oy + y < screen.u32Height; ++y) {
    const auto* row = reinterpret_cast<const uint16_t*>(pixels + uint64_t{lineBytes} * y);
    const uint32_t dy = oy + y;
    uint8_t* ly = sy + uint64_t{dy} * screen.u32Stride[0];
    uint8_t* lc = sc + uint64_t{dy / 2} * screen.u32Stride[1];
    for (uint32_t x = 0; x < w && ox + x < screen.u32Width; ++x) {
      const uint16_t px = row[x];
      // Without bAlphaEnable a pixel starts opaque. The global alpha then scales the value: 128
      // with a global alpha of 128 gives 128 * 128 / 255 = 64.
      uint32_t a = 255;
      if (alpha.bAlphaEnable) a = (px & 0x8000) ? alpha.u8Alpha1 : alpha.u8Alpha0;
      if (alpha.bAlphaChannel) a = a * alpha.u8GlobalAlpha / 255;
      if (a == 0) continue;
      const Yuv& c = lut[px & 0x7FFF];
      const uint32_t dx = ox + x;
      // Only the top-left pixel of each 2 x 2 screen block sets the chroma, so a layer pixel at an
      // odd column or row changes luma alone. The test uses screen positions, because the origin
      // may be odd.
      const bool chroma = (dx & 1) == 0 && (dy & 1) == 0;
      if (a == 255) {
        ly[dx] = c.y;
        if (chroma) lc[dx] = c.u, lc[dx + 1] = c.v;
        continue;
      }
      // A weighted mean of layer and screen: a = 64 with layer luma 235 over 16 gives (64 * 235 +
      // 191 * 16) / 255 = 70.
      ly[dx] = static_cast<uint8_t>((a * c.y + (255 - a) * ly[dx]) / 255);
      if (chroma) {
        lc[dx] = static_cast<uint8_t>((a * c.u + (255 - a) * lc[dx]) / 255);
        lc[dx + 1] = static_cast<uint8_t>((a * c.v + (255 - a) * lc[dx + 1]) / 255);
      }
    }
  }
}

void VoComposeScreen(int32_t dev, const VIDEO_FRAME_S& screen) {
  // Luma 16 with chroma 128 is black in limited range; it shows wherever no window or layer is
  // drawn.
  FillPicture(screen, 16, 128);
  // Normal windows first, the PIP windows above them.
  for (uint32_t prio = 0; prio < 2; ++prio) {
    for (int32_t c = 0; c < VO_MAX_CHN_NUM; ++c) {
      VoChnView v{};
      // Any non-zero priority counts as 1. Within one pass the channels go in rising order, so a
      // higher number covers a lower one where they overlap.
      if (!VoChnState(dev, c, &v) || !v.enabled || (v.attr.u32Priority ? 1u : 0u) != prio) continue;
      DrawChannel(dev, c, v, screen);
    }
  }
  for (uint32_t layer : LayersOf(dev)) {
    FbLayerView l{};
    if (FbLayerState(layer, &l)) BlendLayer(l, screen);
  }
}

bool VoWriteScreenshot(int32_t dev, const std::string& path, uint32_t* pWidth, uint32_t* pHeight) {
  VoDevView d{};
  if (!VoDevState(dev, &d) || !d.layerEnabled) return false;
  // Even sizes keep the 4:2:0 planes whole: the buffer below holds w * h luma bytes and half as
  // many chroma bytes.
  const uint32_t w = d.layer.stImageSize.u32Width & ~1u, h = d.layer.stImageSize.u32Height & ~1u;
  std::vector<uint8_t> yuv(uint64_t{w} * h * 3 / 2);
  VIDEO_FRAME_S f{};
  f.u32Width = w;
  f.u32Height = h;
  f.enPixelFormat = PIXEL_FORMAT_YUV_SEMIPLANAR_420;
  f.pVirAddr[0] = yuv.data();
  f.pVirAddr[1] = yuv.data() + uint64_t{w} * h;
  f.u32Stride[0] = f.u32Stride[1] = w;
  VoComposeScreen(dev, f);
  std::vector<uint8_t> rgb(uint64_t{w} * h * 3);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const int32_t Y = yuv[uint64_t{y} * w + x] - 16;
      // Both pixels of a pair and both rows of a block read the same U and V, hence y / 2 and the
      // cleared low bit of x.
      const uint8_t* c = yuv.data() + uint64_t{w} * h + uint64_t{y / 2} * w + (x & ~1u);
      const int32_t U = c[0] - 128, V = c[1] - 128;
      uint8_t* o = rgb.data() + (uint64_t{y} * w + x) * 3;
      // Inverse of the limited-range conversion, again scaled by 256: Y = 235 gives (298 * 219 +
      // 128) >> 8 = 255. Clamp is needed because some YUV combinations fall outside the RGB range.
      o[0] = Clamp((298 * Y + 409 * V + 128) >> 8);
      o[1] = Clamp((298 * Y - 100 * U - 208 * V + 128) >> 8);
      o[2] = Clamp((298 * Y + 516 * U + 128) >> 8);
    }
  }
  if (pWidth) *pWidth = w;
  if (pHeight) *pHeight = h;
  return WritePng(path, w, h, rgb);
}

void VoPollScreenRequests(const std::string& req) {
  const std::string taken = req + ".taken";
  // A failed rename normally means there is no request. Once it succeeds, a requester can create a
  // new file under the old name while this one is being answered.
  if (std::rename(req.c_str(), taken.c_str()) != 0) return;
  std::ifstream in(taken);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string w, path;
    // A line without "dev=" keeps -1 and is logged as failed. The words may come in either order,
    // unknown ones are ignored, and a path cannot contain spaces.
    int32_t dev = -1;
    while (words >> w) {
      if (w.rfind("dev=", 0) == 0) dev = std::atoi(w.c_str() + 4);
      if (w.rfind("path=", 0) == 0) path = w.substr(5);
    }
    uint32_t width = 0, height = 0;
    const bool ok = dev >= 0 && !path.empty() && VoWriteScreenshot(dev, path, &width, &height);
    AppendChipLog("vo", "screenshot dev " + std::to_string(dev) + " " + (ok ? path : "failed: " + line));
  }
  std::remove(taken.c_str());
}

void VoStartScreenPoll() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The run folder is fixed for the process: the path is taken once, here.
    const std::string req = RunPath(("chip" + std::to_string(LocalChipId()) + ".screen.req").c_str());
    // The thread is detached and loops for the life of the process, so it holds its own copy of
    // the path.
    std::thread([req] {
      for (;;) {
        VoPollScreenRequests(req);
        SleepUs(50 * 1000);
      }
    }).detach();
  });
}

}  // namespace plat
