// MB-LBP cascade: model tables parsed into classifier records, prepared per scale
// against an integral image, evaluated on windows with fixed-point leaves.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kLbpMaxClassifiers = 556;
inline constexpr int32_t kLbpOne = 1 << 20;  // leaves and weights: 20 fractional bits

struct LbpRect {
  int32_t x, y, w, h;
};

struct LbpClassifier {
  const int32_t* cell;  // integral base + the block grid's origin offset at this scale
  int32_t thr1;         // threshold + 1: rejected when the sum is below it
  int32_t leaf_set, leaf_clear;
  uint32_t bits[8];
  int32_t step_y;  // scaled block height x integral row length
  int32_t step_x;  // scaled block width
  int32_t restart;  // stage-wise model: the sum restarts after this classifier
};

// One prepared classifier array and how far its windows reach (pixels from the
// window origin), so callers keep every read inside the integral image.
struct LbpPrepared {
  LbpClassifier cls[kLbpMaxClassifiers];
  int32_t reach_x, reach_y;
  int32_t scale16;  // the scale in 16.16 it was prepared for; 0 = never
};

struct LbpCascade {
  int32_t n;
  int32_t win_w, win_h;
  int32_t stagewise;
  LbpRect rect[kLbpMaxClassifiers];
  LbpPrepared prep[2];
  int32_t weight_set[kLbpMaxClassifiers];    // normalised weights (check cascade)
  int32_t weight_clear[kLbpMaxClassifiers];
};

// An 8-bit plane with its integral image ((w + 1) x (h + 1) sums).
struct LbpPlane {
  const uint8_t* pix;
  const int32_t* integral;
  int32_t width, height;
};

void LbpIntegral(const uint8_t* pix, int width, int height, int32_t* out);
// Sum of the plane over [x0, x1) x [y0, y1).
int64_t LbpBoxSum(const LbpPlane& p, int x0, int y0, int x1, int y1);

// Reads a model table (its length in words); false when it is malformed.
bool LbpCascadeLoad(LbpCascade* c, const int32_t* words, size_t nwords);
// Fills the normalised leaf weights used by the cascade score.
void LbpCascadeWeights(LbpCascade* c);
// Prepares array `which` for scale s against an integral image of row length row.
void LbpPrepare(LbpCascade* c, int which, double s, const int32_t* integral, int32_t row);

// True when the window at (x, y) stays inside a plane of the given size.
inline bool LbpFits(const LbpPrepared& p, int x, int y, int width, int height) {
  return x >= 0 && y >= 0 && x + p.reach_x <= width && y + p.reach_y <= height;
}
// Number of classifiers passed before the first rejection (n when none rejects).
int LbpStagesPassed(const LbpPrepared& p, int32_t offset, int n);
// Sum of the normalised weights of the leaves taken, the rejecting one included.
int64_t LbpCascadeScore(const LbpCascade& c, const LbpPrepared& p, int32_t offset);

// Confidence 0..1 of a box with its neighbour count (check cascade, array 1).
double LbpConfidence(LbpCascade* chk, const LbpPlane& plane, int x, int y, int w, int h, int n);
// Face score of a box; *percent gets the confidence in whole percent.
double LbpFaceScore(LbpCascade* chk, const LbpPlane& plane, int x, int y, int w, int h, int n,
                    int32_t sharpness_param, int* percent);
