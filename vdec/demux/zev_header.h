// Headers of the camera maker's private stream (mux type 1): a 48-byte stream header
// and a 20-byte header in front of every frame, little-endian.
#pragma once

#include <cstdint>

inline constexpr uint32_t kZevStreamHeaderLen = 48;
inline constexpr uint32_t kZevFrameHeaderLen = 20;
inline constexpr uint32_t kZevMaxFrameLen = 786383;
inline constexpr uint32_t kZevKeyFrameType = 4099;
inline constexpr uint32_t kZevKeyPictureMode = 4097;

// Fields of the stream header (byte offsets).
inline constexpr uint32_t kZevShSync = 0;
inline constexpr uint32_t kZevShWord4 = 4;
inline constexpr uint32_t kZevShStartTime = 8;
inline constexpr uint32_t kZevShFormat = 12;
inline constexpr uint32_t kZevShVideoKind = 16;
inline constexpr uint32_t kZevShWidth = 20;
inline constexpr uint32_t kZevShHeight = 22;
inline constexpr uint32_t kZevShPictureMode = 24;
inline constexpr uint32_t kZevShFrameRate = 28;
inline constexpr uint32_t kZevShWord44 = 44;
// Fields of the frame header.
inline constexpr uint32_t kZevFhType = 0;
inline constexpr uint32_t kZevFhFlags = 8;  // bit 5: a frame flag
inline constexpr uint32_t kZevFhLength = 16;

// 1 when the 48 bytes at h are a valid stream header, else 0.
int32_t CheckZevStreamHeader(const uint8_t* h);
// 1 when the 20 bytes at h are a valid frame header, else 0.
int32_t CheckZevFrameHeader(const uint8_t* h);
