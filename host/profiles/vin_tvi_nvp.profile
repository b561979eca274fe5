# The multiplexed HD-TVI board of vin_tvi_mux.profile with NVP6124 decoders beside the
# TVI chips (boardTypeEx 29) and AHD detection on: an AHD WD1 camera on input 2 of
# chip 0, whose partner input 3 has no camera, is taken through the NVP6124.
name = vin-tvi-nvp
chips = 1
viType = 47
encChanCnt = 8
dispChanCnt = 1
boardType = 30
boardTypeEx = 29
videoStd = 2
dspIdx = 0
packetType = 0x01
subPacketType = 0x04
audioChanCnt = 8
fonts = none
bNvpDetect = 1
board = build 2
# The VI devices' wiring: device d takes HD output port hd= or SD output port sd= of
# its decoder chip, chosen by its path GPIO (SD side at level 0), and captures its
# multiplexed inputs into VI channels 4d to 4d + 3. Cameras reach a VI channel only
# by the ports, styles and GPIO levels the chip sets.
board = videv 0 chip=1 hd=2 sd=1 gpio=8:6:0 chn=0,1,2,3
board = videv 1 chip=1 hd=1 sd=2 gpio=8:3:0 chn=4,5,6,7
board = videv 2 chip=0 hd=2 sd=1 gpio=8:5:0 chn=8,9,10,11
board = videv 3 chip=0 hd=1 sd=2 gpio=8:4:0 chn=12,13,14,15
board = cam 0 chip=0 chn=0 family=TVI vs=6
board = cam 1 chip=0 chn=1 family=TVI vs=6
board = cam 2 chip=0 chn=2 family=AHD vs=4
board = cam 3 chip=0 chn=3 family=TVI vs=6 present=0
board = cam 4 chip=1 chn=0 family=TVI vs=6 coax=1
board = cam 5 chip=1 chn=1 family=TVI vs=6
board = cam 6 chip=1 chn=2 family=TVI vs=6
board = cam 7 chip=1 chn=3 family=TVI vs=6
