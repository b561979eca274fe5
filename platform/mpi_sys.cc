// SYS: init and exit, configuration, memory configuration and the bind graph.
#include "platform/mpi_sys.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "core/osal/osal.h"
#include "platform/mmz.h"
#include "platform/mpi_sys_calls.h"
#include "platform/mpi_vb.h"
#include "platform/run_env.h"

namespace {

using ChnKey = std::tuple<HI_S32, HI_S32, HI_S32>;

// One lock guards all fields. Exit clears inited and the bindings, while the configuration and the
// memory zones survive it.
struct SysState {
  OsalMutex lock;
  bool configured = false;
  bool inited = false;
  MPP_SYS_CONF_S conf{};
  std::map<ChnKey, std::string> memConf;
  // Keyed by destination, which is what limits a destination to one source. One source may still
  // appear under several destinations.
  std::map<ChnKey, MPP_CHN_S> bindByDest;
};

SysState& State() {
  static SysState* s = new SysState;
  return *s;
}

// The pointer must not be null; callers check it first. The three ids together identify an object,
// so the same channel number in two modules gives two keys.
ChnKey Key(const MPP_CHN_S* c) { return {c->enModId, c->s32DevId, c->s32ChnId}; }

// Every change of the bind graph, appended to $DSPMEDIA_RUN/chip<N>.bind.log.
void LogBind(const char* what, const MPP_CHN_S* src, const MPP_CHN_S* dst) {
  // Large enough for the longest line: six ids of up to 11 characters with "unbind" and the
  // separators make 81 characters plus the terminating zero.
  char line[96];
  std::snprintf(line, sizeof(line), "%s %d/%d/%d -> %d/%d/%d", what, src->enModId, src->s32DevId, src->s32ChnId,
                dst->enModId, dst->s32DevId, dst->s32ChnId);
  plat::AppendChipLog("bind", line);
}

}  // namespace

HI_S32 HI_MPI_SYS_SetConf(const MPP_SYS_CONF_S* pstSysConf) {
  // Null is logged as align=0 and refused only afterwards, so even a bad call appears in the call
  // log.
  if (HI_S32 r = plat::MpiEnter("HI_MPI_SYS_SetConf", "align=%u", pstSysConf ? pstSysConf->u32AlignWidth : 0)) return r;
  if (!pstSysConf) return HI_ERR_SYS_NULL_PTR;
  HI_U32 a = pstSysConf->u32AlignWidth;
  // A power of two shares no bit with the number below it: 64 & 63 is 0 and passes, 48 & 47 is 32
  // and is refused.
  if (a < 16 || a > 1024 || (a & (a - 1))) return HI_ERR_SYS_ILLEGAL_PARAM;
  SysState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  // The configuration is frozen between Init and Exit. Before Init it can be set repeatedly, and
  // the last one counts.
  if (s.inited) return HI_ERR_SYS_NOT_PERM;
  s.conf = *pstSysConf;
  s.configured = true;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_SYS_GetConf(MPP_SYS_CONF_S* pstSysConf) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_SYS_GetConf")) return r;
  if (!pstSysConf) return HI_ERR_SYS_NULL_PTR;
  SysState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  if (!s.configured) return HI_ERR_SYS_NOT_CONFIG;
  *pstSysConf = s.conf;
  return HI_SUCCESS;
}

// Needs SetConf and initialised video buffers beforehand. Calling it again while initialised
// succeeds and changes nothing.
HI_S32 HI_MPI_SYS_Init() {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_SYS_Init")) return r;
  SysState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  if (!s.configured) return HI_ERR_SYS_NOT_CONFIG;
  if (!plat::VbInited()) return HI_ERR_SYS_NOT_PERM;  // the video buffers come up first
  s.inited = true;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_SYS_Exit() {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_SYS_Exit")) return r;
  SysState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  // Also succeeds without a prior Init. As the configuration stays, Init can follow without a new
  // SetConf.
  s.inited = false;
  s.bindByDest.clear();
  return HI_SUCCESS;
}

HI_S32 HI_MPI_SYS_SetMemConf(const MPP_CHN_S* pstMppChn, const char* pcMmzName) {
  // A null name becomes the empty one, because the log format, strlen and the stored string all
  // need a real string.
  const char* zone = pcMmzName ? pcMmzName : "";
  if (HI_S32 r = plat::MpiEnter("HI_MPI_SYS_SetMemConf", "mod=%d dev=%d chn=%d zone=%s", pstMppChn ? pstMppChn->enModId : -1,
                                pstMppChn ? pstMppChn->s32DevId : -1, pstMppChn ? pstMppChn->s32ChnId : -1, zone))
    return r;
  if (!pstMppChn) return HI_ERR_SYS_NULL_PTR;
  // At most 15 characters pass, leaving room for the terminating zero. GetMemConf relies on this
  // limit when it copies the name out.
  if (std::strlen(zone) >= kMmzZoneNameMax || !plat::MmzZoneKnown(zone)) return HI_ERR_SYS_ILLEGAL_PARAM;
  SysState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  s.memConf[Key(pstMppChn)] = zone;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_SYS_GetMemConf(const MPP_CHN_S* pstMppChn, char* pcMmzName) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_SYS_GetMemConf")) return r;
  if (!pstMppChn || !pcMmzName) return HI_ERR_SYS_NULL_PTR;
  SysState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  auto it = s.memConf.find(Key(pstMppChn));
  std::string zone = it == s.memConf.end() ? "" : it->second;
  // Writes up to kMmzZoneNameMax bytes including the zero, so the caller's buffer must be that
  // large. An object without an entry yields the empty name.
  std::memcpy(pcMmzName, zone.c_str(), zone.size() + 1);
  return HI_SUCCESS;
}

namespace {

// Logs a bind-graph call with both ends (-1 for an absent one).
HI_S32 EnterBindCall(const char* name, const MPP_CHN_S* src, const MPP_CHN_S* dst) {
  return plat::MpiEnter(name, "src=%d/%d/%d dest=%d/%d/%d", src ? src->enModId : -1, src ? src->s32DevId : -1,
                        src ? src->s32ChnId : -1, dst ? dst->enModId : -1, dst ? dst->s32DevId : -1,
                        dst ? dst->s32ChnId : -1);
}

}  // namespace

HI_S32 HI_MPI_SYS_Bind(const MPP_CHN_S* pstSrcChn, const MPP_CHN_S* pstDestChn) {
  if (HI_S32 r = EnterBindCall("HI_MPI_SYS_Bind", pstSrcChn, pstDestChn)) return r;
  if (!pstSrcChn || !pstDestChn) return HI_ERR_SYS_NULL_PTR;
  SysState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  if (!s.inited) return HI_ERR_SYS_NOT_PERM;
  // emplace leaves an existing entry alone, so a bound destination reports busy even when the same
  // source is bound again. Unbind it first to change the source.
  if (!s.bindByDest.emplace(Key(pstDestChn), *pstSrcChn).second) return HI_ERR_SYS_BUSY;
  // Written while the lock is held, so the log lines keep the order of the changes.
  LogBind("bind", pstSrcChn, pstDestChn);
  return HI_SUCCESS;
}

HI_S32 HI_MPI_SYS_UnBind(const MPP_CHN_S* pstSrcChn, const MPP_CHN_S* pstDestChn) {
  if (HI_S32 r = EnterBindCall("HI_MPI_SYS_UnBind", pstSrcChn, pstDestChn)) return r;
  if (!pstSrcChn || !pstDestChn) return HI_ERR_SYS_NULL_PTR;
  SysState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  auto it = s.bindByDest.find(Key(pstDestChn));
  // The caller must name the source that is really bound; a different one leaves the binding in
  // place.
  if (it == s.bindByDest.end() || Key(&it->second) != Key(pstSrcChn)) return HI_ERR_SYS_UNEXIST;
  s.bindByDest.erase(it);
  LogBind("unbind", pstSrcChn, pstDestChn);
  return HI_SUCCESS;
}

HI_S32 HI_MPI_SYS_GetBindbyDest(const MPP_CHN_S* pstDestChn, MPP_CHN_S* pstSrcChn) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_SYS_GetBindbyDest")) return r;
  if (!pstDestChn || !pstSrcChn) return HI_ERR_SYS_NULL_PTR;
  SysState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  auto it = s.bindByDest.find(Key(pstDestChn));
  if (it == s.bindByDest.end()) return HI_ERR_SYS_UNEXIST;
  *pstSrcChn = it->second;
  return HI_SUCCESS;
}

namespace plat {
// Skips the null checks of the MPI calls, so src must be valid. It is left unwritten when the
// result is false.
bool SysFindSource(const MPP_CHN_S& dest, MPP_CHN_S* src) {
  SysState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  auto it = s.bindByDest.find(Key(&dest));
  if (it == s.bindByDest.end()) return false;
  *src = it->second;
  return true;
}
}  // namespace plat
