# A further chip of a cascaded HD recorder: two chips behind the host, each
# capturing four HD-TVI inputs (the first channels 0-3, the second 4-7) and showing
# them to position 0 through the video cascade.
name = cascade-further
chips = 1
viType = 26
aiType = 0
encChanCnt = 8
dispChanCnt = 1
boardType = 27          # HD-TVI decoder chips with coax PTZ
boardTypeEx = 0
videoStd = 1            # NTSC
dspIdx = 1              # a second chip gets 2
packetType = 0x01       # main stream: PS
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
fonts = unifont
