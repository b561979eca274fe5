/*
 * Converts video, audio, date and company records to tag-length-body descriptors and reads most of
 * them back. Each public writer opens its descriptor through OpenDesc and then appends fields
 * strictly in order, so position in the code is position on the wire. ParsePrivateDescriptors
 * walks a run of descriptors and passes each known body to the matching helper. Writers and parse
 * helpers hold the same bit layout separately, so a layout change has to be made on both sides.
 */
#include "venc/pack/priv_descriptor.h"

#include <cstring>

#include "venc/pack/byte_io.h"

namespace {

using pack::BitReader;
using pack::BitWriter;
using pack::ByteWriter;

// Opens a descriptor of the given whole size: tag and length byte, every byte 0xFF first
// so that the tail that is not written stays 0xFF.
ByteWriter OpenDesc(uint8_t* out, uint8_t tag, uint32_t size) {
  std::memset(out, 0xFF, size);
  ByteWriter w(out, size);
  w.Put8(tag);
  // The length byte leaves out the tag and itself, so a 16-byte descriptor carries 14.
  w.Put8(size - 2);
  return w;
}

}  // namespace

uint32_t WriteDescDateTime(uint8_t* out, const PrivDateTime& t, uint32_t dateExtra,
                           uint16_t companyMark, uint8_t dateByte) {
  ByteWriter w = OpenDesc(out, PRIV_DESC_DATE_TIME, kDescDateTimeSize);
  w.PutBe16(companyMark);
  w.PutBe16(kDescDateTimeVersion);
  // One byte holds the offset from 2000, so 2024 goes out as 24 and Parse40 adds the 2000 back.
  w.Put8(t.year - 2000);
  {
    // The eight fields add up to 40 bits, exactly five bytes, so the byte after them starts on a
    // byte boundary.
    BitWriter b(w);
    b.Put(4, t.month);
    b.Put(5, t.day);
    b.Put(5, t.hour);
    b.Put(6, t.minute);
    b.Put(6, t.second);
    b.Put(1, 1);
    b.Put(10, t.millisecond);
    b.Put(3, dateExtra);
  }
  w.Put8(dateByte);
  return kDescDateTimeSize;
}

uint32_t WriteDescCompanyInfo(uint8_t* out, const uint8_t data16[16]) {
  ByteWriter w = OpenDesc(out, PRIV_DESC_COMPANY, kDescCompanySize);
  w.PutBe16(kPrivCompanyMark);
  w.PutBytes(data16, 16);
  return kDescCompanySize;
}

uint32_t WriteDescVideoInfo(uint8_t* out, const VideoInfoRec& v) {
  ByteWriter w = OpenDesc(out, PRIV_DESC_VIDEO_INFO, kDescVideoInfoSize);
  w.PutBe16(v.videoId);
  {
    BitWriter b(w);
    b.Put(7, v.year - 2000);
    b.Put(4, v.month);
    b.Put(5, v.day);
  }
  w.PutBe16(v.width);
  w.PutBe16(v.height);
  {
    // These nine fields fill 16 bits. Parse42 reads back the first six; flagH, fieldI and fieldJ
    // are written only.
    BitWriter b(w);
    b.Put(1, v.flagA);
    b.Put(2, v.fieldB);
    b.Put(1, v.flagC);
    b.Put(1, v.flagD);
    b.Put(3, v.fieldE);
    b.Put(3, v.fieldG);
    b.Put(1, v.flagH);
    b.Put(2, v.fieldI);
    b.Put(2, v.fieldJ);
  }
  w.Put8(0xFF);
  // The period takes the upper 23 bits and flagF the lowest: 3600 with flagF 1 gives 0x001C21.
  w.PutBe24(((v.framePeriod & 0x7FFFFF) << 1) | (v.flagF & 1));
  return kDescVideoInfoSize;
}

uint32_t WriteDesc43(uint8_t* out, const AudioInfoRec& a) {
  ByteWriter w = OpenDesc(out, PRIV_DESC_AUDIO_INFO, kDescAudioInfoSize);
  w.PutBe16(a.value);
  w.Put8(0xFE | (a.flag & 1));
  // The mask keeps the shifted rate within 24 bits, and the two low bits are filler ones: 8000
  // becomes 0x007D03.
  w.PutBe24(((a.sampleRate & 0x3FFFFF) << 2) | 3);
  w.PutBe24(((a.bitRate & 0x3FFFFF) << 2) | 3);
  return kDescAudioInfoSize;
}

uint32_t WriteDesc44(uint8_t* out, const VideoInfoRec& v) {
  ByteWriter w = OpenDesc(out, PRIV_DESC_44, kDesc44Size);
  w.PutBe16(v.desc44Value[0]);
  w.PutBe16(v.desc44Value[1] | 0x8000);
  w.PutBe16(v.desc44Value[2]);
  w.PutBe16(v.desc44Value[3]);
  return kDesc44Size;
}

uint32_t WriteDesc45(uint8_t* out, uint8_t videoStreamType, uint8_t audioStreamType,
                     uint32_t value) {
  ByteWriter w = OpenDesc(out, PRIV_DESC_STREAM_TYPES, kDesc45Size);
  w.Put8(videoStreamType);
  w.Put8(audioStreamType);
  // Without a video stream type the value is forced to zero, whatever the caller passed.
  w.PutBe32(videoStreamType != 0 ? value : 0);
  return kDesc45Size;
}

// Works through a whole frame rate, rounded down: 3600 gives 25, then 90000 / 50 = 1800. A period
// above 90000 gives rate 0, which would divide by zero, so it gets 1800 as well.
uint32_t AvcTimingUnitsInTick(uint32_t framePeriod) {
  uint32_t rate = framePeriod == 0 ? 25 : 90000 / framePeriod;
  return rate == 0 ? 1800 : 90000 / (2 * rate);
}

uint32_t WriteDescAvcTiming(uint8_t* out, uint32_t framePeriod, uint32_t width,
                            uint32_t height) {
  ByteWriter w = OpenDesc(out, PRIV_DESC_AVC_TIMING, kDescAvcTimingSize);
  w.Put8(0x7F);  // hrd_management_valid 0, picture_and_timing_info_present 1
  w.Put8(0xFF);  // 90kHz_flag 1
  w.PutBe32(AvcTimingUnitsInTick(framePeriod));
  w.Put8(0x1F);  // fixed_frame_rate, temporal_poc, picture_to_display_conversion 0
  w.Put8(0xFE);
  // The size goes out in units of 8 pixels, rounded down: 1280 x 720 becomes 160 and 90.
  w.Put8(width / 8);
  w.Put8(height / 8);
  return kDescAvcTimingSize;
}

namespace {

// Body bytes (after tag and length) each parsed descriptor needs for its fields.
constexpr uint32_t kNeed40 = 10;  // bytes 2-11
// Mark plus 16 data bytes. These lengths are minimums, so longer bodies are accepted too.
constexpr uint32_t kNeed41 = 18;  // bytes 2-19
constexpr uint32_t kNeed42 = 14;  // bytes 2-15
constexpr uint32_t kNeed43 = 9;   // bytes 2-10
constexpr uint32_t kNeed44 = 8;   // bytes 2-9

void Parse40(const uint8_t* body, uint32_t n, PrivDescInfo* info) {
  // The length test must come first, since it guards the two reads after it. A refusal clears
  // valid even if an earlier descriptor had set it, but leaves the date fields as they were.
  if (n < kNeed40 || pack::RdBe16(body) != kPrivCompanyMark ||
      pack::RdBe16(body + 2) > kDescDateTimeVersion) {
    info->valid = 0;
    return;
  }
  info->valid = 1;
  PrivDateTime& t = info->dateTime;
  t.year = body[4] + 2000u;
  BitReader b(body + 5, 5);
  t.month = b.Get(4);
  t.day = b.Get(5);
  t.hour = b.Get(5);
  t.minute = b.Get(6);
  t.second = b.Get(6);
  // Steps over the constant 1 bit that the writer puts between second and millisecond.
  b.Skip(1);
  t.millisecond = b.Get(10);
  info->dateExtra = b.Get(3);
}

void Parse42(const uint8_t* body, VideoInfoRec& v) {
  v.videoId = pack::RdBe16(body);
  BitReader d(body + 2, 2);
  v.year = d.Get(7) + 2000;
  v.month = d.Get(4);
  v.day = d.Get(5);
  v.width = pack::RdBe16(body + 4);
  v.height = pack::RdBe16(body + 6);
  BitReader f(body + 8, 2);
  v.flagA = f.Get(1);
  v.fieldB = f.Get(2);
  v.flagC = f.Get(1);
  v.flagD = f.Get(1);
  v.fieldE = f.Get(3);
  v.fieldG = f.Get(3);
  // body[10] is the 0xFF filler and is passed over. For 0x001C21 the shift returns 3600 and the
  // low bit returns flagF 1.
  uint32_t tail = (static_cast<uint32_t>(body[11]) << 16) | (body[12] << 8) | body[13];
  v.framePeriod = tail >> 1;
  v.flagF = tail & 1;
}

void Parse43(const uint8_t* body, AudioInfoRec& a) {
  a.value = pack::RdBe16(body);
  a.flag = body[2] & 1;
  a.sampleRate = ((static_cast<uint32_t>(body[3]) << 16) | (body[4] << 8) | body[5]) >> 2;
  a.bitRate = ((static_cast<uint32_t>(body[6]) << 16) | (body[7] << 8) | body[8]) >> 2;
}

// Value 2 goes out with bit 15 set; the reader takes the 15 bits the writer gave.
void Parse44(const uint8_t* body, VideoInfoRec& v) {
  v.desc44 = 1;
  v.desc44Value[0] = pack::RdBe16(body);
  v.desc44Value[1] = pack::RdBe16(body + 2) & 0x7FFF;
  v.desc44Value[2] = pack::RdBe16(body + 4);
  v.desc44Value[3] = pack::RdBe16(body + 6);
}

}  // namespace

// Does not clear info first, so fields without a descriptor in this run keep what the caller had
// there.
int32_t ParsePrivateDescriptors(const uint8_t* data, uint32_t len, PrivDescInfo* info) {
  if (info == nullptr || (data == nullptr && len > 0)) return kPrivDescErrArg;
  uint32_t off = 0;
  while (off < len) {
    if (len - off < 2) return kPrivDescErrTruncated;
    const uint8_t tag = data[off];
    const uint32_t n = data[off + 1];
    // Comparing the remaining bytes avoids the wrap that off + 2 + n could have; the check above
    // keeps the subtraction from going below zero.
    if (len - off - 2 < n) return kPrivDescErrTruncated;
    const uint8_t* body = data + off + 2;
    switch (tag) {
      case PRIV_DESC_DATE_TIME:
        Parse40(body, n, info);
        break;
      case PRIV_DESC_COMPANY:
        // Unlike a refused 0x40, a foreign mark here leaves valid alone.
        if (n >= kNeed41 && pack::RdBe16(body) == kPrivCompanyMark)
          std::memcpy(info->company, body + 2, 16);
        break;
      case PRIV_DESC_VIDEO_INFO:
        if (n >= kNeed42) Parse42(body, info->video);
        break;
      case PRIV_DESC_AUDIO_INFO:
        if (n >= kNeed43) Parse43(body, info->audio);
        break;
      case PRIV_DESC_44:
        if (n >= kNeed44) Parse44(body, info->video);
        break;
      // Tags 0x2A and 0x45 also land here, so their contents are not read back.
      default:
        break;
    }
    off += n + 2;
  }
  return static_cast<int32_t>(off);
}
