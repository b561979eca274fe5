# Three further chips of a cascaded HD-SDI recorder (viType 27), one per kind of SDI
# receiver: chip 1 the receivers and FPGA on the I2C bus (boardType 22), chip 2 the
# MV4101B receivers (25), chip 3 the CX25930 receivers (26). Four 720p25 SDI cameras
# on each chip, each input on a VI device of its own (device 2N, VI channel 4N) fed
# by output port N of its receiver chip: chip 1 serves channels 0-3, chip 2 channels 4-7 (the receiver of
# their group of four: chip=1), chip 3 channels 12-15 (chip=3).
name = vin-sdi
chips = 3
viType = 27
encChanCnt = 16
dispChanCnt = 1
boardTypeEx = 0
videoStd = 2            # PAL
dspIdx = 1
packetType = 0x01
subPacketType = 0x04
audioChanCnt = 16
fonts = none

[chip 1]
boardType = 22
# The receiver at I2C address 0x42 (the SDI chip index of these inputs) reports its
# inputs' status bytes from the cameras (register N: input N, bit 5 locked, bits 0-4
# the format); input 1 is stuck unlocked in the pattern that asks for an FPGA reset
# (top bits 110). Registers 0x11, 0x12, 0x19 and 0x1A hold input 0's SDI status.
board = sdirx 0x42 0
board = i2c 0x42 1 0xC9
board = i2c 0x42 0x11 0x11
board = i2c 0x42 0x12 0x22
board = i2c 0x42 0x19 0x33
board = i2c 0x42 0x1A 0x44
board = videv 0 chip=0 hd=0 chn=0
board = videv 2 chip=0 hd=1 chn=4
board = videv 4 chip=0 hd=2 chn=8
board = videv 6 chip=0 hd=3 chn=12
board = cam 0 chip=0 chn=0 family=SDI vs=6
board = cam 1 chip=0 chn=1 family=SDI vs=6
board = cam 2 chip=0 chn=2 family=SDI vs=6
board = cam 3 chip=0 chn=3 family=SDI vs=6 present=0

[chip 2]
boardType = 25
board = videv 0 chip=1 hd=0 chn=0
board = videv 2 chip=1 hd=1 chn=4
board = videv 4 chip=1 hd=2 chn=8
board = videv 6 chip=1 hd=3 chn=12
board = cam 4 chip=1 chn=0 family=SDI vs=6
board = cam 5 chip=1 chn=1 family=SDI vs=13
board = cam 6 chip=1 chn=2 family=SDI vs=6
board = cam 7 chip=1 chn=3 family=SDI vs=6

[chip 3]
boardType = 26
board = videv 0 chip=3 hd=0 chn=0
board = videv 2 chip=3 hd=1 chn=4
board = videv 4 chip=3 hd=2 chn=8
board = videv 6 chip=3 hd=3 chn=12
board = cam 12 chip=3 chn=0 family=SDI vs=6
board = cam 13 chip=3 chn=1 family=SDI vs=13
board = cam 14 chip=3 chn=2 family=SDI vs=6
board = cam 15 chip=3 chn=3 family=SDI vs=6
