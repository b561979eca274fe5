/*
 * Marks and reads the reference layer in the header byte of an H.264 slice, and decides frame by
 * frame whether a decode channel decodes or drops. SkipRefVdecCtrlCheck finds the slice, turns its
 * nal_ref_idc into a layer, lets the window settle whether the stream is layered, and then applies
 * the skip type from SkipRefVdecSetAttr; type 3 also weighs running counters. The control's lock
 * guards the attributes and the window, the rate controller's own lock its numbers. Where both are
 * needed, the control's lock is taken first.
 */
#include "vdec/demux/skip_ref.h"

#include <new>

namespace {

constexpr const char* kLogPrefix = "SKIP_REF_COM";

// The values are already shifted to bits 5 and 6. Slot 0 only fills the index, as SetRefSliceType
// refuses layer 0.
constexpr uint8_t kRefIdcOfLayer[5] = {0, 0x20, 0x40, 0x60, 0x00};  // index: layer
constexpr uint32_t kLayerOfRefIdc[4] = {SKIP_REF_SLICE_NONE, SKIP_REF_SLICE_FOR_1X,
                                        SKIP_REF_SLICE_FOR_2X, SKIP_REF_SLICE_FOR_4X};

// Offset of the header byte of the first slice NAL unit (type 1 or 5) behind a 4-byte
// start code, or -1.
int32_t FindSlice(const uint8_t* d, uint32_t len) {
  if (len < 6) return -1;
  // The bound keeps the header byte at i + 4 inside the data. NAL units of other types, such as an
  // SPS, are passed over.
  for (uint32_t i = 0; i + 5 <= len; ++i) {
    if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 0 && d[i + 3] == 1) {
      uint32_t type = d[i + 4] & 0x1F;
      if (type == 1 || type == 5) return static_cast<int32_t>(i + 4);
    }
  }
  return -1;
}

// Zeroes the counts but leaves ability and burden, so the rate starts afresh under the same
// setting.
void ResetCounters(FpsCtrl* f) {
  std::lock_guard<std::mutex> g(f->lock);
  f->decoded = 0;
  f->seen = 0;
}

// Whether the stream counts as layered; false with *undecided while the window fills.
bool StreamLayered(SkipRefVdecCtrl* c, uint8_t headerByte, bool* undecided) {
  *undecided = false;
  // A fixed setting answers without touching the window, so the window fills only under
  // SKIP_REF_FROM_STREAM.
  if (c->attr.layered != SKIP_REF_FROM_STREAM) return c->attr.layered == SKIP_REF_LAYERED;
  StreamRefTypeCheck* w = c->window;
  w->refIdc[w->next] = static_cast<uint8_t>((headerByte >> 5) & 3);
  // The third write ends the undecided phase. The fourth slot is then still 0 from creation or
  // reset, and since 0 differs from 3, that third frame counts as layered; from the fourth frame
  // on, every slot holds a real value.
  if (w->next == 2) w->primed = 1;
  w->next = (w->next + 1) & 3;
  if (!w->primed) {
    *undecided = true;
    return false;
  }
  // One value other than 3 among the four makes the stream layered; 3, 3, 3, 3 makes it flat.
  for (uint8_t v : w->refIdc) {
    if (v != 3) return true;
  }
  return false;
}

// Skip type 3: decode by the decoder's ability A against the burden B.
bool ByLoad(FpsCtrl* f, bool layered, uint32_t layer) {
  std::lock_guard<std::mutex> g(f->lock);
  const uint32_t a = f->ability, b = f->burden;
  // Without layers the choice is all or nothing: each frame when ability equals burden, otherwise
  // none.
  if (!layered) return a == b;
  ++f->seen;
  enum { kDrop, kDecode, kRate } action;
  if (a == b) {
    action = kDecode;
  } else if (b > 2 * a) {
    // Burden above twice the ability: the base layer is kept, layer 2 fills what the rate still
    // allows, the rest is dropped.
    action = layer == SKIP_REF_SLICE_FOR_4X ? kDecode : layer == SKIP_REF_SLICE_FOR_2X ? kRate : kDrop;
  } else {
    // Burden up to twice the ability: both upper layers are kept and unreferenced frames fill the
    // remaining rate.
    action = layer == SKIP_REF_SLICE_FOR_4X || layer == SKIP_REF_SLICE_FOR_2X ? kDecode
             : layer == SKIP_REF_SLICE_NONE                                    ? kRate
                                                                               : kDrop;
  }
  if (action == kRate) {
    // With ability 100 and burden 300, the ninth frame seen allows 9 * 100 / 300 = 3 decoded
    // frames, so it passes if at most 2 came before it. Frames kept for their layer count in
    // decoded too and use up the allowance first. The product is taken in 64 bits so that it
    // cannot wrap.
    uint64_t allowed = b == 0 ? UINT64_MAX : static_cast<uint64_t>(f->seen) * a / b;
    action = allowed >= static_cast<uint64_t>(f->decoded) + 1 ? kDecode : kDrop;
  }
  if (action == kDecode) ++f->decoded;
  return action == kDecode;
}

}  // namespace

int32_t SetRefSliceType(uint8_t* data, uint32_t len, uint32_t layer, const DemuxLogSink& log) {
  if (data == nullptr) return SKIP_REF_ERR_NULL;
  // This must come before the table lookup below, which layer indexes.
  if (layer < SKIP_REF_SLICE_FOR_1X || layer > SKIP_REF_SLICE_NONE) {
    DemuxLogf(log, "[%s]func %s enRefSliceType=%d not support\n", kLogPrefix, __func__, static_cast<int>(layer));
    return SKIP_REF_ERR_TYPE;
  }
  int32_t at = FindSlice(data, len);
  if (at < 0) return SKIP_REF_ERR_NO_SLICE;
  // The mask keeps the NAL type and clears the old nal_ref_idc together with the forbidden bit:
  // 0x65 marked SKIP_REF_SLICE_NONE becomes 0x05.
  data[at] = static_cast<uint8_t>((data[at] & 0x1F) | kRefIdcOfLayer[layer]);
  return 0;
}

int32_t GetRefSliceType(uint8_t headerByte, uint32_t* layer, const DemuxLogSink& log) {
  if (layer == nullptr) return SKIP_REF_ERR_NULL;
  if (headerByte >= 128) {
    // The forbidden bit is set: the three bits above the NAL type are no layer.
    DemuxLogf(log, "[SKIP REF COM]func %s data=%#x skipRefsliceFlg=%#x not support, set SKIP_REF_SLICE_FOR_4X\n",
              __func__, headerByte, static_cast<unsigned>(headerByte >> 5));
    *layer = SKIP_REF_SLICE_FOR_4X;
    return SKIP_REF_ERR_LAYER;
  }
  *layer = kLayerOfRefIdc[(headerByte >> 5) & 3];
  return 0;
}

int32_t SkipRefVdecCreate(SkipRefVdecCtrl** ctrl, const DemuxLogSink& log) {
  if (ctrl == nullptr) return SKIP_REF_ERR_NULL;
  auto* c = new (std::nothrow) SkipRefVdecCtrl{};
  auto* w = c ? new (std::nothrow) StreamRefTypeCheck{} : nullptr;
  auto* f = w ? new (std::nothrow) FpsCtrl{} : nullptr;
  // Each allocation is tried only after the one before it succeeded, so f is null on every failure
  // and only c and w can need freeing. *ctrl is left untouched.
  if (c == nullptr || w == nullptr || f == nullptr) {
    if (c && !w)
      DemuxLogf(log, "[%s]func %s line = %d StreamRefTypeCheckCreate error with %#x\n", kLogPrefix, __func__,
                __LINE__, static_cast<unsigned>(SKIP_REF_ERR_NOMEM));
    if (w && !f)
      DemuxLogf(log, "[%s]func %s line = %d FpsCtrlCreate error with %#x\n", kLogPrefix, __func__, __LINE__,
                static_cast<unsigned>(SKIP_REF_ERR_NOMEM));
    delete c;
    delete w;
    return SKIP_REF_ERR_NOMEM;
  }
  c->fps = f;
  c->window = w;
  c->log = log;
  *ctrl = c;
  return 0;
}

int32_t SkipRefVdecDestroy(SkipRefVdecCtrl* ctrl) {
  if (ctrl == nullptr) return SKIP_REF_ERR_NULL;
  // A missing part is logged but does not stop the destruction or change the result. The lines
  // come before the deletes because the sink lives in the control.
  if (!ctrl->fps)
    DemuxLogf(ctrl->log, "[%s]func %s line = %d FpsCtrlDestroy error with %#x\n", kLogPrefix, __func__, __LINE__,
              static_cast<unsigned>(SKIP_REF_ERR_NULL));
  if (!ctrl->window)
    DemuxLogf(ctrl->log, "[%s]func %s line = %d StreamRefTypeCheckDestroy error with %#x\n", kLogPrefix, __func__,
              __LINE__, static_cast<unsigned>(SKIP_REF_ERR_NULL));
  delete ctrl->fps;
  delete ctrl->window;
  delete ctrl;
  return 0;
}

int32_t SkipRefVdecSetAttr(SkipRefVdecCtrl* ctrl, const SkipRefVdecAttr* attr) {
  if (ctrl == nullptr || attr == nullptr) return SKIP_REF_ERR_NULL;
  if (attr->skipType > 3) return SKIP_REF_ERR_TYPE;
  uint32_t a = attr->ability, b = attr->burden;
  if (attr->skipType == 3) {
    // Ability 100 accepts burdens from 100 to 400. The bound is computed in 64 bits because 4 * a
    // can exceed 32.
    if (b == 0 || b < a || static_cast<uint64_t>(b) > 4ull * a) return SKIP_REF_ERR_ABILITY;
    // Both are scaled alike, which keeps their ratio except for the lost low bits: 0x10000 and
    // 0x100FF both become 256, and ByLoad then sees them as equal.
    if (a > 0xFFFF) {
      a >>= 8;
      b >>= 8;
    }
    if (b == 0) {
      DemuxLogf(ctrl->log, "[%s]func %s line = %d FpsCtrlSetAttr error with %#x\n", kLogPrefix, __func__, __LINE__,
                static_cast<unsigned>(SKIP_REF_ERR_ABILITY));
      return SKIP_REF_ERR_ABILITY;
    }
  }
  std::lock_guard<std::mutex> g(ctrl->lock);
  // The attributes are stored as given, so SkipRefVdecGetAttr returns the unscaled values; only
  // the rate controller gets the scaled ones.
  ctrl->attr = *attr;
  if (attr->skipType == 3) {
    std::lock_guard<std::mutex> fg(ctrl->fps->lock);
    ctrl->fps->ability = a;
    ctrl->fps->burden = b;
    ctrl->fps->decoded = 0;
    ctrl->fps->seen = 0;
  }
  return 0;
}

int32_t SkipRefVdecGetAttr(SkipRefVdecCtrl* ctrl, SkipRefVdecAttr* attr) {
  if (ctrl == nullptr || attr == nullptr) return SKIP_REF_ERR_NULL;
  std::lock_guard<std::mutex> g(ctrl->lock);
  *attr = ctrl->attr;
  return 0;
}

int32_t SkipRefVdecCtrlReset(SkipRefVdecCtrl* ctrl) {
  if (ctrl == nullptr) return SKIP_REF_ERR_NULL;
  std::lock_guard<std::mutex> g(ctrl->lock);
  // The attributes survive a reset. The cleared window makes the next two non-key frames undecided
  // again when layering comes from the stream.
  ResetCounters(ctrl->fps);
  *ctrl->window = StreamRefTypeCheck{};
  return 0;
}

int32_t SkipRefVdecCtrlCheck(SkipRefVdecCtrl* ctrl, const uint8_t* data, uint32_t len,
                             uint32_t isKeyFrame, uint32_t* decode) {
  if (ctrl == nullptr || data == nullptr || decode == nullptr) return SKIP_REF_ERR_NULL;
  std::lock_guard<std::mutex> g(ctrl->lock);
  // The search precedes the key frame test, so even a key frame without a slice gives
  // SKIP_REF_ERR_NO_SLICE, with *decode unwritten.
  int32_t at = FindSlice(data, len);
  if (at < 0) return SKIP_REF_ERR_NO_SLICE;
  // Key frames restart the load counters and stay out of the window.
  if (isKeyFrame) {
    ResetCounters(ctrl->fps);
    *decode = 1;
    return 0;
  }
  uint32_t layer;
  int32_t r = GetRefSliceType(data[at], &layer, ctrl->log);
  if (r != 0) return r;
  bool undecided;
  bool layered = StreamLayered(ctrl, data[at], &undecided);
  // While undecided the frame is decoded whatever the skip type, since a dropped one might have
  // been needed as a reference.
  if (undecided) {
    *decode = 1;
    return 0;
  }
  switch (ctrl->attr.skipType) {
    case 0:
      *decode = 1;
      break;
    // On a flat stream types 1 and 2 drop every non-key frame, because layered is false whatever
    // the layer.
    case 1:
      *decode = layered && (layer == SKIP_REF_SLICE_FOR_2X || layer == SKIP_REF_SLICE_FOR_4X);
      break;
    case 2:
      *decode = layered && layer == SKIP_REF_SLICE_FOR_4X;
      break;
    case 3:
      *decode = ByLoad(ctrl->fps, layered, layer);
      break;
    default:
      return SKIP_REF_ERR_TYPE;
  }
  return 0;
}
