# An SD-only recorder (viType 4): display 0 on VO device 0 and the CVBS display 2 on
# VO device 3, one cursor layer moved between them.
name = display-sd
chips = 1
viType = 4
encChanCnt = 4
dispChanCnt = 3
boardType = 0
videoStd = 2            # PAL
dspIdx = 0
dispMode = 0
packetType = 0x01
subPacketType = 0x01
audioChanCnt = 4
menuDispChan = 0
fonts = none
board = build 1
board = cam 0 vi=0 chip=0 chn=0 family=SD vs=0
board = cam 1 vi=1 chip=0 chn=1 family=SD vs=0
