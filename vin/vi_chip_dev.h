// The video decoder chips (AD chips) behind their drivers: which driver is opened on
// which board, the start-up of each chip family, output and port control, the board
// GPIO, and the camera-build request of host command 247.
#pragma once

#include <cstdint>

#include "vin/vi_param.h"

struct AdChipState {
  int hdFd;                // "/dev/tp2802dev" or "/dev/tvidev"; 0 not opened
  int sdFd;                // the SD chips' device
  int nvpFd;               // "/dev/nc_vdec"
  int i2cFd;               // "/dev/i2c"
  int mv4101Fd[8];
  uint32_t sdChipCount;
  uint32_t sdChansPerChip;
  uint32_t bWD1Double;
  uint32_t portStaticMode;
  uint32_t bNvpDetect;
  uint32_t sdLoss[kViParamCnt];  // written by the SD poller, read by the detection
  uint32_t sdVs[kViParamCnt];    // thread: LoadShared/StoreShared
};
extern AdChipState g_AdChip;


// The I2C addresses of the SDI receivers and the FPGA, by sdChipIdx.
inline constexpr uint8_t SdiI2cAddr[] = {0x40, 0x42};

// Start-up.
int32_t InitViAd();
int32_t InitViTp2802();
int32_t InitViNvp6124();
int32_t InitViSDI();
int32_t InitViMv4101B();
int32_t InitViCx25930();
int32_t InitViTw2964Mix();
int32_t SetSdAdVideoMode(uint32_t mode);
// Puts `chan` into "720P_25HZ" without signal (viParam and its status record).
void SetViChanInitialState(uint32_t chan);

// Output and port control; failures are printed.
void CtrlSdSignal(uint32_t chip, uint32_t chn, uint32_t on);
void CtrlHdSignal(uint32_t chip, uint32_t chn, uint32_t on);
void Tp2802SetPortMode(uint32_t chip, uint32_t chn, uint32_t mode);
void Nvp6124SetPortOutput(uint32_t chip, uint32_t port, uint32_t on);
void Nvp6124SetChnOutput(uint32_t chip, uint32_t port, uint32_t on);
int32_t SetHdAdPortMode(uint32_t chan, uint32_t portMode);
int32_t HostSetAdPortMode(uint32_t chan, uint32_t* pParam);
int32_t Tw2865SwitchChan(uint32_t chan);
void SetSdiPicParam(uint32_t chan, const uint8_t* body);
void FpgaViReset(uint32_t chan, uint32_t bResetAll);
void SetZevioGpio(uint32_t row, uint32_t bit, uint32_t value);
// The EqReq variant byte for the AD build code.
uint8_t EqVariant();
// One I2C register write or read at 8-bit address `addr`; 0 or -1 (read: 0 in *pValue).
int32_t I2cWriteReg(uint8_t addr, uint32_t reg, uint32_t value);
int32_t I2cReadReg(uint8_t addr, uint32_t reg, uint32_t* pValue);
