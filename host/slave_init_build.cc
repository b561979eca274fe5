/*
 * Lays out one chip's parameter block: a zeroed buffer of fixed size into which the channel
 * parameters, fonts, profile fields, reserved words and sender marks are copied at their offsets.
 * BuildSlaveInitParaForChip gathers the inputs from files and the font cache, then hands them to
 * BuildSlaveInitPara.
 */
#include "host/slave_init_build.h"

#include <cstring>

#include "core/wire/le.h"
#include "host/profile_fields.h"
#include "host/text_util.h"

namespace {
constexpr uint32_t kSenderMark = 111;  // the sender's value of the two words after `reserved`
}  // namespace

int32_t BuildSlaveInitPara(const ChipProfile& chip, const OsdFonts* fonts, const std::vector<uint8_t>& chanParam,
                           std::vector<uint8_t>* out, std::string* err) {
  // Sizes are checked before `out` is touched, so a refusal leaves it as it was.
  if (chanParam.size() > slave_init::kChanParamLen) {
    *err = "channel parameters of " + std::to_string(chanParam.size()) + " bytes exceed " +
           std::to_string(slave_init::kChanParamLen);
    return -1;
  }
  if (fonts && (fonts->ascii.size() != slave_init::kAsciiFontLen || fonts->gb2312.size() != slave_init::kFontAreaLen)) {
    *err = "font buffers have the wrong size";
    return -1;
  }
  out->assign(slave_init::kSize, 0);
  uint8_t* w = out->data();
  if (!chanParam.empty()) std::memcpy(w + slave_init::kChanParam, chanParam.data(), chanParam.size());
  if (fonts) {
    std::memcpy(w + slave_init::kFontArea, fonts->gb2312.data(), slave_init::kFontAreaLen);
    std::memcpy(w + slave_init::kAsciiFont, fonts->ascii.data(), slave_init::kAsciiFontLen);
  }
  for (const ProfileField& f : kProfileFields) {
    // Fields with another destination do not travel in the block, and their offsets do not refer
    // to it.
    if (f.dest != kFieldWire) continue;
    uint32_t v = ProfileWord(chip, std::string(f.key));
    // A one-byte field keeps only the low byte, so 0x1C7 would be stored as 0xC7.
    if (f.width == 1) w[f.offset] = static_cast<uint8_t>(v);
    else wire::WrLe32(w + f.offset, v);
  }
  for (uint32_t i = 0; i < kProfileReservedWords; ++i)
    wire::WrLe32(w + slave_init::kReserved + 4 * i, ProfileWord(chip, "reserved[" + std::to_string(i) + "]"));
  wire::WrLe32(w + slave_init::kSender111a, kSenderMark);
  wire::WrLe32(w + slave_init::kSender111b, kSenderMark);
  return 0;
}

int32_t BuildSlaveInitParaForChip(const ChipProfile& chip, OsdFontCache* fonts, std::vector<uint8_t>* out,
                                  std::string* err) {
  std::vector<uint8_t> chanParam;
  if (!chip.chanParamFile.empty()) {
    std::string bytes;
    if (!ReadWholeFile(chip.chanParamFile, &bytes)) {
      *err = "cannot read " + chip.chanParamFile;
      return -1;
    }
    chanParam.assign(bytes.begin(), bytes.end());
  }
  if (chip.fonts == "none") return BuildSlaveInitPara(chip, nullptr, chanParam, out, err);
  auto it = fonts->find(chip.unifontPath);
  // Keyed by glyph file, so chips naming the same file share one layout. A failed load adds no
  // entry, and the next chip with that file tries again.
  if (it == fonts->end()) {
    OsdFonts f;
    if (LoadOsdFonts(chip.unifontPath, &f, err) != 0) return -1;
    it = fonts->emplace(chip.unifontPath, std::move(f)).first;
  }
  return BuildSlaveInitPara(chip, &it->second, chanParam, out, err);
}
