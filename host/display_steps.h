// Script steps of the displays: the host's GUI, the mouse cursor and screenshots.
//
//   gui DISP PNG [X Y] [chip=N]      the PNG (from the script's folder) into the GUI
//                                    surface of display DISP at (X, Y), as ARGB1555;
//                                    pixels with alpha below 128 are transparent
//   cursor SHAPE X Y [chip=N]        cursorShape, cursorX, cursorY of DspInitPara
//   screenshot [disp=D] [name=N] [chip=N]
//                                    a PNG of display D (default 0) into
//                                    OUT/chip<N>/screens/<name>.png
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/wire/dsp_init_para.h"
#include "host/host_ctx.h"
#include "host/json_out.h"
#include "host/run_steps.h"

struct ScriptStep;

// True for the first word of a display step.
bool IsDisplayStep(const std::string& word);
// Checks a display step's words (the first one included); "" or why it is bad.
std::string CheckDisplayStep(const std::vector<std::string>& words);
// Runs a display step on one chip; false (an error of the run) when it failed.
bool RunDisplayStep(const HostCtx& ctx, const RunChip& chip, const ScriptStep& s);
// Fills cursor shape 0 with the built-in arrow (black outline, white inside).
void FillArrowCursor(uint8_t* shape);
// PNG pixels (RGBA) to ARGB1555: alpha below 128 sets the transparency bit.
uint16_t RgbaToArgb1555(const uint8_t* rgba);
// The GUI surface of display `disp`, and the VO device it is shown on.
uint32_t GuiSurfaceOfDisp(const DspInitPara& dip, uint32_t disp);
uint32_t VoDevOfDisp(const DspInitPara& dip, uint32_t disp);
// With --screenshot-every: a screenshot of display 0 of each first chip when due.
void PeriodicScreenshots(const HostCtx& ctx, const std::vector<RunChip>& chips);
// "screenshots" of a chip's summary.
Json ScreenshotsJson(uint32_t chip);
