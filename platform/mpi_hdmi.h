// HDMI module of the media platform stand-in. On this chip every call fails with
// HI_ERR_HDMI_NOT_SUPPORT; a test switch makes the calls succeed with a given sink,
// and the open then raises one hot-plug event.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/mpi_types.h"

inline constexpr HI_S32 HI_ERR_HDMI_NOT_SUPPORT = static_cast<HI_S32>(0xA028800A);
inline constexpr HI_S32 HI_HDMI_EVENT_HOTPLUG = 16;
inline constexpr HI_S32 HI_HDMI_EVENT_NO_PLUG = 17;
inline constexpr HI_S32 HI_HDMI_VIDEO_FMT_BUTT = 35;
inline constexpr HI_S32 HI_HDMI_FORCE_HDMI = 1;

using HI_HDMI_CALLBACK = void (*)(HI_S32 event, void* pPrivateData);

struct HI_HDMI_INIT_PARA_S {
  HI_HDMI_CALLBACK pfnHdmiEventCallback;
  void* pCallBackArgs;
  HI_S32 enForceMode;
};

enum HI_HDMI_INFOFRAME_TYPE_E : HI_S32 { HI_INFOFRAME_TYPE_AVI = 0, HI_INFOFRAME_TYPE_AUDIO = 1 };

struct HI_HDMI_AVI_INFOFRAME_S {
  HI_S32 enTimingMode;
  HI_S32 enOutputType;  // 0 RGB
  HI_BOOL bActive_Infor_Present;
  HI_S32 enColorimetry;
  HI_S32 enAspectRatio;        // picture
  HI_S32 enActiveAspectRatio;  // active format
  HI_U32 rest[8];
};
struct HI_HDMI_AUD_INFOFRAME_S {
  HI_U32 u32ChannelCount;
  HI_U32 rest[8];
};
struct HI_HDMI_INFOFRAME_S {
  HI_S32 enInfoFrameType;
  HI_HDMI_AVI_INFOFRAME_S stAVIInfoFrame;
  HI_HDMI_AUD_INFOFRAME_S stAUDInfoFrame;
};

struct HI_HDMI_ATTR_S {
  HI_BOOL bEnableHdmi;
  HI_BOOL bEnableVideo;
  HI_S32 enVideoFmt;
  HI_S32 enVidOutMode;  // 0 RGB
  HI_S32 enDeepColorMode;  // 255 off
  HI_BOOL bxvYCCMode;
  HI_BOOL bEnableAudio;
  HI_U32 enSampleRate;
  HI_U32 enBitDepth;
  HI_BOOL bEnableAviInfoFrame;
  HI_BOOL bEnableAudInfoFrame;
};

struct HI_HDMI_EDID_S {
  HI_BOOL bEdidValid;
  HI_U32 u32Edidlength;
  HI_U8 u8Edid[512];
};

struct HI_HDMI_SINK_CAPABILITY_S {
  HI_BOOL bVideoFmtSupported[HI_HDMI_VIDEO_FMT_BUTT];
};

HI_S32 HI_MPI_HDMI_Init(const HI_HDMI_INIT_PARA_S* pstPara);
HI_S32 HI_MPI_HDMI_DeInit();
HI_S32 HI_MPI_HDMI_Open(HI_S32 dev);
HI_S32 HI_MPI_HDMI_Close(HI_S32 dev);
HI_S32 HI_MPI_HDMI_Start(HI_S32 dev);
HI_S32 HI_MPI_HDMI_Stop(HI_S32 dev);
HI_S32 HI_MPI_HDMI_SetInfoFrame(HI_S32 dev, const HI_HDMI_INFOFRAME_S* pstFrame);
HI_S32 HI_MPI_HDMI_GetAttr(HI_S32 dev, HI_HDMI_ATTR_S* pstAttr);
HI_S32 HI_MPI_HDMI_SetAttr(HI_S32 dev, const HI_HDMI_ATTR_S* pstAttr);
HI_S32 HI_MPI_HDMI_Force_GetEDID(HI_S32 dev, HI_HDMI_EDID_S* pstEdid);
HI_S32 HI_MPI_HDMI_GetSinkCapability(HI_S32 dev, HI_HDMI_SINK_CAPABILITY_S* pstCap);

namespace plat {
// Test switch: from now on the HDMI calls succeed; the sink has this EDID and these
// HDMI format values. The next open raises one hot-plug event on a thread of the
// module. `on` false returns to the failing platform.
void HdmiSetTestSink(bool on, const std::vector<HI_U8>& edid, const std::vector<HI_S32>& formats);
// Waits until the raised event's callback has returned (tests).
void HdmiWaitEvent();
HI_HDMI_ATTR_S HdmiAttr();
}  // namespace plat
