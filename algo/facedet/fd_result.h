// Writing the faces of one call into FdResult: active tracks in slot order, then the
// plain detections appended behind them.
#pragma once

#include "algo/facedet/fd_group.h"
#include "algo/facedet/fd_tracker.h"
#include "algo/facedet/zevfd.h"

// Fills confidence and score of a tracked face's box (pixels).
using FdScoreFn = void (*)(void* ctx, FdFace* f, int x, int y, int w, int h, int neighbours);

// One record per active track (at most 30); byte 0 = the number written. Tracks whose
// weight exceeds 0.6 are scored, the others get confidence 0 and no score.
int FdWriteTracks(FdResult* r, const FdTrack* tracks, int width, int height, FdScoreFn score, void* ctx);
// Appends detections from record k on (id = record index) while k < 30; then
// byte 0 = min(byte 0, 30) and byte 1 = k - byte 0.
void FdAppendDetections(FdResult* r, int k, const FdGroupFace* dets, int n, int width, int height);
