// The stream fetch threads: each record's encoded video and its channel's audio are
// fetched without waiting and handed to StreamPack.
#pragma once

#include <cstdint>

// One fetch cycle for the channel of main record `rec`; 1 when a frame was handled.
int32_t GetStream(uint32_t rec);
// Audio of the main record: 16-bit PCM of `len` bytes at `sampleRate` into G.711 in
// the record's buffer; the bytes produced (at most 320).
uint32_t EncodeStreamAudio(uint32_t rec, const uint8_t* pcm, uint32_t len, uint32_t sampleRate);
void* tskAllChnStream(void*);
void* tskProcEncStream(void* chan);
void* tskExChnStream(void* rec);
void* tskSendVoFrmToEnc(void*);
void PublishExChnStats(uint32_t rec);
