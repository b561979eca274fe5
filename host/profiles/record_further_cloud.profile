# A further chip of a cascaded HD recorder that records in the cloud-service PS:
# four 720p25 HD-TVI cameras on channels 0-3; main and sub stream as cloud-service
# PS without AES (a further chip sends the main stream as PS as well).
name = record-further-cloud
chips = 1
viType = 26
aiType = 0
encChanCnt = 8
dispChanCnt = 1
boardType = 27          # HD-TVI decoder chips with coax PTZ
boardTypeEx = 0
videoStd = 2            # PAL
dspIdx = 1              # a second chip gets 2
packetType = 0x80       # main stream: cloud-service PS
subPacketType = 0x80    # sub stream: cloud-service PS
talkBackType = 0
maxD1EncChns = 8
armNeedBufLen = 0
NetOsdType = 0
dispMode = 0
bDvs = 0
support720 = 0
audioChanCnt = 8
audioAdType = 0
device_info = 0
reserved[5] = 0         # G.711 mu-law
# Not on the wire: written into the chip's DspInitPara before the start.
decChanCnt = 0
IpcChanCnt = 0
korvan7AesCnt = 0
fonts = none
# The board: four 720p25 cameras, one a decoder-chip input, each seen by its VI channel.
board = build 2
# Each input has a VI device of its own (device 2N, VI channel 4N) on HD output port
# N of the decoder chip.
board = videv 0 chip=0 hd=0 chn=0
board = videv 2 chip=0 hd=1 chn=4
board = videv 4 chip=0 hd=2 chn=8
board = videv 6 chip=0 hd=3 chn=12
board = cam 0 chip=0 chn=0 family=TVI vs=6 coax=1
board = cam 1 chip=0 chn=1 family=TVI vs=6 coax=1
board = cam 2 chip=0 chn=2 family=TVI vs=6 coax=1
board = cam 3 chip=0 chn=3 family=TVI vs=6 coax=1
