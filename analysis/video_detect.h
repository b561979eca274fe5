// The image-analysis module start: motion and cover detection, privacy masks and the
// JPEG snapshot machinery share it. What the snapshot, motion, cover and mask work
// has not built yet has a logged least form in video_detect_least.cc.
#pragma once

#include <cstdint>

// The JPEG work buffer handed to the snapshot code; kept for the life of the process.
extern uint8_t* g_pJpgWorkBuf;
extern uint32_t g_JpgWorkBufLen;
uint32_t JpgWorkBufLen(uint32_t viType);

int32_t InitJpgSnap(uint8_t* workBuf, uint32_t len);
int32_t InitMD();
int32_t InitMask();
// Clears the motion blocks, the scaled mask copies and the stored cover settings.
void ClearVideoDetectState();
void InitJpgSnapLock();
void InitCdLock(uint32_t chan);
void* TskProcessCD(void* arg);
void* TskProcEncJpeg(void* arg);
void* tskSlaveJpeg(void* arg);
