// Target tracking: association of the frame's blobs, life of the targets, straight-path
// and moving confirmation, and new targets from chains of blobs.
#pragma once

#include <cstdint>

#include "algo/smd/smd_instance.h"

// Constant tables of the motion model.
extern const float SMD_T_MATRIX[36];
extern const float SMD_T_MATRIX_T[36];
extern const float SMD_UNIT_MATRIX[36];
extern const float SMD_PROCESS_NOISE_COV[36];
extern const float SMD_M_MATRIX[12];
extern const float SMD_M_MAT_T[12];
extern const float SMD_SMALL_M_NOISE[4];
extern const float SMD_LARGE_M_NOISE[4];

// Overlap of two boxes given by centre and half sizes (strict test of association).
bool SmdOverlap(int cx1, int cy1, int hw1, int hh1, int cx2, int cy2, int hw2, int hh2);

// One frame of tracking over h->blobs and h->fg.
void SmdTrackFrame(SmdHandle* h);

// Step 10: ages the chains, extends them with the free blobs, creates one target.
void SmdNewTargets(SmdHandle* h);

// Deactivates every target and sets the learning map back to 128.
void SmdTrackReset(SmdHandle* h);

// Seeds a motion model from points oldest .. newest.
void SmdSeedModel(SmdMotionModel* m, const int16_t (*pts)[2], int count);
