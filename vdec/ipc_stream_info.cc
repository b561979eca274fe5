/*
 * Gives the shared stream table its storage, for the program's whole life.
 */
#include "vdec/ipc_stream_info.h"

IpcStreamInfo g_IpcStreamInfo[kIpcStreamInfoCount];
