// Video quality diagnosis library: scores one semi-planar 4:2:0 picture for blur,
// abnormal luminance (dark / bright) and colour cast.
//
// Shape of the algorithm libraries: GetMemSize fills two memory tables, Create lays the
// instance into the caller's blocks (nothing is allocated), SetConfig / GetConfig take a
// type and a buffer of an exact length, Process takes fixed-size records. All state lives
// in the blocks; one handle must not be used by two threads at once.
//
// The pixel operations are integer code of the library itself (vqd_ops.h):
//  - 3 x 3 smoothing: weights 14 14 14 / 14 16 14 / 14 14 14, out = (sum + 64) >> 7,
//    edges replicated;
//  - gradient magnitude: m = |p(x,y) - p(x,y+1)| + |p(x,y) - p(x+1,y)|, edges replicated;
//  - 4:2:0 to RGB, BT.601 limited range: C = Y - 16, D = U - 128, E = V - 128,
//    R = (298C + 409E + 128) >> 8, G = (298C - 100D - 208E + 128) >> 8,
//    B = (298C + 516D + 128) >> 8, each limited to 0..255; chroma pairs are U, V;
//  - clamping and 256-bin histograms.
#pragma once

#include <cstddef>
#include <cstdint>

// Result codes.
inline constexpr int32_t kVqdOk = 0;
inline constexpr int32_t kVqdErrCreate = -2;    // bad creation parameters
inline constexpr int32_t kVqdErrNull = -3;      // null argument
inline constexpr int32_t kVqdErrMemSize = -5;   // a block too small
inline constexpr int32_t kVqdErrMemAlign = -6;  // a block's alignment field is not 128
inline constexpr int32_t kVqdErrMemBase = -7;   // a block base not aligned to 128
inline constexpr int32_t kVqdErrFormat = -8;    // input format not 11
inline constexpr int32_t kVqdErrSize = -9;      // picture or region size out of range
inline constexpr int32_t kVqdErrParam = -12;    // unknown type or parameter out of range
inline constexpr int32_t kVqdErrLength = -13;   // wrong buffer length
inline constexpr int32_t kVqdErrDetNull = -21;  // null argument inside a detector
inline constexpr int32_t kVqdErrOp = -22;       // a pixel operation failed

// Detector bits (ability and detect flags).
inline constexpr uint32_t kVqdBlur = 1;
inline constexpr uint32_t kVqdLuma = 2;
inline constexpr uint32_t kVqdChroma = 4;
inline constexpr uint32_t kVqdAll = 7;

inline constexpr uint32_t kVqdMaxWidth = 1920;
inline constexpr uint32_t kVqdMaxHeight = 1088;
inline constexpr uint32_t kVqdMinSize = 80;
inline constexpr uint32_t kVqdAlign = 128;
inline constexpr uint32_t kVqdFormatSp420 = 11;

// Version words of the algorithm libraries.
constexpr uint32_t VqdVersionWord(uint32_t major, uint32_t minor, uint32_t rev, uint32_t year,
                                  uint32_t month, uint32_t day) {
  return major << 26 | minor << 21 | rev << 16 | (year - 2000) << 9 | month << 5 | day;
}
inline constexpr uint32_t kVqdVersion = VqdVersionWord(1, 0, 5, 2013, 8, 7);
static_assert(kVqdVersion == 0x04051B07);

struct VqdCreateParam {
  uint32_t maxWidth;   // 80..1920, a multiple of 8
  uint32_t maxHeight;  // 80..1088
  uint32_t ability;    // detector bits, 1..7
};

// One memory block. GetMemSize fills size, alignment, space and attribute; the caller
// fills both bases before Create. 24 bytes on the 32-bit target.
struct VqdMemTab {
  uint32_t size;
  uint32_t align;  // 128
  uint32_t space;  // 3: uncached media memory
  uint32_t attr;   // 1 for block 0 (the instance), 0 for block 1 (working memory)
  uint32_t phys;
  void* virt;
};
inline constexpr uint32_t kVqdMemTabs = 2;

// Configuration types.
enum VqdConfigType : uint32_t {
  VQD_CFG_PARAM = 1,     // VqdParam, 8 bytes
  VQD_CFG_LIST = 2,      // VqdParamList, 2,052 bytes
  VQD_CFG_DEFAULT = 3,   // Set: parameters to their defaults; Get: version (VqdParam, 8)
  VQD_CFG_RESET = 4,     // Set: reset the detector state; Get: no effect
  VQD_CFG_NONE = 5,      // Set: no effect
  VQD_CFG_APPLY = 6,     // Set: validate and apply the parameters
};
inline constexpr uint32_t kVqdCfgVersion = VQD_CFG_DEFAULT;

// Parameter ids.
enum VqdParamId : uint32_t {
  VQD_P_DETECT = 1,
  VQD_P_BLUR_LEVEL = 2,
  VQD_P_LUMA_LEVEL = 3,
  VQD_P_CHROMA_LEVEL = 4,
  VQD_P_ROI_ON = 5,
  VQD_P_ROI_X = 6,
  VQD_P_ROI_Y = 7,
  VQD_P_ROI_W = 8,
  VQD_P_ROI_H = 9,
};
inline constexpr uint32_t kVqdParamCount = 9;
inline constexpr uint32_t kVqdListMax = 256;
inline constexpr uint32_t kVqdMaxLevel = 4;

struct VqdParam {
  uint32_t id;
  uint32_t value;
};
static_assert(sizeof(VqdParam) == 8);

struct VqdParamList {
  uint32_t count;  // at most 256
  VqdParam item[kVqdListMax];
};
static_assert(sizeof(VqdParamList) == 2052);

// Process input. 56 bytes on the 32-bit target, where the mapped addresses are 32-bit
// words; the PC build keeps the fields and widens the two pointers.
struct VqdImage {
  uint32_t format;  // 11: semi-planar 4:2:0, chroma pairs U, V
  uint32_t width;
  uint32_t height;
  uint32_t lumaStride;
  uint32_t chromaStride;
  uint32_t reserved0;
  uint32_t lumaPhys;
  uint32_t chromaPhys;
  uint32_t reserved1;
  const uint8_t* luma;
  const uint8_t* chroma;
  uint32_t reserved2[3];
};
inline constexpr uint32_t kVqdImageLen = sizeof(VqdImage);
static_assert(sizeof(void*) != 4 || (sizeof(VqdImage) == 56 && offsetof(VqdImage, luma) == 36 &&
                                     offsetof(VqdImage, chroma) == 40));
static_assert(sizeof(void*) != 4 || sizeof(VqdMemTab) == 24);

// Process output; 0 for a detector that is not enabled or has not yet measured.
struct VqdScore {
  uint32_t blur;
  uint32_t chroma;
  uint32_t lumaDark;
  uint32_t lumaBright;
};
static_assert(sizeof(VqdScore) == 16);
inline constexpr uint32_t kVqdScoreLen = sizeof(VqdScore);

int32_t ZEVVQD_GetMemSize(const VqdCreateParam* param, VqdMemTab tab[kVqdMemTabs]);
int32_t ZEVVQD_Create(const VqdCreateParam* param, const VqdMemTab tab[kVqdMemTabs],
                      void** handle);
int32_t ZEVVQD_SetConfig(void* handle, uint32_t type, const void* buf, uint32_t len);
int32_t ZEVVQD_GetConfig(void* handle, uint32_t type, void* buf, uint32_t len);
int32_t ZEVVQD_Process(void* handle, const VqdImage* in, uint32_t inLen, VqdScore* out,
                       uint32_t outLen);
