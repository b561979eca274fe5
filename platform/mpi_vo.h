// VO module of the media platform stand-in, as far as the live-preview binding uses
// it: devices with their channels, each channel's enable state, attributes, field
// mode, frame rate and zoom-in window. A channel is also a bind endpoint
// {HI_ID_VOU, device, channel} of the SYS bind graph.
#pragma once

#include "platform/mpi_sys.h"
#include "platform/mpi_video.h"

inline constexpr HI_S32 HI_ERR_VO_INVALID_DEVID = static_cast<HI_S32>(0xA00F8001);
inline constexpr HI_S32 HI_ERR_VO_INVALID_CHNID = static_cast<HI_S32>(0xA00F8002);
inline constexpr HI_S32 HI_ERR_VO_NULL_PTR = static_cast<HI_S32>(0xA00F8006);
inline constexpr HI_S32 HI_ERR_VO_BUSY = static_cast<HI_S32>(0xA00F8012);
inline constexpr HI_S32 VO_MAX_DEV_NUM = 10;
inline constexpr HI_S32 VO_MAX_CHN_NUM = 36;

enum VO_FIELD_E : HI_S32 { VO_FIELD_TOP = 0, VO_FIELD_BOTTOM = 1, VO_FIELD_BOTH = 2 };

struct VO_CHN_ATTR_S {
  HI_U32 u32Priority;  // 1 for a picture-in-picture window
  RECT_S stRect;
  HI_BOOL bDeflicker;
};

struct VO_ZOOM_ATTR_S {
  HI_S32 enZoomType;  // 0 a rectangle
  RECT_S stZoomRect;
};

HI_S32 HI_MPI_VO_SetChnAttr(HI_S32 VoDev, HI_S32 VoChn, const VO_CHN_ATTR_S* pstAttr);
HI_S32 HI_MPI_VO_GetChnAttr(HI_S32 VoDev, HI_S32 VoChn, VO_CHN_ATTR_S* pstAttr);
HI_S32 HI_MPI_VO_EnableChn(HI_S32 VoDev, HI_S32 VoChn);
HI_S32 HI_MPI_VO_DisableChn(HI_S32 VoDev, HI_S32 VoChn);
HI_S32 HI_MPI_VO_SetChnField(HI_S32 VoDev, HI_S32 VoChn, HI_S32 enField);
HI_S32 HI_MPI_VO_SetChnFrameRate(HI_S32 VoDev, HI_S32 VoChn, HI_S32 s32FrameRate);
HI_S32 HI_MPI_VO_SetZoomInWindow(HI_S32 VoDev, HI_S32 VoChn, const VO_ZOOM_ATTR_S* pstZoom);

// The picture a device shows, as one semi-planar 4:2:0 frame of the device's screen
// size; its time stamp is that of the display frame it belongs to, so a caller that
// asks again within one frame interval gets the same stamp. Each frame taken must
// be released; a device holds at most three.
HI_S32 HI_MPI_VO_GetScreenFrame(HI_S32 VoDev, VIDEO_FRAME_INFO_S* pstFrame);
HI_S32 HI_MPI_VO_ReleaseScreenFrame(HI_S32 VoDev, const VIDEO_FRAME_INFO_S* pstFrame);

namespace plat {
struct VoChnView {
  bool enabled;
  VO_CHN_ATTR_S attr;
  HI_S32 field;
  HI_S32 frameRate;
  VO_ZOOM_ATTR_S zoom;
  HI_S32 posX, posY;  // display position (SetChnDispPos)
};
// The state of one channel (tests); false outside the module's range.
bool VoChnState(HI_S32 dev, HI_S32 chn, VoChnView* out);
void VoReset();
// The screen of a device: size and frame rate (720 x 576 at 25 until set); frames
// still held from before become invalid. Until the compositor draws the windows, a
// screen shows the moving pattern of the VI pictures with the device number in place
// of the channel.
bool VoSetScreen(HI_S32 dev, HI_U32 width, HI_U32 height, HI_U32 fps);
}  // namespace plat
