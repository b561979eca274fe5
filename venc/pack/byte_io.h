// The one byte and bit writer of the packers (and the bounded reader of the parsers).
//
// A ByteWriter never writes past the end it was given: a write that does not fit
// writes nothing and marks the writer failed, and every later write is refused too,
// so a packer checks Ok() (or Fits() before a step) instead of counting by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pack {

class ByteWriter {
 public:
  ByteWriter(uint8_t* buf, size_t size) : base_(buf), cur_(buf), end_(buf + (buf ? size : 0)) {}

  bool Ok() const { return ok_; }
  bool Fits(size_t n) const { return ok_ && static_cast<size_t>(end_ - cur_) >= n; }
  size_t Pos() const { return static_cast<size_t>(cur_ - base_); }
  size_t Left() const { return static_cast<size_t>(end_ - cur_); }
  uint8_t* Here() { return cur_; }
  uint8_t* At(size_t pos) { return base_ + pos; }

  // Reserves n bytes and returns them for the caller to fill (null when they do not fit).
  uint8_t* Take(size_t n) {
    if (!Want(n)) return nullptr;
    uint8_t* p = cur_;
    cur_ += n;
    return p;
  }
  void Put8(uint32_t v) {
    if (Want(1)) *cur_++ = static_cast<uint8_t>(v);
  }
  void PutBe16(uint32_t v) {
    if (!Want(2)) return;
    cur_[0] = static_cast<uint8_t>(v >> 8);
    cur_[1] = static_cast<uint8_t>(v);
    cur_ += 2;
  }
  void PutBe24(uint32_t v) {
    if (!Want(3)) return;
    cur_[0] = static_cast<uint8_t>(v >> 16);
    cur_[1] = static_cast<uint8_t>(v >> 8);
    cur_[2] = static_cast<uint8_t>(v);
    cur_ += 3;
  }
  void PutBe32(uint32_t v) {
    if (!Want(4)) return;
    for (int i = 0; i < 4; ++i) cur_[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    cur_ += 4;
  }
  void PutLe32(uint32_t v) {
    if (!Want(4)) return;
    for (int i = 0; i < 4; ++i) cur_[i] = static_cast<uint8_t>(v >> (8 * i));
    cur_ += 4;
  }
  void PutBytes(const void* src, size_t n) {
    if (n == 0 || !Want(n)) return;
    std::memcpy(cur_, src, n);
    cur_ += n;
  }
  void Fill(uint8_t v, size_t n) {
    if (n == 0 || !Want(n)) return;
    std::memset(cur_, v, n);
    cur_ += n;
  }

 private:
  bool Want(size_t n) {
    if (!ok_ || static_cast<size_t>(end_ - cur_) < n) {
      ok_ = false;
      return false;
    }
    return true;
  }

  uint8_t* base_;
  uint8_t* cur_;
  uint8_t* end_;
  bool ok_ = true;
};

// Most-significant-bit-first fields on top of a ByteWriter; whole bytes go out as they
// fill. Flush() pads a partial byte with zero bits.
class BitWriter {
 public:
  explicit BitWriter(ByteWriter& w) : w_(w) {}
  ~BitWriter() { Flush(); }

  // The low `bits` bits of value (up to 64), the highest first.
  void Put(uint32_t bits, uint64_t value) {
    for (; bits > 32; bits -= 32) Put32(32, static_cast<uint32_t>(value >> (bits - 32)));
    Put32(bits, static_cast<uint32_t>(value));
  }
  void Flush() {
    if (n_ != 0) Put32(8 - n_, 0);
  }

 private:
  // Fewer than 8 bits wait in acc_ between calls, so 32 more always fit in it.
  void Put32(uint32_t bits, uint32_t value) {
    if (bits == 0) return;
    acc_ = (acc_ << bits) | (value & (~uint64_t{0} >> (64 - bits)));
    n_ += bits;
    while (n_ >= 8) {
      n_ -= 8;
      w_.Put8(static_cast<uint32_t>(acc_ >> n_));
    }
    acc_ &= (uint64_t{1} << n_) - 1;
  }

  ByteWriter& w_;
  uint64_t acc_ = 0;
  uint32_t n_ = 0;
};

// Most-significant-bit-first reader over a span that it never leaves: reads past the end
// give zero bits and mark the reader failed.
class BitReader {
 public:
  BitReader(const uint8_t* p, size_t len) : p_(p), len_(len) {}

  bool Ok() const { return ok_; }
  uint32_t Get(uint32_t bits) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < bits; ++i) {
      uint32_t bit = 0;
      if (pos_ < len_ * 8) {
        bit = (p_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1;
      } else {
        ok_ = false;
      }
      ++pos_;
      v = (v << 1) | bit;
    }
    return v;
  }
  void Skip(uint32_t bits) { pos_ += bits; }
  void SeekByte(size_t byte) { pos_ = byte * 8; }

 private:
  const uint8_t* p_;
  size_t len_;
  size_t pos_ = 0;
  bool ok_ = true;
};

inline uint16_t RdBe16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t RdBe32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

}  // namespace pack
