# The first chip of a single-chip HD recorder: eight HD-TVI inputs, two displays,
# and the decoding side (16 playback channels, 8 network cameras), which runs only
# where dspIdx is 0.
name = pos0-decoders
chips = 1
viType = 20
aiType = 0
encChanCnt = 8
dispChanCnt = 2
boardType = 27
boardTypeEx = 0
videoStd = 1
dspIdx = 0
packetType = 0x41       # PS into the record and net pools, and the net-pool copy
subPacketType = 0x04
talkBackType = 1
maxD1EncChns = 8
armNeedBufLen = 0
NetOsdType = 0
dispMode = 0
audioChanCnt = 8
reserved[5] = 1         # G.711 A-law
# Not on the wire: written into the chip's DspInitPara before the start.
decChanCnt = 16
IpcChanCnt = 8
korvan7AesCnt = 2
menuDispChan = 0
fonts = unifont
