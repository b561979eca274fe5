// Rules and shield regions: validation, taking them into the instance, and the
// per-frame evaluation that queues alarms.
#pragma once

#include <cstdint>

#include "algo/smd/smd_instance.h"

LibResult SmdValidateRules(const SmdRuleList& list);
LibResult SmdValidateShields(const SmdShieldList& list);

// Validates and takes the list; writes 0 into the update_rule bytes it took.
LibResult SmdSetRules(SmdHandle* h, SmdRuleList* list);
LibResult SmdSetShields(SmdHandle* h, const SmdShieldList& list);
void SmdGetRules(const SmdHandle* h, SmdRuleList* out);
void SmdGetShields(const SmdHandle* h, SmdShieldList* out);

// Minimum mass a target must exceed for a rule of this sensitivity.
uint32_t SmdSensitivityThreshold(int32_t sensitivity);

// Evaluates every rule for this frame and puts the frame's alarm (if any) into
// h->frame_alarm.
void SmdEvaluateRules(SmdHandle* h, int32_t frame_time);

// Queues an alarm record; dropped when 39 wait.
void SmdQueueAlarm(SmdHandle* h, const SmdAlarmRecord& a);

// Clears the alarm queue and every rule's per-target state and counters.
void SmdRulesReset(SmdHandle* h);

// Line geometry on a box (exposed for tests).
struct SmdRect;
int32_t SmdSidePercentage(const SmdRuleState& r, const SmdRect& box);
bool SmdLineCrossesBox(const SmdRuleState& r, const SmdRect& box);
