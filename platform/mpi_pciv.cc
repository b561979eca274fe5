/*
 * Keeps a locked table of PCIV channels, hands out physical memory blocks and copies data between
 * physical addresses. A channel goes through Create, Start, Stop and Destroy, and its attributes
 * can change only while it is created but not started. Channel calls look at the injected result
 * first, then the arguments, then the state under the lock. Blocks and DMA tasks stand apart from
 * the table: no channel owns a block, so whoever allocated it must free it by address. Starting a
 * channel changes its state and moves no picture.
 */
#include "platform/mpi_pciv.h"

#include <cstring>
#include <mutex>

#include "platform/mpi_sys_calls.h"
#include "platform/physmem.h"

namespace {

struct PcivChan {
  int32_t state = 0;  // 0 none, 1 created, 2 started
  PCIV_ATTR_S attr{};
};

struct PcivState {
  std::mutex lock;
  PcivChan chans[PCIV_MAX_CHN_NUM];
};

PcivState& State() {
  static PcivState* s = new PcivState;
  return *s;
}

bool ChnOk(PCIV_CHN c) { return c >= 0 && c < PCIV_MAX_CHN_NUM; }

// The caller checks for null first. The count limit keeps later walks over u32PhyAddr inside its
// 16 entries; a count of 0 is accepted.
bool AttrOk(const PCIV_ATTR_S* a) {
  return a->u32Width > 0 && a->u32Height > 0 && a->u32Count <= PCIV_MAX_BUF_NUM;
}

}  // namespace

HI_S32 HI_MPI_PCIV_Create(PCIV_CHN c, const PCIV_ATTR_S* pAttr) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_PCIV_Create", "chn=%d", c)) return r;
  if (!ChnOk(c)) return HI_ERR_PCIV_INVALID_CHNID;
  if (!pAttr) return HI_ERR_PCIV_NULL_PTR;
  if (!AttrOk(pAttr)) return HI_ERR_PCIV_ILLEGAL_PARAM;
  PcivState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  // An existing channel keeps its attributes; it must be destroyed before the number can be
  // created again.
  if (s.chans[c].state != 0) return HI_ERR_PCIV_EXIST;
  s.chans[c].state = 1;
  s.chans[c].attr = *pAttr;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_PCIV_Destroy(PCIV_CHN c) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_PCIV_Destroy", "chn=%d", c)) return r;
  if (!ChnOk(c)) return HI_ERR_PCIV_INVALID_CHNID;
  PcivState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.chans[c].state == 0) return HI_ERR_PCIV_UNEXIST;
  if (s.chans[c].state == 2) return HI_ERR_PCIV_NOT_PERM;  // stop it first
  // Resets state and attributes together, so the number can be created afresh. Blocks listed in
  // u32PhyAddr are not freed here.
  s.chans[c] = PcivChan{};
  return HI_SUCCESS;
}

HI_S32 HI_MPI_PCIV_SetAttr(PCIV_CHN c, const PCIV_ATTR_S* pAttr) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_PCIV_SetAttr", "chn=%d", c)) return r;
  if (!ChnOk(c)) return HI_ERR_PCIV_INVALID_CHNID;
  if (!pAttr) return HI_ERR_PCIV_NULL_PTR;
  if (!AttrOk(pAttr)) return HI_ERR_PCIV_ILLEGAL_PARAM;
  PcivState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.chans[c].state == 0) return HI_ERR_PCIV_UNEXIST;
  // Attributes are fixed while the channel is started; stop it, set them, then start it again.
  if (s.chans[c].state == 2) return HI_ERR_PCIV_NOT_PERM;
  s.chans[c].attr = *pAttr;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_PCIV_GetAttr(PCIV_CHN c, PCIV_ATTR_S* pAttr) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_PCIV_GetAttr")) return r;
  if (!ChnOk(c)) return HI_ERR_PCIV_INVALID_CHNID;
  if (!pAttr) return HI_ERR_PCIV_NULL_PTR;
  PcivState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.chans[c].state == 0) return HI_ERR_PCIV_UNEXIST;
  *pAttr = s.chans[c].attr;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_PCIV_Start(PCIV_CHN c) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_PCIV_Start", "chn=%d", c)) return r;
  if (!ChnOk(c)) return HI_ERR_PCIV_INVALID_CHNID;
  PcivState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.chans[c].state == 0) return HI_ERR_PCIV_UNEXIST;
  // Starting a started channel succeeds and changes nothing. Stop behaves the same way on a
  // channel that is only created.
  s.chans[c].state = 2;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_PCIV_Stop(PCIV_CHN c) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_PCIV_Stop", "chn=%d", c)) return r;
  if (!ChnOk(c)) return HI_ERR_PCIV_INVALID_CHNID;
  PcivState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.chans[c].state == 0) return HI_ERR_PCIV_UNEXIST;
  s.chans[c].state = 1;
  return HI_SUCCESS;
}

// All or nothing: either every block is allocated or none stays allocated. The array needs room
// for u32BlkCnt addresses.
HI_S32 HI_MPI_PCIV_Malloc(HI_U32 u32BlkSize, HI_U32 u32BlkCnt, HI_U32 au32PhyAddr[]) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_PCIV_Malloc", "size=%u count=%u", u32BlkSize, u32BlkCnt)) return r;
  if (!au32PhyAddr) return HI_ERR_PCIV_NULL_PTR;
  if (u32BlkSize == 0 || u32BlkCnt == 0 || u32BlkCnt > PCIV_MAX_BUF_NUM) return HI_ERR_PCIV_ILLEGAL_PARAM;
  for (HI_U32 i = 0; i < u32BlkCnt; ++i) {
    if (plat::PhysAlloc("pcivBlk", u32BlkSize, 64, &au32PhyAddr[i]) != 0) {
      // Gives back the blocks already obtained. If the third of four fails, i is 2 and blocks 0
      // and 1 are freed; their addresses remain in the caller's array but must not be used or
      // freed again.
      for (HI_U32 j = 0; j < i; ++j) plat::PhysFree(au32PhyAddr[j]);
      return HI_ERR_PCIV_NOMEM;
    }
  }
  return HI_SUCCESS;
}

HI_S32 HI_MPI_PCIV_Free(HI_U32 u32BlkCnt, const HI_U32 au32PhyAddr[]) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_PCIV_Free", "count=%u", u32BlkCnt)) return r;
  if (!au32PhyAddr) return HI_ERR_PCIV_NULL_PTR;
  if (u32BlkCnt > PCIV_MAX_BUF_NUM) return HI_ERR_PCIV_ILLEGAL_PARAM;
  // A bad address does not end the loop: the remaining blocks are still freed, and the error is
  // reported at the end.
  HI_S32 r = HI_SUCCESS;
  for (HI_U32 i = 0; i < u32BlkCnt; ++i)
    if (plat::PhysFree(au32PhyAddr[i]) != 0) r = HI_ERR_PCIV_ILLEGAL_PARAM;
  return r;
}

HI_S32 HI_MPI_PCIV_GetBaseWindow(HI_S32 s32ChipId, PCIV_BASEWINDOW_S* pBaseWin) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_PCIV_GetBaseWindow")) return r;
  if (!pBaseWin) return HI_ERR_PCIV_NULL_PTR;
  if (s32ChipId < 0 || s32ChipId > 31) return HI_ERR_PCIV_ILLEGAL_PARAM;
  // Every chip sees the one shared address space: its windows all start at 0.
  *pBaseWin = {s32ChipId, 0, 0, 0};
  return HI_SUCCESS;
}

HI_S32 HI_MPI_PCIV_DmaTask(PCIV_DMA_TASK_S* pTask) {
  // Comes before MpiEnter because the log line reads the task, so a call refused here is neither
  // logged nor uses up an injected failure. A null block list is fine when the count is 0.
  if (!pTask || (pTask->u32Count && !pTask->pBlock)) return HI_ERR_PCIV_NULL_PTR;
  // The log shows the first block only, or zeros for an empty task, which then succeeds without
  // copying.
  const PCIV_DMA_BLOCK_S* b0 = pTask->u32Count ? pTask->pBlock : nullptr;
  if (HI_S32 r = plat::MpiEnter("HI_MPI_PCIV_DmaTask", "blocks=%u src=0x%x dst=0x%x len=%u", pTask->u32Count,
                                b0 ? b0->u32SrcAddr : 0, b0 ? b0->u32DstAddr : 0, b0 ? b0->u32BlkSize : 0))
    return r;
  // Check every block before copying any, so a bad task moves nothing.
  for (HI_U32 i = 0; i < pTask->u32Count; ++i) {
    const PCIV_DMA_BLOCK_S& b = pTask->pBlock[i];
    if (!plat::PhysToVirt(b.u32SrcAddr, b.u32BlkSize) || !plat::PhysToVirt(b.u32DstAddr, b.u32BlkSize))
      return HI_ERR_PCIV_ILLEGAL_PARAM;
  }
  // Blocks are copied in list order, so a later block reads what an earlier one wrote if their
  // ranges meet. memmove also allows source and destination of one block to overlap. The direction
  // flag bRead is not consulted; the addresses alone decide.
  for (HI_U32 i = 0; i < pTask->u32Count; ++i) {
    const PCIV_DMA_BLOCK_S& b = pTask->pBlock[i];
    std::memmove(plat::PhysToVirt(b.u32DstAddr, b.u32BlkSize), plat::PhysToVirt(b.u32SrcAddr, b.u32BlkSize),
                 b.u32BlkSize);
  }
  return HI_SUCCESS;
}

namespace plat {

int32_t PcivChnState(PCIV_CHN c) {
  if (!ChnOk(c)) return -1;
  PcivState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  return s.chans[c].state;
}

// Clears started channels too, without the stop that Destroy demands. Allocated blocks are
// untouched.
void PcivReset() {
  PcivState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  for (PcivChan& ch : s.chans) ch = PcivChan{};
}

}  // namespace plat
