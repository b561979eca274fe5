// The five entries: checks in their order, the instance layout, and the frame's steps.
#include <cstring>
#include <initializer_list>

#include "algo/smd/smd.h"
#include "algo/smd/smd_background.h"
#include "algo/smd/smd_blobs.h"
#include "algo/smd/smd_output.h"
#include "algo/smd/smd_params.h"
#include "algo/smd/smd_rules.h"
#include "algo/smd/smd_track.h"

namespace {

bool SizeAccepted(uint32_t w, uint32_t h) {
  return (w == 176 && (h == 144 || h == 120)) || (w == 160 && (h == 120 || h == 90));
}

// Bump allocator over the caller's block: 16-byte steps, zero-filled.
struct Bump {
  uint8_t* base;
  uint32_t size;
  uint32_t used;
  // Stays set after the first refusal, so Layout can test it once at the end.
  bool failed;

  void* Take(uint32_t bytes) {
    // With used at 100 the next area starts at 112. The rounding is relative to base, so the block
    // itself must be aligned for the types placed in it.
    const uint32_t start = (used + 15u) & ~15u;
    // Testing start > size first keeps size - start from wrapping.
    if (failed || start > size || bytes > size - start) {
      failed = true;
      return nullptr;
    }
    used = start + bytes;
    std::memset(base + start, 0, bytes);
    return base + start;
  }
  template <typename T>
  T* Take(uint32_t count = 1) {
    // No constructor runs; a type placed here starts as zero bytes.
    return static_cast<T*>(Take(static_cast<uint32_t>(sizeof(T)) * count));
  }
};

// Carves the instance out of the caller's block in a fixed order. The handle and its areas hold
// pointers into that block, so it must not move or be freed while the handle is in use. The out
// pointer is written on success alone.
LibResult Layout(uint8_t* base, uint32_t size, int w, int h, SmdHandle** out) {
  Bump b{base, size, 0, false};
  const auto plane = static_cast<uint32_t>(w * h);
  // The first Take starts at offset 0, so the handle and the block's base are the same address.
  SmdHandle* ctx = b.Take<SmdHandle>();
  if (!ctx) return kSmdErrLength;
  ctx->width = static_cast<uint16_t>(w);
  ctx->height = static_cast<uint16_t>(h);
  ctx->picture = b.Take<uint8_t>(plane);
  ctx->fg = b.Take<uint8_t>(plane);
  ctx->rules = b.Take<SmdRuleState>(kSmdMaxRules);
  // The null test stops writes through a failed Take; shield, bg and tracker are guarded likewise.
  for (int s = 0; s < kSmdMaxRules && ctx->rules; ++s) {
    ctx->rules[s].mask = b.Take<uint8_t>(plane);
    ctx->rules[s].w = static_cast<uint16_t>(w);
    ctx->rules[s].h = static_cast<uint16_t>(h);
  }
  ctx->shield = b.Take<SmdShieldState>();
  if (ctx->shield) ctx->shield->mask = b.Take<uint8_t>(plane);
  ctx->blobs = b.Take<SmdBlobList>();
  ctx->targets = b.Take<SmdTrack>(kSmdMaxTargets);
  ctx->levels = b.Take<int32_t>(16);
  ctx->bg = b.Take<SmdBackground>();
  if (ctx->bg) {
    ctx->bg->logpic = b.Take<uint8_t>(plane);
    for (SmdModel* m : {&ctx->bg->raw, &ctx->bg->logm}) {
      m->m = b.Take<int16_t>(plane);
      m->v = b.Take<int16_t>(plane);
      m->g = b.Take<uint16_t>(plane);
    }
    ctx->bg->raw_mask = b.Take<uint8_t>(plane);
    ctx->bg->log_mask = b.Take<uint8_t>(plane);
    ctx->bg->second_plane = b.Take<uint8_t>(plane);
  }
  ctx->combined = b.Take<uint8_t>(plane);
  ctx->settings = b.Take<SmdSettings>();
  ctx->tracker = b.Take<SmdTracker>();
  if (ctx->tracker) ctx->tracker->map = b.Take<uint8_t>(plane);
  for (uint8_t*& p : ctx->unused_planes) p = b.Take<uint8_t>(plane);
  ctx->alarms = b.Take<SmdAlarmState>();
  ctx->index = b.Take<SmdTrackIndex>();
  ctx->scratch_area = b.Take<uint8_t>(kSmdScratchSize);
  if (b.failed) return kSmdErrLength;
  // Runs after the failure check because it writes through settings and levels. The tables come
  // next, since they take log_gain and contrast from those defaults.
  SmdApplyParamDefaults(ctx->settings, ctx->levels);
  SmdBuildTables(ctx->bg, ctx->settings->log_gain, ctx->settings->contrast);
  std::memset(ctx->tracker->map, 128, plane);
  *out = ctx;
  return kSmdOk;
}

void ResetDetection(SmdHandle* h) {
  // Zeroing the frame count restarts the warm-up, so Process holds the rules back until it has
  // passed.
  h->bg->n = 0;
  SmdTrackReset(h);
  SmdRulesReset(h);
  SmdCloseAllTracks(h);
}

void CopyAlarm(const SmdAlarmRecord& a, SmdResult* res) {
  res->alarm = a.flag ? 1 : 0;
  res->zero = 0;
  // Without an alarm the other alarm fields keep what the caller's record held, so alarm must be
  // read before them.
  if (!a.flag) return;
  res->rule_id = a.rule_id;
  res->rule_type = a.rule_type;
  res->event_type = a.event_type;
  std::memcpy(res->rule_words, a.words, sizeof res->rule_words);
  res->polygon = a.polygon;
  res->target_id = a.target_id;
  res->target_box = a.box;
}

}  // namespace

// Serves memory for one frame: Process sets used back to 0, so a pointer from here is good until
// the next Process call. A request that does not fit returns null and leaves used alone, so a
// smaller one can still succeed.
void* SmdScratchAlloc(SmdHandle* h, uint32_t bytes) {
  const uint32_t start = (h->scratch.used + 15u) & ~15u;
  if (start > kSmdScratchSize || bytes > kSmdScratchSize - start) return nullptr;
  h->scratch.used = start + bytes;
  std::memset(h->scratch_area + start, 0, bytes);
  return h->scratch_area + start;
}

LibResult ZEVSMD_GetMemSize(const SmdPicture* picture, uint32_t* size) {
  if (!picture || !size) return kSmdErrNull;
  if (!SizeAccepted(picture->image_width, picture->image_height)) return kSmdErrSize;
  *size = SmdMemSize(picture->image_width, picture->image_height);
  return kSmdOk;
}

LibResult ZEVSMD_Create(const SmdPicture* picture, MemTab* block, SmdHandle** handle) {
  if (!picture || !block || !handle || !block->base) return kSmdErrNull;
  const uint32_t w = picture->image_width, h = picture->image_height;
  if (!SizeAccepted(w, h)) return kSmdErrSize;
  if (block->size < SmdMemSize(w, h)) return kSmdErrLength;
  return Layout(static_cast<uint8_t*>(block->base), block->size, static_cast<int>(w),
                static_cast<int>(h), handle);
}

LibResult ZEVSMD_Process(SmdHandle* h, const SmdPicture* picture, const int32_t* frame_time,
                         uint32_t /*unused*/, SmdResult* res, int32_t result_length) {
  if (!h || !picture || !frame_time || !res || !picture->plane[0] || !picture->plane[1])
    return kSmdErrNull;
  if (result_length != static_cast<int32_t>(sizeof(SmdResult))) return kSmdErrLength;
  // The size comes from the handle, not from picture, so plane[0] must hold the width x height
  // bytes agreed at Create.
  const int w = h->width, ht = h->height;
  const auto plane = static_cast<size_t>(w) * ht;
  // Cleared first, so that CopyAlarm at the end cannot report an earlier frame's alarm again.
  h->frame_alarm = {};
  res->target_num = 0;
  h->scratch.used = 0;
  h->grey = picture->plane[0];
  SmdBackground* bg = h->bg;
  const SmdSettings& s = *h->settings;
  SmdConvert(bg, h->grey, w, ht, bg->logpic);
  SmdUpdateModels(bg, s, h->grey, w, ht);
  SmdCleanup(bg->raw_mask, bg->raw_count, bg->log_mask, w, ht,
             {s.second_model != 0, s.t5, s.t3}, h->combined, h->fg);
  // Shielded pixels are cleared before blobs are extracted, so motion there starts no blob.
  if (h->shield->count) {
    const uint8_t* mask = h->shield->mask;
    for (size_t i = 0; i < plane; ++i) h->fg[i] = mask[i] ? 0 : h->fg[i];
  }
  // The count rises before the test below and stops at kSmdWarmupFrames. Counting from 0, the
  // frame that reaches this number is the first whose rules are evaluated, while tracking runs
  // from the start.
  if (bg->n < kSmdWarmupFrames) ++bg->n;
  const LibResult blobs = SmdExtractBlobs(h);
  // On this exit target_num is 0 but the rest of the result has not been written, so the return
  // code must be checked before the record is read.
  if (blobs != kSmdOk) return blobs;
  SmdTrackFrame(h);
  if (bg->n >= kSmdWarmupFrames) SmdEvaluateRules(h, *frame_time);
  SmdWriteTargets(h, res);
  SmdUpdateAttention(h, res);
  SmdUpdateTrackIndex(h, picture->time, res);
  CopyAlarm(h->frame_alarm, res);
  return kSmdOk;
}

LibResult ZEVSMD_SetConfig(SmdHandle* h, uint32_t key, void* record, int32_t length) {
  if (!h) return kSmdErrNull;
  switch (key) {
    case SMD_KEY_RESET:
      ResetDetection(h);
      return kSmdOk;
    case SMD_KEY_PARAM: {
      if (!record) return kSmdErrNull;
      if (length != static_cast<int32_t>(sizeof(SmdParam))) return kSmdErrLength;
      SmdParam p;
      std::memcpy(&p, record, sizeof p);
      return SmdSetParam(h, p);
    }
    case SMD_KEY_SET_SHIELD:
      // A null record counts as a length error here, unlike under SMD_KEY_PARAM.
      if (!record || length != static_cast<int32_t>(sizeof(SmdShieldList))) return kSmdErrLength;
      return SmdSetShields(h, *static_cast<const SmdShieldList*>(record));
    case SMD_KEY_SET_RULES:
      if (!record || length != static_cast<int32_t>(sizeof(SmdRuleList))) return kSmdErrLength;
      return SmdSetRules(h, static_cast<SmdRuleList*>(record));
    default:
      return kSmdErrKey;
  }
}

LibResult ZEVSMD_GetConfig(SmdHandle* h, uint32_t key, void* record, int32_t length) {
  // The handle is checked per key, because the version can be asked for without one.
  switch (key) {
    case SMD_KEY_RULES:
      if (!h || !record) return kSmdErrNull;
      if (length != static_cast<int32_t>(sizeof(SmdRuleList))) return kSmdErrLength;
      SmdGetRules(h, static_cast<SmdRuleList*>(record));
      return kSmdOk;
    case SMD_KEY_SHIELD:
      if (!h || !record) return kSmdErrNull;
      if (length != static_cast<int32_t>(sizeof(SmdShieldList))) return kSmdErrLength;
      SmdGetShields(h, static_cast<SmdShieldList*>(record));
      return kSmdOk;
    case SMD_KEY_PARAM: {
      if (!record) return kSmdErrNull;
      if (length != static_cast<int32_t>(sizeof(SmdParam))) return kSmdErrLength;
      if (!h) return kSmdErrNull;
      SmdParam p;
      // The ID is input, and SmdGetParam may leave the value word alone, so the whole record is
      // read first. It is copied back on success alone.
      std::memcpy(&p, record, sizeof p);
      const LibResult r = SmdGetParam(h, &p);
      if (r == kSmdOk) std::memcpy(record, &p, sizeof p);
      return r;
    }
    case SMD_KEY_VERSION:
      if (!record) return kSmdErrNull;
      if (length != 4) return kSmdErrLength;
      std::memcpy(record, &kSmdVersion, 4);
      return kSmdOk;
    default:
      return kSmdErrKey;
  }
}

const uint8_t* SmdTrackBlockOf(const SmdHandle* h, const SmdResult* res) {
  // Process can leave an old index in the record, so track_ready decides first. The index is the
  // offset plus 1: 4097 stands for offset 4096.
  if (!h || !res || !res->track_ready || res->p_metadata_index == 0) return nullptr;
  const uint32_t off = res->p_metadata_index - 1;
  const auto* base = reinterpret_cast<const uint8_t*>(h);
  // Only the instance's own output buffer is ever announced.
  if (base + off != h->index->out) return nullptr;
  return base + off;
}
