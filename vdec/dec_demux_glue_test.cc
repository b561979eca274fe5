/*
 * Resets a channel whose ring looks part-read, with 2800 bytes between offsets 1200 and 4000, and
 * checks that the host's descriptor and the local ring record empty together.
 */
#include "vdec/dec_demux_glue.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/wire/dsp_init_para.h"

TEST(DecDemuxGlue, ResetEmptiesBothSidesOfTheRingAndSeeksAMap) {
  DecInputState s{};
  ASSERT_EQ(InitPsDemux(3, &s.psDemux), 0);
  ASSERT_NE(s.psDemux, nullptr);
  EXPECT_EQ(s.psDemux->videoId, 0xE0);
  DecRingDesc desc{};
  desc.writeOff = 4000;
  desc.readOff = 1200;
  desc.decodeStandardTime = 90000;
  s.desc = &desc;
  s.in.ringRead = 1200;
  s.in.ringWrite = 4000;
  s.in.ringAvail = 2800;
  s.psDemux->psmCount = 5;
  ResetDecDemux(&s);
  EXPECT_EQ(desc.writeOff, 0u);
  EXPECT_EQ(desc.readOff, 0u);
  EXPECT_EQ(desc.decodeStandardTime, 90000u);  // the position stays for the host
  EXPECT_EQ(s.in.ringRead, 0u);
  EXPECT_EQ(s.in.ringWrite, 0u);
  EXPECT_EQ(s.in.ringAvail, 0u);
  EXPECT_EQ(s.psDemux->psmCount, 0u);
  // InitPsDemux gave heap memory; the descriptor is on the stack and needs no release.
  free(s.psDemux);
}
