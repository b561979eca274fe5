// The frame's visible targets, the attention level and the track index with its blocks.
#pragma once

#include <cstdint>

#include "algo/smd/smd_instance.h"
#include "core/wire/sys_time.h"

// Seconds since 1970-01-01 00:00:00 of a picture time (every fourth year a leap year).
uint32_t SmdStartSeconds(const SysTime& t);

// Writes an SmdTrackBlock of the record into out; returns its length (36 + 8 n).
uint32_t SmdWriteTrackBlock(const SmdTrackRecord& rec, uint8_t* out);

void SmdWriteTargets(const SmdHandle* h, SmdResult* res);
void SmdUpdateAttention(SmdHandle* h, SmdResult* res);
void SmdUpdateTrackIndex(SmdHandle* h, const SysTime& now, SmdResult* res);

// Closes every open track (queued while there is room).
void SmdCloseAllTracks(SmdHandle* h);
