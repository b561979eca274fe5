// CreateEncPackHandle: the PS, RTP and TS handles of a local encode record.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/dsp_init_para.h"
#include "core/host_cmd.h"
#include "core/sys_time.h"
#include "venc/enc_ctrl.h"
#include "venc/stream_pack.h"

namespace {

uint32_t FormatBits(const EncCtrl& e) {
  if (!g_pDspInitPara) return 0;
  uint32_t v;
  std::memcpy(&v, g_pDspInitPara->streamBlock + (e.bSub ? stream_block::kSubPacketType : stream_block::kPacketType), 4);
  return v;
}

VideoInfoRec VideoInfoOf(const EncCtrl& e, const EncParam& p) {
  SysTime t{};
  GetSysTime(&t);
  VideoInfoRec v{};
  v.year = t.year;
  v.month = t.month;
  v.day = t.day;
  v.width = e.encWidth;
  v.height = e.encHeight;
  const uint32_t f = p.frameRate && p.frameRate <= 0xFFFF && p.frameRate < e.inFps ? p.frameRate : e.inFps;
  v.framePeriod = f ? 90000 / f : 3600;
  return v;
}

}  // namespace

int32_t CreateEncPackHandle(int32_t record) {
  EncCtrl* e = EncRecord(static_cast<uint32_t>(record));
  if (!e) return -1;
  if (e->chanMode == ENC_MODE_REVERSE) return 0;
  const EncParam& p = g_EncParam[record];
  const uint32_t audioType = e->g711Law ? 0x90 : 0x91;
  std::lock_guard<OsalMutex> g(g_StreamPackLock);
  EncPackHandles& h = e->pack;
  const VideoInfoRec vinfo = VideoInfoOf(*e, p);

  PsMuxCreateBlock ps{};
  ps.size = sizeof h.psMem;
  ps.memory = h.psMem;
  ps.param.streams = p.streamType;
  ps.param.muxRate = p.packWord13 ? p.packWord13 : 0x200000;
  ps.param.maxPesSize = kPackMaxPes;
  ps.param.videoStreamType = 0x1B;
  ps.param.audioStreamType = audioType;
  ps.param.privStreamType = 0xBD;
  ps.param.descFlags = 0x1F;
  ps.param.privMarks = 1;
  ps.param.videoInfo = vinfo;
  ps.param.audioInfo = {0x7111, 320, 1, 8000, 8000};
  if (PSMUX_Create(&ps, &h.ps) != kPackOk) {
    h.ps = nullptr;
    printf("create ps handle err\n");
    return -1;
  }

  RtpPackCreateBlock rtp{};
  rtp.size = sizeof h.rtpMem;
  rtp.memory = h.rtpMem;
  RtpPackParam& rp = rtp.param;
  rp.streams = p.streamType;
  rp.videoStreamType = RTP_VIDEO_H264;
  rp.audioStreamType = audioType;
  rp.maxPacket = (FormatBits(*e) & PT_RTP_SMALL) ? kRtpMaxPacketSmall : kRtpMaxPacketBig;
  rp.videoSsrc = rp.audioSsrc = rp.privSsrc = kRtpSsrc;
  rp.videoPt = 96;
  rp.audioPt = e->g711Law ? 8 : 0;
  rp.extEnable = 1;
  rp.padEnable = 1;
  for (uint32_t i = 0; i < 16; ++i) rp.companyData[4 + i] = static_cast<uint8_t>(i);
  rp.videoInfo = vinfo;
  rp.audioInfo = {0x7111, 320, 1, 8000, 8000};
  if (RTPPACK_Create(&rtp, &h.rtp) != kPackOk) {
    h.rtp = nullptr;
    printf("not enough memory\n");
    return -2;
  }

  if (p.streamType != kStreamVideo && p.streamType != kStreamVideoAudio) {
    printf("chan:%d----the stream type 0x%x is not allowed!!!!\n", record, p.streamType);
    return -2;
  }
  TsPackParam tp{static_cast<uint8_t>(p.streamType == kStreamVideoAudio ? TS_KIND_VIDEO_AUDIO : TS_KIND_VIDEO),
                 static_cast<uint8_t>(audioType), 0x1B, 0, g_StreamPackBufs.packBufSize, 0, h.tsMem};
  if (TSPACK_GetMemSize(&tp) != kPackOk || tp.handleSize > sizeof h.tsMem || TSPACK_Create(&tp, &h.ts) != kPackOk) {
    h.ts = nullptr;
    printf("creat ts handle failed\n");
    return -2;
  }
  PrivMsAccumInit(&h.ms);
  h.bHandleChanged = 1;
  e->bParamChanged = 0;
  return 0;
}
