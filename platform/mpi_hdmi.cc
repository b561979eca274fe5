// HDMI of the stand-in: fails as the chip's HDMI does, unless a test gives it a sink.
#include "platform/mpi_hdmi.h"

#include <cstring>
#include <mutex>
#include <thread>

#include "core/osal/osal.h"
#include "platform/mpi_sys_calls.h"
#include "platform/run_env.h"

namespace plat {
void HdmiWaitEvent();
}

namespace {

struct HdmiState {
  OsalMutex lock;
  bool working = false;
  std::vector<HI_U8> edid;
  std::vector<HI_S32> formats;
  HI_HDMI_INIT_PARA_S init{};
  HI_HDMI_ATTR_S attr{};
  std::thread event;
  bool eventRaised = false;  // one hot-plug event per sink
};

// Allocated once and never deleted, so no destructor runs at process exit. A static object would
// be destroyed there, and destroying a still joinable event thread ends the process with
// std::terminate.
HdmiState& State() {
  static HdmiState* s = new HdmiState;
  return *s;
}

// The call's result: the injected one, else success with a sink, else the chip's error.
HI_S32 Enter(const char* call, HI_S32 dev = 0) {
  // The call is logged first, and an injected result wins over both the sink and the device check.
  // The guard below ends with this function, so a caller that touches the state must take the lock
  // again itself.
  if (HI_S32 r = plat::MpiEnter(call, "dev=%d", dev)) return r;
  HdmiState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  if (!s.working) return HI_ERR_HDMI_NOT_SUPPORT;
  return dev == 0 ? HI_SUCCESS : HI_ERR_HDMI_NOT_SUPPORT;
}

}  // namespace

// A null parameter clears the stored callback, and a later open then raises no event.
HI_S32 HI_MPI_HDMI_Init(const HI_HDMI_INIT_PARA_S* p) {
  if (HI_S32 r = Enter("HI_MPI_HDMI_Init")) return r;
  HdmiState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  s.init = p ? *p : HI_HDMI_INIT_PARA_S{};
  return HI_SUCCESS;
}

HI_S32 HI_MPI_HDMI_DeInit() { return Enter("HI_MPI_HDMI_DeInit"); }

HI_S32 HI_MPI_HDMI_Open(HI_S32 dev) {
  if (HI_S32 r = Enter("HI_MPI_HDMI_Open", dev)) return r;
  HdmiState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  // The flag stays set through Close and DeInit, so reopening the same sink raises nothing more;
  // only HdmiSetTestSink rearms it.
  if (s.init.pfnHdmiEventCallback && !s.eventRaised) {
    s.eventRaised = true;
    // The driver reports the sink from its own thread, as the chip's does.
    HI_HDMI_CALLBACK cb = s.init.pfnHdmiEventCallback;
    void* arg = s.init.pCallBackArgs;
    // Callback and argument are captured by value, so the thread needs no access to the state. The
    // callback runs without the lock and may make HDMI calls, which wait until this open has
    // released it. It must not call HdmiWaitEvent, since the thread would then join itself.
    s.event = std::thread([cb, arg] { cb(HI_HDMI_EVENT_HOTPLUG, arg); });
  }
  return HI_SUCCESS;
}

HI_S32 HI_MPI_HDMI_Close(HI_S32 dev) { return Enter("HI_MPI_HDMI_Close", dev); }
HI_S32 HI_MPI_HDMI_Start(HI_S32 dev) {
  HI_S32 r = Enter("HI_MPI_HDMI_Start", dev);
  if (r == HI_SUCCESS) plat::AppendChipLog("vo", "hdmi start fmt=" + std::to_string(State().attr.enVideoFmt));
  return r;
}
HI_S32 HI_MPI_HDMI_Stop(HI_S32 dev) { return Enter("HI_MPI_HDMI_Stop", dev); }

HI_S32 HI_MPI_HDMI_SetInfoFrame(HI_S32 dev, const HI_HDMI_INFOFRAME_S* f) {
  if (HI_S32 r = Enter("HI_MPI_HDMI_SetInfoFrame", dev)) return r;
  return f ? HI_SUCCESS : HI_ERR_HDMI_NOT_SUPPORT;
}

HI_S32 HI_MPI_HDMI_GetAttr(HI_S32 dev, HI_HDMI_ATTR_S* a) {
  if (HI_S32 r = Enter("HI_MPI_HDMI_GetAttr", dev)) return r;
  if (!a) return HI_ERR_HDMI_NOT_SUPPORT;
  HdmiState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  *a = s.attr;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_HDMI_SetAttr(HI_S32 dev, const HI_HDMI_ATTR_S* a) {
  if (HI_S32 r = Enter("HI_MPI_HDMI_SetAttr", dev)) return r;
  if (!a) return HI_ERR_HDMI_NOT_SUPPORT;
  HdmiState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  s.attr = *a;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_HDMI_Force_GetEDID(HI_S32 dev, HI_HDMI_EDID_S* e) {
  if (HI_S32 r = Enter("HI_MPI_HDMI_Force_GetEDID", dev)) return r;
  if (!e) return HI_ERR_HDMI_NOT_SUPPORT;
  HdmiState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  *e = HI_HDMI_EDID_S{};
  // An EDID longer than the 512-byte array is cut: 600 bytes give a length of 512. An empty one
  // still succeeds, with length 0 and bEdidValid false.
  const size_t n = s.edid.size() < sizeof(e->u8Edid) ? s.edid.size() : sizeof(e->u8Edid);
  if (n) std::memcpy(e->u8Edid, s.edid.data(), n);
  e->u32Edidlength = static_cast<HI_U32>(n);
  e->bEdidValid = n ? HI_TRUE : HI_FALSE;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_HDMI_GetSinkCapability(HI_S32 dev, HI_HDMI_SINK_CAPABILITY_S* c) {
  if (HI_S32 r = Enter("HI_MPI_HDMI_GetSinkCapability", dev)) return r;
  if (!c) return HI_ERR_HDMI_NOT_SUPPORT;
  HdmiState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  *c = HI_HDMI_SINK_CAPABILITY_S{};
  // Values outside 0 to 34 are skipped because they would index past the array: {4, 35, -1} marks
  // format 4 alone.
  for (HI_S32 f : s.formats)
    if (f >= 0 && f < HI_HDMI_VIDEO_FMT_BUTT) c->bVideoFmtSupported[f] = HI_TRUE;
  return HI_SUCCESS;
}

namespace plat {

void HdmiSetTestSink(bool on, const std::vector<HI_U8>& edid, const std::vector<HI_S32>& formats) {
  // Must come before the lock, which HdmiWaitEvent takes itself. It also leaves the event member
  // empty, as the next open needs: assigning to a joinable std::thread terminates the process.
  HdmiWaitEvent();
  HdmiState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  s.working = on;
  s.edid = edid;
  s.formats = formats;
  // The callback goes too, so a test has to call Init again before an open can raise the new
  // sink's event.
  s.init = HI_HDMI_INIT_PARA_S{};
  s.attr = HI_HDMI_ATTR_S{};
  s.eventRaised = false;
}

void HdmiWaitEvent() {
  HdmiState& s = State();
  std::thread t;
  {
    // The thread is moved out under the lock but joined after its release, because a callback
    // waiting for that lock would otherwise never finish. A second call finds an empty thread and
    // returns at once.
    std::lock_guard<OsalMutex> g(s.lock);
    t = std::move(s.event);
  }
  if (t.joinable()) t.join();
}

HI_HDMI_ATTR_S HdmiAttr() {
  HdmiState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  return s.attr;
}

}  // namespace plat
