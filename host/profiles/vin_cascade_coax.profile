# A further chip of a cascaded HD-TVI recorder whose cameras speak coax PTZ with
# frequency sync (boardType 30, viType 40), a TW2968 SD decoder beside the HD chip.
name = vin-cascade-coax
chips = 1
viType = 40
encChanCnt = 8
dispChanCnt = 1
boardType = 30
boardTypeEx = 16
videoStd = 2            # PAL
dspIdx = 1
packetType = 0x01
subPacketType = 0x04
audioChanCnt = 8
fonts = none
board = build 2
board = cam 0 vi=12 chip=0 chn=0 family=TVI vs=6 coax=1
board = cam 1 vi=14 chip=0 chn=1 family=AHD vs=6 coax=1
board = cam 2 vi=8 chip=0 chn=2 family=TVI vs=13
board = cam 3 vi=10 chip=0 chn=3 family=TVI vs=6 present=0
