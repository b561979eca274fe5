// The compositor of the VO stand-in: draws what a device shows, on demand only
// (screenshot, zero channel, cascade): each enabled channel's source picture scaled
// into its rectangle, the PIP channels above, then the graphics layers bound to the
// device by their alpha, origin and pan.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fb_dev.h"
#include "platform/mpi_video.h"

namespace plat {

// Draws device `dev` into `screen` (semi-planar 4:2:0 of the device's screen size).
void VoComposeScreen(int32_t dev, const VIDEO_FRAME_S& screen);
// Blends `h` lines of `w` ARGB1555 pixels (`lineBytes` apart) onto the screen at
// `origin`: pixel alpha by the alpha bit, times the global alpha with the channel on.
void BlendArgbLayer(const uint8_t* pixels, uint32_t lineBytes, uint32_t w, uint32_t h, const HIFB_ALPHA_S& alpha,
                    const HIFB_POINT_S& origin, const VIDEO_FRAME_S& screen);
// ARGB1555 to BT.601 limited-range Y, U, V.
void Argb1555ToYuv(uint16_t p, uint8_t* y, uint8_t* u, uint8_t* v);
// Composes device `dev` and writes it as an RGB PNG to `path`; false on failure.
bool VoWriteScreenshot(int32_t dev, const std::string& path, uint32_t* pWidth, uint32_t* pHeight);
// Answers the screenshot requests in the file `req` ($DSPMEDIA_RUN/chip<N>.screen.req):
// each line "dev=<voDev> path=<file>"; the file is taken (renamed) before it is read.
void VoPollScreenRequests(const std::string& req);
// Starts the thread that polls for requests (once; the first enabled device calls it).
void VoStartScreenPoll();

}  // namespace plat
