# A board with the HDMI transmitter on the BT.1120 output (viType 44): display 0 VGA
# with HDMI, display 1 BT.1120 into the transmitter.
name = display-hdmitx
chips = 1
viType = 44
encChanCnt = 4
dispChanCnt = 3
boardType = 27
videoStd = 2            # PAL
dspIdx = 0
dispMode = 0
packetType = 0x01
subPacketType = 0x01
audioChanCnt = 4
menuDispChan = 0
fonts = none
board = build 2
board = cam 0 vi=0 chip=0 chn=0 family=TVI vs=6
