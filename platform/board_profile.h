// The board simulator's profile: what hangs on each decoder-chip port, the chip
// build byte, what the I2C bus answers, and which device nodes are missing. Read
// from $DSPMEDIA_RUN/board<chip>.txt (written by the host emulator), one item a line:
//
//   cam CHAN vi=VICHN chip=C chn=N family=TVI|AHD|SD|SDI vs=VS coax=0|1 present=0|1
//       [yuv=PATH fmt=nv12|nv16] [sdiaudio=0|1]  a camera (one line; sdiaudio: its SDI
//                                      signal carries embedded audio)
//   build B                            build byte of the HD decoder chip
//   i2c ADDR REG VALUE                 an I2C register's value
//   i2cdev ADDR                        a device at I2C address ADDR: with such lines
//                                      only their and the i2c lines' addresses answer
//   sdirx ADDR CHIP                    the SDI receiver at I2C address ADDR serves the
//                                      cameras of decoder chip CHIP: its register N
//                                      (0-3) is input N's status byte (bit 5 locked,
//                                      bits 0-4 the format code); an i2c line of the
//                                      same register comes first
//   absent PATH                        a device node that does not open
//   videv D chip=C [hd=P] [sd=Q] [gpio=ROW:BIT:SDLEVEL] chn=N0[,N1,N2,N3]
//                                      VI device D takes output port P of the
//                                      HD side or Q of the SD side of decoder
//                                      chip C, chosen by the path GPIO (the SD
//                                      side while the GPIO is at SDLEVEL); its
//                                      ways 0-3 are VI channels N0 to N3. With
//                                      videv lines a camera reaches the VI channel
//                                      the chips route it to (BoardCamOnWay); without
//                                      them, its fixed vi= channel.
//   at MS EVENT                        EVENT happens MS milliseconds after the
//                                      board was first read
//
// Events (also appended at run time, one a line, to $DSPMEDIA_RUN/board<chip>.events,
// which the simulator reads every 20 ms):
//   plug CHAN | unplug CHAN            the camera of host channel CHAN comes or goes
//   vs CHAN VS                         the camera changes to standard VS
//   family CHAN TVI|AHD|SD|SDI         the camera is replaced by one of another kind
//   camtype CHAN N                     the camera type byte the TVI chips report
//   sdiaudio CHAN 0|1                  the SDI signal loses (carries) embedded audio
//   stall VICHN | unstall VICHN        the VI channel stops (starts) delivering
//   coax CHAN B0 .. B7                 the camera's next coax reply (reply bytes 5-12)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

enum CamFamily : uint8_t { kCamTvi, kCamAhd, kCamSd, kCamSdi };

struct BoardCam {
  uint32_t chan = 0;      // the host's channel number
  int32_t viChn = -1;     // the VI channel the camera's picture reaches
  uint32_t chip = 0;      // decoder chip and its input
  uint32_t chn = 0;
  CamFamily family = kCamTvi;
  uint32_t vs = 6;        // video standard (host numbering)
  uint32_t coax = 0;
  uint32_t present = 1;
  std::string yuvPath;    // raw YUV frames instead of the pattern
  bool yuvNv16 = false;
  uint32_t eq = 5;        // the equaliser value the HD chip reads with a signal
  uint32_t camType = 2;   // camera type byte of the TVI chips' status table
  uint32_t sdiAudio = 0;  // the SDI signal carries embedded audio
};

struct BoardEvent {
  uint32_t atMs = 0;
  std::string line;
};

struct BoardI2cReg {
  uint32_t addr, reg, value;
};

// One VI device's wiring to the decoder chips' output ports.
struct BoardViDevWire {
  uint32_t dev = 0;
  uint32_t chip = 0;
  int32_t hdPort = -1, sdPort = -1;  // -1: not wired
  bool hasGpio = false;
  uint32_t gpioRow = 0, gpioBit = 0, gpioSdLevel = 0;
  int32_t chns[4] = {-1, -1, -1, -1};  // VI channel of each way
};

struct BoardProfileSim {
  std::vector<BoardCam> cams;
  std::vector<BoardViDevWire> viDevs;
  uint32_t build = 1;
  std::vector<BoardI2cReg> i2c;
  std::vector<uint32_t> i2cDevs;  // i2cdev lines
  std::vector<BoardI2cReg> sdiRx;  // {addr, chip, -}
  std::vector<std::string> absent;
  std::vector<BoardEvent> timeline;  // in profile order
};

// Parses profile text; unknown or malformed lines are reported in `err` and skipped.
BoardProfileSim ParseBoardProfileSim(const std::string& text, std::string* err);
// The board of this process (loaded from the run folder on first use).
const BoardProfileSim& Board();
// Replaces the board (tests).
void SetBoard(const BoardProfileSim& board);
// A copy of the camera at decoder chip `chip` input `chn` of the SD or HD chips, at
// any chip of that number (`BoardCamAtAnyPort`), or at VI channel `viChn`, as the
// timeline has made it by now; false when none hangs there.
bool BoardCamAtPort(uint32_t chip, uint32_t chn, bool sdSide, BoardCam* out);
bool BoardCamAtAnyPort(uint32_t chip, uint32_t chn, BoardCam* out);
bool BoardCamAtVi(int32_t viChn, BoardCam* out);
// True while VI channel `viChn` is stalled.
bool BoardViStalled(int32_t viChn);
// Applies one event line; 0, or -1 with `err` saying why.
int32_t ApplyBoardEvent(const std::string& line, std::string* err);
// The coax side of a camera: a command sent to it, and the next reply (bytes 5-12 of
// the reply record). A queued reply comes first; else a coax camera answers the last
// command once with its bytes behind 0xB5; a coax camera told to move to the 2.0
// protocol (B5 00 87 00 00 01 01) reports camera type 2 from then on. False when
// nothing is there.
void BoardCoaxSent(uint32_t chip, uint32_t chn, const uint8_t cmd[7]);
bool BoardCoaxReply(uint32_t chip, uint32_t chn, uint8_t reply[8]);

}  // namespace plat
