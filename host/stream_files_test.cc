// The record types 1 and 4 serve two formats each on a further chip: a PS record with
// its head and a TS record, or a bare cloud-service PS frame. Each goes to its own file.
#include "host/stream_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Case {
  const char* what;
  uint32_t type;
  std::vector<uint8_t> data;
  const char* format;  // the file it lands in
  uint64_t frames, keyFrames, audioFrames;
};

std::vector<uint8_t> PsRecord() {
  std::vector<uint8_t> r(32, 0);
  const uint32_t magic = 0x20122012, len = 8;
  for (int i = 0; i < 4; ++i) r[i] = static_cast<uint8_t>(magic >> (8 * i));
  r[8] = static_cast<uint8_t>(len);
  for (uint8_t b : {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00}) r.push_back(b);
  return r;
}

const std::vector<uint8_t> kBarePs = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00};

TEST(StreamFiles, CloudPsFramesBesideThePsAndTsRecordsOfTheSameType) {
  std::vector<uint8_t> ts(188, 0);
  ts[0] = 0x47;
  const Case cases[] = {
      {"PS key frame record", 1, PsRecord(), "ps", 1, 1, 0},
      {"cloud key frame", 3, kBarePs, "cloud", 1, 1, 0},
      {"cloud other frame", 1, kBarePs, "cloud", 1, 0, 0},
      {"cloud audio", 4, kBarePs, "cloud", 0, 0, 1},
      {"TS key frame", 4, ts, "ts", 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char tmpl[] = "/tmp/streamfilesXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    {
      StreamFiles files(1, tmpl);
      std::string why;
      EXPECT_TRUE(files.Record(3, c.type, false, 40000, c.data.data(), c.data.size(), &why)) << why;
      const std::vector<StreamFileEntry> e = files.Entries();
      ASSERT_EQ(e.size(), 1u);
      EXPECT_EQ(e[0].format, c.format);
      EXPECT_EQ(e[0].name, "chan3_main");
      EXPECT_EQ((std::vector<uint64_t>{e[0].frames, e[0].keyFrames, e[0].audioFrames}),
                (std::vector<uint64_t>{c.frames, c.keyFrames, c.audioFrames}));
      if (c.format == std::string("cloud")) {
        EXPECT_EQ(e[0].file, std::string(tmpl) + "/chan3_main_cloud.ps");
      }
    }
    EXPECT_EQ(std::system(("rm -rf " + std::string(tmpl)).c_str()), 0);
  }
}

// A cloud frame of type 3 that is not PS is refused, not taken for something else.
TEST(StreamFiles, CloudFrameWithoutPackStartIsRefused) {
  char tmpl[] = "/tmp/streamfilesXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  {
    StreamFiles files(1, tmpl);
    std::string why;
    const std::vector<uint8_t> junk = {1, 2, 3, 4, 5, 6};
    EXPECT_FALSE(files.Record(3, 3, false, 0, junk.data(), junk.size(), &why));
    EXPECT_NE(why.find("start code"), std::string::npos) << why;
  }
  EXPECT_EQ(std::system(("rm -rf " + std::string(tmpl)).c_str()), 0);
}

}  // namespace
