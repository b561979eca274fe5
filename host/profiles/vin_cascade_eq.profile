# Two further chips with HD-TVI decoders whose equaliser runs its detection passes
# (viType 41, boardType 30 with a TW2968 beside). The chip build 5 leaves the AD build
# code of the parameter block: 1 on chip 1 (standard pass first), 2 on chip 2 (the
# alternative high-gain pass). Each camera's cable reads eq= on the decoder chip.
name = vin-cascade-eq
chips = 2
viType = 41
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

[chip 1]
reserved[7] = 1
board = build 5
# A long cable (EQ 5) on input 0, a short one (EQ 2) on input 1.
board = cam 0 vi=12 chip=0 chn=0 family=TVI vs=6 eq=5
board = cam 1 vi=14 chip=0 chn=1 family=TVI vs=6 eq=2

[chip 2]
reserved[7] = 2
board = build 5
board = cam 4 vi=12 chip=0 chn=0 family=TVI vs=6 eq=5
