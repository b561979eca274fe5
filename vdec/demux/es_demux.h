// Elementary-stream demultiplexers of camera inputs: H.264 Annex B (mux type 64),
// MPEG-4 part 2 (128) and MJPEG in multipart parts (256). They find unit or picture
// boundaries in the input ring, classify the units, take picture sizes from the
// headers, resynchronise on a key unit after an error, and hand every unit (H.264),
// frame (MPEG-4) or picture (MJPEG) to a callback with its bytes left in the ring.
#pragma once

#include <cstdint>

#include "vdec/demux/demux_log.h"
#include "vdec/demux/demux_ring.h"
#include "vdec/demux/ipc_frame_info.h"

// Unit kinds.
enum EsUnitKind : int32_t {
  ES_UNIT_I_VOP = 4098,  // MPEG-4: an I VOP without configuration in front of it
  ES_UNIT_KEY = 4099,    // H.264 IDR slice; MPEG-4 configuration (and the VOP behind it)
  ES_UNIT_P = 4100,      // H.264 reference slice; MPEG-4 P (or S) VOP
  ES_UNIT_B = 4101,      // H.264 non-reference slice; MPEG-4 B VOP
  ES_UNIT_SPS = 4102,
  ES_UNIT_PPS = 4103,
  ES_UNIT_AUD = 4104,
  ES_UNIT_SEI = 4105,
};

// A unit (or frame) that reaches this length behind its start is refused.
inline constexpr uint32_t kEsMaxUnitLen = 0x80001;
inline constexpr uint32_t kEsFrameTicks45k = 1500;  // 1/30 s per frame
inline constexpr uint32_t kMjpegHeaderLen = 78;
inline constexpr uint32_t kMjpegMinLen = 2181;
inline constexpr uint32_t kMjpegMaxLen = 524164;
inline constexpr uint32_t kMjpegSizeProbe = 2180;  // bytes JPEG_GetPictureSize looks at

struct EsDemuxCtx {
  int32_t kind;         // kind of the unit under way
  uint32_t scanned;     // bytes behind the unit's start already searched for the next one
  uint32_t hasVop;      // MPEG-4: the unit under way holds a VOP
  uint32_t lastSlice;   // H.264: the last unit was a slice
  uint32_t mjpegLen;    // MJPEG: length of the picture at the read offset, 0 = none
  uint32_t time45k;     // running time, 1,500 per frame
  uint64_t totalBytes;  // bytes passed since the start
  IpcFrameInfo info;
  IpcFrameCallback callback;
  void* user;
  DemuxLogSink log;
};

// One run each: works until the ring runs short or the callback cannot take a frame.
// A new input state starts with bNeedStreamHeader set. 0, or -1 for a null argument
// or an unusable ring.
int32_t H264EsDemux(EsDemuxCtx* ctx, DemuxInput* in);
int32_t Mpeg4EsDemux(EsDemuxCtx* ctx, DemuxInput* in);
int32_t MjpegEsDemux(EsDemuxCtx* ctx, DemuxInput* in);

// The kind of the H.264 unit whose NAL header byte is b, or -1 (passed over).
int32_t H264EsUnitKind(uint8_t b);
