/*
 * Encrypts and decrypts physical memory with AES-128 in ECB mode, using keys kept in a fixed table
 * of slots. A caller initialises the module, takes a handle, gives it a key and then runs either
 * direction; both end in the same worker. One mutex guards the init flag and the slots, but the
 * AES work itself runs outside it. Each public call passes MpiEnter first and returns a nonzero
 * result from it as is.
 */
#include "platform/cipher.h"

#include <openssl/evp.h>

#include <cstring>
#include <mutex>

#include "platform/mpi_sys_calls.h"
#include "platform/physmem.h"

namespace {

// The handle is the index of its slot. A slot in use but not yet configured has no key, and Run
// refuses it until ConfigHandle has succeeded.
struct CipherSlot {
  bool used = false;
  bool configured = false;
  uint8_t key[16] = {};
};

std::mutex g_lock;
bool g_init = false;
CipherSlot g_slots[kCipherMaxHandles];

// Call with g_lock held. Before init it gives null for every handle, so callers that want to
// report "not initialised" test g_init first; DestroyHandle does not and answers "invalid handle"
// then.
CipherSlot* Slot(HI_HANDLE h) {
  if (!g_init || h >= kCipherMaxHandles || !g_slots[h].used) return nullptr;
  return &g_slots[h];
}

HI_S32 Run(const char* call, HI_HANDLE h, HI_U32 src, HI_U32 dst, HI_U32 len, bool encrypt) {
  if (HI_S32 r = plat::MpiEnter(call, "h=%u src=0x%x dst=0x%x len=%u", h, src, dst, len)) return r;
  uint8_t key[16];
  {
    std::lock_guard<std::mutex> g(g_lock);
    if (!g_init) return HI_ERR_CIPHER_NOT_INIT;
    CipherSlot* s = Slot(h);
    if (s == nullptr) return HI_ERR_CIPHER_INVALID_HANDLE;
    if (!s->configured) return HI_ERR_CIPHER_NOT_CONFIGURED;
    // With its own copy of the key, this run is not disturbed when another thread reconfigures or
    // destroys the handle.
    std::memcpy(key, s->key, sizeof key);
  }
  // With padding off only whole 16-byte blocks can be processed: 32 passes, 0 and 15 are refused.
  if (len == 0 || len % 16 != 0) return HI_ERR_CIPHER_INVALID_PARA;
  const auto* in = static_cast<const uint8_t*>(plat::PhysToVirt(src, len));
  auto* out = static_cast<uint8_t*>(plat::PhysToVirt(dst, len));
  if (in == nullptr || out == nullptr) return HI_ERR_CIPHER_INVALID_PARA;

  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (ctx == nullptr) return HI_ERR_CIPHER_FAILED;
  int n1 = 0, n2 = 0;
  // Padding is on by default in OpenSSL and would turn 16 bytes into 32, past the range checked
  // above. Without it the output is as long as the input, which the last test confirms. ECB takes
  // no IV, hence the null.
  bool ok = EVP_CipherInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr, encrypt ? 1 : 0) == 1 &&
            EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
            EVP_CipherUpdate(ctx, out, &n1, in, static_cast<int>(len)) == 1 &&
            EVP_CipherFinal_ex(ctx, out + n1, &n2) == 1 && static_cast<HI_U32>(n1 + n2) == len;
  EVP_CIPHER_CTX_free(ctx);
  return ok ? HI_SUCCESS : HI_ERR_CIPHER_FAILED;
}

}  // namespace

HI_S32 HI_MPI_CIPHER_Init() {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_CIPHER_Init")) return r;
  std::lock_guard<std::mutex> g(g_lock);
  g_init = true;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_CIPHER_DeInit() {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_CIPHER_DeInit")) return r;
  std::lock_guard<std::mutex> g(g_lock);
  g_init = false;
  // Handles from before stay invalid after a new Init, and their keys are gone.
  for (CipherSlot& s : g_slots) s = CipherSlot{};
  return HI_SUCCESS;
}

HI_S32 HI_MPI_CIPHER_CreateHandle(HI_HANDLE* phCipher) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_CIPHER_CreateHandle")) return r;
  if (phCipher == nullptr) return HI_ERR_CIPHER_INVALID_PARA;
  std::lock_guard<std::mutex> g(g_lock);
  if (!g_init) return HI_ERR_CIPHER_NOT_INIT;
  // The lowest free slot is taken, so the number of a destroyed handle is soon given out again.
  // When the table is full, *phCipher is left untouched.
  for (HI_U32 i = 0; i < kCipherMaxHandles; ++i) {
    if (!g_slots[i].used) {
      g_slots[i] = CipherSlot{};
      g_slots[i].used = true;
      *phCipher = i;
      return HI_SUCCESS;
    }
  }
  return HI_ERR_CIPHER_FAILED_GETHANDLE;
}

HI_S32 HI_MPI_CIPHER_DestroyHandle(HI_HANDLE hCipher) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_CIPHER_DestroyHandle", "h=%u", hCipher)) return r;
  std::lock_guard<std::mutex> g(g_lock);
  CipherSlot* s = Slot(hCipher);
  if (s == nullptr) return HI_ERR_CIPHER_INVALID_HANDLE;
  *s = CipherSlot{};
  return HI_SUCCESS;
}

HI_S32 HI_MPI_CIPHER_ConfigHandle(HI_HANDLE hCipher, const CIPHER_CTRL_S* pstCtrl) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_CIPHER_ConfigHandle", "h=%u", hCipher)) return r;
  if (pstCtrl == nullptr) return HI_ERR_CIPHER_INVALID_PARA;
  if (pstCtrl->enAlg != CIPHER_ALG_AES || pstCtrl->enWorkMode != CIPHER_WORK_MODE_ECB ||
      pstCtrl->enKeyLen != CIPHER_KEY_AES_128BIT) {
    return HI_ERR_CIPHER_UNSUPPORTED;
  }
  std::lock_guard<std::mutex> g(g_lock);
  if (!g_init) return HI_ERR_CIPHER_NOT_INIT;
  CipherSlot* s = Slot(hCipher);
  if (s == nullptr) return HI_ERR_CIPHER_INVALID_HANDLE;
  // Only the first 16 of the record's 32 key bytes count. A second call on the same handle
  // replaces the key.
  std::memcpy(s->key, pstCtrl->au8Key, sizeof s->key);
  s->configured = true;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_CIPHER_Encrypt(HI_HANDLE hCipher, HI_U32 u32SrcPhyAddr, HI_U32 u32DestPhyAddr,
                             HI_U32 u32ByteLength) {
  return Run("HI_MPI_CIPHER_Encrypt", hCipher, u32SrcPhyAddr, u32DestPhyAddr, u32ByteLength, true);
}

HI_S32 HI_MPI_CIPHER_Decrypt(HI_HANDLE hCipher, HI_U32 u32SrcPhyAddr, HI_U32 u32DestPhyAddr,
                             HI_U32 u32ByteLength) {
  return Run("HI_MPI_CIPHER_Decrypt", hCipher, u32SrcPhyAddr, u32DestPhyAddr, u32ByteLength, false);
}
