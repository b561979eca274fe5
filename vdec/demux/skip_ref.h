// Reference-layer marking and frame skipping ("SKIP_REF_COM").
//
// The encoders mark the reference layer of every H.264 frame in the nal_ref_idc bits of
// its slice NAL headers; on playback the decoder asks, frame by frame, whether a frame
// is needed for the current speed or load. One control per decode channel: a
// frame-rate controller and a window of the last four layers.
#pragma once

#include <cstdint>
#include <mutex>

#include "vdec/demux/demux_log.h"

enum SkipRefSliceType : uint32_t {
  SKIP_REF_SLICE_FOR_1X = 1,  // nal_ref_idc 1
  SKIP_REF_SLICE_FOR_2X = 2,  // nal_ref_idc 2
  SKIP_REF_SLICE_FOR_4X = 3,  // nal_ref_idc 3: the base layer
  SKIP_REF_SLICE_NONE = 4,    // nal_ref_idc 0: not referenced
};

enum SkipRefErr : int32_t {
  SKIP_REF_ERR_NULL = static_cast<int32_t>(0x80000000u),
  SKIP_REF_ERR_NOMEM = static_cast<int32_t>(0x80000001u),
  SKIP_REF_ERR_UNDECIDED = static_cast<int32_t>(0x80000002u),
  SKIP_REF_ERR_LAYER = static_cast<int32_t>(0x80000003u),
  SKIP_REF_ERR_TYPE = static_cast<int32_t>(0x80000004u),
  SKIP_REF_ERR_NO_SLICE = static_cast<int32_t>(0x80000006u),
  SKIP_REF_ERR_ABILITY = static_cast<int32_t>(0x80000007u),
};

enum SkipRefLayered : uint32_t {
  SKIP_REF_LAYERED = 0,
  SKIP_REF_NOT_LAYERED = 1,
  SKIP_REF_FROM_STREAM = 2,
};

struct SkipRefVdecAttr {
  uint32_t layered;   // SkipRefLayered
  uint32_t skipType;  // 0 every frame, 1 for 2x, 2 for 4x, 3 by load
  uint32_t ability;
  uint32_t burden;
};

struct FpsCtrl {
  uint32_t ability;  // divided by 256 when the set ability exceeds 0xFFFF
  uint32_t burden;
  uint32_t decoded;
  uint32_t seen;
  std::mutex lock;
};

struct StreamRefTypeCheck {
  uint8_t refIdc[4];  // nal_ref_idc of the last four non-key frames
  uint32_t next;      // next slot, 0-3
  uint32_t primed;    // the third slot has been written
};

struct SkipRefVdecCtrl {
  FpsCtrl* fps;
  StreamRefTypeCheck* window;
  SkipRefVdecAttr attr;
  std::mutex lock;
  DemuxLogSink log;  // the sink it was created with
};

// Rewrites the header of the first slice NAL unit (behind 00 00 00 01) as
// (byte & 0x1F) | the layer's nal_ref_idc. 0 or a SkipRefErr.
// The lines of the functions below go to `log` (nothing is printed without one).
int32_t SetRefSliceType(uint8_t* data, uint32_t len, uint32_t layer, const DemuxLogSink& log = {});
// The layer of a NAL header byte; a byte of 128 or more gives layer 3 and
// SKIP_REF_ERR_LAYER.
int32_t GetRefSliceType(uint8_t headerByte, uint32_t* layer, const DemuxLogSink& log = {});

// The control keeps `log` for its later lines.
int32_t SkipRefVdecCreate(SkipRefVdecCtrl** ctrl, const DemuxLogSink& log = {});
int32_t SkipRefVdecDestroy(SkipRefVdecCtrl* ctrl);
int32_t SkipRefVdecSetAttr(SkipRefVdecCtrl* ctrl, const SkipRefVdecAttr* attr);
int32_t SkipRefVdecGetAttr(SkipRefVdecCtrl* ctrl, SkipRefVdecAttr* attr);
int32_t SkipRefVdecCtrlReset(SkipRefVdecCtrl* ctrl);
// Whether the frame is decoded (*decode 1) or dropped (0). 0 or a SkipRefErr.
int32_t SkipRefVdecCtrlCheck(SkipRefVdecCtrl* ctrl, const uint8_t* data, uint32_t len,
                             uint32_t isKeyFrame, uint32_t* decode);
