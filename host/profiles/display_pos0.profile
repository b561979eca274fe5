# The first chip (dspIdx 0) of a single-chip HD recorder with its three displays:
# VGA (display 0), HDMI (display 1) and CVBS (display 2); four 720p25 HD-TVI cameras,
# PAL. The host's GUI and the cursor go to display 0.
name = display-pos0
chips = 1
viType = 20
encChanCnt = 4
dispChanCnt = 3
boardType = 27
boardTypeEx = 0
videoStd = 2            # PAL
dspIdx = 0
dispMode = 0
bDvs = 0
packetType = 0x01
subPacketType = 0x01
audioChanCnt = 4
menuDispChan = 0
decChanCnt = 0
IpcChanCnt = 0
fonts = none
board = build 2
board = cam 0 vi=0 chip=0 chn=0 family=TVI vs=6
board = cam 1 vi=4 chip=0 chn=1 family=TVI vs=6
board = cam 2 vi=8 chip=0 chn=2 family=TVI vs=6
board = cam 3 vi=12 chip=0 chn=3 family=TVI vs=6
