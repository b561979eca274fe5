// No-signal pictures: the host's small bitmaps expanded into 704-wide semi-planar
// 4:2:0 pictures in video-buffer blocks, shown by the video input for a lost input
// and pushed into the display path of a decode channel without pictures.
#pragma once

#include <cstdint>

#include "platform/mpi_vb.h"
#include "platform/mpi_vi.h"
#include "platform/mpi_video.h"

inline constexpr uint32_t kNosignalWidth = 704;
inline constexpr uint32_t kNosignalBmpWidth = 352;
inline constexpr uint32_t kNosignalBmpRows = 80;
inline constexpr uint32_t kNosignalBmpCol = 176;  // centres the bitmap in the 704 columns

// A built picture; all zero when it could not be built (nothing shows it then).
struct NoSignalPicture {
  VB_BLK blk;
  VIDEO_FRAME_INFO_S frame;
};

extern NoSignalPicture g_NosignalImg;        // the input picture
extern NoSignalPicture g_DecNosignalImg[2];  // decode-channel pictures of types 1 and 2

// Writes the picture of `height` rows (at least 80, even) from the host bitmap `bmp`
// into the 704-wide planes `luma` and `chroma`.
void ExpandNosignalBitmap(const uint8_t* bmp, uint32_t height, uint8_t* luma, uint8_t* chroma);
// Gets a block from the common pools of `zone` (null: the default zone), expands
// `bmp` into it and describes it in `pic`; -1 (and `pic` all zero) without a block.
int32_t BuildNosignalPicture(const uint8_t* bmp, uint32_t height, HI_S32 field, const char* zone,
                             NoSignalPicture* pic);
// The user-picture record of the input picture, for the video input.
VI_USERPIC_ATTR_S NosignalUserPic();

// Pushes `pic` into VPSS group `vpssGrp` when that group feeds decode channel
// `chan`'s window on display `disp` (0..2); 0, or the failing call's code.
int32_t setIpcimg(uint32_t chan, const NoSignalPicture* pic, uint32_t vpssGrp, uint32_t disp);
// Pushes `pic` to every display that shows decode channel `chan`.
int32_t ShowDecNosignalImg(uint32_t chan, const NoSignalPicture* pic);

// Where a decode channel is shown: the displays (bit k: display k), and per display
// its VO channel and the VPSS group that feeds that window.
struct DecDispLink {
  uint32_t dispMask;
  uint32_t voChn[3];
  uint32_t vpssGrp[3];
};
// The decoding subsystem's answer for `chan`; false when the channel is unknown.
bool GetDecDispLink(uint32_t chan, DecDispLink* link);
