// An SMD instance in a heap block, and helpers to feed it pictures.
#pragma once

#include <cstring>
#include <vector>

#include "algo/smd/smd.h"
#include "algo/smd/smd_instance.h"

struct SmdFixture {
  int w, h;
  std::vector<uint8_t> mem;
  std::vector<uint8_t> chroma;
  SmdHandle* handle = nullptr;
  SmdPicture pic{};
  SmdResult res{};
  // Handed to each Process call; at 40 a frame, a duration of 2000 covers 50 frames.
  int32_t frame_time = 40;

  explicit SmdFixture(int width = 160, int height = 120) : w(width), h(height) {
    pic.image_width = static_cast<uint16_t>(w);
    pic.image_height = static_cast<uint16_t>(h);
    uint32_t size = 0;
    ZEVSMD_GetMemSize(&pic, &size);
    // Filled with 0xA5 rather than zero, so that a field read before Create has set it does not
    // pass for a cleared one.
    mem.assign(size, 0xA5);
    // Half the luma size, as in 4:2:0, with 128 for no colour.
    chroma.assign(static_cast<size_t>(w) * h / 2, 128);
    MemTab tab{size, 128, mem.data()};
    ZEVSMD_Create(&pic, &tab, &handle);
  }
  LibResult Process(const uint8_t* grey) {
    pic.plane[0] = grey;
    pic.plane[1] = chroma.data();
    return ZEVSMD_Process(handle, &pic, &frame_time, 0, &res, sizeof res);
  }
  LibResult SetParam(uint32_t id, int32_t value) {
    SmdParam p{id, value};
    return ZEVSMD_SetConfig(handle, SMD_KEY_PARAM, &p, sizeof p);
  }
  int32_t GetParam(uint32_t id) {
    // A recognisable start value: if GetConfig writes nothing, the caller gets -12345 and not a
    // plausible 0.
    SmdParam p{id, -12345};
    ZEVSMD_GetConfig(handle, SMD_KEY_PARAM, &p, sizeof p);
    return p.value;
  }
};
