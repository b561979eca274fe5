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
# The I2C bus: a TP2823 (id 0x28, chip 0x23) at 0x88 and the TW2964 at 0x50 (its
# register 0xFF answers); the start-up probe loads tp2823.ko and tw2964.ko.
board = i2cdev 0x88
board = i2c 0x88 0xFE 0x28
board = i2c 0x88 0xFF 0x23
board = i2cdev 0x50
board = i2c 0x50 0xFF 0x6a
vinprobe = 2
