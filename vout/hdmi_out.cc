// HDMI output and the HDMI transmitter. The chip's HDMI fails every call; the code
// then only prints and the VGA output goes on.
#include "vout/hdmi_out.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "core/dsp_init_para.h"
#include "platform/dev.h"
#include "platform/mpi_hdmi.h"
#include "platform/mpi_sys_reg.h"
#include "platform/mpi_vo_dev.h"
#include "vout/disp_chan.h"
#include "vout/vo_reconfig.h"

// The kind of the connected sink as last judged from its EDID. HdmiEventCallback sets it and
// SetAttrAndStart reads it; until an EDID has been read it is unknown and the output runs as HDMI.
int32_t bDVIMode = kHdmiKindUnknown;

namespace {

struct SyncFmt {
  HI_S32 sync, fmt;
};
constexpr SyncFmt kSyncFmt[] = {{0, 11}, {1, 14}, {2, 4},   {3, 3},   {4, 2},   {5, 8},   {6, 7},
                                {7, 6},  {8, 5},  {9, 1},   {10, 0},  {11, 9},  {12, 10}, {13, 20},
                                {14, 21}, {15, 24}, {16, 25}, {17, 26}, {18, 23}};

struct FmtSize {
  uint16_t w, h;
};
// Sizes of the HDMI format values 0 to 34.
constexpr FmtSize kFmtSize[HI_HDMI_VIDEO_FMT_BUTT] = {
    {1920, 1080}, {1920, 1080}, {1920, 1080}, {1920, 1080}, {1920, 1080}, {1920, 1080}, {1920, 1080},
    {1280, 720},  {1280, 720},  {704, 576},   {704, 480},   {704, 576},   {704, 576},   {704, 576},
    {704, 480},   {704, 480},   {704, 480},   {704, 576},   {704, 576},   {640, 480},   {800, 600},
    {1024, 768},  {1280, 720},  {1280, 800},  {1280, 1024}, {1366, 768},  {1440, 900},  {1440, 900},
    {1600, 900},  {1600, 1200}, {1680, 1050}, {1920, 1080}, {1920, 1200}, {2048, 1152}, {1024, 768},
};

// 1024 x 768 in the packing of GetHdmiMaxResolution, 4195072; reported when the sink gives no
// usable format.
constexpr uint32_t kUnknownMaxRes = 1024 * 4096 + 768;
constexpr HI_S32 kAspect4to3 = 1, kAspect16to9 = 2;

struct HdmiTiming {
  HI_S32 timing, aspect;
};
// The timings share their numbers with kFmtSize: 21 is 1024 x 768, 24 is 1280 x 1024, 7 is 1280 x
// 720 and 0 is 1920 x 1080. A mode without a case gets 0.
HdmiTiming TimingOfVgaMode(uint32_t mode) {
  switch (mode) {
    case 103:
      return {21, kAspect4to3};
    case 105:
      return {24, kAspect4to3};
    case 107:
      return {7, kAspect16to9};
    default:
      return {0, kAspect16to9};
  }
}

void SendInfoFrames(const HdmiTiming& t) {
  HI_HDMI_INFOFRAME_S f{};
  f.enInfoFrameType = HI_INFOFRAME_TYPE_AVI;
  f.stAVIInfoFrame.enTimingMode = t.timing;
  f.stAVIInfoFrame.enOutputType = 0;
  f.stAVIInfoFrame.bActive_Infor_Present = HI_TRUE;
  f.stAVIInfoFrame.enColorimetry = 2;
  f.stAVIInfoFrame.enAspectRatio = t.aspect;
  f.stAVIInfoFrame.enActiveAspectRatio = t.aspect;
  if (HI_S32 r = HI_MPI_HDMI_SetInfoFrame(0, &f)) printf("HI_MPI_HDMI_SetInfoFrame err = %#x\n", r);
  printf("enTimingMode=%d enOutputType=%d enAspectRatio=%d enAspectRatio=%d\n", t.timing, 0, t.aspect, t.aspect);
  HI_HDMI_INFOFRAME_S a{};
  a.enInfoFrameType = HI_INFOFRAME_TYPE_AUDIO;
  a.stAUDInfoFrame.u32ChannelCount = 2;
  if (HI_S32 r = HI_MPI_HDMI_SetInfoFrame(0, &a)) printf("HI_MPI_HDMI_SetInfoFrame err = %#x\n", r);
}

void SetAttrAndStart(const HdmiTiming& t) {
  HI_HDMI_ATTR_S attr{};
  // The attributes are read first, so fields not set below keep the driver's values.
  if (HI_S32 r = HI_MPI_HDMI_GetAttr(0, &attr)) printf("HI_MPI_HDMI_GetInfoFrame err = %#x\n", r);
  attr.bEnableVideo = HI_TRUE;
  attr.enVideoFmt = t.timing;
  attr.enVidOutMode = 0;
  attr.enDeepColorMode = 255;
  attr.enSampleRate = 32000;
  attr.enBitDepth = 16;
  // Only a sink known to be DVI loses HDMI mode, and with it audio and both info frames; an
  // unknown one is treated as HDMI.
  const HI_BOOL hdmi = bDVIMode == kHdmiKindDvi ? HI_FALSE : HI_TRUE;
  attr.bEnableHdmi = attr.bEnableAudio = attr.bEnableAviInfoFrame = attr.bEnableAudInfoFrame = hdmi;
  printf(hdmi ? "HDMI is In bHdmiMode\n" : "HDMI is In bDVIMode\n");
  if (HI_S32 r = HI_MPI_HDMI_SetAttr(0, &attr)) printf("HI_MPI_HDMI_SetAttr err = %#x\n", r);
  if (HI_S32 r = HI_MPI_HDMI_Start(0)) printf("HI_MPI_HDMI_Start err = %#x\n", r);
}

}  // namespace

void StartHdmi() {
  printf("-----------start hdmi ----------------------------------\n");
  HI_HDMI_INIT_PARA_S init{};
  init.pfnHdmiEventCallback = HdmiEventCallback;
  init.pCallBackArgs = nullptr;
  init.enForceMode = HI_HDMI_FORCE_HDMI;
  if (HI_S32 r = HI_MPI_HDMI_Init(&init)) printf("HI_MPI_HDMI_Init err = %#x\n", r);
  if (HI_S32 r = HI_MPI_HDMI_Open(0)) printf("HI_MPI_HDMI_Open err = %#x\n", r);
}

void stopHDMI() {
  printf("stopHDMI!\n");
  // The device is stopped and closed before the library is shut down, the reverse of Init, Open
  // and Start.
  HI_MPI_HDMI_Stop(0);
  HI_MPI_HDMI_Close(0);
  HI_MPI_HDMI_DeInit();
}

// On false *pFmt is left as it was, so the result must be tested before the format is used.
bool VoSyncToHdmiFmt(HI_S32 sync, HI_S32* pFmt) {
  for (const SyncFmt& e : kSyncFmt) {
    if (e.sync == sync) {
      *pFmt = e.fmt;
      return true;
    }
  }
  printf("Unkonw VO_INTF_SYNC_E value!\n");
  return false;
}

// On a hot-plug this starts the output with the kind known so far, then reads the EDID and
// reconfigures the VO if the kind is new. The first plug therefore starts as HDMI and is set up
// again once the EDID tells the kind.
void HdmiEventCallback(HI_S32 event, void*) {
  const DspInitPara& p = *g_pDspInitPara;
  const uint32_t disp = (p.dispMode > 3 || p.viType == 44 || p.viType == 45) ? 0 : 1;
  // Held to the end, so ReConfigVo runs with this display's mutex already locked.
  std::lock_guard<OsalMutex> g(g_DispMutex[disp]);
  printf("orgHdmiVoChanIdx %d\n", disp);
  const HdmiTiming t = TimingOfVgaMode(p.vgaMode[disp]);
  if (event != HI_HDMI_EVENT_HOTPLUG) {
    printf("NO_HI_HDMI_EVENT_HOTPLUG!!!\n");
    return;
  }
  printf("event is HI_HDMI_EVENT_HOTPLUG!!!\n");
  SendInfoFrames(t);
  SetAttrAndStart(t);
  HI_HDMI_EDID_S edid{};
  const HI_S32 r = HI_MPI_HDMI_Force_GetEDID(0, &edid);
  if (r != HI_SUCCESS) {
    HI_U32 reg = 0;
    // The register is read only to be printed with the error; its address depends on viType.
    const HI_U32 addr = (p.viType == 10 || p.viType == 11) ? 0x201F0024 : 0x205D0024;
    HI_MPI_SYS_GetReg(addr, &reg);
    printf("2 HI_MPI_HDMI_Force_GetEDID err s32ret = %#x, R(0x%x) = 0x%x\n", r, addr, reg);
  } else {
    printf("u8Edid[125] = %d,u8Edid[126] = %d,u8Edid[127] = %d,u8Edid[128] = %d,bDVIMode = %d\n", edid.u8Edid[125],
           edid.u8Edid[126], edid.u8Edid[127], edid.u8Edid[128], bDVIMode);
  }
  // Success alone is not enough: an EDID starts with 00 FF FF FF, so four zero bytes mean that no
  // data came.
  const bool haveData = r == HI_SUCCESS && (edid.u8Edid[0] | edid.u8Edid[1] | edid.u8Edid[2] | edid.u8Edid[3]);
  if (haveData) {
    // Byte 126 of an EDID counts its extension blocks; a sink without them is taken as DVI.
    const int32_t kind = edid.u8Edid[126] != 0 ? kHdmiKindHdmi : kHdmiKindDvi;
    if (bDVIMode == kHdmiKindUnknown) {
      printf(kind == kHdmiKindHdmi ? "HDMI mode int\n" : "DVI mode int\n");
    } else if (bDVIMode == kind) {
      // The kind is unchanged, so the VO needs no new set-up. The largest format is still read
      // again, as it may be a different sink.
      GetHdmiMaxResolution();
      return;
    } else {
      printf(kind == kHdmiKindHdmi ? "DVI  mode change to HDMI\n" : "HDMI mode change to DVI\n");
    }
    // Stored before ReConfigVo, so code that reads the kind during the new set-up sees the current
    // one.
    bDVIMode = kind;
    ReConfigVo(disp, p.vgaMode[disp], 1);
  }
  GetHdmiMaxResolution();
}

uint32_t GetHdmiMaxResolution() {
  printf(" ..[%s]start...\n", "GetHdmiMaxResolution");
  usleep(200 * 1000);
  HI_HDMI_SINK_CAPABILITY_S cap{};
  const HI_S32 r = HI_MPI_HDMI_GetSinkCapability(0, &cap);
  if (r != HI_SUCCESS) printf("HI_MPI_HDMI_GetSinkCapability err!sRet:%#x\n", r);
  uint32_t w = 0, h = 0;
  // After a failed call the loop is skipped, w and h stay 0 and the fallback below is used.
  for (int32_t f = 0; r == HI_SUCCESS && f < HI_HDMI_VIDEO_FMT_BUTT; ++f) {
    if (!cap.bVideoFmtSupported[f]) continue;
    printf(" [%d] bVideoFmtSupported:%d, w:%d h:%d\n", f, cap.bVideoFmtSupported[f], kFmtSize[f].w, kFmtSize[f].h);
    // Among equal sizes the first format stays. Format 34 is taken whatever its area.
    if (f == 34 || kFmtSize[f].w * kFmtSize[f].h > w * h) {
      w = kFmtSize[f].w;
      h = kFmtSize[f].h;
    }
  }
  // The height takes the low 12 bits: 1920 x 1080 gives 1920 * 4096 + 1080 = 7865400. A width
  // above 2048 or a height above 1200 gives the fallback.
  const uint32_t res = (r == HI_SUCCESS && w && w <= 2048 && h <= 1200) ? w * 4096 + h : kUnknownMaxRes;
  printf("hdmi max_resolution w:%d h:%d\n ", res >> 12, res & 0xFFF);
  g_pDspInitPara->hdmiMaxResolution = res;
  return res;
}

int32_t SII9024_GetVoMode(uint32_t vgaMode) {
  // 117 has no transmitter mode, while 118 and 119 give 17 and 18.
  if ((vgaMode >= 101 && vgaMode <= 116) || vgaMode == 118 || vgaMode == 119)
    return static_cast<int32_t>(vgaMode - 101);
  printf("funs %s vgaMode=%d error\n", "SII9024_GetVoMode", vgaMode);
  return -1;
}

int32_t SII9024_Init(int32_t fd, uint32_t w1, uint32_t w2, uint32_t vgaMode) {
  const int32_t mode = SII9024_GetVoMode(vgaMode);
  // A mode without a number is refused before the device is touched.
  if (mode < 0) {
    printf("func %s line %d voMode %d SII9024_GetVoMode error\n", "SII9024_Init", __LINE__, vgaMode);
    return -1;
  }
  Sii9024InitRec rec{w1, w2, static_cast<uint32_t>(mode), 0};
  if (DevIoctl(fd, kSii9024InitReq, &rec) < 0) {
    printf("func %s line %d SII9024 INIT error\n", "SII9024_Init", __LINE__);
    return -1;
  }
  return 0;
}
