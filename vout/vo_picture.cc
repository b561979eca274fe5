// Picture settings of the displays: picture modes (202) and the CVBS brightness (158).
#include <cstdio>

#include "core/dsp_init_para.h"
#include "core/host_cmd.h"
#include "vout/disp_chan.h"
#include "vout/vout_cmds.h"

namespace {

struct PictureMode {
  const char* name;
  uint32_t luma, contrast, hue, saturation, gain;
};
constexpr PictureMode kPictureModes[] = {
    {"standard", 40, 50, 50, 60, 20},
    {"bright", 60, 50, 50, 45, 10},
    {"soft", 45, 50, 50, 45, 10},
    {"glaring", 50, 50, 50, 60, 25},
};
constexpr PictureMode kPictureModeDefault = {"default", 50, 50, 50, 50, 10};
constexpr HI_S32 kGfxCscMatrix = 5;
constexpr uint32_t kCvbsDisp = 2;

}  // namespace

// Puts the colours of the mode into the display's CSC record and sends them to the device, then
// sets the VGA output. Displays that are not served, such as display 1 with dispMode 4, are
// answered with OK and left unchanged.
int32_t HostSetVoPictureMode(uint32_t disp, uint32_t* pParam, uint8_t*) {
  const uint32_t served = g_pDspInitPara->dispMode > 3 ? 1 : 2;
  if (disp >= served) return HOST_CMD_OK;
  const uint32_t mode = *pParam;
  // Modes 0 to 3 index the table and anything above takes the default row. The bound must grow
  // with the table, or a new row is never reached.
  const PictureMode& m = mode < 4 ? kPictureModes[mode] : kPictureModeDefault;
  // Written into the shared record rather than a local copy, because ReConfigVo sends this record
  // again after it restarts the device.
  VO_CSC_S& c = g_DispCsc[disp];
  c.u32Luma = m.luma;
  c.u32Contrast = m.contrast;
  c.u32Hue = m.hue;
  c.u32Satuature = m.saturation;
  const HI_S32 dev = static_cast<HI_S32>(g_DispChanParam[disp].voDev);
  HI_MPI_VO_SetDevCSC(dev, &c);
  VO_VGA_PARAM_S vga{};
  // Read first so that fields not set below keep their values. The four colour values are held at
  // 50; of the picture mode only the gain goes into the VGA output.
  HI_MPI_VO_GetVgaParam(dev, &vga);
  vga.u32Luma = vga.u32Contrast = vga.u32Hue = vga.u32Satuature = 50;
  vga.u32Gain = m.gain;
  if (mode == 1)
    printf("chan = %d,voDev=%d bright: u32Luma = %d, u32Contrast = %d, u32Satuature = %d, u32Hue = %d, u32Gain = %d\n",
           disp, dev, vga.u32Luma, vga.u32Contrast, vga.u32Satuature, vga.u32Hue, vga.u32Gain);
  else
    printf("chan = %d voDev=%d %s: u32Luma = %d, u32Contrast = %d, u32Satuature = %d, u32Hue = %d, u32Gain = %d\n",
           disp, dev, m.name, vga.u32Luma, vga.u32Contrast, vga.u32Satuature, vga.u32Hue, vga.u32Gain);
  HI_MPI_VO_SetVgaParam(dev, &vga);
  return HOST_CMD_OK;
}

int32_t HostSetVoBrightness(uint32_t disp, uint32_t* pParam, uint8_t*) {
  if (disp != kCvbsDisp) return HOST_CMD_BAD_CHAN;
  const uint32_t bri = *pParam;
  // Valid values are 0 to 100. The value is unsigned, so a negative number from the host arrives
  // as a very large one and is refused too.
  if (bri > 100) {
    printf("HostSetVoBrightness bri=%d,param=%d\n", bri, bri);
    return HOST_CMD_BAD_PARAM;
  }
  DispChanParam& rec = g_DispChanParam[kCvbsDisp];
  VO_CSC_S& c = g_DispCsc[kCvbsDisp];
  // Kept in the display's record, so a later change of the CVBS standard applies the same
  // brightness again.
  c.u32Luma = bri;
  const HI_S32 dev = static_cast<HI_S32>(rec.voDev);
  if (HI_S32 r = HI_MPI_VO_SetDevCSC(dev, &c)) {
    printf("HI_MPI_VO_SetDevCSC %d failed with %#x !\n", dev, r);
    printf("HostSetVoBrightness bri=%d,param=%d\n", bri, bri);
    return -1;
  }
  // The menu layer gets the same colours with a different matrix. The copy keeps that matrix out
  // of the display's own record.
  VO_CSC_S g = c;
  g.enCscMatrix = kGfxCscMatrix;
  if (HI_S32 r = HI_MPI_VO_SetGfxLayerCSC(static_cast<HI_S32>(rec.menuLayer), &g)) {
    printf("enCscMatrix = %d u32Contrast=%d u32Hue=%d u32Luma=%d u32Satuature=%d\n", g.enCscMatrix, g.u32Contrast,
           g.u32Hue, g.u32Luma, g.u32Satuature);
    printf("HI_MPI_VO_SetGfxLayerCSC %d failed with %#x !\n", dev, r);
    printf("HostSetVoBrightness bri=%d,param=%d\n", bri, bri);
    return -1;
  }
  return HOST_CMD_OK;
}
