// A small pool of picture buffers in the run's physical memory, taken as one region
// and handed out with reference counts.
#pragma once

#include <cstdint>
#include <string>

#include "platform/mpi_video.h"

namespace plat {

class FramePool {
 public:
  static constexpr uint32_t kMaxBufs = 4;
  FramePool() = default;
  ~FramePool();
  FramePool(const FramePool&) = delete;
  FramePool& operator=(const FramePool&) = delete;

  // Makes sure every buffer holds `bytes`; fails while a larger re-allocation is
  // needed and a buffer is in use. `name` names the region.
  bool Reserve(const std::string& name, uint32_t bytes, uint32_t count);
  // A free buffer (reference 1), or -1.
  int32_t Take();
  void Ref(int32_t idx);
  void Put(int32_t idx);
  uint32_t Refs(int32_t idx) const { return idx >= 0 && static_cast<uint32_t>(idx) < count_ ? refs_[idx] : 0; }
  uint8_t* Virt(int32_t idx) const;
  uint32_t Phys(int32_t idx) const;
  uint32_t BufBytes() const { return bufBytes_; }
  bool Fresh(int32_t idx) const { return fresh_[idx]; }
  void SetFresh(int32_t idx, bool fresh) { fresh_[idx] = fresh; }

 private:
  void Release();
  uint32_t phys_ = 0;
  uint8_t* virt_ = nullptr;
  uint32_t bufBytes_ = 0;
  uint32_t count_ = 0;
  uint32_t refs_[kMaxBufs] = {};
  bool fresh_[kMaxBufs] = {};  // never drawn into since the allocation
};

// Fills the plane fields of `f` for a buffer of the pool.
void FrameFromBuf(const FramePool& pool, int32_t idx, HI_U32 w, HI_U32 h, HI_S32 pixFmt, VIDEO_FRAME_S* f);

}  // namespace plat
