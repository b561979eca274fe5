/*
 * Sets up a PCIV channel on this chip and has the remote chip build its counterpart.
 * PcivStartRemoteChn fills the attributes from a picture size code, allocates the buffers, creates
 * and starts the local channel, and then sends the same attributes in a message. PcivStartSlaveChn
 * is the receiving half and creates its channel straight from such a message.
 */
#include "core/pciv_msg_aux.h"

#include <cstdio>
#include <cstring>

#include "core/pciv_msg.h"

namespace {

struct PicAttrRow {
  uint32_t code, width, height, stride, field;
};
// The stride can exceed the width: code 1 is 352 wide with a stride of 384.
constexpr PicAttrRow kPicAttrs[] = {{0, 176, 144, 176, 4}, {1, 352, 288, 384, 4}, {4, 704, 576, 704, 3}};
constexpr uint32_t kPcivPixelFormat = 19;
constexpr uint32_t kPcivBufCount = 4;

}  // namespace

int32_t SamplePcivSendMsgCreate(int32_t target, const PcivCreateMsg* pMsg) {
  PcivMsg msg{};
  msg.head = {static_cast<uint32_t>(target), PCIV_MSG_CREATE_PCIV, sizeof(PcivCreateMsg), 0};
  std::memcpy(msg.body, pMsg, sizeof(PcivCreateMsg));
  printf("s32TargetId = %d, u32MsgType = %d\n", target, msg.head.MsgType);
  // No reply buffer is passed, so a reply lands in msg itself, waited for up to 2000 ms.
  SendMsgToSlave(&msg, PCIV_MSGPORT_CMD, 1, 2000);
  printf("SamplePcivSendMsgCreate ok\n");
  return 0;
}

int32_t GetPcivPicAttr(uint32_t picSize, PCIV_ATTR_S* pAttr) {
  for (const PicAttrRow& r : kPicAttrs) {
    if (r.code != picSize) continue;
    pAttr->u32Width = r.width;
    pAttr->u32Height = r.height;
    pAttr->u32Stride[0] = pAttr->u32Stride[1] = pAttr->u32Stride[2] = r.stride;
    pAttr->u32Field = r.field;
    pAttr->enPixelFormat = kPcivPixelFormat;
    return 0;
  }
  printf("invalid pic size :%d \n", picSize);
  return -1;
}

// One division gives 4, 2 to 9 give 1 and 10 to 16 give 0. A refused count leaves *pMode
// untouched.
int32_t GetPcivDivMode(uint32_t divisions, uint32_t* pMode) {
  if (divisions > 16) {
    printf("not support vo div %d \n", divisions);
    return -1;
  }
  *pMode = divisions == 1 ? 4 : (divisions <= 9 ? 1 : 0);
  return 0;
}

int32_t PcivStartRemoteChn(PCIV_CHN pcivChn, int32_t remote, int32_t remoteChn, uint32_t picSize) {
  PcivCreateMsg m{};
  // The message carries the remote channel number, because the receiver creates its own channel
  // under it.
  m.pcivChn = static_cast<uint32_t>(remoteChn);
  if (GetPcivPicAttr(picSize, &m.attr) != 0) return -1;
  // Two bytes per pixel: code 1 needs 352 * 288 * 2 = 202752 bytes for each of the four buffers.
  HI_U32 size = m.attr.u32Width * m.attr.u32Height * 2;
  HI_S32 r = HI_MPI_PCIV_Malloc(size, kPcivBufCount, m.attr.u32PhyAddr);
  if (r != HI_SUCCESS) {
    printf("pciv malloc err, size:%d, count:%d\n", size, kPcivBufCount);
    return r;
  }
  m.attr.u32Count = kPcivBufCount;
  m.attr.u32BlkSize = size;
  m.attr.s32RemoteChip = remote;
  m.attr.s32RemotePcivChn = remoteChn;
  if ((r = HI_MPI_PCIV_Create(pcivChn, &m.attr)) != HI_SUCCESS) {
    printf("pciv chn %d set attr err \n", pcivChn);
    HI_MPI_PCIV_Free(kPcivBufCount, m.attr.u32PhyAddr);
    return r;
  }
  if ((r = HI_MPI_PCIV_Start(pcivChn)) != HI_SUCCESS) {
    printf("pciv chn %d start err \n", pcivChn);
    return r;
  }
  printf("pciv chn%d start ok, remote(%d,%d);then send msg to slave chip !\n", pcivChn, remote, remoteChn);
  // Sent last, once the local channel runs, so a local failure returns before the remote chip is
  // asked for anything.
  SamplePcivSendMsgCreate(remote, &m);
  printf("send msg to slave chip to start pciv chn %d ok! \n", pcivChn);
  return 0;
}

// Start is tried only if Create succeeded; either failure gives -1.
int32_t PcivStartSlaveChn(const PcivCreateMsg* pReq) {
  PCIV_CHN chn = static_cast<PCIV_CHN>(pReq->pcivChn);
  if (HI_MPI_PCIV_Create(chn, &pReq->attr) != HI_SUCCESS || HI_MPI_PCIV_Start(chn) != HI_SUCCESS) {
    printf("err!file:%s line:%d\n", "pciv_msg", 840);
    return -1;
  }
  printf("slave start pciv chn %d ok, remote chn:%d=========\n", chn, pReq->attr.s32RemotePcivChn);
  return 0;
}

int32_t PcivPrintBaseWindow(int32_t device) {
  PCIV_BASEWINDOW_S w{};
  if (HI_MPI_PCIV_GetBaseWindow(device, &w) != HI_SUCCESS) {
    printf("err!file:%s line:%d\n", "pciv_msg", 561);
    return -1;
  }
  printf("pci device %d -> slot:%d, pf:%x,np:%x,cfg:%x\n", device, device - 1, w.u32PfWinBase, w.u32NpWinBase,
         w.u32CfgWinBase);
  return 0;
}
