// The wire form of the initialisation parameters (`SlaveInitPara`, 314,252 bytes,
// little-endian words): where each part lies in the block.
#pragma once

#include <cstdint>

namespace slave_init {

inline constexpr uint32_t kSize = 314252;
inline constexpr uint32_t kPieces = 78;  // 77 of 4,064 bytes and one of 1,324

inline constexpr uint32_t kChanParam = 0;        // 42,240 bytes
inline constexpr uint32_t kChanParamLen = 42240;
inline constexpr uint32_t kFontArea = 42240;     // GB2312 glyphs, 264,376 bytes
inline constexpr uint32_t kFontAreaLen = 264376;
inline constexpr uint32_t kAsciiFont = 309856;   // 8 x 16 glyphs, 4,096 bytes
inline constexpr uint32_t kAsciiFontLen = 4096;
inline constexpr uint32_t kWord0 = 313952;
inline constexpr uint32_t kViType = 313960;
inline constexpr uint32_t kAiType = 313964;
inline constexpr uint32_t kEncChanCnt = 313968;
inline constexpr uint32_t kDispChanCnt = 313972;
inline constexpr uint32_t kWord116 = 313976;
inline constexpr uint32_t kBoardType = 313980;
inline constexpr uint32_t kBoardTypeEx = 313984;
inline constexpr uint32_t kVideoStd = 313988;
inline constexpr uint32_t kSender111a = 313996;  // 111, written by the sender
inline constexpr uint32_t kSender111b = 314000;
inline constexpr uint32_t kDeviceInfo = 314028;  // one byte
inline constexpr uint32_t kStreamBlock = 314032; // 76 bytes
inline constexpr uint32_t kStreamBlockLen = 76;
inline constexpr uint32_t kPacketType = kStreamBlock + 8;
inline constexpr uint32_t kSubPacketType = kStreamBlock + 12;
inline constexpr uint32_t kTalkBackType = kStreamBlock + 44;
inline constexpr uint32_t kMaxD1EncChns = 314108;
inline constexpr uint32_t kArmNeedBufLen = 314112;
inline constexpr uint32_t kNetOsdType = 314116;
inline constexpr uint32_t kDspIdx = 314120;
inline constexpr uint32_t kArmBufAddr = 314124;
inline constexpr uint32_t kDispMode = 314136;
inline constexpr uint32_t kSevenWords = 314140;  // a word, bDvs, support720, a word, audioChanCnt, audioAdType, a word
inline constexpr uint32_t kBDvs = kSevenWords + 4;
inline constexpr uint32_t kSupport720 = kSevenWords + 8;
inline constexpr uint32_t kAudioChanCnt = kSevenWords + 16;
inline constexpr uint32_t kAudioAdType = kSevenWords + 20;
inline constexpr uint32_t kReserved = 314180;    // 18 words
inline constexpr uint32_t kReservedWords = 18;

static_assert(kReserved + 4 * kReservedWords == kSize);
static_assert(kAsciiFont + kAsciiFontLen == kWord0);

}  // namespace slave_init
