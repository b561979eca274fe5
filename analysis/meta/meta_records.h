// The four analysis-metadata records: targets, rules, one alert, the alert list.
//
// Inputs are the analysis libraries' layouts, read by offset (little-endian):
//   target list  count u8 +0, up to 30 targets of 28 bytes from +8 (ID u32 +0,
//                type u8 +4, flag u8 +5, box x, y, w, h floats from +12);
//   rule list    rule_num u32 +0, rules of 184 bytes from +4 (the first eight read);
//   alert        156 bytes (present +0, code +1, rule ID +8, rule type +9, event +16,
//                parameters +20, polygon +44, target ID +128, type +132, box +140);
//   alert list   count u8 +0, 8 items of 44 bytes from +8.
// Each record starts FF FF 02 03 and is padded to a multiple of 4 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "analysis/meta/meta_bit_writer.h"

inline constexpr size_t kMetaTargetListSize = 848;
inline constexpr size_t kMetaRuleListSize = 4 + 8 * 184;  // what the rule record reads
inline constexpr size_t kMetaAlertSize = 156;
inline constexpr size_t kMetaAlertListSize = 360;

uint32_t PackTargetMeta(const void* target_list, MetaOutBuf* out);
uint32_t PackRuleMeta(const void* rule_list, MetaOutBuf* out);
uint32_t PackAlertMeta(const void* alert, MetaOutBuf* out);
uint32_t PackAlertListMeta(const void* alert_list, MetaOutBuf* out);
