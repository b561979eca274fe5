// The constant-acceleration motion model: its tables and the seeding at creation. The
// correction step (measurement tables) is kept with the tables; no stage applies it.
#include <cstring>

#include "algo/smd/smd_track.h"

// Predicts a position one step ahead from a state ordered x, y, then both velocities, then both
// accelerations; the first row of SMD_T_MATRIX gives x + vx + ax / 2. SmdSeedModel runs state and
// covariance through these row-major tables with MatMul, and the process noise touches the two
// accelerations only.
const float SMD_T_MATRIX[36] = {1, 0, 1, 0, 0.5f, 0,    0, 1, 0, 1, 0, 0.5f,
                                0, 0, 1, 0, 1,    0,    0, 0, 0, 1, 0, 1,
                                0, 0, 0, 0, 1,    0,    0, 0, 0, 0, 0, 1};
const float SMD_T_MATRIX_T[36] = {1,    0,    0, 0, 0, 0, 0, 1, 0, 0, 0, 0,
                                  1,    0,    1, 0, 0, 0, 0, 1, 0, 1, 0, 0,
                                  0.5f, 0,    1, 0, 1, 0, 0, 0.5f, 0, 1, 0, 1};
const float SMD_UNIT_MATRIX[36] = {1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,
                                   0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
const float SMD_PROCESS_NOISE_COV[36] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,         0,
                                         0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,         0,
                                         0, 0, 0, 0, 0.000001f, 0, 0, 0, 0, 0, 0, 0.000001f};
const float SMD_M_MATRIX[12] = {1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
const float SMD_M_MAT_T[12] = {1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
const float SMD_SMALL_M_NOISE[4] = {1, 0, 0, 1};
const float SMD_LARGE_M_NOISE[4] = {2, 0, 0, 2};

namespace {

// out (r x c) = a (r x n) * b (n x c)
void MatMul(const float* a, const float* b, float* out, int r, int n, int c) {
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < c; ++j) {
      float s = 0;
      for (int k = 0; k < n; ++k) s += a[i * n + k] * b[k * c + j];
      out[i * c + j] = s;
    }
}

}  // namespace

// Walks from the last point to pts[0], whose prediction is the one that remains. Only the position
// entries of state are written: velocity and acceleration go into pred as the caller left them.
void SmdSeedModel(SmdMotionModel* m, const int16_t (*pts)[2], int count) {
  std::memcpy(m->cov, SMD_UNIT_MATRIX, sizeof m->cov);
  m->mode = 1;
  for (int i = count - 1; i >= 0; --i) {
    m->state[0] = pts[i][0];
    m->state[1] = pts[i][1];
    MatMul(SMD_T_MATRIX, m->state, m->pred, 6, 6, 1);
    // MatMul writes out while still reading its inputs, so the product needs its own buffer. With
    // the unit covariance, pcov[0] becomes 1 + 1 + 0.25 = 2.25.
    float tmp[36];
    MatMul(SMD_T_MATRIX, m->cov, tmp, 6, 6, 6);
    MatMul(tmp, SMD_T_MATRIX_T, m->pcov, 6, 6, 6);
    for (int k = 0; k < 36; ++k) m->pcov[k] += SMD_PROCESS_NOISE_COV[k];
  }
}
