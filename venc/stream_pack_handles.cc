// CreateEncPackHandle and CreateIpcPackHandle: the PS, RTP and (for local records) TS
// handles of an encode record.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/dsp_init_para.h"
#include "core/host_cmd.h"
#include "core/sys_time.h"
#include "vdec/ipc_stream_info.h"
#include "venc/enc_ctrl.h"
#include "venc/pack_deliver.h"
#include "venc/stream_pack.h"

namespace {

// What differs between the handles of a local record and of a camera record.
struct PackHandleSpec {
  uint32_t streams;
  uint32_t muxRate;
  uint32_t videoStreamType;
  uint32_t videoPt;
  uint32_t audioStreamType;
  uint32_t audioPt;
  VideoInfoRec videoInfo;
  AudioInfoRec audioInfo;     // PS
  AudioInfoRec rtpAudioInfo;  // RTP
};

// The date is read once, when the handle is made, and stays in the descriptor until the next
// creation. The frame period counts 90 kHz ticks.
VideoInfoRec VideoInfoNow(uint32_t width, uint32_t height, uint32_t framePeriod) {
  SysTime t{};
  GetSysTime(&t);
  VideoInfoRec v{};
  v.year = t.year;
  v.month = t.month;
  v.day = t.day;
  v.width = width;
  v.height = height;
  v.framePeriod = framePeriod;
  return v;
}

VideoInfoRec VideoInfoOf(const EncCtrl& e, const EncParam& p) {
  // The configured rate counts only when it is non-zero, fits 16 bits and is below the input rate;
  // otherwise the input rate is used. With 25 fps in and 6 configured the period is 90000 / 6 =
  // 15000, and with no rate at all it is 3600, that is 25 fps.
  const uint32_t f = p.frameRate && p.frameRate <= 0xFFFF && p.frameRate < e.inFps ? p.frameRate : e.inFps;
  return VideoInfoNow(e.encWidth, e.encHeight, f ? 90000 / f : 3600);
}

// PS and RTP under the stream-pack lock: 0, -1 (PS), -2 (RTP) or 0x2010.
int32_t MakePsRtp(int32_t record, EncCtrl* e, const PackHandleSpec& s) {
  EncPackHandles& h = e->pack;
  uint32_t need = 0;
  // The handle lives in memory inside the record, so the library's size is compared with that
  // array before anything is built in it. Creating again reuses the same memory, which is why
  // callers hold the stream-pack lock.
  if (PSMUX_GetMemSize(&need) != kPackOk || need > sizeof h.psMem) {
    h.ps = nullptr;
    printf("alloc mem err\n");
    return HOST_CMD_NO_MEMORY;
  }
  PsMuxCreateBlock ps{};
  ps.size = sizeof h.psMem;
  ps.memory = h.psMem;
  ps.param.streams = s.streams;
  ps.param.muxRate = s.muxRate;
  ps.param.maxPesSize = kPackMaxPes;
  ps.param.videoStreamType = s.videoStreamType;
  ps.param.audioStreamType = s.audioStreamType;
  ps.param.privStreamType = 0xBD;
  ps.param.descFlags = 0x1F;
  ps.param.privMarks = 1;
  ps.param.videoInfo = s.videoInfo;
  ps.param.audioInfo = s.audioInfo;
  if (PSMUX_Create(&ps, &h.ps) != kPackOk) {
    h.ps = nullptr;
    printf("create ps handle err\n");
    return -1;
  }

  RtpPackCreateBlock rtp{};
  rtp.size = sizeof h.rtpMem;
  rtp.memory = h.rtpMem;
  RtpPackParam& rp = rtp.param;
  rp.streams = s.streams;
  rp.videoStreamType = s.videoStreamType;
  rp.audioStreamType = s.audioStreamType;
  // bSub selects which packet type is consulted, so the two streams of a channel can differ: 988
  // bytes with the small-packet bit, 7988 without.
  rp.maxPacket = (StreamFormatBits(e->bSub != 0) & PT_RTP_SMALL) ? kRtpMaxPacketSmall : kRtpMaxPacketBig;
  rp.videoSsrc = rp.audioSsrc = rp.privSsrc = kRtpSsrc;
  rp.videoPt = s.videoPt;
  rp.audioPt = s.audioPt;
  rp.extEnable = 1;
  rp.padEnable = 1;
  // Bytes 4 to 19 receive 0 to 15.
  for (uint32_t i = 0; i < 16; ++i) rp.companyData[4 + i] = static_cast<uint8_t>(i);
  rp.videoInfo = s.videoInfo;
  rp.audioInfo = s.rtpAudioInfo;
  if (RTPPACK_Create(&rtp, &h.rtp) != kPackOk) {
    h.rtp = nullptr;
    printf("not enough memory\n");
    return -2;
  }
  (void)record;
  return 0;
}

// The PS stream type and RTP payload type of a camera's audio.
struct IpcAudioMap {
  uint32_t codec;
  uint32_t psType;
  uint32_t rtpPt;
};
constexpr IpcAudioMap kIpcAudioMap[] = {
    {AUDIO_CODEC_AAC, 0x0F, 104},     {AUDIO_CODEC_G711_A, 0x90, 8},     {AUDIO_CODEC_G722_1, 0x92, 98},
    {AUDIO_CODEC_G726_32, 0x96, 102}, {AUDIO_CODEC_G726_16, 0x96, 102},
};
// Stands in for codecs the table does not list, including a camera without audio, so the lookup
// always yields usable types.
constexpr IpcAudioMap kIpcAudioMuLaw = {AUDIO_CODEC_G711_U, 0x91, 0};

const IpcAudioMap& IpcAudioOf(uint32_t codec) {
  for (const IpcAudioMap& m : kIpcAudioMap)
    if (m.codec == codec) return m;
  return kIpcAudioMuLaw;
}

}  // namespace

int32_t CreateEncPackHandle(int32_t record) {
  EncCtrl* e = EncRecord(static_cast<uint32_t>(record));
  if (!e) return -1;
  // Reverse records succeed without handles.
  if (e->chanMode == ENC_MODE_REVERSE) return 0;
  const EncParam& p = g_EncParam[record];
  // A non-zero g711Law means A-law, with RTP payload type 8; zero means mu-law, with payload type
  // 0. Both are the standard static RTP numbers.
  const uint32_t audioType = e->g711Law ? 0x90 : 0x91;
  std::lock_guard<OsalMutex> g(g_StreamPackLock);
  EncPackHandles& h = e->pack;
  // A zero packWord13 falls back to the mux rate that cameras also get, 0x200000.
  const PackHandleSpec spec{p.streamType,  p.packWord13 ? p.packWord13 : 0x200000,
                            0x1B,          96,
                            audioType,     e->g711Law ? 8u : 0u,
                            VideoInfoOf(*e, p), {0x7111, 320, 1, 8000, 8000},
                            // RTP carries 20 ms frames of 160 samples, 64 kbit/s.
                            {0x7111, 160, 1, 8000, 64000}};
  if (int32_t r = MakePsRtp(record, e, spec); r != 0) return r;

  // This test runs after PS and RTP are made, so a refused stream type leaves those two handles in
  // place. The early return also leaves bParamChanged as it was.
  if (p.streamType != kStreamVideo && p.streamType != kStreamVideoAudio) {
    printf("chan:%d----the stream type 0x%x is not allowed!!!!\n", record, p.streamType);
    return -2;
  }
  TsPackParam tp{static_cast<uint8_t>(p.streamType == kStreamVideoAudio ? TS_KIND_VIDEO_AUDIO : TS_KIND_VIDEO),
                 static_cast<uint8_t>(audioType), 0x1B, 0, g_StreamPackBufs.packBufSize, 0, h.tsMem};
  // The order matters: the size query leaves handleSize in tp, the comparison needs it, and
  // creation may write to tsMem only once the size is known to fit.
  if (TSPACK_GetMemSize(&tp) != kPackOk || tp.handleSize > sizeof h.tsMem || TSPACK_Create(&tp, &h.ts) != kPackOk) {
    h.ts = nullptr;
    printf("creat ts handle failed\n");
    return -2;
  }
  PrivMsAccumInit(&h.ms);
  // A local record sets the mark on every successful creation, whether or not its picture size
  // moved.
  h.bHandleChanged = 1;
  e->bParamChanged = 0;
  return 0;
}

int32_t CreateIpcPackHandle(int32_t record, const IpcStreamInfo* info) {
  EncCtrl* e = EncRecord(static_cast<uint32_t>(record));
  if (!e || !info) return -1;
  // H.264 is the default, so stream kinds other than MPEG-4 and MJPEG are described as 0x1B.
  uint32_t videoType = 0x1B;
  if (info->streamKind == IPC_STREAM_MPEG4) videoType = 0x10;
  if (info->streamKind == IPC_STREAM_MJPEG) videoType = 0xB1;
  const IpcAudioMap& a = IpcAudioOf(info->audio.audioCodec);
  const AudioInfoRec audio{info->audio.audioCodec, info->audio.audioFrameLen, 1, info->audio.audioSampleRate,
                           info->audio.audioBitRate};
  // The camera states its frame interval in milliseconds, and times 90 gives clock ticks: 40 ms
  // becomes 3600. MJPEG takes the static RTP payload type 26, the others the dynamic 96. PS and
  // RTP share one audio description here, unlike local records.
  const PackHandleSpec spec{kStreamVideoAudio,
                            0x200000,
                            videoType,
                            info->streamKind == IPC_STREAM_MJPEG ? 26u : 96u,
                            a.psType,
                            a.rtpPt,
                            VideoInfoNow(info->width, info->height, info->frameIntervalMs * 90),
                            audio,
                            audio};
  std::lock_guard<OsalMutex> g(g_StreamPackLock);
  // A failure returns before the size is stored, so the next successful call still compares with
  // the old size and reports the change.
  if (int32_t r = MakePsRtp(record, e, spec); r != 0) return r;
  EncPackHandles& h = e->pack;
  h.ts = nullptr;  // cameras get no TS
  PrivMsAccumInit(&h.ms);
  // The comparison must precede the two assignments below, or the mark would always be 0.
  h.bHandleChanged = info->width != e->encWidth || info->height != e->encHeight;
  e->encWidth = info->width;
  e->encHeight = info->height;
  e->bParamChanged = 0;
  return 0;
}
