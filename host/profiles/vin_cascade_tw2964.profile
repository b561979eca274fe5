# A further chip of a cascaded HD recorder with TP28xx HD decoders and a TW2964 SD
# decoder beside them: channels 0-3 are captured here (dspIdx 1), 4-7 by chip 2.
name = vin-cascade-tw2964
chips = 1
viType = 26
encChanCnt = 8
dispChanCnt = 1
boardType = 27          # TP28xx
boardTypeEx = 15        # TW2964 beside it
videoStd = 2            # PAL
dspIdx = 1
packetType = 0x01
subPacketType = 0x04
audioChanCnt = 8
fonts = none
# The board: what hangs on each decoder port and which VI channel sees it.
board = build 2
board = cam 0 vi=0 chip=0 chn=0 family=TVI vs=6 coax=1
board = cam 1 vi=4 chip=0 chn=1 family=TVI vs=13 coax=1
board = cam 2 vi=8 chip=0 chn=2 family=TVI vs=6 present=0
board = cam 3 vi=12 chip=0 chn=3 family=SD vs=2
