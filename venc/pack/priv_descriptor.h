// Private stream descriptors: the records they are built from, their writers and the
// parser that the PS demultiplexer and the RTP unpacker read them back with.
//
// Every descriptor is tag, length (bytes that follow), body; unused tail bytes are 0xFF
// so that each descriptor is a multiple of 4 bytes. Numbers are big-endian. The company
// mark is the two bytes "QX".
#pragma once

#include <cstddef>
#include <cstdint>

// Descriptor tags.
enum PrivDescTag : uint8_t {
  PRIV_DESC_AVC_TIMING = 0x2A,  // AVC timing and HRD descriptor of 13818-1 + 3 private bytes
  PRIV_DESC_DATE_TIME = 0x40,
  PRIV_DESC_COMPANY = 0x41,
  PRIV_DESC_VIDEO_INFO = 0x42,
  PRIV_DESC_AUDIO_INFO = 0x43,
  PRIV_DESC_44 = 0x44,
  PRIV_DESC_STREAM_TYPES = 0x45,
};

// Whole sizes of the descriptors, tag and length byte included.
inline constexpr uint32_t kDescDateTimeSize = 16;
inline constexpr uint32_t kDescCompanySize = 20;
inline constexpr uint32_t kDescVideoInfoSize = 16;
inline constexpr uint32_t kDescAudioInfoSize = 12;
inline constexpr uint32_t kDesc44Size = 12;
inline constexpr uint32_t kDesc45Size = 12;
inline constexpr uint32_t kDescAvcTimingSize = 12;

// "QX" as the 16-bit big-endian number that bytes 2-3 of 0x40 and 0x41 carry.
inline constexpr uint16_t kPrivCompanyMark = 0x5158;
// Highest version of descriptor 0x40 that the parser accepts (and the one written).
inline constexpr uint16_t kDescDateTimeVersion = 0x0100;

// The video information record (u32 words in this order): source of 0x42, 0x44 and
// 0x2A, part of the PS and RTP creation parameters and of the parser's result.
struct VideoInfoRec {
  uint32_t reserved0;    // word 0: not used by the descriptors
  uint32_t privValue;    // word 1: not used by the descriptors; the PS demultiplexer
                         // keeps the pack header's private value here
  uint32_t videoId;      // 16 bits
  uint32_t year;         // full year 2000-2127
  uint32_t month;        // 4 bits
  uint32_t day;          // 5 bits
  uint32_t width;        // 16 bits
  uint32_t height;       // 16 bits
  uint32_t flagA;        // 1 bit
  uint32_t fieldB;       // 2 bits
  uint32_t flagC;        // 1 bit
  uint32_t flagD;        // 1 bit
  uint32_t fieldE;       // 3 bits
  uint32_t flagF;        // 1 bit
  uint32_t framePeriod;  // 1/90,000 s, 23 bits
  uint32_t fieldG;       // 3 bits
  uint32_t flagH;        // 1 bit
  uint32_t fieldI;       // 2 bits
  uint32_t fieldJ;       // 2 bits
  uint32_t desc44;       // writers include 0x44 when non-zero; the parser sets 1 when present
  uint32_t desc44Value[4];  // the four 16-bit values of 0x44
};
static_assert(sizeof(VideoInfoRec) == 96);
static_assert(offsetof(VideoInfoRec, framePeriod) == 14 * 4);
static_assert(offsetof(VideoInfoRec, desc44) == 19 * 4);
static_assert(offsetof(VideoInfoRec, desc44Value) == 20 * 4);

// The audio information record: source of 0x43.
struct AudioInfoRec {
  uint32_t codec;       // AudioCodecType, not written into the descriptor
  uint32_t value;       // 16 bits
  uint32_t flag;        // 1 bit
  uint32_t sampleRate;  // 22 bits
  uint32_t bitRate;     // 22 bits
};
static_assert(sizeof(AudioInfoRec) == 20);

// Date-time of 0x40 and of the packers' frame parameters: seven u32.
struct PrivDateTime {
  uint32_t year;  // full year
  uint32_t month;
  uint32_t day;
  uint32_t hour;
  uint32_t minute;
  uint32_t second;
  uint32_t millisecond;  // 10 bits
};
static_assert(sizeof(PrivDateTime) == 28);

// What ParsePrivateDescriptors gathers (u32 words unless said otherwise).
struct PrivDescInfo {
  uint32_t valid;       // a 0x40 of our company with version <= 0x0100 was read
  uint32_t dateExtra;   // the 3-bit value of 0x40
  uint8_t company[16];  // the data bytes of 0x41
  VideoInfoRec video;
  AudioInfoRec audio;
  PrivDateTime dateTime;
  uint32_t spare[2];  // keeps the 176-byte size that the unpackers' records count on
};
static_assert(sizeof(PrivDescInfo) == 176);
static_assert(offsetof(PrivDescInfo, valid) == 0);
static_assert(offsetof(PrivDescInfo, video) == 24);
static_assert(offsetof(PrivDescInfo, audio) == 120);
static_assert(offsetof(PrivDescInfo, dateTime) == 140);

// Writers: each writes one whole descriptor at out (which must hold its size) and
// returns the bytes written.
uint32_t WriteDescDateTime(uint8_t* out, const PrivDateTime& dateTime, uint32_t dateExtra,
                           uint16_t companyMark, uint8_t dateByte);      // 0x40, 16
uint32_t WriteDescCompanyInfo(uint8_t* out, const uint8_t data16[16]);  // 0x41, 20
uint32_t WriteDescVideoInfo(uint8_t* out, const VideoInfoRec& video);   // 0x42, 16
uint32_t WriteDesc43(uint8_t* out, const AudioInfoRec& audio);          // 0x43, 12
uint32_t WriteDesc44(uint8_t* out, const VideoInfoRec& video);          // 0x44, 12
uint32_t WriteDesc45(uint8_t* out, uint8_t videoStreamType, uint8_t audioStreamType,
                     uint32_t value);                                   // 0x45, 12
// 0x2A from the frame period (1/90,000 s, 0 meaning 25 frames per second) and the
// picture size.
uint32_t WriteDescAvcTiming(uint8_t* out, uint32_t framePeriod, uint32_t width,
                            uint32_t height);                           // 0x2A, 12

// num_units_in_tick of 0x2A for a frame period in 1/90,000 s.
uint32_t AvcTimingUnitsInTick(uint32_t framePeriod);

// Results of ParsePrivateDescriptors besides the bytes walked.
inline constexpr int32_t kPrivDescErrArg = -1;        // null info, or null data with len > 0
inline constexpr int32_t kPrivDescErrTruncated = -2;  // a descriptor runs past len

// Walks the descriptor loop of len bytes at data and takes the fields of 0x40-0x44 into
// info (fields of other descriptors are left as they were; unknown tags are skipped by
// their length). Returns the bytes walked, which is len for a well-formed loop, or a
// negative kPrivDescErr... value: a descriptor whose header or declared body runs past
// len stops the walk (the descriptors before it have been taken). No field is read past
// the length a descriptor declares: a known descriptor too short for its fields is
// skipped by its length without effect (a short 0x40 clears valid like a refused one).
int32_t ParsePrivateDescriptors(const uint8_t* data, uint32_t len, PrivDescInfo* info);
