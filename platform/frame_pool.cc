/*
 * Cuts one region of physical memory into equally sized picture buffers and counts the users of
 * each. Reserve sets up the region, Take hands out a buffer with one reference, Ref and Put move
 * its count, and a buffer whose count is back at 0 can be taken again.
 */
#include "platform/frame_pool.h"

#include "platform/physmem.h"

namespace plat {

FramePool::~FramePool() { Release(); }

void FramePool::Release() {
  if (virt_) PhysFree(phys_);
  virt_ = nullptr;
  phys_ = bufBytes_ = count_ = 0;
}

bool FramePool::Reserve(const std::string& name, uint32_t bytes, uint32_t count) {
  if (count > kMaxBufs) count = kMaxBufs;
  // A request that already fits keeps the region, its references and its fresh marks.
  if (virt_ && bytes <= bufBytes_ && count <= count_) return true;
  // Release would pull the memory from under a holder, so one reference is enough to refuse.
  for (uint32_t i = 0; i < count_; ++i)
    if (refs_[i]) return false;
  Release();
  // Rounds up to whole 4096-byte steps, so 5000 becomes 8192.
  bytes = (bytes + 4095) & ~4095u;
  uint32_t phys = 0;
  if (PhysAlloc(name.c_str(), bytes * count, 4096, &phys) != 0) return false;
  virt_ = static_cast<uint8_t*>(PhysToVirt(phys, bytes * count));
  if (!virt_) {
    PhysFree(phys);
    return false;
  }
  phys_ = phys, bufBytes_ = bytes, count_ = count;
  for (uint32_t i = 0; i < count; ++i) refs_[i] = 0, fresh_[i] = true;
  return true;
}

int32_t FramePool::Take() {
  for (uint32_t i = 0; i < count_; ++i)
    if (!refs_[i]) {
      refs_[i] = 1;
      return static_cast<int32_t>(i);
    }
  return -1;
}

void FramePool::Ref(int32_t idx) {
  if (idx >= 0 && static_cast<uint32_t>(idx) < count_) ++refs_[idx];
}

void FramePool::Put(int32_t idx) {
  if (idx >= 0 && static_cast<uint32_t>(idx) < count_ && refs_[idx]) --refs_[idx];
}

uint8_t* FramePool::Virt(int32_t idx) const { return virt_ + static_cast<uint64_t>(bufBytes_) * idx; }
uint32_t FramePool::Phys(int32_t idx) const { return phys_ + bufBytes_ * static_cast<uint32_t>(idx); }

void FrameFromBuf(const FramePool& pool, int32_t idx, HI_U32 w, HI_U32 h, HI_S32 pixFmt, VIDEO_FRAME_S* f) {
  f->u32Width = w;
  f->u32Height = h;
  f->enPixelFormat = pixFmt;
  f->u32Stride[0] = f->u32Stride[1] = w;
  f->u32Stride[2] = 0;
  f->u32PhyAddr[0] = pool.Phys(idx);
  // The second plane follows the first directly: at 1920 x 1080 it starts 2073600 bytes in.
  f->u32PhyAddr[1] = pool.Phys(idx) + w * h;
  f->u32PhyAddr[2] = 0;
  f->pVirAddr[0] = pool.Virt(idx);
  f->pVirAddr[1] = pool.Virt(idx) + static_cast<uint64_t>(w) * h;
  f->pVirAddr[2] = nullptr;
}

}  // namespace plat
