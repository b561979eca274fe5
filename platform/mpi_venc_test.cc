#include "platform/mpi_venc.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/mpi_aenc.h"
#include "platform/mpi_sys_calls.h"
#include "venc/pack/pack_test_util.h"

namespace {

VENC_CHN_ATTR_S Attr(uint32_t w, uint32_t h, uint32_t gop) {
  VENC_CHN_ATTR_S a{};
  a.enType = kVencPayloadH264;
  a.stAttrH264e = {w, h, w, h, 245760, 2, 1, 0, 1, 0, 1};
  a.enRcMode = VENC_RC_MODE_H264CBRv2;
  a.stAttrH264Cbr = {gop, 1, 25, 25, 512, 0};
  return a;
}

class VencTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::VencResetAll();
    plat::MpiClearFailures();
    y_.assign(352 * 288, 0);
    uv_.assign(352 * 144, 128);
  }
  void TearDown() override { plat::VencResetAll(); }
  // `refMode` 0 leaves the channel's reference mode as created.
  void Open(uint32_t gop, uint32_t maxStreams = 8, uint32_t refMode = 0, uint32_t profile = 2) {
    VENC_CHN_ATTR_S a = Attr(352, 288, gop);
    a.stAttrH264e.u32Profile = profile;
    ASSERT_EQ(HI_MPI_VENC_CreateGroup(3), HI_SUCCESS);
    ASSERT_EQ(HI_MPI_VENC_CreateChn(3, &a), HI_SUCCESS);
    ASSERT_EQ(HI_MPI_VENC_SetMaxStreamCnt(3, maxStreams), HI_SUCCESS);
    if (refMode) {
      ASSERT_EQ(HI_MPI_VENC_SetH264eRefMode(3, refMode), HI_SUCCESS);
    }
    ASSERT_EQ(HI_MPI_VENC_RegisterChn(3, 3), HI_SUCCESS);
    ASSERT_EQ(HI_MPI_VENC_StartRecvPic(3), HI_SUCCESS);
  }
  HI_S32 Send(uint32_t i) {
    for (size_t k = 0; k < y_.size(); ++k) y_[k] = static_cast<uint8_t>((k + i * 7) & 0xFF);
    VENC_PIC_S p{352, 288, y_.data(), uv_.data(), 352, 352, 0, uint64_t{i} * 40000};
    return HI_MPI_VENC_SendFrame(3, &p);
  }
  // Fetches one whole stream: NAL types and the PTS of its packs.
  bool Fetch(std::vector<uint32_t>* types, uint64_t* pts) {
    VENC_PACK_S packs[16];
    VENC_STREAM_S st{packs, 16, 0, 0};
    if (HI_MPI_VENC_GetStream(3, &st, 0) != HI_SUCCESS) return false;
    types->clear();
    for (uint32_t i = 0; i < st.u32PackCount; ++i) {
      const VENC_PACK_S& p = packs[i];
      EXPECT_GE(p.u32Len[0], 5u);
      EXPECT_EQ(p.pu8Addr[0][0] | p.pu8Addr[0][1] | p.pu8Addr[0][2], 0);
      EXPECT_EQ(p.pu8Addr[0][3], 1);
      EXPECT_EQ(p.bFrameEnd, i + 1 == st.u32PackCount);
      types->push_back(p.DataType);
      *pts = p.u64PTS;
    }
    EXPECT_EQ(HI_MPI_VENC_ReleaseStream(3, &st), HI_SUCCESS);
    return true;
  }
  // One whole stream: its bytes, its reference slice kind and the header byte of its
  // slice.
  struct Frame {
    std::vector<uint8_t> bytes;
    uint32_t refSlice = 0;
    uint8_t sliceHeader = 0;
  };
  bool FetchFrame(Frame* f) {
    VENC_PACK_S packs[16];
    VENC_STREAM_S st{packs, 16, 0, 0};
    if (HI_MPI_VENC_GetStream(3, &st, 0) != HI_SUCCESS) return false;
    f->bytes.clear();
    f->refSlice = st.enRefSliceType;
    for (uint32_t i = 0; i < st.u32PackCount; ++i) {
      const VENC_PACK_S& p = packs[i];
      if (p.DataType == 1 || p.DataType == 5) f->sliceHeader = p.pu8Addr[0][4];
      f->bytes.insert(f->bytes.end(), p.pu8Addr[0], p.pu8Addr[0] + p.u32Len[0]);
    }
    EXPECT_EQ(HI_MPI_VENC_ReleaseStream(3, &st), HI_SUCCESS);
    return true;
  }
  // Encodes `n` pictures, one stream each.
  std::vector<Frame> EncodeFrames(uint32_t n) {
    std::vector<Frame> out(n);
    for (uint32_t i = 0; i < n; ++i) {
      EXPECT_EQ(Send(i), HI_SUCCESS);
      EXPECT_TRUE(FetchFrame(&out[i])) << "frame " << i;
    }
    return out;
  }
  static std::string WriteStream(const std::vector<Frame>& frames) {
    const std::string path = packtest::TempDir() + "/venc.h264";
    std::vector<uint8_t> es;
    for (const Frame& f : frames) es.insert(es.end(), f.bytes.begin(), f.bytes.end());
    packtest::WriteFile(path, es);
    return path;
  }
  std::vector<uint8_t> y_, uv_;
};

// The VUI the channel was given is in every SPS: ffmpeg's header trace reads it back,
// and ffprobe takes the stream's rate from it.
TEST_F(VencTest, VuiTimingGoesIntoTheSequenceParameterSet) {
  for (const char* t : {"ffmpeg", "ffprobe"})
    if (!packtest::HaveTool(t)) GTEST_SKIP() << t << " not installed";
  Open(10);
  VENC_PARAM_H264_VUI_S vui{};
  ASSERT_EQ(HI_MPI_VENC_GetH264Vui(3, &vui), HI_SUCCESS);
  vui.timing_info_present_flag = 1;
  vui.num_units_in_tick = 45000 / 25;
  vui.time_scale = 90000;
  ASSERT_EQ(HI_MPI_VENC_SetH264Vui(3, &vui), HI_SUCCESS);
  const std::string es = WriteStream(EncodeFrames(20));
  int rc = 0;
  const std::string trace =
      packtest::Sh("ffmpeg -nostdin -hide_banner -i " + es + " -c:v copy -bsf:v trace_headers -f null -", &rc);
  ASSERT_EQ(rc, 0) << trace;
  // Lines "[trace_headers @ ...] <bit>  <name>  <bits> = <value>": the last value of each.
  std::map<std::string, std::string> field;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream w(line);
    std::vector<std::string> words{std::istream_iterator<std::string>(w), std::istream_iterator<std::string>()};
    if (words.size() >= 4 && words[words.size() - 2] == "=") field[words[words.size() - 4]] = words.back();
  }
  EXPECT_EQ(field["vui_parameters_present_flag"], "1");
  EXPECT_EQ(field["timing_info_present_flag"], "1");
  EXPECT_EQ(field["num_units_in_tick"], "1800");
  EXPECT_EQ(field["time_scale"], "90000");
  EXPECT_EQ(packtest::Sh("ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate -of csv=p=0 " + es, &rc,
                         false),
            "25/1\n");
  EXPECT_EQ(packtest::Sh("ffmpeg -nostdin -v error -i " + es + " -f null -", &rc), "");
  std::system(("rm -rf " + es.substr(0, es.rfind('/'))).c_str());
}

// The profile of the attributes is the stream's: ffprobe names it, and the stream
// decodes; layered or not.
TEST_F(VencTest, StreamHasTheProfileOfTheAttributes) {
  for (const char* t : {"ffmpeg", "ffprobe"})
    if (!packtest::HaveTool(t)) GTEST_SKIP() << t << " not installed";
  struct Case {
    uint32_t profile, refMode;
    uint8_t profileIdc;
    const char* name;
  };
  for (const Case c : {Case{0, 1, 66, "Constrained Baseline"}, Case{1, 1, 77, "Main"}, Case{2, 1, 100, "High"},
                       Case{2, kVencRefModeLayered, 100, "High"}}) {
    SCOPED_TRACE(testing::Message() << "profile " << c.profile << " mode " << c.refMode);
    TearDown();
    SetUp();
    Open(10, 8, c.refMode, c.profile);
    const std::vector<Frame> frames = EncodeFrames(12);
    ASSERT_GT(frames[0].bytes.size(), 5u);
    EXPECT_EQ(frames[0].bytes[5], c.profileIdc);  // profile_idc: the SPS leads the key frame
    const std::string es = WriteStream(frames);
    int rc = 0;
    EXPECT_EQ(packtest::Sh("ffprobe -v error -select_streams v:0 -show_entries stream=profile -of csv=p=0 " + es, &rc,
                           false),
              std::string(c.name) + "\n");
    EXPECT_EQ(packtest::Sh("ffmpeg -nostdin -v error -i " + es + " -f null -", &rc), "");
    std::system(("rm -rf " + es.substr(0, es.rfind('/'))).c_str());
  }
}

// Reference mode 5: three temporal layers in groups of four frames. Each frame says
// which layer it is, its slices say so in nal_ref_idc (0 for the frames nothing refers
// to), key frames keep the GOP, and the stream decodes whole. Any other mode is one
// layer of base frames.
TEST_F(VencTest, LayeredReferenceModeMarksEachFramesLayer) {
  Open(10, 8, kVencRefModeLayered);
  const std::vector<Frame> frames = EncodeFrames(24);
  const uint32_t kinds[4] = {H264E_REFSLICE_FOR_4X, H264E_REFSLICE_NOT_FOR_REF, H264E_REFSLICE_FOR_2X,
                             H264E_REFSLICE_NOT_FOR_REF};
  for (uint32_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "frame " << i);
    const uint32_t inGop = i % 10;
    const Frame& f = frames[i];
    EXPECT_EQ(f.sliceHeader & 0x1F, inGop == 0 ? 5 : 1);
    EXPECT_EQ(f.refSlice, kinds[inGop % 4]);
    if (f.refSlice == H264E_REFSLICE_NOT_FOR_REF) {
      EXPECT_EQ(f.sliceHeader & 0x60, 0);
    } else {
      EXPECT_NE(f.sliceHeader & 0x60, 0);
    }
  }
  if (packtest::HaveTool("ffmpeg")) {
    const std::string es = WriteStream(frames);
    int rc = 0;
    EXPECT_EQ(packtest::Sh("ffmpeg -nostdin -v error -i " + es + " -f null -", &rc), "");
    EXPECT_EQ(packtest::Sh("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                           "stream=nb_read_frames -of csv=p=0 " + es, &rc, false),
              "24\n");
    std::system(("rm -rf " + es.substr(0, es.rfind('/'))).c_str());
  }

  TearDown();
  SetUp();
  Open(10, 8, 1);
  for (const Frame& f : EncodeFrames(6)) {
    EXPECT_EQ(f.refSlice, H264E_REFSLICE_FOR_4X);
    EXPECT_NE(f.sliceHeader & 0x60, 0);
  }
}

TEST_F(VencTest, KeyFramesCarryParameterSetsAtTheGop) {
  Open(10);
  std::vector<uint32_t> types;
  uint64_t pts = 0;
  for (uint32_t i = 0; i < 25; ++i) {
    ASSERT_EQ(Send(i), HI_SUCCESS);
    ASSERT_TRUE(Fetch(&types, &pts));
    EXPECT_EQ(pts, uint64_t{i} * 40000);
    if (i % 10 == 0) {
      EXPECT_EQ(types, (std::vector<uint32_t>{7, 8, 5})) << "frame " << i;
    } else {
      EXPECT_EQ(types, (std::vector<uint32_t>{1})) << "frame " << i;
    }
  }
  // An IDR on request.
  ASSERT_EQ(HI_MPI_VENC_RequestIDR(3), HI_SUCCESS);
  ASSERT_EQ(Send(25), HI_SUCCESS);
  ASSERT_TRUE(Fetch(&types, &pts));
  EXPECT_EQ(types.back(), 5u);
}

TEST_F(VencTest, QueueIsBoundedAndPollable) {
  Open(50, 2);
  int fd = HI_MPI_VENC_GetFd(3);
  ASSERT_GE(fd, 0);
  pollfd p{fd, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0);
  EXPECT_EQ(Send(0), HI_SUCCESS);
  EXPECT_EQ(poll(&p, 1, 0), 1);
  EXPECT_EQ(Send(1), HI_SUCCESS);
  EXPECT_EQ(Send(2), HI_ERR_VENC_BUF_FULL);
  std::vector<uint32_t> types;
  uint64_t pts;
  ASSERT_TRUE(Fetch(&types, &pts));
  ASSERT_TRUE(Fetch(&types, &pts));
  EXPECT_FALSE(Fetch(&types, &pts));
  EXPECT_EQ(poll(&p, 1, 0), 0);
  // The picture refused while the buffer was full was never encoded: the next one
  // goes on from the last one encoded, with its own PTS.
  EXPECT_EQ(Send(3), HI_SUCCESS);
  ASSERT_TRUE(Fetch(&types, &pts));
  EXPECT_EQ(types, (std::vector<uint32_t>{1}));
  EXPECT_EQ(pts, 3u * 40000);
}

TEST_F(VencTest, GroupFrameRateAndShortPackArrays) {
  Open(50);
  VENC_GRP_FRMRATE_S r{25, 5};
  ASSERT_EQ(HI_MPI_VENC_SetGrpFrmRate(3, &r), HI_SUCCESS);
  for (uint32_t i = 0; i < 25; ++i) ASSERT_EQ(Send(i), HI_SUCCESS);
  VENC_CHN_STAT_S stat;
  ASSERT_EQ(HI_MPI_VENC_Query(3, &stat), HI_SUCCESS);
  EXPECT_EQ(stat.u32LeftStreamFrames, 5u);
  EXPECT_EQ(stat.u32CurPacks, 3u);
  // Two packs now, the third on the next fetch.
  VENC_PACK_S packs[2];
  VENC_STREAM_S st{packs, 2, 0, 0};
  ASSERT_EQ(HI_MPI_VENC_GetStream(3, &st, 0), HI_SUCCESS);
  EXPECT_EQ(st.u32PackCount, 2u);
  EXPECT_FALSE(packs[1].bFrameEnd);
  ASSERT_EQ(HI_MPI_VENC_ReleaseStream(3, &st), HI_SUCCESS);
  st.u32PackCount = 2;
  ASSERT_EQ(HI_MPI_VENC_GetStream(3, &st, 0), HI_SUCCESS);
  EXPECT_EQ(st.u32PackCount, 1u);
  EXPECT_TRUE(packs[0].bFrameEnd);
  ASSERT_EQ(HI_MPI_VENC_ReleaseStream(3, &st), HI_SUCCESS);
  ASSERT_EQ(HI_MPI_VENC_Query(3, &stat), HI_SUCCESS);
  EXPECT_EQ(stat.u32LeftStreamFrames, 4u);
}

TEST_F(VencTest, RefusesBadAttributesAndOrder) {
  VENC_CHN_ATTR_S a = Attr(352, 288, 0);
  EXPECT_EQ(HI_MPI_VENC_CreateChn(1, &a), HI_ERR_VENC_ILLEGAL_PARAM);
  a = Attr(352, 288, 25);
  a.stAttrH264e.u32PicWidth = 800;
  EXPECT_EQ(HI_MPI_VENC_CreateChn(1, &a), HI_ERR_VENC_ILLEGAL_PARAM);
  EXPECT_EQ(HI_MPI_VENC_CreateChn(VENC_MAX_GRP_NUM, &a), HI_ERR_VENC_INVALID_CHNID);
  a = Attr(352, 288, 25);
  ASSERT_EQ(HI_MPI_VENC_CreateChn(1, &a), HI_SUCCESS);
  EXPECT_EQ(HI_MPI_VENC_StartRecvPic(1), HI_ERR_VENC_NOT_PERM);  // not registered
  a.stAttrH264e.u32PicWidth = 176;
  EXPECT_EQ(HI_MPI_VENC_SetChnAttr(1, &a), HI_ERR_VENC_NOT_PERM);  // size is fixed
}

TEST(AencTest, DeliversPacedToneFrames) {
  plat::AencResetAll();
  AENC_CHN_ATTR_S a{kAencPayloadLpcm, 8000, 320, 0, 0};
  ASSERT_EQ(HI_MPI_AENC_CreateChn(0, &a), HI_SUCCESS);
  AUDIO_STREAM_S s{};
  ASSERT_EQ(HI_MPI_AENC_GetStream(0, &s, 100), HI_SUCCESS);
  EXPECT_EQ(s.u32Len, 640u);
  const int16_t* pcm = reinterpret_cast<const int16_t*>(s.pStream);
  EXPECT_EQ(pcm[0], 0);
  EXPECT_EQ(pcm[2], 8000);  // 1 kHz at 8 kHz: a quarter period is two samples
  EXPECT_EQ(HI_MPI_AENC_GetStream(0, &s, 0), HI_ERR_AENC_NOT_PERM);
  ASSERT_EQ(HI_MPI_AENC_ReleaseStream(0, &s), HI_SUCCESS);
  const uint64_t first = s.u64TimeStamp;
  ASSERT_EQ(HI_MPI_AENC_GetStream(0, &s, 100), HI_SUCCESS);
  EXPECT_EQ(s.u64TimeStamp - first, 40000u);
  plat::AencResetAll();
}

// The feeder threads of this process.
int Feeders() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) {
      std::ifstream f(std::string("/proc/self/task/") + e->d_name + "/comm");
      std::string comm;
      if (std::getline(f, comm) && comm == "vencFeed") ++n;
    }
    closedir(d);
  }
  return n;
}

TEST_F(VencTest, GroupMadeAgainWhileItsFeederWaitsHasOneFeeder) {
  // An encoder restart: stop, unregister, destroy, and make it all again at once,
  // while the old feeder still waits (no source is bound). Two feeders would pull
  // every picture of the source twice.
  Open(25);
  usleep(30000);
  EXPECT_EQ(Feeders(), 1);
  ASSERT_EQ(HI_MPI_VENC_StopRecvPic(3), HI_SUCCESS);
  ASSERT_EQ(HI_MPI_VENC_UnRegisterChn(3), HI_SUCCESS);
  ASSERT_EQ(HI_MPI_VENC_DestroyChn(3), HI_SUCCESS);
  ASSERT_EQ(HI_MPI_VENC_DestroyGroup(3), HI_SUCCESS);
  Open(25);
  usleep(100000);
  EXPECT_EQ(Feeders(), 1);
  ASSERT_EQ(HI_MPI_VENC_StopRecvPic(3), HI_SUCCESS);
  for (int i = 0; i < 100 && Feeders() > 0; ++i) usleep(10000);
  EXPECT_EQ(Feeders(), 0);
}

void LingerAtExit() { usleep(100000); }

// A feeder still running while the process exits reads the channel table: it must
// still be there after the destructors of the statics (the handler below, registered
// before the table exists, runs after them and gives the feeder time to look).
TEST(VencExitTest, FeederRunningAtExitFindsItsState) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atexit(LingerAtExit);
        VENC_CHN_ATTR_S a = Attr(352, 288, 10);
        HI_MPI_VENC_CreateGroup(3);
        HI_MPI_VENC_CreateChn(3, &a);
        HI_MPI_VENC_RegisterChn(3, 3);
        HI_MPI_VENC_StartRecvPic(3);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
