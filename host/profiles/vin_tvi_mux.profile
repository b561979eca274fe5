# An HD-TVI board whose VI devices each carry two multiplexed inputs (viType 47):
# eight inputs on four devices, TP2823-class decoders on "/dev/tvidev".
name = vin-tvi-mux
chips = 1
viType = 47
encChanCnt = 8
dispChanCnt = 1
boardType = 30
boardTypeEx = 0
videoStd = 2
dspIdx = 0
packetType = 0x01
subPacketType = 0x04
audioChanCnt = 8
fonts = none
board = build 2
board = cam 0 vi=12 chip=0 chn=0 family=TVI vs=6
board = cam 1 vi=13 chip=0 chn=1 family=TVI vs=6
board = cam 2 vi=8 chip=0 chn=2 family=TVI vs=6
board = cam 3 vi=9 chip=0 chn=3 family=TVI vs=6
board = cam 4 vi=4 chip=1 chn=0 family=TVI vs=6 coax=1
board = cam 5 vi=5 chip=1 chn=1 family=TVI vs=6
board = cam 6 vi=0 chip=1 chn=2 family=TVI vs=6
board = cam 7 vi=1 chip=1 chn=3 family=TVI vs=6
