// Multi-scale face detection of one frame: pyramid scan inside the rule's search
// rectangle and mask (optionally only where the picture moved, optionally only over
// the sizes seen most), grouping, a refine pass around weak groups, final grouping,
// neighbour counts and overlap removal.
#pragma once

#include <cstdint>

#include "algo/facedet/fd_group.h"
#include "algo/facedet/fd_param.h"
#include "algo/facedet/lbp_cascade.h"

inline constexpr int kFdScales = 59;

struct FdAdaptive {
  int32_t min_w, min_h, max_w, max_h;  // the adapted range
  int32_t state;                       // 0 none, 1 candidate, 2 in force
  int32_t peak;                        // peak count stored with the candidate
};

struct FdDetector {
  LbpCascade primary;
  LbpCascade check;
  int32_t win_w, win_h;
  double factor;  // 1.25
  const FdParamVars* vars;
  int32_t min_w, min_h, max_w, max_h;  // face-size range of the rule
  FdAdaptive adapt;
  int32_t width, height;
  int32_t* integral;  // (width + 1) x (height + 1)
  FdHitBox* list_a;   // kFdMaxHits each
  FdHitBox* list_b;
  int32_t count_a, count_b;
  int32_t kept;        // hits kept this call (callback kind 1)
  int32_t prev_kept;   // list A hits of the previous call, for the motion gate
  FdGroupFace* faces;  // final faces, then the coarse list behind them
  FdGroupFace* coarse;
  FdGroupWork* work;
  uint8_t* marks;      // kFdMaxHits
  FdHitBox* cmd_hits;      // single requests: kFdMaxHits hits
  FdGroupFace* cmd_faces;  // and their faces
  uint8_t* mask;       // width x height, 1 = may be searched
  int16_t left, right, top, bottom;  // search rectangle
  uint32_t hist[kFdScales + 1];
  int32_t size[kFdScales + 1][2];
  uint8_t* motion;     // width x height
  uint8_t* prev;       // width x height
  uint32_t (*sad)(const uint8_t*, const uint8_t*, int);
};

// Bytes FdDetectorLayout needs from a block for this picture size (16-byte pieces).
uint32_t FdDetectorMemSize(int width, int height);
class FdBump;
// Lays out the detector's buffers, parses the model tables; false when out of room.
bool FdDetectorInit(FdDetector* d, FdBump* bump, int width, int height, const FdParamVars* vars);
// Detects the faces of one frame; returns their number, faces in d->faces.
int FdDetect(FdDetector* d, const uint8_t* pix);
void FdAdaptiveReset(FdDetector* d);

// One pass over a pyramid of window sizes: every window that passes the whole cascade
// goes to list a; list b takes windows passing more than 1,000 classifiers.
struct FdScanSpec {
  LbpCascade* cascade;
  const int32_t* integral;
  int width, height;
  int left, right, top, bottom;
  int min_w, min_h, max_w, max_h;
  double factor;     // between scales
  double min_grid;   // grid step while the scale is below it
  const uint8_t* mask;    // null: everywhere
  const uint8_t* motion;  // null: no motion gate
  uint32_t* hist;         // null: no size histogram
  FdHitBox* list_a;
  int32_t* count_a;
  FdHitBox* list_b;  // null: not kept
  int32_t* count_b;
};
void FdScan(const FdScanSpec& s);

// Drops faces overlapping a face of higher confidence (the later one on ties); marked
// faces still take part. Returns the number kept, in order.
int FdRemoveOverlaps(FdGroupFace* faces, int n, const double* conf, uint8_t* marks);

uint32_t FD_sad16x16_c(const uint8_t* a, const uint8_t* b, int stride);
void FD_get_max_loc(const int32_t* arr, int arr_len, int32_t* max_out, int* index_out);
