// VPSS groups of the system: creation and start (`InitVpss`, `CreateVpssGrp`), the
// group parameter sets and the noise-filter level.
#pragma once

#include <cstdint>

#include "platform/mpi_vpss.h"

// The set-up record every creator of a group fills: five channel switches, then the
// group attributes as the platform takes them.
struct VpssGrpCfg {
  uint32_t chnEnable[VPSS_MAX_CHN_NUM];
  VPSS_GRP_ATTR_S grpAttr;
};

// The group numbers the system asks for.
inline constexpr uint32_t kVpssCascadeGrp = 80;  // cascade and zero-channel picture
inline constexpr uint32_t kVpssSnapGrp = 81;
inline constexpr uint32_t kVpssZeroEncGrp = 82;
inline constexpr uint32_t kVpssVideoCascadeGrp = 85;  // + display
inline constexpr uint32_t kVpssCascadePreviewGrps[] = {87, 88, 89, 90};
inline constexpr uint32_t kVpssDleDenoiseGrp = 96;
inline constexpr uint32_t kVpssPcivGrp = 100;  // + PCIV channel
inline constexpr uint32_t kVpssFaceGrp = 110;  // + face-detection channel

// The group attributes of the start-up blocks: IE, NR and histogram on, de-interlace
// automatic, DR and DB off.
VpssGrpCfg VpssDefaultCfg(uint32_t firstChn, uint32_t lastChn, uint32_t maxW, uint32_t maxH);

int32_t InitVpss(uint32_t grp, const VpssGrpCfg* cfg);
int32_t CreateVpssGrp(uint32_t grp, uint32_t type, int32_t pixFmt);
void ResetVpss(uint32_t grp);
void ResetMainVpss(uint32_t chan);
// The general parameter set of this variant, written after every group creation.
int32_t WriteVpssGrpParam(uint32_t grp);
int32_t SetDenoiseLevel(uint32_t chan, uint32_t level);
int32_t SetDleFrmDenoise(uint32_t level);
// Forgets the group SetDleFrmDenoise took (tests).
void ResetDleFrmDenoiseGrp();
