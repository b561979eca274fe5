// The numeric settings of a board profile and where each one goes: a word (or the
// one byte) of the SlaveInitPara wire block, or a field of DspInitPara that the wire
// does not carry and the host writes into the chip's shared block before the start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/wire/dsp_init_para.h"
#include "core/wire/slave_init_para.h"

enum ProfileFieldDest : uint8_t {
  kFieldWire = 0,      // offset into SlaveInitPara
  kFieldPrefill = 1,   // offset into DspInitPara
};

struct ProfileField {
  std::string_view key;
  ProfileFieldDest dest;
  uint32_t offset;
  uint8_t width;  // bytes: 4, or 1 for device_info
};

inline constexpr ProfileField kProfileFields[] = {
    {"word0", kFieldWire, slave_init::kWord0, 4},
    {"viType", kFieldWire, slave_init::kViType, 4},
    {"aiType", kFieldWire, slave_init::kAiType, 4},
    {"encChanCnt", kFieldWire, slave_init::kEncChanCnt, 4},
    {"dispChanCnt", kFieldWire, slave_init::kDispChanCnt, 4},
    {"word116", kFieldWire, slave_init::kWord116, 4},
    {"boardType", kFieldWire, slave_init::kBoardType, 4},
    {"boardTypeEx", kFieldWire, slave_init::kBoardTypeEx, 4},
    {"videoStd", kFieldWire, slave_init::kVideoStd, 4},
    {"device_info", kFieldWire, slave_init::kDeviceInfo, 1},
    {"packetType", kFieldWire, slave_init::kPacketType, 4},
    {"subPacketType", kFieldWire, slave_init::kSubPacketType, 4},
    {"talkBackType", kFieldWire, slave_init::kTalkBackType, 4},
    {"maxD1EncChns", kFieldWire, slave_init::kMaxD1EncChns, 4},
    {"armNeedBufLen", kFieldWire, slave_init::kArmNeedBufLen, 4},
    {"NetOsdType", kFieldWire, slave_init::kNetOsdType, 4},
    {"dspIdx", kFieldWire, slave_init::kDspIdx, 4},
    {"armBufAddr", kFieldWire, slave_init::kArmBufAddr, 4},
    {"dispMode", kFieldWire, slave_init::kDispMode, 4},
    {"word1107048", kFieldWire, slave_init::kSevenWords, 4},
    {"bDvs", kFieldWire, slave_init::kBDvs, 4},
    {"support720", kFieldWire, slave_init::kSupport720, 4},
    {"word1107060", kFieldWire, slave_init::kSevenWords + 12, 4},
    {"audioChanCnt", kFieldWire, slave_init::kAudioChanCnt, 4},
    {"audioAdType", kFieldWire, slave_init::kAudioAdType, 4},
    {"word1107072", kFieldWire, slave_init::kSevenWords + 24, 4},
    {"decChanCnt", kFieldPrefill, offsetof(DspInitPara, decChanCnt), 4},
    {"IpcChanCnt", kFieldPrefill, offsetof(DspInitPara, IpcChanCnt), 4},
    {"menuDispChan", kFieldPrefill, offsetof(DspInitPara, menuDispChan), 4},
    {"machineType", kFieldPrefill, offsetof(DspInitPara, machineType), 4},
    {"korvan7AesCnt", kFieldPrefill, offsetof(DspInitPara, korvan7AesCnt), 4},
    {"b1080pFullFps", kFieldPrefill, offsetof(DspInitPara, b1080pFullFps), 4},
    {"bNvpDetect", kFieldPrefill, offsetof(DspInitPara, bNvpDetect), 4},
    {"bSupportZeroEncode", kFieldPrefill, offsetof(DspInitPara, bSupportZeroEncode), 4},
};

// The 18 reserved words go by the keys "reserved[0]" to "reserved[17]".
inline constexpr uint32_t kProfileReservedWords = slave_init::kReservedWords;

// The field of `key`, or null.
inline const ProfileField* FindProfileField(std::string_view key) {
  for (const ProfileField& f : kProfileFields)
    if (f.key == key) return &f;
  return nullptr;
}
