// Integer and float polygon geometry of rules and shield regions.
#pragma once

#include <cstdint>

#include "algo/ivs_rule.h"
#include "algo/smd/smd_instance.h"

// Cross product sign helpers on pixel coordinates.
int64_t SmdCross(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t cx, int64_t cy);

// Segments p1-p2 and p3-p4 meet (touching ends count).
bool SmdSegmentsMeet(int ax, int ay, int bx, int by, int cx, int cy, int dx, int dy);

// Pixel point inside the pixel polygon (moving reference point).
bool SmdPointInPolygon(const SmdPixelPolygon& poly, int x, int y);

// Normalised polygon checks: every vertex in 0..1, not all on one line, no two
// non-adjacent edges crossing.
bool SmdVerticesInRange(const IvsPoint* v, int n);
bool SmdPolygonSimple(const IvsPoint* v, int n);

// Normalised vertex to pixel: min(whole part of size x v + 0.5, size - 1).
int SmdToPixel(float v, int size);
void SmdPixelPolygonOf(const IvsPoint* v, int n, int w, int h, SmdPixelPolygon* out);

// Sets the mask pixels inside the polygon over its bounding box (others are left as
// they are); returns their number.
uint32_t SmdRasterise(const SmdPixelPolygon& poly, int w, int h, uint8_t* mask,
                      uint16_t* left, uint16_t* right, uint16_t* top, uint16_t* bottom);
