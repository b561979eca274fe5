// What the video input tests read back: the bind graph, the platform call log and
// the board's device log, filtered to the calls a test is about.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/board_devices.h"
#include "platform/mpi_sys.h"
#include "platform/mpi_sys_calls.h"

// What feeds {mod, dev, chn} in the bind graph; {-1, -1, -1} for nothing.
inline MPP_CHN_S SourceOf(HI_S32 mod, HI_S32 dev, HI_S32 chn) {
  MPP_CHN_S d{mod, dev, chn}, s{-1, -1, -1};
  if (HI_MPI_SYS_GetBindbyDest(&d, &s) != HI_SUCCESS) return {-1, -1, -1};
  return s;
}

// The logged platform calls whose name (the text before '(') is one of `names`.
inline std::vector<std::string> CallsNamed(std::initializer_list<const char*> names) {
  std::vector<std::string> out;
  for (const std::string& c : plat::MpiCallLog()) {
    const std::string name = c.substr(0, c.find('('));
    for (const char* n : names)
      if (name == n) out.push_back(c);
  }
  return out;
}

// The board log's requests with code `code` (as "0x4010741"), their payload bytes in hex.
inline std::vector<std::string> BoardRequests(const char* path, const char* code) {
  std::vector<std::string> out;
  const std::string head = std::string("ioctl ") + path + " " + code + " ";
  for (const std::string& l : plat::BoardDevLog())
    if (l.rfind(head, 0) == 0) out.push_back(l.substr(head.size()));
  return out;
}

// `want` appear in the call log in this order, each as the start of one entry (other
// calls may come between).
inline void ExpectCallOrder(const std::vector<std::string>& want) {
  const std::vector<std::string> log = plat::MpiCallLog();
  size_t at = 0;
  for (const std::string& w : want) {
    while (at < log.size() && log[at].rfind(w, 0) != 0) ++at;
    if (at == log.size()) {
      std::string all;
      for (const std::string& l : log) all += "  " + l + "\n";
      ADD_FAILURE() << "missing in order: " << w << "\ncall log:\n" << all;
      return;
    }
    ++at;
  }
}
