# A further chip of a cascaded SD recorder (viType 1) whose channels are relayed by
# the first chip: the main streams go to the host as raw pieces with the relay head
# (record type 0), the sub streams packed as the sub packet type says (RTP).
name = relay-further
chips = 1
viType = 1
aiType = 0
encChanCnt = 8
dispChanCnt = 1
boardType = 16
boardTypeEx = 0
videoStd = 2            # PAL
dspIdx = 1
packetType = 0x01       # main stream: PS (re-packed by the relaying chip)
subPacketType = 0x04    # sub stream: RTP
talkBackType = 0
maxD1EncChns = 8
armNeedBufLen = 0
NetOsdType = 0
dispMode = 0
bDvs = 0
support720 = 0
audioChanCnt = 8
audioAdType = 0
device_info = 0
reserved[5] = 0         # G.711 mu-law
# Not on the wire: written into the chip's DspInitPara before the start.
decChanCnt = 0
IpcChanCnt = 0
korvan7AesCnt = 0
fonts = none
# The board: two D1 PAL cameras on SD decoder-chip inputs.
board = absent /dev/tp2802dev
board = cam 0 vi=4 chip=0 chn=0 family=SD vs=2
board = cam 1 vi=5 chip=0 chn=1 family=SD vs=2
