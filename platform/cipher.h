// The platform cipher: AES-128 in ECB mode on physical memory. The stand-in does it
// with OpenSSL's libcrypto.
#pragma once

#include <cstdint>

#include "platform/mpi_types.h"

using HI_HANDLE = HI_U32;

enum CIPHER_ALG_E : HI_U32 {
  CIPHER_ALG_DES = 0,
  CIPHER_ALG_3DES = 1,
  CIPHER_ALG_AES = 2,
};
enum CIPHER_WORK_MODE_E : HI_U32 {
  CIPHER_WORK_MODE_ECB = 0,
  CIPHER_WORK_MODE_CBC = 1,
};
enum CIPHER_KEY_LENGTH_E : HI_U32 {
  CIPHER_KEY_AES_128BIT = 0,
  CIPHER_KEY_AES_192BIT = 1,
  CIPHER_KEY_AES_256BIT = 2,
};

// The control record of a handle: the key is given in it (bytes in order).
struct CIPHER_CTRL_S {
  HI_U8 au8Key[32];
  HI_U8 au8IV[16];
  CIPHER_ALG_E enAlg;
  CIPHER_WORK_MODE_E enWorkMode;
  CIPHER_KEY_LENGTH_E enKeyLen;
};

inline constexpr HI_S32 HI_ERR_CIPHER_NOT_INIT = static_cast<HI_S32>(0xA0648001u);
inline constexpr HI_S32 HI_ERR_CIPHER_INVALID_HANDLE = static_cast<HI_S32>(0xA0648002u);
inline constexpr HI_S32 HI_ERR_CIPHER_INVALID_PARA = static_cast<HI_S32>(0xA0648003u);
inline constexpr HI_S32 HI_ERR_CIPHER_FAILED_GETHANDLE = static_cast<HI_S32>(0xA0648004u);
inline constexpr HI_S32 HI_ERR_CIPHER_NOT_CONFIGURED = static_cast<HI_S32>(0xA0648005u);
inline constexpr HI_S32 HI_ERR_CIPHER_UNSUPPORTED = static_cast<HI_S32>(0xA0648006u);
inline constexpr HI_S32 HI_ERR_CIPHER_FAILED = static_cast<HI_S32>(0xA0648007u);

inline constexpr HI_U32 kCipherMaxHandles = 8;

HI_S32 HI_MPI_CIPHER_Init();
HI_S32 HI_MPI_CIPHER_DeInit();
HI_S32 HI_MPI_CIPHER_CreateHandle(HI_HANDLE* phCipher);
HI_S32 HI_MPI_CIPHER_DestroyHandle(HI_HANDLE hCipher);
// Only AES, ECB, 128-bit keys are served.
HI_S32 HI_MPI_CIPHER_ConfigHandle(HI_HANDLE hCipher, const CIPHER_CTRL_S* pstCtrl);
// len bytes (a multiple of 16) from srcPhy to dstPhy (which may be the same).
HI_S32 HI_MPI_CIPHER_Encrypt(HI_HANDLE hCipher, HI_U32 u32SrcPhyAddr, HI_U32 u32DestPhyAddr,
                             HI_U32 u32ByteLength);
HI_S32 HI_MPI_CIPHER_Decrypt(HI_HANDLE hCipher, HI_U32 u32SrcPhyAddr, HI_U32 u32DestPhyAddr,
                             HI_U32 u32ByteLength);
