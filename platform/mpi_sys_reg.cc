/*
 * Holds chip registers as one process-wide map behind a lock: a write stores the value under its
 * address, a read looks it up and a reset empties the map.
 */
#include "platform/mpi_sys_reg.h"

#include <map>
#include <mutex>

#include "core/osal/osal.h"
#include "platform/mpi_sys.h"
#include "platform/mpi_sys_calls.h"

namespace {

struct RegState {
  OsalMutex lock;
  std::map<HI_U32, HI_U32> regs;
};

RegState& State() {
  // Never destroyed, so late calls still work.
  static RegState* s = new RegState;
  return *s;
}

}  // namespace

HI_S32 HI_MPI_SYS_GetReg(HI_U32 addr, HI_U32* v) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_SYS_GetReg", "addr=%#x", addr)) return r;
  if (!v) return HI_ERR_SYS_NULL_PTR;
  RegState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  // find rather than operator[], so reading an address never written adds no entry.
  auto it = s.regs.find(addr);
  *v = it == s.regs.end() ? 0 : it->second;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_SYS_SetReg(HI_U32 addr, HI_U32 v) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_SYS_SetReg", "addr=%#x value=%#x", addr, v)) return r;
  RegState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  s.regs[addr] = v;
  return HI_SUCCESS;
}

namespace plat {
void SysRegReset() {
  RegState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  s.regs.clear();
}
}  // namespace plat
