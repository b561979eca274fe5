#include "venc/pack/byte_io.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// The plain definition of the bit writer: one bit at a time, each byte handed to the
// ByteWriter when it fills.
class BitAtATime {
 public:
  explicit BitAtATime(pack::ByteWriter& w) : w_(w) {}
  void Put(uint32_t bits, uint64_t value) {
    for (uint32_t i = bits; i-- > 0;) {
      acc_ = static_cast<uint8_t>((acc_ << 1) | ((value >> i) & 1));
      if (++n_ == 8) {
        w_.Put8(acc_);
        acc_ = 0;
        n_ = 0;
      }
    }
  }
  void Flush() {
    if (n_ != 0) Put(8 - n_, 0);
  }

 private:
  pack::ByteWriter& w_;
  uint8_t acc_ = 0;
  uint32_t n_ = 0;
};

struct Step {
  uint32_t bits;  // 0 to 64; 99 stands for a Flush
  uint64_t value;
};

// Runs the steps through a writer of type W over a buffer of `size` bytes (0xEE first).
template <class W>
std::vector<uint8_t> Write(const std::vector<Step>& steps, size_t size, bool* ok, size_t* pos) {
  std::vector<uint8_t> buf(size, 0xEE);
  pack::ByteWriter w(buf.data(), buf.size());
  {
    W b(w);
    for (const Step& s : steps) {
      if (s.bits == 99) {
        b.Flush();
      } else {
        b.Put(s.bits, s.value);
      }
    }
    b.Flush();
  }
  *ok = w.Ok();
  *pos = w.Pos();
  return buf;
}

// Random field widths (every width from 0 to 64, values with bits above the width set)
// and flushes, into buffers that hold the whole output or run out part of the way: the
// bytes, the position and the failure flag are those of the bit-at-a-time writer.
TEST(BitWriter, SameBytesAsBitAtATimeOnRandomInput) {
  std::mt19937_64 rng(12345);
  for (int round = 0; round < 2000; ++round) {
    std::vector<Step> steps(1 + rng() % 40);
    size_t bits = 0;
    for (Step& s : steps) {
      const uint64_t r = rng();
      s.bits = r % 16 == 0 ? 99 : static_cast<uint32_t>(rng() % 65);
      s.value = rng();
      bits += s.bits == 99 ? 8 : s.bits;
    }
    // Most rounds have room for everything; one in four runs out somewhere.
    const size_t whole = bits / 8 + 2;
    const size_t size = round % 4 == 3 ? rng() % whole : whole;
    bool okRef, okFast;
    size_t posRef, posFast;
    const auto ref = Write<BitAtATime>(steps, size, &okRef, &posRef);
    const auto fast = Write<pack::BitWriter>(steps, size, &okFast, &posFast);
    ASSERT_EQ(fast, ref) << "round " << round;
    ASSERT_EQ(okFast, okRef) << "round " << round;
    ASSERT_EQ(posFast, posRef) << "round " << round;
  }
}

TEST(BitWriter, FieldsAcrossBytesAndPadding) {
  uint8_t buf[6] = {};
  pack::ByteWriter w(buf, sizeof buf);
  {
    pack::BitWriter b(w);
    b.Put(2, 1);                      // 01
    b.Put(3, 0xFF);                   // 111 (bits above the width are ignored)
    b.Put(33, 0x1'8000'0001ull);      // 1 1000 0000 ... 0001
    b.Put(1, 1);                      // the destructor pads the last byte with zeros
  }
  const uint8_t want[] = {0x7E, 0x00, 0x00, 0x00, 0x06, 0x00};
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 6), std::vector<uint8_t>(want, want + 6));
  EXPECT_EQ(w.Pos(), 5u);
}

}  // namespace
