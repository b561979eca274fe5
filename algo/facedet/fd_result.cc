/*
 * Turns pixel boxes into fractions of the frame and stores them as result records. FdWriteTracks
 * comes first and returns the index at which FdAppendDetections goes on.
 */
#include "algo/facedet/fd_result.h"

#include <algorithm>

namespace {

void ToFace(FdFace* f, int x, int y, int w, int h, int width, int height) {
  f->x = float(x) / float(width);
  f->y = float(y) / float(height);
  f->w = float(w) / float(width);
  f->h = float(h) / float(height);
}

}  // namespace

int FdWriteTracks(FdResult* r, const FdTrack* tracks, int width, int height, FdScoreFn score, void* ctx) {
  int k = 0;
  for (int i = 0; i < kFdTracks && k < kFdMaxFaces; ++i) {
    const FdTrack& t = tracks[i];
    if (!t.active) continue;
    FdFace* f = &r->face[k++];
    f->id = t.id;
    // Tracks hold the box centre; half the size in whole pixels is taken off, so cx 50 and w 15
    // give x 43.
    const int x = t.box.cx - t.box.w / 2, y = t.box.cy - t.box.h / 2;
    ToFace(f, x, y, t.box.w, t.box.h, width, height);
    f->score = kFdNoScore;
    if (t.weight > 0.6f) score(ctx, f, x, y, t.box.w, t.box.h, t.neighbours);
  }
  r->face_count = uint8_t(k);
  return k;
}

void FdAppendDetections(FdResult* r, int k, const FdGroupFace* dets, int n, int width, int height) {
  for (int i = 0; i < n && k < kFdMaxFaces; ++i, ++k) {
    FdFace* f = &r->face[k];
    f->id = uint32_t(k);
    ToFace(f, dets[i].x, dets[i].y, dets[i].w, dets[i].h, width, height);
  }
  r->face_count = std::min<uint8_t>(r->face_count, kFdMaxFaces);
  // With 3 tracks and 2 detections k ends at 5, so 2 are counted as appended.
  r->appended_count = uint8_t(k - r->face_count);
}
