// Face tracker: a chain finder turns short consistent trajectories of detections
// into new tracks; each track is followed by a particle filter weighed with the
// cascade, and ends after runs of weak appearance, outside the mask or unmatched.
#pragma once

#include <cstdint>

#include "algo/facedet/fd_random.h"
#include "algo/facedet/lbp_detect.h"

inline constexpr int kFdTracks = 30;
inline constexpr int kFdParticles = 40;
inline constexpr int kFdTrackInputs = 100;
inline constexpr int kFdChains = 1500;
inline constexpr int kFdChainLen = 3;
inline constexpr int kFdRing = 50;

struct FdBox16 {
  int16_t cx, cy, w, h;
};

struct FdTrackInput {
  int32_t count;
  FdBox16 box[kFdTrackInputs];
  int32_t neighbours[kFdTrackInputs];
  uint8_t state[kFdTrackInputs];  // 0 absent, 1 new, 2 matched to a track
};

struct FdParticle {
  FdBox16 box;
  float vx, vy;
  float weight;
};

struct FdTrack {
  FdParticle p[kFdParticles];
  FdParticle rs[kFdParticles];
  uint32_t id;
  FdBox16 box;
  float weight;
  uint8_t low_run, outside, unmatched, spare0, spare1;
  uint8_t head, tail;
  float ring[kFdRing][2];  // centres / picture size
  float vel[2];
  int32_t active;
  int32_t neighbours;
};

// A chain keeps copies of its detections (newest first).
struct FdChain {
  int32_t n;
  int32_t extended;  // a detection was added this frame
  FdBox16 added;
  FdBox16 last[kFdChainLen];
  FdBox16 first;
  int32_t idle;
};

struct FdChainFinder {
  int32_t width, height;
  int32_t count;
  FdChain chain[kFdChains];
  FdBox16 chosen[kFdChainLen + 1];  // oldest first
  int32_t chosen_n;
  int32_t make_track;
};

struct FdTracker {
  FdTrack track[kFdTracks];
  FdRandom rng;
  int32_t width, height;
  uint32_t next_id;
  FdChainFinder chains;
  FdDetector* det;
  const FdParamVars* vars;
  FdTrackInput input;
  int32_t prepared_w;  // size the tracker's cascade array was last prepared for
  int32_t prepared_h;
};

void FdTrackerInit(FdTracker* t, int width, int height, FdDetector* det, const FdParamVars* vars);
// One step on this frame's input (t->input); the integral image is the detector's.
void FdTrackerStep(FdTracker* t, const uint8_t* pix);

// Least-squares line fit of a chain's points (t = 0 newest); the mean squared error.
double FdChainFit(const FdBox16* pts, int n, double* bx, double* by);
// Overlap of two boxes: intersection / (mean width x mean height).
double FdOverlap(const FdBox16& a, const FdBox16& b);
