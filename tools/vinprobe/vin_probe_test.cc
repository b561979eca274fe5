/*
 * Drives the probe against a simulated I2C bus instead of hardware. FakeBus holds register values,
 * answers reads from them and logs both the reads and the commands, so a test can compare what was
 * counted, what was returned and what was run. Standard output is captured around each probe,
 * since the probe prints as it goes. The last test covers the argument parser alone, without a
 * bus.
 */
#include "tools/vinprobe/vin_probe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <utility>

namespace {

// A simulated bus: registers by (address, register); a read anywhere else fails.
struct FakeBus {
  // Filled by the builder calls before a probe; reads and ran are filled during it.
  std::map<std::pair<uint8_t, uint32_t>, uint8_t> regs;
  std::vector<std::pair<uint8_t, uint32_t>> reads;
  std::vector<std::string> ran;

  // Sets both registers the probe looks at for a TP28xx chip. Like Tw and Reg it returns the bus,
  // so that calls chain.
  FakeBus& Tp(uint8_t addr, uint8_t id, uint8_t chip) {
    regs[{addr, 0xFE}] = id;
    regs[{addr, 0xFF}] = chip;
    return *this;
  }
  // Only the chip register: the probe doesn't read 0xFE at TW2964 addresses.
  FakeBus& Tw(uint8_t addr, uint8_t chip) { return Reg(addr, 0xFF, chip); }
  FakeBus& Reg(uint8_t addr, uint32_t reg, uint8_t v) {
    regs[{addr, reg}] = v;
    return *this;
  }
  // The callbacks capture this, so the logs grow on this very object; a second probe on it would
  // append to them.
  VinProbeResult Probe(int32_t gpioType) {
    return VinProbeBoard(
        gpioType,
        [this](uint8_t a, uint32_t r) -> uint8_t {
          reads.emplace_back(a, r);
          auto it = regs.find({a, r});
          // 255 is what a failed read gives, so a missing register looks like an absent chip.
          return it == regs.end() ? 255 : it->second;
        },
        [this](const char* cmd) { ran.emplace_back(cmd); });
  }
};

std::string Counts(const VinProbeCounts& n) {
  return std::to_string(n.tp2802) + "," + std::to_string(n.tp2806) + "," + std::to_string(n.tp2823) + "," +
         std::to_string(n.tw2964);
}

// Both helpers have gpioType=3 built in, so they match only a Probe(3).
std::string Short(const char* m) { return "insmod extdrv/" + std::string(m) + " gpioType=3"; }
std::string Long(const char* m) { return "insmod extdrv/" + std::string(m) + " gpioType=3 ProcductType=0 bSupportSD=1"; }
const std::string kTw = "insmod extdrv/tw2964.ko";

TEST(VinProbe, BoardsGiveTheirCountsAndCommandsInOrder) {
  struct Case {
    const char* what;
    FakeBus bus;
    const char* counts;  // tp2802,tp2806,tp2823,tw2964
    std::vector<std::string> cmds;
  };
  // Covers each known chip byte, the choice when several chips are present, the edge values 254
  // and 255, and failed reads. The TP2802 command turns long only when a TP2823 is there too; a
  // TP2806 leaves it short.
  const Case cases[] = {
      {"nothing answers", FakeBus{}, "0,0,0,0", {}},
      {"TP2802 alone", FakeBus{}.Tp(0x88, 0x28, 0x02), "1,0,0,0", {Short("tp2802.ko")}},
      {"TP2806 alone", FakeBus{}.Tp(0x8A, 0x28, 0x04), "0,1,0,0", {Short("tp2806.ko")}},
      {"TP2823 (0x22)", FakeBus{}.Tp(0x8C, 0x28, 0x22), "0,0,1,0", {Long("tp2823.ko")}},
      {"TP2823 (0x23)", FakeBus{}.Tp(0x8E, 0x28, 0x23), "0,0,1,0", {Long("tp2823.ko")}},
      {"TP2823 (0x24)", FakeBus{}.Tp(0x88, 0x28, 0x24), "0,0,1,0", {Long("tp2823.ko")}},
      {"TP2802 and TP2823: TP2802 wins, long", FakeBus{}.Tp(0x88, 0x28, 0x02).Tp(0x8A, 0x28, 0x23), "1,0,1,0",
       {Long("tp2802.ko")}},
      {"TP2802 and TP2806: TP2802 short", FakeBus{}.Tp(0x88, 0x28, 0x04).Tp(0x8E, 0x28, 0x02), "1,1,0,0",
       {Short("tp2802.ko")}},
      {"TP2806 and TP2823: TP2823 long", FakeBus{}.Tp(0x88, 0x28, 0x04).Tp(0x8A, 0x28, 0x24), "0,1,1,0",
       {Long("tp2823.ko")}},
      {"four TP2823", FakeBus{}.Tp(0x88, 0x28, 0x22).Tp(0x8A, 0x28, 0x23).Tp(0x8C, 0x28, 0x24).Tp(0x8E, 0x28, 0x23),
       "0,0,4,0", {Long("tp2823.ko")}},
      {"TW2964 only", FakeBus{}.Tw(0x50, 0x00).Tw(0x56, 0x64), "0,0,0,2", {kTw}},
      {"TW2964 chip byte 254 counts", FakeBus{}.Tw(0x52, 0xFE), "0,0,0,1", {kTw}},
      {"TW2964 chip byte 255 is no chip", FakeBus{}.Tw(0x54, 0xFF), "0,0,0,0", {}},
      {"TP2823 and TW2964: TP28xx first", FakeBus{}.Tw(0x50, 0x01).Tp(0x88, 0x28, 0x23), "0,0,1,1",
       {Long("tp2823.ko"), kTw}},
      {"TP2802, TP2823 and TW2964", FakeBus{}.Tp(0x88, 0x28, 0x02).Tp(0x8C, 0x28, 0x22).Tw(0x54, 0x10), "1,0,1,1",
       {Long("tp2802.ko"), kTw}},
      {"id other than 0x28 counts nothing", FakeBus{}.Tp(0x88, 0x27, 0x02).Tp(0x8A, 0x00, 0x23), "0,0,0,0", {}},
      {"unknown TP28xx chip byte", FakeBus{}.Tp(0x88, 0x28, 0x03).Tp(0x8A, 0x28, 0x25), "0,0,0,0", {}},
      {"id read fails", FakeBus{}.Reg(0x88, 0xFF, 0x02), "0,0,0,0", {}},
      {"chip read fails", FakeBus{}.Reg(0x88, 0xFE, 0x28), "0,0,0,0", {}},
      // A TP28xx address is not a TW2964 one, and the other way round.
      {"chips at the other family's addresses", FakeBus{}.Tp(0x50, 0x28, 0xFF).Tw(0x8A, 0x01), "0,0,0,0", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy, because the table is const and a probe writes to the logs.
    FakeBus bus = c.bus;
    testing::internal::CaptureStdout();
    VinProbeResult r = bus.Probe(3);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Counts(r.counts), c.counts);
    EXPECT_EQ(r.commands, c.cmds);
    // The same list twice: what was reported must also be what was run, in the same order.
    EXPECT_EQ(bus.ran, c.cmds);
  }
}

TEST(VinProbe, ReadsTwelveRegistersInPositionOrder) {
  FakeBus bus;
  // Two chips are present to show that finding one neither skips nor adds reads.
  bus.Tp(0x8C, 0x28, 0x02).Tw(0x52, 0);
  testing::internal::CaptureStdout();
  bus.Probe(0);
  testing::internal::GetCapturedStdout();
  // For each position, the TP28xx id and chip registers, then the TW2964 chip register.
  const std::vector<std::pair<uint8_t, uint32_t>> want = {
      {0x88, 0xFE}, {0x88, 0xFF}, {0x50, 0xFF}, {0x8A, 0xFE}, {0x8A, 0xFF}, {0x52, 0xFF},
      {0x8C, 0xFE}, {0x8C, 0xFF}, {0x54, 0xFF}, {0x8E, 0xFE}, {0x8E, 0xFF}, {0x56, 0xFF},
  };
  EXPECT_EQ(bus.reads, want);
}

TEST(VinProbe, EveryChipByteAtEveryPosition) {
  for (size_t k = 0; k < 4; ++k)
    for (uint32_t chip = 0; chip < 256; ++chip) {
      SCOPED_TRACE("position " + std::to_string(k) + " chip " + std::to_string(chip));
      FakeBus bus;
      // The same byte goes to both families at position k, so each of the 1024 passes checks two
      // decisions. At 0x02 a TP2802 and a TW2964 are counted; at 255 nothing is.
      bus.Tp(tp2802_i2c_addr[k], 0x28, static_cast<uint8_t>(chip)).Tw(tw2964_i2c_addr[k], static_cast<uint8_t>(chip));
      testing::internal::CaptureStdout();
      VinProbeResult r = bus.Probe(1);
      testing::internal::GetCapturedStdout();
      const bool tp2823 = chip == 0x22 || chip == 0x23 || chip == 0x24;
      EXPECT_EQ(r.counts.tp2802, chip == 0x02 ? 1u : 0u);
      EXPECT_EQ(r.counts.tp2806, chip == 0x04 ? 1u : 0u);
      EXPECT_EQ(r.counts.tp2823, tp2823 ? 1u : 0u);
      EXPECT_EQ(r.counts.tw2964, chip != 255 ? 1u : 0u);
    }
}

TEST(VinProbe, PrintsCountsThenEachCommandBeforeItRuns) {
  FakeBus bus;
  // Four chips but two commands: the TP2802 takes the single TP28xx command, and both TW2964 chips
  // share one driver.
  bus.Tp(0x88, 0x28, 0x02).Tp(0x8A, 0x28, 0x23).Tw(0x50, 0x00).Tw(0x52, 0x00);
  std::vector<std::string> seen;
  testing::internal::CaptureStdout();
  VinProbeBoard(
      7, [&](uint8_t a, uint32_t r) -> uint8_t { return bus.regs.count({a, r}) ? bus.regs[{a, r}] : 255; },
      [&](const char* cmd) {
        std::fflush(stdout);
        seen.push_back(cmd);
      });
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "adNum tp2802:1,tp2806:0,tp2823:1,tw2964:2\n"
            "cmdBuf:insmod extdrv/tp2802.ko gpioType=7 ProcductType=0 bSupportSD=1\n"
            "cmdBuf:insmod extdrv/tw2964.ko\n");
  EXPECT_EQ(seen.size(), 2u);
}

TEST(VinProbe, GpioTypeStandsUnchangedInTheCommand) {
  struct Case {
    int32_t gpioType;
    const char* text;
  };
  // Zero, a negative value and both ends of int32_t, where the text is longest.
  for (const Case c : {Case{-12345, "-12345"}, Case{0, "0"}, Case{2147483647, "2147483647"},
                       Case{INT32_MIN, "-2147483648"}}) {
    SCOPED_TRACE(c.text);
    // One chip of each driver: 0x02 and 0x04 give the short command, 0x23 the long one.
    for (uint8_t chip : {0x02, 0x04, 0x23}) {
      FakeBus bus;
      bus.Tp(0x88, 0x28, chip);
      testing::internal::CaptureStdout();
      VinProbeResult r = bus.Probe(c.gpioType);
      testing::internal::GetCapturedStdout();
      ASSERT_EQ(r.commands.size(), 1u);
      const std::string want = std::string(" gpioType=") + c.text;
      // With 0x23 the search text includes what follows the number, so an extra digit would be
      // caught there.
      EXPECT_NE(r.commands[0].find(want + (chip == 0x23 ? " ProcductType=0 bSupportSD=1" : "")), std::string::npos)
          << r.commands[0];
      // Strictly less, as the buffer also holds the NUL.
      EXPECT_LT(r.commands[0].size(), kVinProbeCmdLen);
    }
  }
  // The buffer holds the widest command exactly.
  EXPECT_EQ(kVinProbeCmdLen, std::strlen("insmod extdrv/tp2802.ko gpioType=-2147483648 ProcductType=0 bSupportSD=1") + 1);
}

TEST(VinProbe, GpioTypeArgumentIsADecimalIntegerOnly) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  };
  // Both limits pass and one step beyond each fails. The 23-digit text is refused as soon as the
  // running value passes the limit, long before 64 bits could overflow. Blanks, hex and text after
  // the digits fail, so nothing but a number can reach the command line.
  const Case cases[] = {
      {"0", true, 0},
      {"3", true, 3},
      {"-12345", true, -12345},
      {"+7", true, 7},
      {"007", true, 7},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999999", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"+", false, 0},
      {"12a", false, 0},
      {" 12", false, 0},
      {"12 ", false, 0},
      {"0x10", false, 0},
      {"1;reboot", false, 0},
      {"1 bSupportSD=0", false, 0},
      {"--1", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    // 42 is not the value of any accepted case, so finding it afterwards shows that a refusal left
    // the output alone.
    int32_t v = 42;
    EXPECT_EQ(ParseGpioType(c.text, &v), c.ok);
    EXPECT_EQ(v, c.ok ? c.value : 42);
  }
  int32_t v = 42;
  // A null text is refused before it is read.
  EXPECT_FALSE(ParseGpioType(nullptr, &v));
}

}  // namespace
