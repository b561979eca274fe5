#include "platform/venc_h264.h"

#include <wels/codec_api.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/h264_vui.h"

namespace plat {

namespace {

ISVCEncoder* Enc(void* p) { return static_cast<ISVCEncoder*>(p); }

bool IsCbr(HI_S32 mode) { return mode == VENC_RC_MODE_H264CBR || mode == VENC_RC_MODE_H264CBRv2; }

// Bytes 0, 2, 4 and 6 of a little-endian word, packed.
inline uint32_t Evens(uint64_t w) {
  return static_cast<uint32_t>((w & 0xFF) | ((w >> 8) & 0xFF00) | ((w >> 16) & 0xFF0000) | ((w >> 24) & 0xFF000000));
}

// One row of interleaved chroma pairs split into its U and V rows.
void SplitUv(const uint8_t* s, uint32_t n, uint8_t* ur, uint8_t* vr) {
  uint32_t c = 0;
  // Four pairs at a time on a little-endian machine: one load and two stores
  // instead of eight byte moves (and their sanitizer checks).
  if constexpr (std::endian::native == std::endian::little) {
    for (; c + 4 <= n; c += 4, s += 8) {
      uint64_t w;
      std::memcpy(&w, s, 8);
      const uint32_t uq = Evens(w), vq = Evens(w >> 8);
      std::memcpy(ur + c, &uq, 4);
      std::memcpy(vr + c, &vq, 4);
    }
  }
  for (; c < n; ++c, s += 2) {
    ur[c] = s[0];
    vr[c] = s[1];
  }
}

// Semi-planar picture to planar I420 at the encoder's size: copied row by row when
// the sizes agree, else scaled (nearest neighbour), as the hardware scales a bound
// source to its receiver.
void ToI420(const VENC_PIC_S& pic, uint32_t w, uint32_t h, uint8_t* out) {
  const uint32_t pw = std::max<HI_U32>(pic.u32Width, 2), ph = std::max<HI_U32>(pic.u32Height, 2);
  uint8_t* y = out;
  uint8_t* u = out + w * h;
  uint8_t* v = u + (w / 2) * (h / 2);
  const bool same = pw == w && ph == h;
  for (uint32_t r = 0; r < h; ++r) {
    const uint8_t* src = pic.pY + (same ? r : r * ph / h) * pic.u32StrideY;
    if (same) {
      std::memcpy(y + r * w, src, w);
      continue;
    }
    for (uint32_t c = 0; c < w; ++c) y[r * w + c] = src[c * pw / w];
  }
  const uint32_t cw = w / 2;
  for (uint32_t r = 0; r < h / 2; ++r) {
    uint32_t sr = same ? r : r * (ph / 2) / (h / 2);
    if (pic.bYuv422) sr *= 2;
    const uint8_t* src = pic.pUV + sr * pic.u32StrideUV;
    uint8_t* ur = u + r * cw;
    uint8_t* vr = v + r * cw;
    if (same) {
      SplitUv(src, cw, ur, vr);
      continue;
    }
    for (uint32_t c = 0; c < cw; ++c) {
      const uint32_t sc = c * (pw / 2) / cw;
      ur[c] = src[2 * sc];
      vr[c] = src[2 * sc + 1];
    }
  }
}

// The reference slice kind of a coded frame: what its slices say (a slice with
// nal_ref_idc 0 is referenced by nothing), and for a referenced frame its temporal
// layer (the middle layer of a layered stream is kept at 2x, the base at 4x).
uint32_t RefSliceOf(const SLayerBSInfo& layer, bool key) {
  if (key) return H264E_REFSLICE_FOR_4X;
  const uint8_t* p = layer.pBsBuf;
  if (layer.iNalCount > 0 && layer.pNalLengthInByte[0] > 4) {
    const uint8_t header = p[2] == 1 ? p[3] : p[4];
    if ((header & 0x60) == 0) return H264E_REFSLICE_NOT_FOR_REF;
  }
  return layer.uiTemporalId == 1 ? H264E_REFSLICE_FOR_2X : H264E_REFSLICE_FOR_4X;
}

// Profile 0 baseline (CAVLC); 1 main and 2 high, both with CABAC (OpenH264's high
// profile leaves the 8x8 transform off). Other values are taken as high.
void ApplyProfile(uint32_t profile, SEncParamExt* p) {
  p->iEntropyCodingModeFlag = profile == 0 ? 0 : 1;
  p->sSpatialLayers[0].uiProfileIdc = profile == 0 ? PRO_BASELINE : profile == 1 ? PRO_MAIN : PRO_HIGH;
}

}  // namespace

uint32_t TargetFps(const VENC_CHN_ATTR_S& attr) {
  HI_U32 f = IsCbr(attr.enRcMode) ? attr.stAttrH264Cbr.fr32TargetFrmRate : attr.stAttrH264Vbr.fr32TargetFrmRate;
  if (f > 0xFFFF || f == 0) return 1;
  return f;
}

H264Encoder::~H264Encoder() { Close(); }

void H264Encoder::Close() {
  if (!enc_) return;
  Enc(enc_)->Uninitialize();
  WelsDestroySVCEncoder(Enc(enc_));
  enc_ = nullptr;
}

bool H264Encoder::Open(const VENC_CHN_ATTR_S& attr, uint32_t fps, uint32_t refMode) {
  Close();
  ISVCEncoder* e = nullptr;
  if (WelsCreateSVCEncoder(&e) != 0 || !e) return false;
  const VENC_ATTR_H264_S& a = attr.stAttrH264e;
  width_ = a.u32PicWidth & ~1u;
  height_ = a.u32PicHeight & ~1u;
  const bool cbr = IsCbr(attr.enRcMode);
  const uint32_t kbps = cbr ? attr.stAttrH264Cbr.u32BitRate : attr.stAttrH264Vbr.u32MaxBitRate;
  const uint32_t gop = cbr ? attr.stAttrH264Cbr.u32Gop : attr.stAttrH264Vbr.u32Gop;

  int quiet = WELS_LOG_ERROR;
  e->SetOption(ENCODER_OPTION_TRACE_LEVEL, &quiet);
  SEncParamExt p;
  e->GetDefaultParams(&p);
  p.iUsageType = CAMERA_VIDEO_REAL_TIME;
  p.iPicWidth = static_cast<int>(width_);
  p.iPicHeight = static_cast<int>(height_);
  p.iTargetBitrate = static_cast<int>(std::max<uint32_t>(kbps, 8) * 1024);
  p.iMaxBitrate = p.iTargetBitrate;
  p.iRCMode = cbr ? RC_BITRATE_MODE : RC_QUALITY_MODE;
  p.fMaxFrameRate = static_cast<float>(std::max<uint32_t>(fps, 1));
  layered_ = refMode == kVencRefModeLayered;
  gop_ = std::max<uint32_t>(gop, 1);
  sinceKey_ = 0;
  p.iTemporalLayerNum = layered_ ? 3 : 1;
  p.iSpatialLayerNum = 1;
  p.uiIntraPeriod = layered_ ? 0 : gop_;
  p.eSpsPpsIdStrategy = CONSTANT_ID;
  p.bPrefixNalAddingCtrl = false;
  p.bEnableSSEI = false;
  p.bEnableFrameSkip = false;
  p.bEnableSceneChangeDetect = false;
  p.bEnableBackgroundDetection = false;
  p.iMultipleThreadIdc = 1;
  p.iNumRefFrame = layered_ ? 2 : 1;  // the middle layer refers back past the top one
  if (!cbr) {
    p.iMaxQp = static_cast<int>(attr.stAttrH264Vbr.u32MaxQp);
    p.iMinQp = static_cast<int>(attr.stAttrH264Vbr.u32MinQp);
  }
  SSpatialLayerConfig& l = p.sSpatialLayers[0];
  ApplyProfile(attr.stAttrH264e.u32Profile, &p);
  l.iVideoWidth = p.iPicWidth;
  l.iVideoHeight = p.iPicHeight;
  l.fFrameRate = p.fMaxFrameRate;
  l.iSpatialBitrate = p.iTargetBitrate;
  l.iMaxSpatialBitrate = p.iTargetBitrate;
  l.sSliceArgument.uiSliceMode = SM_SINGLE_SLICE;
  if (e->InitializeExt(&p) != 0) {
    WelsDestroySVCEncoder(e);
    return false;
  }
  int fmt = videoFormatI420;
  e->SetOption(ENCODER_OPTION_DATAFORMAT, &fmt);
  enc_ = e;
  i420_.assign(width_ * height_ * 3 / 2, 0);
  return true;
}

bool H264Encoder::Encode(const VENC_PIC_S& pic, bool idr, H264Frame* out, const VENC_PARAM_H264_VUI_S& vui) {
  out->nals.clear();
  out->key = false;
  out->refSlice = H264E_REFSLICE_FOR_4X;
  if (!enc_ || !pic.pY || !pic.pUV) return false;
  ToI420(pic, width_, height_, i420_.data());
  if (layered_ && sinceKey_ >= gop_) idr = true;
  if (idr) Enc(enc_)->ForceIntraFrame(true);
  SSourcePicture src{};
  src.iColorFormat = videoFormatI420;
  src.iPicWidth = static_cast<int>(width_);
  src.iPicHeight = static_cast<int>(height_);
  src.iStride[0] = static_cast<int>(width_);
  src.iStride[1] = src.iStride[2] = static_cast<int>(width_ / 2);
  src.pData[0] = i420_.data();
  src.pData[1] = i420_.data() + width_ * height_;
  src.pData[2] = src.pData[1] + (width_ / 2) * (height_ / 2);
  src.uiTimeStamp = static_cast<long long>(pic.u64Pts / 1000);
  SFrameBSInfo info{};
  if (Enc(enc_)->EncodeFrame(&src, &info) != cmResultSuccess) return false;
  if (info.eFrameType == videoFrameTypeSkip || info.eFrameType == videoFrameTypeInvalid) return true;
  out->key = info.eFrameType == videoFrameTypeIDR;
  sinceKey_ = out->key ? 1 : sinceKey_ + 1;
  for (int i = 0; i < info.iLayerNum; ++i) {
    const SLayerBSInfo& layer = info.sLayerInfo[i];
    if (layer.uiLayerType == VIDEO_CODING_LAYER) out->refSlice = RefSliceOf(layer, out->key);
    const uint8_t* p = layer.pBsBuf;
    for (int n = 0; n < layer.iNalCount; ++n) {
      const uint32_t len = static_cast<uint32_t>(layer.pNalLengthInByte[n]);
      H264Nal nal;
      // OpenH264 writes 4-byte start codes; a 3-byte one gets a zero in front.
      const size_t lead = len >= 3 && p[0] == 0 && p[1] == 0 && p[2] == 1 ? 1 : 0;
      nal.bytes.assign(lead + len, 0);
      if (len) std::memcpy(nal.bytes.data() + lead, p, len);
      nal.type = nal.bytes.size() > 4 ? nal.bytes[4] & 0x1F : 0;
      if (nal.type == 7 && vui.timing_info_present_flag) SpsSetVuiTiming(&nal.bytes, vui);
      out->nals.push_back(std::move(nal));
      p += len;
    }
  }
  return true;
}

}  // namespace plat
