// SYS: media memory (MMZ) and the mapping of physical memory.
#include "platform/mmz.h"
#include "platform/mpi_sys.h"
#include "platform/mpi_sys_calls.h"
#include "platform/physmem.h"

namespace {

// Shared body of both allocation calls; `call` is the name used for the log and for matching
// injected failures. Null names are replaced for the log only, and MmzAlloc receives them as
// given.
HI_S32 Alloc(const char* call, HI_U32* pu32PhyAddr, void** ppVirtAddr, const char* strMmb, const char* strZone,
             HI_U32 u32Len) {
  if (HI_S32 r = plat::MpiEnter(call, "name=%s zone=%s len=%u", strMmb ? strMmb : "", strZone ? strZone : "", u32Len))
    return r;
  if (!pu32PhyAddr || !ppVirtAddr) return HI_ERR_SYS_NULL_PTR;
  if (u32Len == 0) return HI_ERR_SYS_ILLEGAL_PARAM;
  // Whatever the reason MmzAlloc fails, the caller sees HI_ERR_SYS_NOMEM.
  return plat::MmzAlloc(strZone, strMmb, u32Len, pu32PhyAddr, ppVirtAddr) == 0 ? HI_SUCCESS : HI_ERR_SYS_NOMEM;
}

}  // namespace

HI_S32 HI_MPI_SYS_MmzAlloc(HI_U32* pu32PhyAddr, void** ppVirtAddr, const char* strMmb, const char* strZone,
                           HI_U32 u32Len) {
  return Alloc("HI_MPI_SYS_MmzAlloc", pu32PhyAddr, ppVirtAddr, strMmb, strZone, u32Len);
}

// Differs from the plain allocation only in the recorded name, so a failure injected for one does
// not affect the other.
HI_S32 HI_MPI_SYS_MmzAlloc_Cached(HI_U32* pu32PhyAddr, void** ppVirtAddr, const char* strMmb, const char* strZone,
                                  HI_U32 u32Len) {
  return Alloc("HI_MPI_SYS_MmzAlloc_Cached", pu32PhyAddr, ppVirtAddr, strMmb, strZone, u32Len);
}

// The block is found by its physical address alone; the virtual address is ignored.
HI_S32 HI_MPI_SYS_MmzFree(HI_U32 u32PhyAddr, void*) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_SYS_MmzFree", "phys=0x%x", u32PhyAddr)) return r;
  return plat::MmzFree(u32PhyAddr) == 0 ? HI_SUCCESS : HI_ERR_SYS_ILLEGAL_PARAM;
}

// The shared file is coherent: a flush has nothing to do.
HI_S32 HI_MPI_SYS_MmzFlushCache(HI_U32, void*, HI_U32) { return plat::MpiEnter("HI_MPI_SYS_MmzFlushCache"); }

// Null can mean an injected failure, a failed attach or a range that PhysToVirt refuses.
void* HI_MPI_SYS_Mmap(HI_U32 u32PhyAddr, HI_U32 u32Size) {
  if (plat::MpiEnter("HI_MPI_SYS_Mmap", "phys=0x%x size=%u", u32PhyAddr, u32Size) != HI_SUCCESS) return nullptr;
  if (!plat::PhysAttach()) return nullptr;
  return plat::PhysToVirt(u32PhyAddr, u32Size);
}

// Records the call and takes no mapping down.
HI_S32 HI_MPI_SYS_Munmap(void*, HI_U32) { return plat::MpiEnter("HI_MPI_SYS_Munmap"); }
