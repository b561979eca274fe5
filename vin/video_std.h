// The video standards (`VideoStdTable`, indexed by `vs`; the host numbers them the
// same way) and the sets of machine variants the video input branches on.
#pragma once

#include <cstdint>

struct VideoStd {
  uint32_t width;
  uint32_t height;
  uint32_t fps;
  uint32_t bHd;
  uint32_t sizeClass;  // 0 D1, 1 960H, 2 720p, 3 1080
  const char* name;
};

inline constexpr uint32_t kVideoStdCnt = 21;
inline constexpr VideoStd VideoStdTable[kVideoStdCnt] = {
    {704, 576, 25, 0, 0, "VS_NON"},         {704, 480, 30, 0, 0, "NTSC"},
    {704, 576, 25, 0, 0, "PAL"},            {960, 480, 30, 0, 1, "WD1_NTSC"},
    {960, 576, 25, 0, 1, "WD1_PAL"},        {1280, 720, 24, 1, 2, "720P_24HZ"},
    {1280, 720, 25, 1, 2, "720P_25HZ"},     {1280, 720, 30, 1, 2, "720P_30HZ"},
    {1280, 720, 50, 1, 2, "720P_50HZ"},     {1280, 720, 60, 1, 2, "720P_60HZ"},
    {1920, 1080, 25, 1, 3, "1080I_50HZ"},   {1920, 1080, 30, 1, 3, "1080I_60HZ"},
    {1920, 1080, 24, 1, 3, "1080P_24HZ"},   {1920, 1080, 25, 1, 3, "1080P_25HZ"},
    {1920, 1080, 30, 1, 3, "1080P_30HZ"},   {1920, 1080, 50, 1, 3, "1080P_50HZ"},
    {1920, 1080, 60, 1, 3, "1080P_60HZ"},   {960, 1080, 25, 1, 3, "HF1080P_25HZ"},
    {960, 1080, 30, 1, 3, "HF1080P_30HZ"},  {640, 720, 50, 1, 2, "HF720P_50HZ"},
    {640, 720, 60, 1, 2, "HF720P_60HZ"},
};

// Named standards.
inline constexpr uint32_t kVsNone = 0;
inline constexpr uint32_t kVsNtsc = 1;
inline constexpr uint32_t kVsPal = 2;
inline constexpr uint32_t kVsWd1Ntsc = 3;
inline constexpr uint32_t kVsWd1Pal = 4;
inline constexpr uint32_t kVs720p25 = 6;
inline constexpr uint32_t kVs1080p60 = 16;

// Size classes.
inline constexpr uint32_t kClassD1 = 0;
inline constexpr uint32_t kClass960H = 1;
inline constexpr uint32_t kClass720 = 2;
inline constexpr uint32_t kClass1080 = 3;

// True when `vs` names a standard; a value from a driver or the host is checked
// with this before it indexes the table.
inline constexpr bool IsValidVs(uint32_t vs) { return vs < kVideoStdCnt; }
// The entry of `vs`, or of "VS_NON" for a value outside the table.
inline constexpr const VideoStd& VideoStdOf(uint32_t vs) { return VideoStdTable[IsValidVs(vs) ? vs : kVsNone]; }

// A set of machine variants as inclusive ranges.
struct ViTypeRange {
  uint32_t first;
  uint32_t last;
};
template <unsigned N>
constexpr bool InViTypeRanges(const ViTypeRange (&set)[N], uint32_t viType) {
  for (const ViTypeRange& r : set)
    if (viType >= r.first && viType <= r.last) return true;
  return false;
}

inline constexpr ViTypeRange kHdViTypes[] = {{22, 24}, {28, 36}, {43, 48}};
inline constexpr ViTypeRange kDoubleVpssViTypes[] = {{22, 24}, {28, 36}, {43, 45}};
inline constexpr ViTypeRange kTviViTypes[] = {{46, 48}};
inline constexpr ViTypeRange kSdiViTypes[] = {{22, 22}, {31, 31}};

constexpr bool IsHdViType(uint32_t viType) { return InViTypeRanges(kHdViTypes, viType); }
constexpr bool IsDoubleVpssViType(uint32_t viType) { return InViTypeRanges(kDoubleVpssViTypes, viType); }
constexpr bool IsTviViType(uint32_t viType) { return InViTypeRanges(kTviViTypes, viType); }
constexpr bool IsSdiViType(uint32_t viType) { return InViTypeRanges(kSdiViTypes, viType); }
