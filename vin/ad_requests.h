// Requests of the decoder-chip, receiver, I2C and GPIO drivers and their records.
// Every record is packed as the driver takes it; sizes are pinned below.
#pragma once

#include <cstddef>
#include <cstdint>

// Linux request encoding.
constexpr uint32_t AdIoc(uint32_t dir, uint32_t type, uint32_t nr, uint32_t size) {
  return dir << 30 | size << 16 | type << 8 | nr;
}
inline constexpr uint32_t kIocW = 1, kIocR = 2, kIocRW = 3;

// HD and SD decoder chips, type 't'.
inline constexpr uint32_t AD_GET_LOSS = AdIoc(kIocRW, 't', 0x04, 20);
inline constexpr uint32_t AD_SET_VIDEO_NORM = AdIoc(kIocW, 't', 0x07, 8);
inline constexpr uint32_t AD_SET_SD_MODE = AdIoc(kIocW, 't', 0x09, 8);
inline constexpr uint32_t AD_SET_PIC_PARAM = AdIoc(kIocW, 't', 0x0A, 10);
inline constexpr uint32_t AD_GET_SD_STATUS = AdIoc(kIocRW, 't', 0x0F, 68);
inline constexpr uint32_t AD_SET_PORT_NORM = AdIoc(kIocW, 't', 0x10, 16);
inline constexpr uint32_t AD_SWITCH_CHAN = AdIoc(kIocW, 't', 0x11, 8);
inline constexpr uint32_t AD_VIDEO_OUT_CTRL = AdIoc(kIocW, 't', 0x14, 16);
inline constexpr uint32_t AD_GET_VS = AdIoc(kIocW, 't', 0x16, 16);
inline constexpr uint32_t AD_SEARCH_VS = AdIoc(kIocW, 't', 0x18, 16);
inline constexpr uint32_t AD_GET_EQ = AdIoc(kIocW, 't', 0x19, 16);
inline constexpr uint32_t AD_COAX_START = AdIoc(kIocW, 't', 0x1A, 4);
inline constexpr uint32_t AD_EQ_READ = AdIoc(kIocW, 't', 0x1B, 5);
inline constexpr uint32_t AD_EQ_WRITE = AdIoc(kIocW, 't', 0x1C, 5);
inline constexpr uint32_t AD_SET_CAMERA_BUILD = AdIoc(kIocW, 't', 0x1E, 5);
inline constexpr uint32_t AD_GET_BUILD = AdIoc(kIocW, 't', 0x1F, 1);
inline constexpr uint32_t AD_SET_MUX_MODE = AdIoc(kIocW, 't', 0x21, 5);
inline constexpr uint32_t AD_SET_960H_MODE = AdIoc(kIocW, 't', 0x13, 16);  // chip, chn, mode
inline constexpr uint32_t AD_SET_PTZ_BY_COAX = AdIoc(kIocW, 't', 0x15, 19);
inline constexpr uint32_t AD_GET_PTZ_REPLY = AdIoc(kIocW, 't', 0x1D, 19);
inline constexpr uint32_t AD_GET_TVI_STAT = AdIoc(kIocW, 't', 0x20, 12);  // fills one record per HD chip
inline constexpr uint32_t AD_GET_VS_B1 = AdIoc(kIocW, 't', 0x23, 12);
inline constexpr uint32_t AD_COAX_CAM_CFG = AdIoc(kIocW, 't', 0x24, 520);
inline constexpr uint32_t AD_SET_2823_WORK_MODE = AdIoc(kIocW, 't', 0x25, 4);
inline constexpr uint32_t AD_SET_TVI_PORT_MODE = AdIoc(kIocW, 't', 0x26, 12);
inline constexpr uint32_t AD_SET_VIDEO_PLL = AdIoc(kIocW, 't', 0x27, 8);
static_assert(AD_GET_LOSS == 0xC0147404 && AD_GET_SD_STATUS == 0xC044740F && AD_VIDEO_OUT_CTRL == 0x40107414);
static_assert(AD_GET_BUILD == 0x4001741F && AD_SET_MUX_MODE == 0x40057421 && AD_SET_VIDEO_PLL == 0x40087427);
static_assert(AD_SET_PTZ_BY_COAX == 0x40137415 && AD_GET_PTZ_REPLY == 0x4013741D && AD_GET_TVI_STAT == 0x400C7420);
static_assert(AD_GET_VS_B1 == 0x400C7423 && AD_COAX_CAM_CFG == 0x42087424);
inline constexpr uint32_t AD_SET_2823_DEFAULT_MODE = AD_SET_2823_WORK_MODE;
static_assert(AD_SET_PIC_PARAM == 0x400A740A && AD_SET_CAMERA_BUILD == 0x4005741E);

// NVP6124 requests (plain numbers).
inline constexpr uint32_t NVP_GET_STATUS = 8;
inline constexpr uint32_t NVP_GET_LOSS = 9;
inline constexpr uint32_t NVP_SET_BRIGHTNESS = 14;  // 15 contrast, 16 hue, 17 saturation, 18 sharpness
inline constexpr uint32_t NVP_INIT_CHAN = 19;
inline constexpr uint32_t NVP_SET_PORT = 20;
inline constexpr uint32_t NVP_SET_PORT_OUTPUT = 71;
inline constexpr uint32_t NVP_INIT_PORT = 73;
inline constexpr uint32_t NVP_SET_CHN_OUTPUT = 80;

// I2C driver: 1 write, 3 read.
inline constexpr uint32_t I2C_WRITE = 1;
inline constexpr uint32_t I2C_READ = 3;

// GPIO driver.
inline constexpr uint32_t ZEVIO_GPIO_OUT = AdIoc(kIocW, 'Z', 1, 2);
static_assert(ZEVIO_GPIO_OUT == 0x40025A01);

// MV4101B receivers.
inline constexpr uint32_t MV4101_GET_CHN_STATUS = 245;
inline constexpr uint32_t MV4101_GET_SDI_STATUS = 246;

// CX25930 receivers, type 'c'.
inline constexpr uint32_t CX25930_READ_REG = AdIoc(kIocRW, 'c', 0x01, 12);
inline constexpr uint32_t CX25930_SET_PARAM2 = AdIoc(kIocW, 'c', 0x02, 12);
inline constexpr uint32_t CX25930_GET_LOSS = AdIoc(kIocRW, 'c', 0x04, 12);
inline constexpr uint32_t CX25930_SET_PARAM6 = AdIoc(kIocW, 'c', 0x06, 12);
inline constexpr uint32_t CX25930_SET_PARAM7 = AdIoc(kIocW, 'c', 0x07, 12);
inline constexpr uint32_t CX25930_GET_PARAM8 = AdIoc(kIocRW, 'c', 0x08, 12);
inline constexpr uint32_t CX25930_GET_FORMAT = AdIoc(kIocRW, 'c', 0x09, 12);
inline constexpr uint32_t CX25930_SET_EQ_LOOPBACK = AdIoc(kIocW, 'c', 0x28, 16);
inline constexpr uint32_t CX25930_SET_CDR_LOOPBACK = AdIoc(kIocW, 'c', 0x29, 16);
inline constexpr uint32_t CX25930_SET_BT1120_LOOPBACK = AdIoc(kIocW, 'c', 0x2A, 16);
inline constexpr uint32_t CX25930_GET_SDI_AUDIO_INFO = AdIoc(kIocR, 'c', 0x2B, 16);
static_assert(CX25930_READ_REG == 0xC00C6301 && CX25930_GET_SDI_AUDIO_INFO == 0x8010632B);

#pragma pack(push, 1)
struct AdChipChn {  // the three- and four-word requests: chip, chn, value, reserved
  uint32_t chip;
  uint32_t chn;
  uint32_t value;
  uint32_t reserved;
};
static_assert(sizeof(AdChipChn) == 16);

struct AdLossReq {
  uint32_t chip, chn, loss, reserved, fixedEq;
};
static_assert(sizeof(AdLossReq) == 20);

struct AdPair {  // chip and one value
  uint32_t chip, value;
};
static_assert(sizeof(AdPair) == 8);

struct AdSdStatus {
  uint32_t chip;
  uint32_t vs[8];
  uint32_t loss[8];
};
static_assert(sizeof(AdSdStatus) == 68);
static_assert(offsetof(AdSdStatus, loss) == 36);

struct AdTriple {
  uint32_t chip, chn, value;
};
static_assert(sizeof(AdTriple) == 12);

struct EqReq {
  uint8_t chip, chn, eq, mode, variant;
};
static_assert(sizeof(EqReq) == 5);

struct AdCameraBuild {
  uint8_t chip, chn, build, norm, nightMode;
};
static_assert(sizeof(AdCameraBuild) == 5);

struct AdMuxMode {  // AD_SET_MUX_MODE: 1, chip, port, 2, style
  uint8_t one, chip, port, two, style;
};
static_assert(sizeof(AdMuxMode) == 5);

struct AdPicParam {
  uint8_t side;        // 1 HD chip, 2 SD chip of a TP28xx pair, 0 other boards
  uint8_t chip;
  uint8_t chn;
  uint8_t viMode;
  uint8_t brightness;
  uint8_t contrast;
  uint8_t sharpness;
  uint8_t saturation;
  uint8_t hue;
  uint8_t nf;
};
static_assert(sizeof(AdPicParam) == 10);

struct NvpInitChan {
  uint8_t chan, two, one;
};
static_assert(sizeof(NvpInitChan) == 3);

struct NvpPortSet {
  uint8_t chip, port, six, mode;
};
static_assert(sizeof(NvpPortSet) == 4);

struct NvpValue {  // the picture requests: HD port word, value
  uint32_t port, value;
};
static_assert(sizeof(NvpValue) == 8);

struct Cx25930Req {
  uint32_t chip, arg, value;
};
static_assert(sizeof(Cx25930Req) == 12);

struct Cx25930LoopbackReq {
  uint32_t chip, enable, a, b;
};
static_assert(sizeof(Cx25930LoopbackReq) == 16);

// The audio answer of CX25930_GET_SDI_AUDIO_INFO: longer than the request's size.
struct Cx25930AudioAnswer {
  uint32_t chip, chn, valid, sampleRateOrg, sampleRate, validMask;
};
static_assert(sizeof(Cx25930AudioAnswer) == 24);

struct Mv4101Status {
  uint16_t startReg;
  uint8_t pad2[198];
  uint16_t value;
  uint8_t pad202[198];
  uint32_t regCount;
};
static_assert(sizeof(Mv4101Status) == 404);
static_assert(offsetof(Mv4101Status, value) == 200 && offsetof(Mv4101Status, regCount) == 400);
// TviChipStat: what AD_GET_TVI_STAT fills, one record per HD chip.
struct TviChipRec {
  uint8_t loss[4];
  uint8_t norm[4];
  uint8_t camType[4];
};
static_assert(sizeof(TviChipRec) == 12);
inline constexpr uint32_t kTviChipCnt = 4;

// CoaxReq: the payload of AD_SET_PTZ_BY_COAX and AD_GET_PTZ_REPLY.
struct CoaxReq {
  uint8_t chip;
  uint8_t chn;
  uint8_t hostByte0;
  uint8_t one;
  uint8_t hostByte1;
  uint8_t cmd[7];   // in a reply the camera's seven bytes, 0xB5 first when valid
  uint8_t sum;      // 8-bit sum of cmd
  uint8_t unused13[4];
  uint8_t bRead;    // 1 in a reply read
  uint8_t freq;     // 0 or 1; 2 for the 2.0 protocol
};
static_assert(sizeof(CoaxReq) == 19);
static_assert(offsetof(CoaxReq, cmd) == 5 && offsetof(CoaxReq, sum) == 12 && offsetof(CoaxReq, bRead) == 17);
#pragma pack(pop)

// The I2C driver's record (natural alignment: the address byte is followed by three
// bytes of padding).
struct I2cRegRead {
  uint8_t devAddr;
  uint8_t pad[3];
  uint32_t reg;
  uint32_t regBytes;
  uint32_t data;
  uint32_t dataBytes;
};
static_assert(sizeof(I2cRegRead) == 20);
static_assert(offsetof(I2cRegRead, data) == 12);
