// Face history: per face id, the boxes of each frame, the first time seen and the
// best score; a face leaving (or an entry filling up) queues its appearance, and one
// queued appearance per call is written out as an FdSearchRecord.
#pragma once

#include <cstdint>

#include "algo/facedet/zevfd.h"

inline constexpr int kFdHistEntries = 200;
inline constexpr int kFdHistQueue = 10;
inline constexpr int kFdHistMaxBoxes = 50;
inline constexpr int kFdRecordBytes = 500;

struct FdHistEntry {
  uint32_t in_use;
  uint32_t id;
  uint32_t frame;
  uint32_t start_sec;
  uint16_t start_ms;
  uint32_t duration_ms;
  int32_t n;
  uint16_t box[kFdHistMaxBoxes][4];  // x, y, w, h in 1/65535 of the picture
  uint8_t has_score;
  float best_score;
  uint8_t max_conf;
  uint8_t opened;  // 100 when the entry is opened
};

struct FdHistory {
  int32_t max_boxes;
  FdHistEntry entry[kFdHistEntries];
  FdHistEntry queue[kFdHistQueue];
  uint8_t rd, wr;
  FdHistEntry staging;
  uint8_t record[kFdRecordBytes];
};

// Seconds since 1970-01-01 00:00:00 of a picture time (no time zone).
uint32_t FdSeconds(const SysTime& t);
// Writes the record of one appearance; returns its length (8n + 70).
int FdWriteRecord(const FdHistEntry& e, uint8_t* out);
// Updates the history with this call's result; fills result offsets 848-859.
void FdHistoryUpdate(FdHistory* h, FdResult* result, const SysTime& time, uint32_t frame);
// Queues every open entry with its duration and clears all entries.
void FdHistoryFlush(FdHistory* h, const SysTime& time);
