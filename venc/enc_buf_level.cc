// GetChanBufLevel: the fill levels that go into a channel's status record.
#include "core/dsp_init_para.h"
#include "platform/mpi_venc.h"
#include "venc/enc_ctrl.h"
#include "venc/venc_start.h"

uint32_t GetChanBufLevel(uint32_t chan, uint32_t idx) {
  if (chan >= kLocalChanCount || idx > 3 || !g_pDspInitPara) return 0;
  // 0 main, 1 sub: bytes waiting in the encoder; 2 main, 3 sub: the net pool's fill.
  const uint32_t rec = idx % 2 ? chan + kSubRecordOffset : chan;
  const EncCtrl& e = encCtrl[rec];
  if (idx < 2) {
    if (!e.bEncoderMade) return 0;
    VENC_CHN_STAT_S s{};
    return HI_MPI_VENC_Query(static_cast<VENC_CHN>(e.VeChn), &s) == HI_SUCCESS ? s.u32LeftStreamBytes : 0;
  }
  const NetPoolDesc& p = idx == 2 ? g_pDspInitPara->netPoolMain[chan] : g_pDspInitPara->netPoolSub[chan];
  // The stream thread moves the write position while the period thread reads it.
  return p.size ? __atomic_load_n(&p.writePos, __ATOMIC_ACQUIRE) * 100 / p.size : 0;
}
