/*
 * Switches the input of a channel's main VPSS group between its VI channel and a scaled port of
 * its second group. The present binding is read from the platform first, and a source of the other
 * kind is unbound before the new one is bound. Repeating a call with the same mode and port
 * therefore changes no binding. The port is shared state, so SetVpssEncPort has to run before mode
 * 1 is requested.
 */
#include "vin/vpss_prescale.h"

#include <cstdio>

#include "core/data_block.h"
#include "platform/mpi_sys.h"
#include "platform/mpi_vpss.h"
#include "vin/vi_param.h"

namespace {

uint32_t g_VpssEncPort = 0;

void PrintBind(const char* text, HI_S32 r, const MPP_CHN_S& s, const MPP_CHN_S& d) {
  PrintBindErr(text, r, s.enModId, s.s32DevId, s.s32ChnId, d.enModId, d.s32DevId, d.s32ChnId);
}

// Port 0 of the main group takes the size of what feeds it, unless it is in user mode.
void SizeMainPort0(uint32_t grp, uint32_t w, uint32_t h) {
  VPSS_CHN_MODE_S m{};
  HI_S32 r = HI_MPI_VPSS_GetChnMode(static_cast<HI_S32>(grp), 0, &m);
  if (r != HI_SUCCESS) {
    printf("%s(%d):failed with %#x!\n", "ConfigMainVpssPreScale", __LINE__, r);
    return;
  }
  // The size is written only to a port in user mode whose size differs; its other mode fields stay
  // as read.
  if (m.enChnMode != VPSS_CHN_MODE_USER || (m.u32Width == w && m.u32Height == h)) return;
  m.u32Width = w;
  m.u32Height = h;
  r = HI_MPI_VPSS_SetChnMode(static_cast<HI_S32>(grp), 0, &m);
  if (r != HI_SUCCESS) printf("%s(%d):failed with %#x!\n", "ConfigMainVpssPreScale", __LINE__, r);
}

}  // namespace

uint32_t VpssEncPort() { return g_VpssEncPort; }
// A port out of range becomes 0, so the stored value can be used as a channel number without
// another check.
void SetVpssEncPort(uint32_t port) { g_VpssEncPort = port < VPSS_MAX_CHN_NUM ? port : 0; }

void ConfigMainVpssPreScale(uint32_t chan, uint32_t mode, uint32_t w, uint32_t h) {
  if (!IsViChanInRange(chan)) return;
  ViParam& p = viParam[chan];
  const MPP_CHN_S mainIn{HI_ID_VPSS, static_cast<HI_S32>(p.mainVpssGrp), 0};
  MPP_CHN_S cur{};
  HI_S32 r = HI_MPI_SYS_GetBindbyDest(&mainIn, &cur);
  const bool bound = r == HI_SUCCESS;
  // With no known source, mode 1 still binds the second group, while the other mode skips the
  // rebinding and only sizes port 0.
  if (!bound)
    printf("<%s>HI_MPI_SYS_GetBindbyDest err!s32Ret=0x%x VpssGrp=%d\n", "ConfigMainVpssPreScale", r, p.mainVpssGrp);
  if (mode == 1) {
    if (bound && cur.enModId == HI_ID_VIU) {
      if (HI_S32 u = HI_MPI_SYS_UnBind(&cur, &mainIn); u != HI_SUCCESS) PrintBind("vi unbind to vpss", u, cur, mainIn);
    }
    const HI_S32 port = static_cast<HI_S32>(g_VpssEncPort);
    VPSS_CHN_MODE_S m{VPSS_CHN_MODE_USER, w, h, HI_FALSE, PIXEL_FORMAT_YUV_SEMIPLANAR_420};
    // The port gets its size before the bind, so the main group is not fed at the previous size.
    if (HI_S32 s = HI_MPI_VPSS_SetChnMode(static_cast<HI_S32>(p.secondVpssGrp), port, &m); s != HI_SUCCESS)
      printf("%s(%d):failed with %#x!\n", "ConfigMainVpssPreScale", __LINE__, s);
    const MPP_CHN_S src{HI_ID_VPSS, static_cast<HI_S32>(p.secondVpssGrp), port};
    // Already fed by that port: nothing to bind.
    if (!(bound && cur.enModId == src.enModId && cur.s32DevId == src.s32DevId && cur.s32ChnId == src.s32ChnId)) {
      if (HI_S32 b = HI_MPI_SYS_Bind(&src, &mainIn); b != HI_SUCCESS) PrintBind("vpss bind to vpss", b, src, mainIn);
    }
    SizeMainPort0(p.mainVpssGrp, w, h);
    return;
  }
  if (bound && cur.enModId == HI_ID_VPSS) {
    if (HI_S32 u = HI_MPI_SYS_UnBind(&cur, &mainIn); u != HI_SUCCESS) PrintBind("vpss unbind to vpss", u, cur, mainIn);
    const MPP_CHN_S vi{HI_ID_VIU, static_cast<HI_S32>(p.ViDev), static_cast<HI_S32>(p.ViChn)};
    if (HI_S32 b = HI_MPI_SYS_Bind(&vi, &mainIn); b != HI_SUCCESS) PrintBind("vi bind to vpss", b, vi, mainIn);
  }
  // The channel's own size is restored here; `w` and `h` count only in mode 1.
  SizeMainPort0(p.mainVpssGrp, p.width, p.height);
}
