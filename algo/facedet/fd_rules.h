// Rule list and shield regions: checked completely before use, then turned into the
// detection mask (rule polygon 1, enabled shield polygons 0), the search rectangle
// and the detector's face-size range.
#pragma once

#include <cstdint>

#include "algo/facedet/lbp_detect.h"
#include "algo/facedet/zevfd.h"

struct FdPoint16 {
  int16_t x, y;
};

struct FdPolygon {
  int32_t n;
  FdPoint16 pt[kFdMaxVertices];
};

struct FdRegion {
  uint8_t present;
  FdPolygon poly;
  int16_t left, right, top, bottom;
};

struct FdShield {
  uint8_t ID, enable;
  FdPolygon poly;
};

struct FdShields {
  uint32_t count;  // as received
  FdShield region[kFdMaxShields];
};

// A rule's vertices and boxes as the plain arrays the polygon and size code takes.
inline void FdRuleVertices(const IvsRule& r, float (*out)[2]) {
  for (int k = 0; k < kFdMaxVertices; ++k) {
    out[k][0] = r.vertex[k].x;
    out[k][1] = r.vertex[k].y;
  }
}
inline void FdBoxArray(const IvsBox& b, float out[4]) {
  out[0] = b.x;
  out[1] = b.y;
  out[2] = b.width;
  out[3] = b.height;
}

// The rule check alone (no change); used by key 1 and by single requests.
LibResult FdCheckRules(const FdRuleList* list, int width, int height, int win_w, int win_h);
// The polygon check on normalised vertices.
bool FdPolygonValid(const float (*v)[2], int n);
// Converts a normalised vertex list to pixels.
void FdToPixels(const float (*v)[2], int n, int width, int height, FdPolygon* out);
// Fills a pixel polygon into a width x height mask with `value`.
void FdFillPolygon(uint8_t* mask, int width, int height, const FdPolygon& poly, uint8_t value);
// The face-size range a checked rule gives (null rule: window to picture).
void FdRuleRange(const IvsRule* rule, int width, int height, int win_w, int win_h, int32_t* min_w,
                 int32_t* min_h, int32_t* max_w, int32_t* max_h);

// Checks and accepts a rule list into region, mask, search rectangle and range.
LibResult FdAcceptRules(const FdRuleList* list, FdRegion* region, const FdShields* shields,
                        FdDetector* det);
// Checks and accepts shield regions; repaints the mask.
LibResult FdAcceptShields(const FdShieldRegionList* list, const FdRegion* region, FdShields* shields,
                          FdDetector* det);
// Reads the shield regions back in the unit square.
void FdReadShields(const FdShields* shields, int width, int height, FdShieldRegionList* out);
