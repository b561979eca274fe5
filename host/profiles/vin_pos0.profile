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
board = cam 0 vi=0 chip=0 chn=0 family=TVI vs=6
board = cam 1 vi=4 chip=0 chn=1 family=TVI vs=7
board = cam 2 vi=8 chip=0 chn=2 family=TVI vs=6
board = cam 3 vi=12 chip=0 chn=3 family=TVI vs=6 present=0
