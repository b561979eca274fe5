# An SD-only recorder: sixteen analogue inputs on two 8-channel SD decoder chips,
# PAL, one display, no cascade.
name = sd-only
chips = 1
viType = 4
aiType = 1
encChanCnt = 16
dispChanCnt = 1
boardType = 16          # two 8-channel SD decoder chips
boardTypeEx = 0
videoStd = 2            # PAL
dspIdx = 0
packetType = 0x01
subPacketType = 0x01
talkBackType = 0
maxD1EncChns = 16
support720 = 0
audioChanCnt = 16
decChanCnt = 4
IpcChanCnt = 0
korvan7AesCnt = 0
fonts = unifont
