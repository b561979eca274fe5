// InitAudio: chooses this chip's audio inputs and outputs from the machine variant
// and the audio profile, and configures the platform's AI and AO devices.
#include "audio/audio_start.h"

#include <cstdio>

#include "audio/audio_setup.h"
#include "audio/audio_steps.h"
#include "audio/ex_audio.h"
#include "core/init_dsp.h"
#include "core/start_trace.h"
#include "core/vi_type.h"
#include "core/wire/dsp_init_para.h"

uint32_t g_AudioG711Law = 0;

namespace {

// Puts the audio globals back to their defaults and frees the output rings, so InitAudio can run
// again after a change of variant.
void ClearAudioRecords() {
  for (AudioAlarmRec& a : AudioAlarmLevel) a = AudioAlarmRec{};
  // Assigning through the base resets the AiChanFields part only; members that AiChanRecord adds
  // keep their values.
  for (AiChanRecord& r : AiChanParam) static_cast<AiChanFields&>(r) = AiChanFields{};
  FreeAoBuf();
  for (AoOutRecord& o : AoOutParam) o = AoOutRecord{};
  for (PreviewRelayRec& r : AudioPreviewRelay) r = PreviewRelayRec{};
  AudioRunFlags = 0;
  bLocalHdmiPreview = 0;
}

// Logs a failed step and tells InitAudio to stop. The name is spelled out because __func__ would
// give StepFailed here.
bool StepFailed(int32_t r, const char* step, int line) {
  if (r == 0) return false;
  printf("FUNC; %s line %d, %s err=%#x\n", "InitAudio", line, step, r);
  return true;
}

}  // namespace

int32_t InitAudio() {
  if (int32_t r = StartTraceNote(__func__)) return r;
  // Comes before the variant check, so variants 2 and 3 also end with cleared records.
  ClearAudioRecords();
  const DspInitPara& p = *g_pDspInitPara;
  if (p.viType == 2 || p.viType == 3) return 0;
  // Cleared first, since a run for another variant would otherwise keep the flag and act on old
  // masks.
  bExtendAi = 0;
  if (IsViType20To48(p.viType)) {
    analogAiMask = p.reserved[3];
    extendAiMask = p.reserved[4];
    bExtendAi = 1;
  }
  printf("***InitAudio aiType = %d bExtendAi=%d analogAiMask =%#x extendAiMask=%#x***\n", p.aiType, bExtendAi,
         analogAiMask, extendAiMask);
  // The check guards the table index below.
  if (p.aiType >= kAiTypeCount) {
    // No profile row: audio stays off on this chip.
    printf("---aitype %d not support\n", p.aiType);
    g_pAiTypeRow = nullptr;
    return -1;
  }
  g_pAiTypeRow = &AiTypeCfg[p.aiType];
  if (int32_t r = InitAi(); StepFailed(r, "InitAi", __LINE__)) return r;
  if (bExtendAi && extendAiMask) {
    if (int32_t r = InitAiEx(); StepFailed(r, "InitAiEx", __LINE__)) return r;
  }
  if (int32_t r = InitAo(); StepFailed(r, "InitAo", __LINE__)) return r;
  if (int32_t r = InitTalkBack(); StepFailed(r, "InitTalkBack", __LINE__)) return r;
  if (p.dspIdx == 0) {
    if (int32_t r = InitAudioDec(); StepFailed(r, "InitAudioDec", __LINE__)) return r;
  }
  // A task that cannot be started is only logged, and InitAudio still returns 0.
  if (bExtendAi && extendAiMask && GetInitDspTaskStart()(60, 40960, TskCheckExAudio, nullptr) != 0)
    printf("Func: %s, task create failed\n", "InitAudio");
  return 0;
}
