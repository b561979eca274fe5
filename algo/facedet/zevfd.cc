/*
 * Runs one face-detector instance inside a single block of memory that the caller owns. Creation
 * carves the handle, detector, tracker and work buffers from that block, and the configuration
 * calls then change the handle they share. A frame can be processed only once a rule region has
 * been accepted. Detections feed the tracker, tracks are written to the result first and raw
 * detections after them, and the history step then sees the filled result. Callbacks run last,
 * inside the same call.
 */
#include "algo/facedet/zevfd.h"

#include <algorithm>
#include <cstring>

#include "algo/facedet/fd_bump.h"
#include "algo/facedet/fd_handle.h"
#include "algo/facedet/fd_result.h"

namespace {

constexpr uint32_t kPatchBytes = 80 * 80;

bool Aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

// Only the width has a multiple-of-16 rule: 480 passes, while 488 leaves a remainder of 8 and is
// refused.
bool SizeOk(const FdImage* p) { return p->width <= kFdMaxSide && p->height <= kFdMaxSide && p->width % 16 == 0; }

// Adds up what ZEVFD_Create takes from the bump allocator, each piece rounded up to 16 bytes. A
// new Take there needs its term here, or creation runs out of room in a block of the size reported
// to the caller.
size_t MemSize(int width, int height) {
  size_t n = FdBump::Round16(sizeof(FdHandle));
  n += FdBump::Round16(sizeof(FdDetector)) + FdDetectorMemSize(width, height);
  n += FdBump::Round16(sizeof(FdTracker));
  n += FdBump::Round16(sizeof(FdCallbackBlock));
  n += FdBump::Round16(sizeof(FdPartModel)) + FdBump::Round16(kPatchBytes);
  n += FdBump::Round16(sizeof(FdHistory));
  return n;
}

// Carries the handle and the current pixels through the untyped context pointer of FdWriteTracks
// to ScoreFace.
struct ScoreCtx {
  FdHandle* hd;
  const uint8_t* pix;
};

// Confidence and score of a tracked box.
void ScoreFace(void* ctx, FdFace* f, int x, int y, int w, int h, int n) {
  const ScoreCtx& c = *static_cast<ScoreCtx*>(ctx);
  const LbpPlane plane{c.pix, c.hd->det->integral, c.hd->width, c.hd->height};
  int percent = 0;
  const float score = float(LbpFaceScore(&c.hd->det->check, plane, x, y, w, h, n, c.hd->vars.sharpness, &percent));
  // Clamp before narrowing: 300 would otherwise wrap to 44 in a byte.
  f->confidence = uint8_t(std::clamp(percent, 0, 100));
  // The score field holds the float's bit pattern, so 0.5 is stored as 0x3F000000, not as a
  // converted integer.
  std::memcpy(&f->score, &score, 4);
}

// Sends up to two blocks, chosen by the bits of vars.callback; the value 3 sends kind 1, then kind
// 2. Both use the same memory, so a receiver must copy what it needs before it returns.
void Deliver(FdHandle* hd) {
  if (hd->cb_fn == nullptr) return;
  FdCallbackBlock* b = hd->cb;
  if (hd->vars.callback & 1) {
    b->length = sizeof(FdCallbackBlock);
    b->zero0 = 0;
    b->tag = uint16_t(hd->cb_tag);
    b->kind = 1;
    b->zero1 = 0;
    b->value = uint32_t(hd->det->kept);
    // Relies on kept being at most kFdMaxHits. Entries past the count in value are not refreshed,
    // although length still covers the whole array.
    std::memcpy(b->hit, hd->det->list_a, sizeof(FdHitBox) * size_t(hd->det->kept));
    hd->cb_fn(b, b->length, hd->cb_user);
  }
  if (hd->vars.callback & 2) {
    // Only the 16 header bytes are sent, because hit starts at offset 16.
    b->length = 16;
    b->zero0 = 0;
    b->tag = uint16_t(hd->cb_tag);
    b->kind = 2;
    b->zero1 = 0;
    b->value = uint32_t(reinterpret_cast<uintptr_t>(hd->det->mask));
    hd->cb_fn(b, b->length, hd->cb_user);
  }
}

}  // namespace

// Format is tested before size, so a picture wrong in both gets kFdErrValue. ZEVFD_Create keeps
// the same order.
LibResult ZEVFD_GetMemSize(const FdImage* picture, MemTab* out) {
  if (picture == nullptr || out == nullptr) return kFdErrNull;
  if (picture->format != 0) return kFdErrValue;
  if (!SizeOk(picture)) return kFdErrSize;
  out->size = uint32_t(MemSize(picture->width, picture->height));
  out->alignment = 128;
  out->base = nullptr;
  return kFdOk;
}

// Writes *handle only at the very end, so a failed call leaves the caller's pointer as it was.
LibResult ZEVFD_Create(const FdImage* picture, MemTab* block, FdHandle** handle) {
  if (picture == nullptr || block == nullptr || block->base == nullptr || handle == nullptr) return kFdErrNull;
  if (picture->format != 0) return kFdErrValue;
  if (!Aligned16(block->base)) return kFdErrLength;
  if (!SizeOk(picture)) return kFdErrSize;
  if (block->size < MemSize(picture->width, picture->height)) return kFdErrLength;
  FdBump bump(block->base, block->size);
  // Taken first, so the handle lies at the start of the block.
  FdHandle* hd = bump.Take<FdHandle>();
  hd->width = picture->width;
  hd->height = picture->height;
  hd->det = bump.Take<FdDetector>();
  // The detector draws its own buffers from the same bump, which is why MemSize adds
  // FdDetectorMemSize.
  if (hd->det == nullptr || !FdDetectorInit(hd->det, &bump, hd->width, hd->height, &hd->vars)) return kFdErrLength;
  hd->tracker = bump.Take<FdTracker>();
  if (hd->tracker == nullptr) return kFdErrLength;
  // Needs the finished detector, so this must stay after FdDetectorInit.
  FdTrackerInit(hd->tracker, hd->width, hd->height, hd->det, &hd->vars);
  hd->cb = bump.Take<FdCallbackBlock>();
  hd->part_model = bump.Take<FdPartModel>();
  hd->patch = bump.Take<uint8_t>(kPatchBytes);
  hd->history = bump.Take<FdHistory>();
  if (hd->cb == nullptr || hd->part_model == nullptr || hd->patch == nullptr || hd->history == nullptr) {
    return kFdErrLength;
  }
  if (!FdPartModelLoad(hd->part_model, FdDefaultPartTables())) return kFdErrLength;
  FdParamInit(&hd->params, &hd->vars);
  // Must follow FdParamInit, which is handed the vars that history_boxes is read from.
  hd->history->max_boxes = hd->vars.history_boxes;
  *handle = hd;
  return kFdOk;
}

LibResult ZEVFD_Process(FdHandle* hd, const FdImage* picture, const uint32_t* frame_word, uint32_t,
                        FdResult* result, int32_t result_length) {
  // All checks come before the first write, so a refused call leaves the result untouched.
  if (hd == nullptr || picture == nullptr || picture->data == nullptr || result == nullptr) return kFdErrNull;
  if (result_length != int32_t(sizeof(FdResult))) return kFdErrLength;
  if (picture->format != 0) return kFdErrValue;
  if (!SizeOk(picture)) return kFdErrSize;
  if (!Aligned16(picture->data)) return kFdErrLength;
  if (!hd->region.present) return kFdErrRule;
  // The library analyses the size given at creation; a smaller plane would be read
  // past its end.
  if (picture->width < hd->width || picture->height < hd->height) return kFdErrSize;
  // Clears what an earlier frame left, including the record pointer.
  std::memset(result, 0, sizeof(*result));
  FdTrackInput* in = &hd->tracker->input;
  std::memset(in, 0, sizeof(*in));

  FdDetector* det = hd->det;
  const int n = FdDetect(det, picture->data);
  // Provisional when tracking is on: FdWriteTracks replaces it with the number of tracks.
  result->face_count = uint8_t(n);
  int k = 0;
  if (hd->vars.tracking) {
    // Only the first kFdTrackInputs detections reach the tracker; the full n still goes to
    // FdAppendDetections.
    const int m = std::min(n, kFdTrackInputs);
    for (int i = 0; i < m; ++i) {
      const FdGroupFace& f = det->faces[i];
      // Converts corner to centre: a box at 10,20 of size 30x40 becomes 25,40 with the same size.
      in->box[i] = {int16_t(f.x + f.w / 2), int16_t(f.y + f.h / 2), int16_t(f.w), int16_t(f.h)};
      in->neighbours[i] = f.n;
      in->state[i] = 1;
    }
    in->count = m;
    FdTrackerStep(hd->tracker, picture->data);
    ScoreCtx ctx{hd, picture->data};
    k = FdWriteTracks(result, hd->tracker->track, hd->width, hd->height, ScoreFace, &ctx);
  }
  // Continues at slot k, after the tracks. With tracking off k is 0, so the detections fill the
  // list from its start.
  FdAppendDetections(result, k, det->faces, n, hd->width, hd->height);
  if (hd->vars.history) {
    // Copied again on each frame, so a changed parameter takes effect without creating the
    // instance anew.
    hd->history->max_boxes = hd->vars.history_boxes;
    // Comes after both writers because it works on the completed face list. A null frame_word
    // counts as 0.
    FdHistoryUpdate(hd->history, result, picture->time, frame_word ? *frame_word : 0);
  }
  Deliver(hd);
  return kFdOk;
}

LibResult ZEVFD_SetConfig(FdHandle* hd, uint32_t key, const void* record, int32_t length) {
  if (hd == nullptr) return kFdErrNull;
  // Handled before the null check, since a reset takes no record; its length is ignored too.
  if (key == FD_KEY_RESET_SHIELD) {
    FdParamReset(&hd->params);
    return kFdOk;
  }
  if (record == nullptr) return kFdErrNull;
  switch (key) {
    case FD_KEY_RULES: {
      if (length != int32_t(sizeof(FdRuleList))) return kFdErrLength;
      const auto* list = static_cast<const FdRuleList*>(record);
      const LibResult rc = FdAcceptRules(list, &hd->region, &hd->shields, hd->det);
      // Stored only on success, so FD_KEY_RULES reads back the last accepted list, or zeros before
      // the first.
      if (rc == kFdOk) std::memcpy(&hd->rules, list, sizeof(*list));
      return rc;
    }
    case FD_KEY_PARAM: {
      if (length != int32_t(sizeof(FdLibInsideParam))) return kFdErrLength;
      const auto* p = static_cast<const FdLibInsideParam*>(record);
      return FdParamSet(&hd->params, p->id, p->value);
    }
    case FD_KEY_PARAM_LIST:
      if (length != int32_t(sizeof(FdParamList))) return kFdErrLength;
      return FdParamSetList(&hd->params, static_cast<const FdParamList*>(record));
    case FD_KEY_SHIELD:
      if (length != int32_t(sizeof(FdShieldRegionList))) return kFdErrLength;
      return FdAcceptShields(static_cast<const FdShieldRegionList*>(record), &hd->region, &hd->shields, hd->det);
    case FD_KEY_CALLBACK: {
      if (length != int32_t(sizeof(FdCallbackCfg))) return kFdErrLength;
      const auto* c = static_cast<const FdCallbackCfg*>(record);
      // A null function is refused, so this key cannot turn callbacks off; clearing the bits of
      // the callback parameter does.
      if (c->fn == nullptr) return kFdErrNull;
      hd->cb_tag = c->tag;
      hd->cb_user = c->user;
      hd->cb_fn = c->fn;
      return kFdOk;
    }
    case FD_KEY_VERSION:
      if (length != 4) return kFdErrLength;
      return kFdErrValue;
    default:
      return kFdErrValue;
  }
}

LibResult ZEVFD_GetConfig(FdHandle* hd, uint32_t key, void* record, int32_t length) {
  if (hd == nullptr || record == nullptr) return kFdErrNull;
  // Lengths must match exactly; a larger buffer is refused as well.
  auto want = [length](size_t n) { return length == int32_t(n); };
  switch (key) {
    case FD_KEY_RULES:
      if (!want(sizeof(FdRuleList))) return kFdErrLength;
      std::memcpy(record, &hd->rules, sizeof(FdRuleList));
      return kFdOk;
    case FD_KEY_PARAM: {
      if (!want(sizeof(FdLibInsideParam))) return kFdErrLength;
      auto* p = static_cast<FdLibInsideParam*>(record);
      int32_t v = 0;
      const LibResult rc = FdParamGet(&hd->params, p->id, &v);
      // The id comes from the caller's record, and value stays unchanged when the lookup fails.
      if (rc == kFdOk) p->value = v;
      return rc;
    }
    case FD_KEY_PARAM_LIST:
      if (!want(sizeof(FdParamList))) return kFdErrLength;
      FdParamGetList(&hd->params, static_cast<FdParamList*>(record));
      return kFdOk;
    // The shields are read under the key that resets parameters in ZEVFD_SetConfig; FD_KEY_SHIELD
    // itself can only be set.
    case FD_KEY_RESET_SHIELD:
      if (!want(sizeof(FdShieldRegionList))) return kFdErrLength;
      FdReadShields(&hd->shields, hd->width, hd->height, static_cast<FdShieldRegionList*>(record));
      return kFdOk;
    case FD_KEY_VERSION:
      if (!want(4)) return kFdErrLength;
      *static_cast<uint32_t*>(record) = kFdVersion;
      return kFdOk;
    case FD_KEY_SHIELD:
      if (!want(sizeof(FdShieldRegionList))) return kFdErrLength;
      return kFdErrValue;
    case FD_KEY_CALLBACK:
      if (!want(sizeof(FdCallbackCfg))) return kFdErrLength;
      return kFdErrValue;
    default:
      return kFdErrValue;
  }
}
