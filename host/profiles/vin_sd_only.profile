# An SD-only recorder: eight analogue inputs on one 8-channel SD decoder chip, PAL;
# the board has no HD decoder chip.
name = vin-sd-only
chips = 1
viType = 4
encChanCnt = 8
dispChanCnt = 1
boardType = 16
boardTypeEx = 0
videoStd = 2
dspIdx = 0
packetType = 0x01
subPacketType = 0x01
audioChanCnt = 8
fonts = none
board = absent /dev/tp2802dev
board = cam 0 vi=4 chip=0 chn=0 family=SD vs=2
board = cam 1 vi=5 chip=0 chn=1 family=SD vs=2
board = cam 2 vi=6 chip=0 chn=2 family=SD vs=2 present=0
board = cam 3 vi=7 chip=0 chn=3 family=SD vs=2
board = cam 4 vi=0 chip=0 chn=4 family=SD vs=2
board = cam 5 vi=1 chip=0 chn=5 family=SD vs=2
board = cam 6 vi=2 chip=0 chn=6 family=SD vs=2
board = cam 7 vi=3 chip=0 chn=7 family=SD vs=2
