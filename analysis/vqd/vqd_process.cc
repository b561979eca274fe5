// Scores one picture: checks, the detectors in the order chroma, luminance, blur, then
// the output of every enabled detector.
#include <cstring>

#include "analysis/vqd/vqd.h"
#include "analysis/vqd/vqd_config.h"
#include "analysis/vqd/vqd_detect.h"

namespace vqd {
namespace {

bool Mult8(uint64_t v) { return v % 8 == 0; }

int32_t CheckImage(const Instance& inst, const VqdImage& im) {
  if (im.format != kVqdFormatSp420) return kVqdErrFormat;
  const auto luma = reinterpret_cast<uintptr_t>(im.luma);
  const auto chroma = reinterpret_cast<uintptr_t>(im.chroma);
  // A stride below the width would read past the end of its plane.
  if (!luma || !chroma || !Mult8(luma) || !Mult8(chroma) || !Mult8(im.lumaPhys) ||
      !Mult8(im.chromaPhys) || !Mult8(im.lumaStride) || !Mult8(im.chromaStride) ||
      im.lumaStride < im.width || im.chromaStride < im.width)
    return kVqdErrParam;
  // With a region on, the picture only has to contain it. The sums are made in 64 bits so that a
  // large offset cannot wrap around and pass.
  if (inst.roiOn) {
    if (im.width < static_cast<uint64_t>(inst.roiX) + inst.roiW ||
        im.height < static_cast<uint64_t>(inst.roiY) + inst.roiH)
      return kVqdErrSize;
  } else if (im.width < kVqdMinSize || im.width > inst.maxW || im.width % 8 ||
             im.height < kVqdMinSize || im.height > inst.maxH) {
    return kVqdErrSize;
  }
  return kVqdOk;
}

// Stops at the first failure. Detectors that ran before it keep their new score and frame count,
// and later ones keep their old values.
int32_t RunDetectors(Instance& inst, const VqdImage& im) {
  const Pic pic{im.luma, im.chroma, im.width, im.height, im.lumaStride, im.chromaStride};
  // Without a region an 8-sample border is left out: 1920 x 1080 becomes 1,904 x 1,064. The
  // subtraction cannot wrap because CheckImage has already refused sizes below the minimum.
  const Window win = inst.roiOn ? Window{inst.roiX, inst.roiY, inst.roiW, inst.roiH}
                                : Window{8, 8, im.width - 16, im.height - 16};
  const Work work{inst.work, inst.workSize, inst.maxW, inst.maxH};
  if (inst.activeFlags & kVqdChroma) {
    // Detector returns null for a bit outside the ability, so activeFlags must hold only bits of
    // the ability.
    DetState& d = *Detector(inst, kVqdChroma);
    if (int32_t rc = MeasureChroma(pic, win, d.level, work, &d.score[0]); rc != 0) return rc;
    ++d.frames;
  }
  if (inst.activeFlags & kVqdLuma) {
    DetState& d = *Detector(inst, kVqdLuma);
    if (int32_t rc = MeasureLuma(pic, win, work, &d.score[0], &d.score[1]); rc != 0) return rc;
    ++d.frames;
  }
  if (inst.activeFlags & kVqdBlur) {
    DetState& d = *Detector(inst, kVqdBlur);
    if (int32_t rc = MeasureBlur(pic, win, d.level, work, &d.score[0]); rc != 0) return rc;
    ++d.frames;
  }
  return kVqdOk;
}

// A detector's score, 0 when it is not enabled or has not measured yet.
uint32_t Score(Instance& inst, uint32_t bit, uint32_t i) {
  const DetState* d = Detector(inst, bit);
  // The flag is tested first, so d is not read for a disabled detector, where it may be null.
  return (inst.activeFlags & bit) && d->frames ? d->score[i] : 0;
}

}  // namespace
}  // namespace vqd

int32_t ZEVVQD_Process(void* handle, const VqdImage* in, uint32_t inLen, VqdScore* out,
                       uint32_t outLen) {
  vqd::Instance* inst = vqd::FromHandle(handle);
  if (!inst || !in || !out) return kVqdErrNull;
  // The lengths must match exactly; a larger structure is refused too.
  if (inLen != kVqdImageLen || outLen != kVqdScoreLen) return kVqdErrLength;
  if (int32_t rc = vqd::CheckImage(*inst, *in); rc != kVqdOk) return rc;
  if (int32_t rc = vqd::RunDetectors(*inst, *in); rc != kVqdOk) return rc;
  // Cleared only after every detector has succeeded, so a failed call leaves the caller's scores
  // untouched.
  std::memset(out, 0, sizeof *out);
  out->blur = vqd::Score(*inst, kVqdBlur, 0);
  out->chroma = vqd::Score(*inst, kVqdChroma, 0);
  out->lumaDark = vqd::Score(*inst, kVqdLuma, 0);
  out->lumaBright = vqd::Score(*inst, kVqdLuma, 1);
  // Counts pictures that went through completely, whereas a detector's own count can also advance
  // on a picture that fails later.
  ++inst->frames;
  return kVqdOk;
}
