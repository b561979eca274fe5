# The first chip (dspIdx 0) of a single-chip HD recorder with four HD-TVI inputs,
# two displays and four decode channels.
name = vin-pos0
chips = 1
viType = 20
encChanCnt = 4
dispChanCnt = 2
boardType = 27
boardTypeEx = 0
videoStd = 1            # NTSC
dspIdx = 0
packetType = 0x01
subPacketType = 0x04
audioChanCnt = 4
decChanCnt = 4
IpcChanCnt = 0
fonts = none
board = build 1
# Each input has a VI device of its own (device 2N, VI channel 4N) on HD output port
# N of the decoder chip.
board = videv 0 chip=0 hd=0 chn=0
board = videv 2 chip=0 hd=1 chn=4
board = videv 4 chip=0 hd=2 chn=8
board = videv 6 chip=0 hd=3 chn=12
board = cam 0 chip=0 chn=0 family=TVI vs=6
board = cam 1 chip=0 chn=1 family=TVI vs=7
board = cam 2 chip=0 chn=2 family=TVI vs=6
board = cam 3 chip=0 chn=3 family=TVI vs=6 present=0
