// PCIV channel set-up kept with the port layer. Nothing on the main road calls it;
// it sets up a PCIV channel between two chips and asks the remote chip to match it.
#pragma once

#include <cstdint>

#include "core/wire/pciv_msg_head.h"
#include "platform/mpi_pciv.h"

// Link message 6: the PCIV channel and its attributes (164 bytes).
struct PcivCreateMsg {
  uint32_t pcivChn;
  PCIV_ATTR_S attr;
  uint8_t reserved[48];
};
static_assert(sizeof(PcivCreateMsg) == 164);

int32_t SamplePcivSendMsgCreate(int32_t target, const PcivCreateMsg* pMsg);
int32_t PcivStartRemoteChn(PCIV_CHN pcivChn, int32_t remote, int32_t remoteChn, uint32_t picSize);
int32_t PcivStartSlaveChn(const PcivCreateMsg* pReq);
int32_t PcivPrintBaseWindow(int32_t device);
// Picture attributes of a size code: 0 QCIF, 1 CIF, 4 D1; -1 for any other.
int32_t GetPcivPicAttr(uint32_t picSize, PCIV_ATTR_S* pAttr);
// The display mode of a division count; -1 above 16.
int32_t GetPcivDivMode(uint32_t divisions, uint32_t* pMode);
