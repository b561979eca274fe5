// Format-code maps of the decoder chips: chip format code to video standard.
#pragma once

#include <cstdint>

// Lookup tables from a chip's format code to a video standard number; several codes may give one
// standard, as 4 and 8 both give 7 in Tp2802NormMap.
struct NormCode {
  uint8_t code;
  uint8_t vs;
};

inline constexpr NormCode Tp2802NormMap[] = {{0, 9}, {1, 8}, {4, 7}, {5, 6}, {2, 14}, {3, 13}, {8, 7}, {9, 6}};

// Holds two independent pairs, so a search tests both: code 11 matches only codeB of {10, 2, 11,
// 1} and gives 1.
struct NormRow {
  uint8_t codeA, vsA, codeB, vsB;
};
inline constexpr NormRow Tp2823NormMap[] = {{0, 9, 1, 8},    {4, 7, 5, 6},    {2, 14, 3, 13},
                                            {8, 7, 9, 6},    {10, 2, 11, 1},  {12, 4, 13, 3},
                                            {14, 4, 15, 3},  {19, 17, 18, 18}, {17, 19, 16, 20}};

inline constexpr NormCode Nvp6124NormMap[] = {{16, 9}, {32, 8}, {4, 7}, {8, 6}, {64, 14}, {128, 13}, {2, 4}, {1, 3}};

inline constexpr NormCode Cx25930FormatMap[] = {{1, 1},   {2, 2},   {3, 9},   {4, 8},   {5, 7},   {6, 6},   {7, 5},
                                                {8, 11},  {9, 10},  {10, 14}, {11, 13}, {12, 12}, {13, 9},  {14, 7},
                                                {15, 6},  {16, 11}, {17, 14}, {18, 13}, {19, 16}, {20, 15}, {21, 16}};

// Appears as no vs above, so it cannot be mistaken for a standard.
inline constexpr uint32_t kNoNorm = 255;
