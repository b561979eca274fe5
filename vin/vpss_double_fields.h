// The per-display preview words of viParam that the double-VPSS plan reads and
// moves, in one place: the chosen preview group and the current preview source
// (0 main group, 1 second group, 2 closed; start-up writes 2) and the preview port.
#pragma once

#include <cstdint>

#include "platform/mpi_sys.h"
#include "vin/vi_param.h"

inline constexpr uint32_t kPrevMain = 0;
inline constexpr uint32_t kPrevSecond = 1;
inline constexpr uint32_t kPrevClosed = 2;
inline constexpr uint32_t kHdPrevDisps = 2;  // displays 0 and 1 carry the HD previews

inline uint32_t ChosenPrevGrp(const ViParam& p, uint32_t d) { return p.dispPathState[d]; }
inline uint32_t& CurPrevSrc(ViParam& p, uint32_t d) { return p.secondPathState[d]; }
inline uint32_t PrevPort(const ViParam& p, uint32_t d) { return p.prevPort[d]; }

inline MPP_CHN_S VpssPortChn(uint32_t grp, uint32_t port) {
  return {HI_ID_VPSS, static_cast<HI_S32>(grp), static_cast<HI_S32>(port)};
}
