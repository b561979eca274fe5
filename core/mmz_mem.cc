/*
 * Allocates media memory in a zone picked from the variant, the chip index and the buffer's name.
 */
#include "core/mmz_mem.h"

#include <cstdio>
#include <cstring>

#include "core/wire/dsp_init_para.h"
#include "platform/mpi_sys.h"

const char* MmzZoneForName(uint32_t viType, uint32_t dspIdx, const char* name) {
  switch (viType) {
    case 1: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 22: case 31: case 46: case 47:
      return nullptr;
    case 42:
      // This needs the exact name, and only on the first chip; the decBuf test below is a prefix
      // match, so decBuf0 counts too.
      return dspIdx == 0 && std::strcmp(name, "Enc Osd Char") == 0 ? nullptr : "ddr1";
    case 43: case 44:
      return std::strncmp(name, "decBuf", 6) == 0 ? nullptr : "ddr1";
    default:
      return "ddr1";
  }
}

int32_t AllocMmzMem(uint32_t size, uint32_t* pPhyAddr, void** ppVirAddr, const char* name, int32_t bCached) {
  // The default name is put in before the zone lookup, which compares the name and needs a string.
  if (!name) name = "vbBuf";
  const DspInitPara* dip = g_pDspInitPara;
  // Before the parameter block exists there is no variant to go by, and the default zone is used.
  const char* zone = dip ? MmzZoneForName(dip->viType, dip->dspIdx, name) : nullptr;
  HI_U32 phys = 0;
  void* virt = nullptr;
  HI_S32 r = bCached ? HI_MPI_SYS_MmzAlloc_Cached(&phys, &virt, name, zone, size)
                     : HI_MPI_SYS_MmzAlloc(&phys, &virt, name, zone, size);
  if (r != HI_SUCCESS) {
    printf("Func: %s (%d bytes) failed\n", "AllocMmzMem", size);
    return r;
  }
  if (pPhyAddr) *pPhyAddr = phys;
  if (ppVirAddr) *ppVirAddr = virt;
  return r;
}
