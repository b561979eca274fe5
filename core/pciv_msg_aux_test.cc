/*
 * Checks the two lookup functions against tables of inputs, the refused codes and counts included.
 */
#include "core/pciv_msg_aux.h"

#include <gtest/gtest.h>

namespace {

TEST(PcivMsgAux, PictureAttributesBySizeCode) {
  struct Case {
    uint32_t code;
    int32_t ret;
    uint32_t w, h, stride, field;
  } cases[] = {{0, 0, 176, 144, 176, 4}, {1, 0, 352, 288, 384, 4}, {4, 0, 704, 576, 704, 3}, {2, -1, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    PCIV_ATTR_S a{};
    EXPECT_EQ(GetPcivPicAttr(c.code, &a), c.ret) << c.code;
    // A refused code has no attributes to compare.
    if (c.ret) continue;
    EXPECT_EQ(a.u32Width, c.w);
    EXPECT_EQ(a.u32Height, c.h);
    EXPECT_EQ(a.u32Stride[2], c.stride);
    EXPECT_EQ(a.u32Field, c.field);
    EXPECT_EQ(a.enPixelFormat, 19u);
  }
}

TEST(PcivMsgAux, DivisionModes) {
  struct Case {
    uint32_t div;
    int32_t ret;
    uint32_t mode;
  } cases[] = {{1, 0, 4}, {4, 0, 1}, {9, 0, 1}, {10, 0, 0}, {16, 0, 0}, {17, -1, 99}};
  for (const Case& c : cases) {
    // The preset 99 shows that a refused count, 17 here, leaves the caller's mode as it was.
    uint32_t mode = 99;
    EXPECT_EQ(GetPcivDivMode(c.div, &mode), c.ret) << c.div;
    EXPECT_EQ(mode, c.mode) << c.div;
  }
}

}  // namespace
