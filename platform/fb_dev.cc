// Framebuffer devices: each layer owns a piece of the run's physical memory taken
// at its first open, sized for the largest screen the layer can take.
#include "platform/fb_dev.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "core/osal/osal.h"
#include "platform/dev.h"
#include "platform/physmem.h"
#include "platform/run_env.h"

namespace plat {
namespace {

constexpr uint32_t kBpp = 2;  // ARGB1555

// In bytes: 4177920 for layers 0 and 1, 1658880 for 2 and 3, 16384 for the rest. The additional
// factor 2 in the last two gives room for two pictures, such as a virtual size of 720x1152.
uint32_t CapacityOf(uint32_t layer) {
  if (layer <= 1) return 1920 * 1088 * kBpp;
  if (layer <= 3) return 720 * 576 * 2 * kBpp;
  return 64 * 64 * 2 * kBpp;
}

// Shared by all descriptors: two opens of the same layer see and change the same settings. The one
// lock covers every layer.
struct FbState {
  OsalMutex lock;
  FbLayerView layer[kFbLayers]{};
};

FbState& State() {
  static FbState* s = new FbState;
  return *s;
}

void Log(uint32_t layer, const std::string& what) { AppendChipLog("vo", "fb" + std::to_string(layer) + " " + what); }

// Holds nothing but the layer number, so a layer's settings and memory remain when the descriptor
// is closed.
class FbDevice : public SimDevice {
 public:
  explicit FbDevice(uint32_t layer) : layer_(layer) {}
  int Ioctl(unsigned long request, void* arg) override;
  void* Mmap(size_t len, long offset) override;

 private:
  uint32_t layer_;
};

// The lock is held for the whole request, so a change and its log line keep the same order between
// threads. A null argument and an unknown request both give -1.
int FbDevice::Ioctl(unsigned long request, void* arg) {
  if (!arg) return -1;
  FbState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  FbLayerView& v = s.layer[layer_];
  switch (request) {
    case FBIOGET_VSCREENINFO:
      *static_cast<fb_var_screeninfo*>(arg) = v.var;
      return 0;
    case FBIOPUT_VSCREENINFO: {
      const auto* n = static_cast<const fb_var_screeninfo*>(arg);
      // The virtual picture must cover the visible one and fit the layer's memory. The product is
      // taken in 64 bits, as 65536 x 32768 x 2 would wrap to 0 in 32. A refused mode leaves the
      // old one in force.
      if (n->bits_per_pixel != 16 || n->xres == 0 || n->yres == 0 || n->xres_virtual < n->xres ||
          n->yres_virtual < n->yres || uint64_t{n->xres_virtual} * n->yres_virtual * kBpp > v.memLen)
        return -1;
      v.var = *n;
      // A new mode starts unpanned, because the old offset may lie outside the new virtual size.
      v.var.xoffset = v.var.yoffset = 0;
      Log(layer_, "var " + std::to_string(n->xres) + "x" + std::to_string(n->yres) + " virtual " +
                      std::to_string(n->xres_virtual) + "x" + std::to_string(n->yres_virtual));
      return 0;
    }
    case FBIOGET_FSCREENINFO: {
      auto* f = static_cast<fb_fix_screeninfo*>(arg);
      *f = fb_fix_screeninfo{};
      std::snprintf(f->id, sizeof(f->id), "fb%u", layer_);
      f->smem_start = v.phys;
      f->smem_len = v.memLen;
      // Rows are spaced by the virtual width, not the visible one: 720 pixels give 1440 bytes.
      f->line_length = v.var.xres_virtual * kBpp;
      return 0;
    }
    case FBIOPAN_DISPLAY: {
      const auto* n = static_cast<const fb_var_screeninfo*>(arg);
      // Only the offsets come from the caller; the sizes are those of the mode in force. With 576
      // visible of 1152 virtual rows, yoffset 576 passes and 577 is refused.
      if (n->xoffset + v.var.xres > v.var.xres_virtual || n->yoffset + v.var.yres > v.var.yres_virtual) return -1;
      v.var.xoffset = n->xoffset;
      v.var.yoffset = n->yoffset;
      Log(layer_, "pan " + std::to_string(n->xoffset) + "," + std::to_string(n->yoffset));
      return 0;
    }
    case FBIOPUT_COMPRESSION_HIFB:
      // Any nonzero value switches it on. Unlike the other settings, this one is not logged.
      v.compression = *static_cast<const int32_t*>(arg) != 0;
      return 0;
    case FBIOGET_SHOW_HIFB:
      *static_cast<int32_t*>(arg) = v.shown ? 1 : 0;
      return 0;
    case FBIOPUT_SHOW_HIFB:
      v.shown = *static_cast<const int32_t*>(arg) != 0;
      Log(layer_, v.shown ? "show" : "hide");
      return 0;
    case FBIOGET_ALPHA_HIFB:
      *static_cast<HIFB_ALPHA_S*>(arg) = v.alpha;
      return 0;
    case FBIOPUT_ALPHA_HIFB: {
      v.alpha = *static_cast<const HIFB_ALPHA_S*>(arg);
      const HIFB_ALPHA_S& a = v.alpha;
      Log(layer_, "alpha enable=" + std::to_string(a.bAlphaEnable) + " channel=" + std::to_string(a.bAlphaChannel) +
                      " a0=" + std::to_string(a.u8Alpha0) + " a1=" + std::to_string(a.u8Alpha1) +
                      " global=" + std::to_string(a.u8GlobalAlpha));
      return 0;
    }
    case FBIOGET_SCREEN_ORIGIN_HIFB:
      *static_cast<HIFB_POINT_S*>(arg) = v.origin;
      return 0;
    case FBIOPUT_SCREEN_ORIGIN_HIFB: {
      const auto* p = static_cast<const HIFB_POINT_S*>(arg);
      // Both ends of the range are allowed, 0 and 4096. A refused point leaves the old origin.
      if (p->s32XPos < 0 || p->s32YPos < 0 || p->s32XPos > 4096 || p->s32YPos > 4096) return -1;
      v.origin = *p;
      Log(layer_, "origin " + std::to_string(p->s32XPos) + "," + std::to_string(p->s32YPos));
      return 0;
    }
    default:
      return -1;
  }
}

// Maps from the start of the layer's memory only, in full or in part. The pointer leads into the
// run's physical memory, so mappings of one layer share their pixels. The length check also keeps
// the cast to 32 bits from losing anything.
void* FbDevice::Mmap(size_t len, long offset) {
  FbState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  const FbLayerView& v = s.layer[layer_];
  if (offset != 0 || len == 0 || len > v.memLen) return nullptr;
  return PhysToVirt(v.phys, static_cast<uint32_t>(len));
}

}  // namespace

std::unique_ptr<SimDevice> FbDeviceOpen(const char* path, int) {
  // Takes the single character after the prefix: "/dev/fb2" gives 2. A character below '0' wraps
  // to a huge number, which the range check refuses.
  const uint32_t layer = static_cast<uint32_t>(path[std::strlen("/dev/fb")] - '0');
  if (layer >= kFbLayers) return nullptr;
  FbState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  FbLayerView& v = s.layer[layer];
  // A length of 0 means that no memory was taken yet; later opens reuse the first piece.
  if (v.memLen == 0) {
    const std::string name = "fb" + std::to_string(layer);
    uint32_t phys = 0;
    if (!PhysAttach() || PhysAlloc(name.c_str(), CapacityOf(layer), 4096, &phys) != 0) return nullptr;
    // Set only after the allocation succeeded, so a failed open can be tried again.
    v.phys = phys;
    v.memLen = CapacityOf(layer);
  }
  v.open = true;
  return std::make_unique<FbDevice>(layer);
}

// Copies the layer under the lock, so the caller gets a consistent snapshot that later changes do
// not touch.
bool FbLayerState(uint32_t layer, FbLayerView* out) {
  if (layer >= kFbLayers) return false;
  FbState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  *out = s.layer[layer];
  return true;
}

// A device still open then finds a layer without memory: mapping it or setting a mode fails until
// the layer is opened again.
void FbReset() {
  FbState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  for (FbLayerView& v : s.layer) {
    // The memory was taken from a run that a test may have ended: take it anew.
    v = FbLayerView{};
  }
}

}  // namespace plat
