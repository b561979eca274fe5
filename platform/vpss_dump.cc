/*
 * Saves pictures from chosen VPSS ports to files. VpssDumpOnStart picks the entries of the
 * environment list that name the started group and creates one DumpPort task for each, which then
 * works on its own. Group and port travel packed in the task's pointer argument, so no state is
 * shared.
 */
#include "platform/vpss_dump.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/osal/osal.h"
#include "platform/clock.h"
#include "platform/mpi_vpss.h"
#include "platform/run_env.h"

namespace plat {
namespace {

constexpr int kDumpFrames = 10;

void* DumpPort(void* arg) {
  // The low byte is the port and the rest the group: 3.1 arrives as 0x301.
  auto key = reinterpret_cast<uintptr_t>(arg);
  HI_S32 grp = static_cast<HI_S32>(key >> 8), port = static_cast<HI_S32>(key & 0xFF);
  SetThreadName("vpssDump", 0);
  SleepUs(300000);  // let the start finish
  std::string base = RunPath(("vpss" + std::to_string(grp) + "." + std::to_string(port)).c_str());
  FILE* txt = std::fopen((base + ".txt").c_str(), "w");
  if (!txt) return nullptr;
  for (int i = 0; i < kDumpFrames; ++i) {
    VIDEO_FRAME_INFO_S f{};
    HI_S32 r = HI_MPI_VPSS_GetChnFrame(grp, port, &f, 2000);
    if (r != HI_SUCCESS) {
      std::fprintf(txt, "error %#x\n", r);
      break;
    }
    const VIDEO_FRAME_S& v = f.stVFrame;
    std::fprintf(txt, "%u %u %d %u %llu\n", v.u32Width, v.u32Height, v.enPixelFormat, v.u32TimeRef,
                 static_cast<unsigned long long>(v.u64pts));
    std::fflush(txt);
    if (i == kDumpFrames - 1) {
      if (FILE* y = std::fopen((base + ".yuv").c_str(), "wb")) {
        // The picture is read from its first plane's address in one run, before the release below
        // gives the frame back.
        std::fwrite(v.pVirAddr[0], 1, PictureBytes(v.u32Width, v.u32Height, v.enPixelFormat), y);
        std::fclose(y);
      }
    }
    HI_MPI_VPSS_ReleaseChnFrame(grp, port, &f);
  }
  std::fclose(txt);
  return nullptr;
}

}  // namespace

void VpssDumpOnStart(HI_S32 grp) {
  const char* spec = std::getenv("DSPMEDIA_VPSS_DUMP");
  if (!spec) return;
  std::string s(spec);
  size_t pos = 0;
  while (pos < s.size()) {
    size_t end = s.find(',', pos);
    if (end == std::string::npos) end = s.size();
    std::string item = s.substr(pos, end - pos);
    pos = end + 1;
    int g = -1, p = -1;
    // Malformed entries, other groups and ports out of range are skipped without ending the scan.
    if (std::sscanf(item.c_str(), "%d.%d", &g, &p) != 2 || g != grp || p < 0 || p >= VPSS_MAX_CHN_NUM) continue;
    OSAL_TaskCreate(nullptr, 10, 65536, DumpPort, 1,
                    reinterpret_cast<void*>(static_cast<uintptr_t>(g) << 8 | static_cast<uintptr_t>(p)));
  }
}

}  // namespace plat
