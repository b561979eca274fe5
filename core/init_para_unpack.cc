/*
 * Converts between DspInitPara and the little-endian block sent to the further chips. Both
 * directions walk the same two tables, kWords and kSevenWords, so a word added to a table is read
 * and written at the same offset. Fonts, channel parameters and the stream block are copied as raw
 * bytes.
 */
#include "core/init_para_unpack.h"

#include <cstring>

#include "core/wire/le.h"
#include "core/wire/slave_init_para.h"

namespace {

struct WordMap {
  uint32_t wireOff;
  uint32_t DspInitPara::*field;
};

// decChanCnt and IpcChanCnt are not in the table, so a receiving chip keeps what its own block
// held for them.
constexpr WordMap kWords[] = {
    {slave_init::kWord0, &DspInitPara::word0},        {slave_init::kViType, &DspInitPara::viType},
    {slave_init::kAiType, &DspInitPara::aiType},       {slave_init::kEncChanCnt, &DspInitPara::encChanCnt},
    {slave_init::kDispChanCnt, &DspInitPara::dispChanCnt},  {slave_init::kWord116, &DspInitPara::word116},
    {slave_init::kBoardType, &DspInitPara::boardType},    {slave_init::kBoardTypeEx, &DspInitPara::boardTypeEx},
    {slave_init::kVideoStd, &DspInitPara::videoStd},     {slave_init::kMaxD1EncChns, &DspInitPara::maxD1EncChns},
    {slave_init::kArmNeedBufLen, &DspInitPara::armNeedBufLen}, {slave_init::kNetOsdType, &DspInitPara::NetOsdType},
    {slave_init::kDspIdx, &DspInitPara::dspIdx},       {slave_init::kArmBufAddr, &DspInitPara::armBufAddr},
    {slave_init::kDispMode, &DspInitPara::dispMode},
};

// The order is the wire order, four bytes each: audioChanCnt at index 4 sits 16 bytes after
// kSevenWords.
constexpr uint32_t DspInitPara::*kSevenWords[7] = {
    &DspInitPara::word1107048, &DspInitPara::bDvs,         &DspInitPara::support720,
    &DspInitPara::word1107060, &DspInitPara::audioChanCnt, &DspInitPara::audioAdType,
    &DspInitPara::word1107072,
};

}  // namespace

void UnpackInitPara(const uint8_t* wire, DspInitPara* dip) {
  std::memcpy(dip->chanParam, wire + slave_init::kChanParam, sizeof(dip->chanParam));
  std::memcpy(dip->asciiFont, wire + slave_init::kAsciiFont, sizeof(dip->asciiFont));
  // The length comes from the wire layout here, not from the size of the field.
  std::memcpy(dip->fontArea, wire + slave_init::kFontArea, slave_init::kFontAreaLen);
  for (const WordMap& w : kWords) dip->*w.field = wire::RdLe32(wire + w.wireOff);
  dip->device_info = wire[slave_init::kDeviceInfo];
  dip->bSupportZeroEncode = 0;
  // Atomic because other threads may poll the flag; InitDsp sets it again when the start is done.
  __atomic_store_n(&dip->readyFlag, 0, __ATOMIC_RELEASE);
  dip->word4 = 0;
  std::memcpy(dip->streamBlock, wire + slave_init::kStreamBlock, sizeof(dip->streamBlock));
  for (uint32_t i = 0; i < 7; ++i) dip->*kSevenWords[i] = wire::RdLe32(wire + slave_init::kSevenWords + 4 * i);
  // Set to a fixed value, not read from the two sender words that PackInitPara writes.
  dip->vgaMode[0] = 111;
  dip->vgaMode[1] = 111;
  for (uint32_t i = 0; i < 18; ++i) dip->reserved[i] = wire::RdLe32(wire + slave_init::kReserved + 4 * i);
}

void PackInitPara(const DspInitPara* dip, uint8_t* wire) {
  // InitSlaves passes uninitialised memory, so the gaps between the fields have to be cleared
  // first.
  std::memset(wire, 0, slave_init::kSize);
  std::memcpy(wire + slave_init::kChanParam, dip->chanParam, sizeof(dip->chanParam));
  std::memcpy(wire + slave_init::kAsciiFont, dip->asciiFont, sizeof(dip->asciiFont));
  std::memcpy(wire + slave_init::kFontArea, dip->fontArea, slave_init::kFontAreaLen);
  for (const WordMap& w : kWords) wire::WrLe32(wire + w.wireOff, dip->*w.field);
  wire[slave_init::kDeviceInfo] = dip->device_info;
  std::memcpy(wire + slave_init::kStreamBlock, dip->streamBlock, sizeof(dip->streamBlock));
  for (uint32_t i = 0; i < 7; ++i) wire::WrLe32(wire + slave_init::kSevenWords + 4 * i, dip->*kSevenWords[i]);
  for (uint32_t i = 0; i < 18; ++i) wire::WrLe32(wire + slave_init::kReserved + 4 * i, dip->reserved[i]);
  wire::WrLe32(wire + slave_init::kSender111a, 111);
  wire::WrLe32(wire + slave_init::kSender111b, 111);
}
