/*
 * Checks the library's entry points for memory size, creation, buffers and callbacks, then the
 * index builder and the colour classes. The builder tests send one frame after another through a
 * Builder fixture, which binds an output buffer on construction, and compare the bytes written and
 * the fill level kept in the handle. A target's points gather in a record until the target goes
 * missing, reaches 60 points or the period ends; only then does a block appear in the buffer.
 * Several tests change the handle directly to reach states such as a full buffer or an empty
 * record pool.
 */
#include "algo/search/ivs_search.h"

#include <gtest/gtest.h>

#include "algo/search/search_handle.h"
#include "algo/search/search_test_util.h"
#include "core/wire/le.h"

namespace {

TEST(IvsSearchApi, MemSizeAndCreate) {
  // A start value other than 0 shows that a refused type really clears the size.
  uint32_t size = 99;
  EXPECT_EQ(IVSSEARCH_GetMemSize(1, &size), kIvsOk);
  EXPECT_EQ(size, 31832u);
  EXPECT_EQ(IVSSEARCH_GetMemSize(2, &size), kIvsOk);
  EXPECT_EQ(size, 240752u);
  EXPECT_EQ(IVSSEARCH_GetMemSize(3, &size), kIvsErrType);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(IVSSEARCH_GetMemSize(1, nullptr), kIvsErr);

  std::vector<uint8_t> mem(240752);
  // The handle starts as a non-null dummy, so the null checks below prove that a failed Create
  // clears it.
  IvsSearchHandle* h = reinterpret_cast<IvsSearchHandle*>(1);
  // The limit is exact to the byte: 30807 is too small and 30808 is enough, 1024 less than the
  // size GetMemSize gives for this type.
  EXPECT_EQ(IVSSEARCH_Create(&h, 1, mem.data(), 30807), kIvsErrRoom);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(IVSSEARCH_Create(&h, 1, mem.data(), 30808), kIvsOk);
  EXPECT_NE(h, nullptr);
  EXPECT_EQ(IVSSEARCH_Create(&h, 3, mem.data(), 30808), kIvsErrType);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(IVSSEARCH_Create(&h, 1, nullptr, 30808), kIvsErr);
  EXPECT_EQ(IVSSEARCH_Create(&h, 2, mem.data(), 0), kIvsErr);
  EXPECT_EQ(IVSSEARCH_Create(&h, 2, mem.data(), 200000), kIvsErrRoom);
  EXPECT_EQ(IVSSEARCH_Create(&h, 2, mem.data(), 240752), kIvsOk);
  // Every call but the two stateless ones refuses a handle without the tag.
  std::vector<uint8_t> junk(31832, 0);
  auto* bad = reinterpret_cast<IvsSearchHandle*>(junk.data());
  uint8_t* buf;
  uint32_t len;
  EXPECT_EQ(IVSSEARCH_GetInfo(bad, &buf, &len), kIvsErr);
  EXPECT_EQ(IVSSEARCH_SetConfig(bad, 4102, nullptr, 0), kIvsErr);
  IvsIndexInput in{};
  EXPECT_EQ(IVSSEARCH_InputData(bad, &in, sizeof in), kIvsErr);
}

void Callback(const uint32_t*, uint32_t, uint32_t) {}
void Other(const uint32_t*, uint32_t, uint32_t) {}

TEST(IvsSearchApi, IndexBufferInfoAndCallback) {
  SearchFixture f(1);
  std::vector<uint8_t> out(1024);
  EXPECT_EQ(IVSSEARCH_InitIndexBuf(f.h, out.data(), 511), kIvsErr);
  EXPECT_EQ(IVSSEARCH_InitIndexBuf(f.h, nullptr, 1024), kIvsErr);
  ASSERT_EQ(IVSSEARCH_InitIndexBuf(f.h, out.data(), 512), kIvsOk);
  // Bytes 4 and 5 hold 6 in big-endian order, the number of header bytes after them; 6 + 6 = 12 is
  // the size the matcher expects to be present.
  const uint8_t head[12] = {'X', 'D', 'N', 'I', 0, 6, 0, 1, 0x12, 0x20, 0xFF, 0xFF};
  EXPECT_EQ(std::memcmp(out.data(), head, 12), 0);
  uint8_t* buf = nullptr;
  uint32_t len = 0;
  ASSERT_EQ(IVSSEARCH_GetInfo(f.h, &buf, &len), kIvsOk);
  EXPECT_EQ(buf, out.data());
  EXPECT_EQ(len, 12u);
  // Asking for the information also resets the fill level, so the length of a period can be
  // fetched only once.
  ASSERT_EQ(IVSSEARCH_GetInfo(f.h, &buf, &len), kIvsOk);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(IVSSEARCH_SetTimeCallback(f.h, 1, Callback, 5), kIvsOk);
  // A refused call must leave the earlier callback and its user word in place, which the next two
  // lines check.
  EXPECT_EQ(IVSSEARCH_SetTimeCallback(f.h, 0, Other, 6), 0u);
  EXPECT_EQ(f.h->callback, &Callback);
  EXPECT_EQ(f.h->user, 5u);
  EXPECT_EQ(IVSSEARCH_SetTimeCallback(f.h, 1, nullptr, 6), kIvsErr);
}

struct Builder : SearchFixture {
  // Members are set up before the constructor body runs, so the buffer exists when it is bound; it
  // must not be resized afterwards, because the handle keeps its address.
  std::vector<uint8_t> out = std::vector<uint8_t>(4096);
  Builder() : SearchFixture(1) { IVSSEARCH_InitIndexBuf(h, out.data(), static_cast<uint32_t>(out.size())); }
  uint32_t Input(const IvsIndexInput& in) { return IVSSEARCH_InputData(h, &in, sizeof in); }
};

TEST(IvsBuilder, ThreeFramesThenMissing) {
  Builder b;
  for (uint32_t i = 0; i < 3; ++i) ASSERT_EQ(b.Input(FrameInput(1000 + 40 * i, {7})), kIvsOk);
  // Only the 12-byte header is there: the track is still open, and the frame without target 7 is
  // what closes it.
  EXPECT_EQ(b.h->used, 12u);
  ASSERT_EQ(b.Input(FrameInput(1120, {})), kIvsOk);
  // A block is 20 bytes plus 8 for each point, here 20 + 24 = 44. Its length field leaves out the
  // first 6 bytes and so reads 38.
  ASSERT_EQ(b.h->used, 12u + 44);
  const uint8_t* p = b.out.data() + 12;
  EXPECT_EQ(std::memcmp(p, "TGIN", 4), 0);
  EXPECT_EQ(wire::RdLe16(p + 4), 38);
  EXPECT_EQ(p[6], 3);
  EXPECT_EQ(p[7], 3);
  EXPECT_EQ(wire::RdLe32(p + 8), 7u);
  // Times count from the first frame of the period: frames at 1000 and 1080 become 0 and 80.
  EXPECT_EQ(wire::RdLe32(p + 12), 0u);
  EXPECT_EQ(wire::RdLe32(p + 16), 80u);
  // (0.1234, 0.5, 0.25, 0.9999) is kept as 123, 500, 250, 999.
  EXPECT_EQ(wire::RdLe16(p + 20), 123);
  EXPECT_EQ(wire::RdLe16(p + 22), 500);
  EXPECT_EQ(wire::RdLe16(p + 24), 250);
  EXPECT_EQ(wire::RdLe16(p + 26), 999);
}

TEST(IvsBuilder, SixtyPointsWriteABlockAndStartAnother) {
  Builder b;
  for (uint32_t i = 0; i < 60; ++i) ASSERT_EQ(b.Input(FrameInput(40 * i, {9})), kIvsOk);
  // The 60th point writes the block at once, without waiting for the target to go missing: 20 + 60
  // * 8 = 500.
  EXPECT_EQ(b.h->used, 12u + 500);
  EXPECT_EQ(wire::RdLe16(b.out.data() + 12 + 4), 494);
  ASSERT_EQ(b.Input(FrameInput(2400, {9})), kIvsOk);
  ASSERT_EQ(b.Input(FrameInput(2440, {9}, true)), kIvsOk);
  // The second segment (2 points) and the end mark.
  EXPECT_EQ(b.h->used, 12u + 500 + 36 + 4);
  EXPECT_EQ(std::memcmp(b.out.data() + b.h->used - 4, "IIII", 4), 0);
  EXPECT_EQ(wire::RdLe32(b.out.data() + 512 + 12), 2400u);
  // The last frame's time becomes the base from which the next period is counted.
  EXPECT_EQ(b.h->base_time, 2440u);
}

TEST(IvsBuilder, BadInputsFullBufferAndEmptyPeriod) {
  Builder c;
  IvsIndexInput in = FrameInput(0, {});
  in.targets.count = 31;
  EXPECT_EQ(c.Input(in), kIvsErr);
  IvsIndexInput shorter = FrameInput(0, {1});
  EXPECT_EQ(IVSSEARCH_InputData(c.h, &shorter, 859), kIvsErr);
  EXPECT_EQ(IVSSEARCH_InputData(c.h, &shorter, 0), kIvsErr);
  // Period end with an empty buffer writes no end mark.
  uint8_t* buf;
  uint32_t len;
  // Fetching the buffer sets the fill level to 0, which gives the empty buffer this case needs.
  IVSSEARCH_GetInfo(c.h, &buf, &len);
  ASSERT_EQ(c.Input(FrameInput(40, {}, true)), kIvsOk);
  EXPECT_EQ(c.h->used, 0u);
  // No room: the segment is lost, its record freed, the caller told.
  Builder d;
  // After the header 20 bytes are left, 8 short of the block.
  d.h->out_size = 12 + 20;  // a 1-point block needs 28
  ASSERT_EQ(d.Input(FrameInput(0, {1})), kIvsOk);
  EXPECT_EQ(d.Input(FrameInput(40, {})), kIvsErrRoom);
  EXPECT_EQ(d.h->used, 12u);
  // Record numbers in the free list start at 1, because 0 stands for an empty list; the first
  // record is back at the head.
  EXPECT_EQ(d.h->free_head, 1u);
}

TEST(IvsBuilder, NoFreeRecordAndCorruptRecord) {
  Builder b;
  // 60 open tracks: fill the pool by hand, as two frames of 30 cannot keep 60 open.
  IvsIndexInput in = FrameInput(0, {});
  for (uint32_t i = 0; i < 30; ++i) in.targets.target[in.targets.count++].id = i + 1;
  ASSERT_EQ(b.Input(in), kIvsOk);
  // The records lie in the handle's own memory, at an offset stored in the handle.
  auto* rec = reinterpret_cast<IvsTargetRecord*>(reinterpret_cast<uint8_t*>(b.h) + b.h->records_off);
  for (int k = 30; k < 60; ++k) {
    rec[k].state = 1;
    rec[k].id = 1000 + k;
    rec[k].last_time = 0;
    rec[k].count = 1;
  }
  // Marking the records as taken is not enough: the free list has to be emptied too, since new
  // records are drawn from it.
  b.h->free_head = 0;
  IvsIndexInput next = in;
  next.targets.target[29].id = 5000;  // a new id with no free record
  EXPECT_EQ(b.Input(next), kIvsErrRoom);
  // A state the builder does not know gives an error instead of being treated as a free or open
  // record.
  rec[3].state = 7;
  EXPECT_EQ(b.Input(FrameInput(0, {1}, true)), kIvsErr);
  // No buffer bound.
  SearchFixture n(1);
  IvsIndexInput one = FrameInput(0, {1});
  // This fixture has never been given an output buffer, so even a valid frame is refused.
  EXPECT_EQ(IVSSEARCH_InputData(n.h, &one, sizeof one), kIvsErr);
}

TEST(IvsColour, Classes) {
  struct Case {
    int r, g, b;
    uint32_t cls;
  };
  // Near pairs mark the limits: red 60 still falls in class 7 while 61 is class 5, and the
  // blue-green at 100 and 101 moves from 7 to 3.
  const Case cases[] = {{255, 0, 0, 5},   {0, 255, 0, 2},   {0, 0, 255, 3},  {255, 255, 0, 1},
                        {128, 128, 128, 7}, {60, 0, 0, 7},  {61, 0, 0, 5},   {255, 0, 255, 4},
                        {0, 0, 0, 7},     {255, 255, 255, 7}, {0, 100, 100, 7}, {0, 101, 101, 3}};
  for (const Case& c : cases) {
    uint32_t cls = 0;
    ASSERT_EQ(IVSSEARCH_GetColorClass(c.r, c.g, c.b, &cls), kIvsOk);
    EXPECT_EQ(cls, c.cls) << c.r << "," << c.g << "," << c.b;
  }
  EXPECT_EQ(IVSSEARCH_GetColorClass(1, 2, 3, nullptr), kIvsErr);
}

TEST(IvsColour, Tables) {
  EXPECT_EQ(RVS_div_table[0], 0);
  // Entry i is 1044480 / i, so entry 3 is 348160; entry 0 is set to 0 as there is no quotient.
  EXPECT_EQ(RVS_div_table[1], 1044480);
  EXPECT_EQ(RVS_div_table[3], 348160);
  EXPECT_EQ(RVS_div_table[255], 4096);
  EXPECT_EQ(RVS_hdiv_table180[0], 0);
  EXPECT_EQ(RVS_hdiv_table180[7], 17554);  // 122,880 / 7 = 17,554.3
  EXPECT_EQ(RVS_hdiv_table180[255], 482);  // 481.9
  // Both ends of each hue band are tested. Class 4 wraps around zero, covering 165 to 179 as well
  // as 0 to 14.
  const std::pair<int, int> hues[] = {{0, 4}, {14, 4}, {15, 0}, {44, 0}, {45, 1}, {89, 1},
                                      {90, 2}, {134, 2}, {135, 3}, {164, 3}, {165, 4}, {179, 4}};
  for (auto [h, k] : hues) EXPECT_EQ(ISR_COLOR_INDEX_TAB[h], k) << h;
}

}  // namespace
