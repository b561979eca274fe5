// VO devices, layers, cascade output and graphics-layer binding of the stand-in.
// A call first records itself (and may take an injected failure), then checks its
// arguments, then changes the state and writes the change to chip<N>.vo.log.
#include "platform/mpi_vo_dev.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "core/osal/osal.h"
#include "platform/mpi_sys_calls.h"
#include "platform/run_env.h"
#include "platform/vo_compose.h"

namespace {

// State of the devices and of what they share (picture-in-picture layer, cascade, graphics
// bindings), under one lock so that a callback can look at both.
struct DevTable {
  OsalMutex lock;
  plat::VoDevView dev[VO_MAX_DEV_NUM]{};
  plat::VoGlobalView g{};
  DevTable() { Clear(); }
  void Clear() {
    for (auto& d : dev) {
      d = plat::VoDevView{};
      // 0 is a valid channel number, so an unbound position has to be marked with -1.
      for (auto& c : d.casPosChn) c = -1;
    }
    g = plat::VoGlobalView{};
    // Device 0 is valid too; -1 stands for no device here and in gfxDev, and the callers test for
    // it with < 0 or >= 0.
    g.pipDev = -1;
    for (auto& x : g.gfxDev) x = -1;
  }
};

DevTable& State() {
  // Separate from the channel table of the same name, with a lock of its own. It is never deleted,
  // so late callers still find it.
  static DevTable* s = new DevTable;
  return *s;
}

bool DevOk(HI_S32 dev) { return dev >= 0 && dev < VO_MAX_DEV_NUM; }

// The format attribute lets the compiler check the arguments against the format string. A line
// longer than 255 characters is cut, since vsnprintf keeps the last byte for the terminator.
void VoLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void VoLog(const char* fmt, ...) {
  char line[256];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(line, sizeof(line), fmt, ap);
  va_end(ap);
  plat::AppendChipLog("vo", line);
}

// Runs `f` on device `dev` under the lock; the device must exist.
template <typename F>
HI_S32 WithDev(HI_S32 dev, F f) {
  // Checked before the lock and before the number is used as an index.
  if (!DevOk(dev)) return HI_ERR_VO_INVALID_DEVID;
  DevTable& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  // The callback's status becomes the call's result, so a callback can refuse a change while it
  // holds the lock. It must not enter WithDev or WithGlobal again.
  return f(s.dev[dev]);
}

// Like WithDev, but for the shared state. The callback also gets the whole device array, which
// EnableCascade needs for its count; a device number among the arguments has to be checked by the
// caller.
template <typename F>
HI_S32 WithGlobal(F f) {
  DevTable& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  return f(s.g, s.dev);
}

// Accepts sides of 16 to 4096 for both image and display rectangle, and 1 to 120 frames per
// second; the offsets are not looked at. Zero sizes fail, so the enable calls also use this to
// refuse a layer whose attributes are still zero.
bool LayerAttrOk(const VO_VIDEO_LAYER_ATTR_S& a) {
  return a.stImageSize.u32Width >= 16 && a.stImageSize.u32Height >= 16 && a.stImageSize.u32Width <= 4096 &&
         a.stImageSize.u32Height <= 4096 && a.stDispRect.u32Width >= 16 && a.stDispRect.u32Height >= 16 &&
         a.stDispRect.u32Width <= 4096 && a.stDispRect.u32Height <= 4096 && a.u32DispFrmRt > 0 &&
         a.u32DispFrmRt <= 120;
}

}  // namespace

HI_S32 HI_MPI_VO_SetPubAttr(HI_S32 d, const VO_PUB_ATTR_S* a) {
  // MpiEnter comes before the null check, so the fields are read only if there is a structure, and
  // a null pointer is passed on as zeros. The other setters that take a structure do the same.
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_SetPubAttr", "dev=%d intf=%#x sync=%d", d, a ? a->enIntfType : 0,
                                a ? a->enIntfSync : 0))
    return r;
  if (!a) return HI_ERR_VO_NULL_PTR;
  return WithDev(d, [&](plat::VoDevView& v) {
    // The interface is fixed while the device runs: disable it, set the attributes, enable it
    // again.
    if (v.enabled) return HI_ERR_VO_BUSY;
    v.pub = *a;
    // Enable tests this flag. Disable leaves it set, so a device can be enabled again without new
    // attributes.
    v.pubSet = true;
    VoLog("dev %d pub intf=%#x sync=%d double=%d", d, a->enIntfType, a->enIntfSync, a->bDoubleFrame);
    return HI_SUCCESS;
  });
}

HI_S32 HI_MPI_VO_GetPubAttr(HI_S32 d, VO_PUB_ATTR_S* a) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_GetPubAttr", "dev=%d", d)) return r;
  if (!a) return HI_ERR_VO_NULL_PTR;
  return WithDev(d, [&](plat::VoDevView& v) {
    *a = v.pub;
    return HI_SUCCESS;
  });
}

HI_S32 HI_MPI_VO_Enable(HI_S32 d) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_Enable", "dev=%d", d)) return r;
  return WithDev(d, [&](plat::VoDevView& v) {
    // SetPubAttr has to come first. The whole order for a picture is SetPubAttr, Enable,
    // SetVideoLayerAttr, EnableVideoLayer, where the layer attributes may also be set earlier.
    if (!v.pubSet) return HI_ERR_VO_NOT_ENABLE;
    v.enabled = true;
    VoLog("dev %d enable", d);
    // Runs with the table lock still held, so it must not wait for anything that needs this lock.
    // It is called on every successful enable, also of a device that is already enabled.
    plat::VoStartScreenPoll();
    return HI_SUCCESS;
  });
}

HI_S32 HI_MPI_VO_Disable(HI_S32 d) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_Disable", "dev=%d", d)) return r;
  return WithDev(d, [&](plat::VoDevView& v) {
    if (v.layerEnabled) return HI_ERR_VO_BUSY;  // the layer goes first
    // A device that is already off gives success without a log line.
    if (v.enabled) VoLog("dev %d disable", d);
    v.enabled = false;
    return HI_SUCCESS;
  });
}

HI_S32 HI_MPI_VO_SetDispBufLen(HI_S32 d, HI_U32 len) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_SetDispBufLen", "dev=%d len=%u", d, len)) return r;
  return WithDev(d, [&](plat::VoDevView& v) {
    // 3 to 15 are accepted, both included. The test is inside the callback, so a bad device is
    // reported before a bad length: device 10 with length 2 gives INVALID_DEVID.
    if (len < 3 || len > 15) return HI_ERR_VO_ILLEGAL_PARAM;
    v.bufLen = len;
    VoLog("dev %d buflen %u", d, len);
    return HI_SUCCESS;
  });
}

HI_S32 HI_MPI_VO_GetDispBufLen(HI_S32 d, HI_U32* len) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_GetDispBufLen", "dev=%d", d)) return r;
  if (!len) return HI_ERR_VO_NULL_PTR;
  return WithDev(d, [&](plat::VoDevView& v) {
    *len = v.bufLen;
    return HI_SUCCESS;
  });
}

HI_S32 HI_MPI_VO_SetVtth(HI_S32 d, HI_U32 vtth) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_SetVtth", "dev=%d vtth=%u", d, vtth)) return r;
  return WithDev(d, [&](plat::VoDevView& v) {
    // Stored and logged as given; a new value may be set whether or not the device is enabled.
    v.vtth = vtth;
    VoLog("dev %d vtth %u", d, vtth);
    return HI_SUCCESS;
  });
}

HI_S32 HI_MPI_VO_SetPlayToleration(HI_S32 d, HI_U32 ms) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_SetPlayToleration", "dev=%d ms=%u", d, ms)) return r;
  return WithDev(d, [&](plat::VoDevView& v) {
    v.toleration = ms;
    VoLog("dev %d toleration %u", d, ms);
    return HI_SUCCESS;
  });
}

HI_S32 HI_MPI_VO_SetDevCSC(HI_S32 d, const VO_CSC_S* c) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_SetDevCSC", "dev=%d luma=%u contrast=%u hue=%u sat=%u", d,
                                c ? c->u32Luma : 0, c ? c->u32Contrast : 0, c ? c->u32Hue : 0,
                                c ? c->u32Satuature : 0))
    return r;
  if (!c) return HI_ERR_VO_NULL_PTR;
  return WithDev(d, [&](plat::VoDevView& v) {
    // 100 itself is still accepted. One value above it refuses the whole structure, and the
    // earlier settings stay as they were.
    if (c->u32Luma > 100 || c->u32Contrast > 100 || c->u32Hue > 100 || c->u32Satuature > 100)
      return HI_ERR_VO_ILLEGAL_PARAM;
    v.csc = *c;
    VoLog("dev %d csc luma=%u contrast=%u hue=%u sat=%u", d, c->u32Luma, c->u32Contrast, c->u32Hue,
          c->u32Satuature);
    return HI_SUCCESS;
  });
}

HI_S32 HI_MPI_VO_GetVgaParam(HI_S32 d, VO_VGA_PARAM_S* p) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_GetVgaParam", "dev=%d", d)) return r;
  if (!p) return HI_ERR_VO_NULL_PTR;
  return WithDev(d, [&](plat::VoDevView& v) {
    *p = v.vga;
    return HI_SUCCESS;
  });
}

HI_S32 HI_MPI_VO_SetVgaParam(HI_S32 d, const VO_VGA_PARAM_S* p) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_SetVgaParam", "dev=%d gain=%u", d, p ? p->u32Gain : 0)) return r;
  if (!p) return HI_ERR_VO_NULL_PTR;
  return WithDev(d, [&](plat::VoDevView& v) {
    // The structure is replaced as a whole, so a caller who wants to change one value reads it
    // with GetVgaParam first.
    v.vga = *p;
    VoLog("dev %d vga luma=%u contrast=%u hue=%u sat=%u gain=%u", d, p->u32Luma, p->u32Contrast, p->u32Hue,
          p->u32Satuature, p->u32Gain);
    return HI_SUCCESS;
  });
}

HI_S32 HI_MPI_VO_SetVideoLayerAttr(HI_S32 d, const VO_VIDEO_LAYER_ATTR_S* a) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_SetVideoLayerAttr", "dev=%d disp=%ux%u image=%ux%u fps=%u", d,
                                a ? a->stDispRect.u32Width : 0, a ? a->stDispRect.u32Height : 0,
                                a ? a->stImageSize.u32Width : 0, a ? a->stImageSize.u32Height : 0,
                                a ? a->u32DispFrmRt : 0))
    return r;
  if (!a) return HI_ERR_VO_NULL_PTR;
  return WithDev(d, [&](plat::VoDevView& v) {
    if (!LayerAttrOk(*a)) return HI_ERR_VO_ILLEGAL_PARAM;
    // Allowed while the layer is enabled, but the screen does not follow from here: its size and
    // rate are passed on by EnableVideoLayer.
    v.layer = *a;
    VoLog("dev %d layer disp=%d,%d,%ux%u image=%ux%u fps=%u", d, a->stDispRect.s32X, a->stDispRect.s32Y,
          a->stDispRect.u32Width, a->stDispRect.u32Height, a->stImageSize.u32Width, a->stImageSize.u32Height,
          a->u32DispFrmRt);
    return HI_SUCCESS;
  });
}

HI_S32 HI_MPI_VO_GetVideoLayerAttr(HI_S32 d, VO_VIDEO_LAYER_ATTR_S* a) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_GetVideoLayerAttr", "dev=%d", d)) return r;
  if (!a) return HI_ERR_VO_NULL_PTR;
  return WithDev(d, [&](plat::VoDevView& v) {
    *a = v.layer;
    return HI_SUCCESS;
  });
}

HI_S32 HI_MPI_VO_EnableVideoLayer(HI_S32 d) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_EnableVideoLayer", "dev=%d", d)) return r;
  // Filled under the lock and used after it is released, so that VoSetScreen runs without the
  // device table locked.
  HI_U32 w = 0, h = 0, fps = 0;
  HI_S32 r = WithDev(d, [&](plat::VoDevView& v) {
    // A device that is off and a layer without usable attributes give the same error code.
    if (!v.enabled || !LayerAttrOk(v.layer)) return HI_ERR_VO_NOT_ENABLE;
    v.layerEnabled = true;
    w = v.layer.stImageSize.u32Width;
    h = v.layer.stImageSize.u32Height;
    fps = v.layer.u32DispFrmRt;
    VoLog("dev %d layer enable %ux%u", d, w, h);
    return HI_SUCCESS;
  });
  if (r == HI_SUCCESS) plat::VoSetScreen(d, w, h, fps);  // the screen takes the layer's picture size
  return r;
}

HI_S32 HI_MPI_VO_DisableVideoLayer(HI_S32 d) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_DisableVideoLayer", "dev=%d", d)) return r;
  return WithDev(d, [&](plat::VoDevView& v) {
    if (v.layerEnabled) VoLog("dev %d layer disable", d);
    // Clears the way for HI_MPI_VO_Disable, which answers BUSY while this is set. The layer
    // attributes stay, so the layer can be enabled again without setting them.
    v.layerEnabled = false;
    return HI_SUCCESS;
  });
}

HI_S32 HI_MPI_VO_PipLayerBindDev(HI_S32 d) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_PipLayerBindDev", "dev=%d", d)) return r;
  // WithGlobal knows no device number, so the range is checked here.
  if (!DevOk(d)) return HI_ERR_VO_INVALID_DEVID;
  return WithGlobal([&](plat::VoGlobalView& g, plat::VoDevView*) {
    // The binding is fixed while the layer is enabled. While it is off, binding to another device
    // simply replaces the old one, unlike the graphics layers, which must be unbound first.
    if (g.pipEnabled) return HI_ERR_VO_BUSY;
    g.pipDev = d;
    VoLog("pip bind dev %d", d);
    return HI_SUCCESS;
  });
}

HI_S32 HI_MPI_VO_PipLayerUnBindDev(HI_S32 d) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_PipLayerUnBindDev", "dev=%d", d)) return r;
  if (!DevOk(d)) return HI_ERR_VO_INVALID_DEVID;
  return WithGlobal([&](plat::VoGlobalView& g, plat::VoDevView*) {
    if (g.pipEnabled) return HI_ERR_VO_BUSY;
    // Only the device that holds the layer can free it; for another device the call succeeds,
    // changes nothing and logs nothing.
    if (g.pipDev == d) {
      g.pipDev = -1;
      VoLog("pip unbind dev %d", d);
    }
    return HI_SUCCESS;
  });
}

HI_S32 HI_MPI_VO_SetPipLayerAttr(const VO_VIDEO_LAYER_ATTR_S* a) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_SetPipLayerAttr", "image=%ux%u fps=%u", a ? a->stImageSize.u32Width : 0,
                                a ? a->stImageSize.u32Height : 0, a ? a->u32DispFrmRt : 0))
    return r;
  if (!a) return HI_ERR_VO_NULL_PTR;
  return WithGlobal([&](plat::VoGlobalView& g, plat::VoDevView*) {
    if (!LayerAttrOk(*a)) return HI_ERR_VO_ILLEGAL_PARAM;
    // Needs no bound device, so attributes and binding may be set in either order before the layer
    // is enabled.
    g.pip = *a;
    VoLog("pip attr disp=%ux%u image=%ux%u fps=%u", a->stDispRect.u32Width, a->stDispRect.u32Height,
          a->stImageSize.u32Width, a->stImageSize.u32Height, a->u32DispFrmRt);
    return HI_SUCCESS;
  });
}

HI_S32 HI_MPI_VO_GetPipLayerAttr(VO_VIDEO_LAYER_ATTR_S* a) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_GetPipLayerAttr")) return r;
  if (!a) return HI_ERR_VO_NULL_PTR;
  return WithGlobal([&](plat::VoGlobalView& g, plat::VoDevView*) {
    // Reading needs a bound device although setting does not: attributes set before the bind can
    // be read back only after it.
    if (g.pipDev < 0) return HI_ERR_VO_NOT_ENABLE;
    *a = g.pip;
    return HI_SUCCESS;
  });
}

HI_S32 HI_MPI_VO_EnablePipLayer() {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_EnablePipLayer")) return r;
  return WithGlobal([&](plat::VoGlobalView& g, plat::VoDevView*) {
    // Needs both a bound device and usable attributes. The device itself need not be enabled.
    if (g.pipDev < 0 || !LayerAttrOk(g.pip)) return HI_ERR_VO_NOT_ENABLE;
    g.pipEnabled = true;
    VoLog("pip enable on dev %d", g.pipDev);
    return HI_SUCCESS;
  });
}

HI_S32 HI_MPI_VO_DisablePipLayer() {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_DisablePipLayer")) return r;
  return WithGlobal([&](plat::VoGlobalView& g, plat::VoDevView*) {
    if (g.pipEnabled) VoLog("pip disable");
    // Binding and attributes stay, so the layer can be enabled again at once; BindDev and
    // UnBindDev are accepted again from here on.
    g.pipEnabled = false;
    return HI_SUCCESS;
  });
}

HI_S32 HI_MPI_VO_SetCascadeAttr(const VO_CAS_ATTR_S* a) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_SetCascadeAttr", "slave=%d rgn=%d mode=%d", a ? a->bSlave : 0,
                                a ? a->enCasRgn : 0, a ? a->enCasMode : 0))
    return r;
  if (!a) return HI_ERR_VO_NULL_PTR;
  return WithGlobal([&](plat::VoGlobalView& g, plat::VoDevView*) {
    g.cas = *a;
    // Tells attributes that were set from the cleared ones, which might hold the same values; it
    // stays set until VoDevReset.
    g.casAttrSet = true;
    VoLog("cascade attr slave=%d rgn=%d mode=%d", a->bSlave, a->enCasRgn, a->enCasMode);
    return HI_SUCCESS;
  });
}

HI_S32 HI_MPI_VO_EnableCascadeDev(HI_S32 d) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_EnableCascadeDev", "dev=%d", d)) return r;
  return WithDev(d, [&](plat::VoDevView& v) {
    // Independent of the device's own enable flag and of the cascade attributes, neither of which
    // is tested.
    v.casDevEnabled = true;
    VoLog("cascade dev %d enable", d);
    return HI_SUCCESS;
  });
}

HI_S32 HI_MPI_VO_SetCascadePattern(HI_S32 d, HI_U32 pattern) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_SetCascadePattern", "dev=%d pattern=%u", d, pattern)) return r;
  return WithDev(d, [&](plat::VoDevView& v) {
    v.casPattern = pattern;
    VoLog("cascade dev %d pattern %u", d, pattern);
    return HI_SUCCESS;
  });
}

HI_S32 HI_MPI_VO_CascadePosBindChn(HI_U32 pos, HI_S32 d, HI_S32 chn) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_CascadePosBindChn", "pos=%u dev=%d chn=%d", pos, d, chn)) return r;
  // Position and channel are checked before the device, so a call with several bad arguments gives
  // ILLEGAL_PARAM. The position is unsigned and needs no test below zero; the cast keeps the
  // comparison unsigned on both sides.
  if (pos >= static_cast<HI_U32>(VO_CAS_POSITIONS) || chn < 0 || chn >= 64) return HI_ERR_VO_ILLEGAL_PARAM;
  return WithDev(d, [&](plat::VoDevView& v) {
    // Replaces an earlier channel at this position. No log line is written here; EnableCascade
    // logs the number of bound positions instead.
    v.casPosChn[pos] = chn;
    return HI_SUCCESS;
  });
}

HI_S32 HI_MPI_VO_EnableCascade() {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_EnableCascade")) return r;
  return WithGlobal([&](plat::VoGlobalView& g, plat::VoDevView* devs) {
    g.casEnabled = true;
    // Adds 1 for each position holding a channel, over all devices, enabled or not: two positions
    // on device 0 and one on device 2 give 3. This relies on Clear having marked the unbound ones
    // with -1. With none bound the call still succeeds and logs 0.
    int bound = 0;
    for (int d = 0; d < VO_MAX_DEV_NUM; ++d)
      for (HI_S32 c : devs[d].casPosChn) bound += c >= 0;
    VoLog("cascade enable, %d positions bound", bound);
    return HI_SUCCESS;
  });
}

HI_S32 HI_MPI_VO_GfxLayerBindDev(HI_S32 layer, HI_S32 d) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_GfxLayerBindDev", "layer=%d dev=%d", layer, d)) return r;
  if (layer < 0 || layer >= VO_MAX_GFX_BIND) return HI_ERR_VO_ILLEGAL_PARAM;
  if (!DevOk(d)) return HI_ERR_VO_INVALID_DEVID;
  return WithGlobal([&](plat::VoGlobalView& g, plat::VoDevView*) {
    if (g.gfxDev[layer] >= 0 && g.gfxDev[layer] != d) return HI_ERR_VO_BUSY;  // unbind first
    // Reached for a free layer or for one already on this device; the second case succeeds and is
    // logged again.
    g.gfxDev[layer] = d;
    VoLog("gfx %d bind dev %d", layer, d);
    return HI_SUCCESS;
  });
}

HI_S32 HI_MPI_VO_GfxLayerUnBindDev(HI_S32 layer, HI_S32 d) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_GfxLayerUnBindDev", "layer=%d dev=%d", layer, d)) return r;
  if (layer < 0 || layer >= VO_MAX_GFX_BIND) return HI_ERR_VO_ILLEGAL_PARAM;
  if (!DevOk(d)) return HI_ERR_VO_INVALID_DEVID;
  return WithGlobal([&](plat::VoGlobalView& g, plat::VoDevView*) {
    // Unbinding an unbound layer (or from another device) leaves it as it is.
    if (g.gfxDev[layer] == d) {
      // Frees the layer for another device, which BindDev refuses until then.
      g.gfxDev[layer] = -1;
      VoLog("gfx %d unbind dev %d", layer, d);
    }
    return HI_SUCCESS;
  });
}

HI_S32 HI_MPI_VO_SetGfxLayerCSC(HI_S32 layer, const VO_CSC_S* c) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_SetGfxLayerCSC", "layer=%d matrix=%d luma=%u", layer,
                                c ? c->enCscMatrix : 0, c ? c->u32Luma : 0))
    return r;
  if (!c) return HI_ERR_VO_NULL_PTR;
  // Layers 0 to 7, a limit of its own beside the VO_MAX_GFX_BIND of the bind calls. The layer need
  // not be bound, and the colour values are not checked against 100 as in SetDevCSC.
  if (layer < 0 || layer >= 8) return HI_ERR_VO_ILLEGAL_PARAM;
  return WithGlobal([&](plat::VoGlobalView& g, plat::VoDevView*) {
    g.gfxCsc[layer] = *c;
    VoLog("gfx %d csc matrix=%d luma=%u contrast=%u hue=%u sat=%u", layer, c->enCscMatrix, c->u32Luma,
          c->u32Contrast, c->u32Hue, c->u32Satuature);
    return HI_SUCCESS;
  });
}

namespace plat {

// Copies the state under the lock, without MpiEnter. For a device out of range it returns false
// and leaves the output untouched.
bool VoDevState(HI_S32 dev, VoDevView* out) {
  return WithDev(dev, [&](VoDevView& v) {
           *out = v;
           return HI_SUCCESS;
         }) == HI_SUCCESS;
}

// Returns a copy, so the caller can read it without the lock. The status of WithGlobal is not
// needed, since this callback cannot fail.
VoGlobalView VoGlobalState() {
  VoGlobalView out{};
  WithGlobal([&](VoGlobalView& g, VoDevView*) {
    out = g;
    return HI_SUCCESS;
  });
  return out;
}

// Puts devices and shared state back to the values of a new table, -1 marks included, without
// writing log lines. VoReset calls this before it clears the channels.
void VoDevReset() {
  DevTable& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  s.Clear();
}

}  // namespace plat
