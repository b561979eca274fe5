// What the system start uses of the video analysis services.
#pragma once

#include <cstdint>

int32_t InitNosignalImg();
int32_t InitDecNosignalImg();
int32_t InitVideoDetect();
// Sets up the analysis service with `vcaChanNum` channels (0 to 2); 0 or an error.
int32_t InitAnalyseParam(uint32_t vcaChanNum);
