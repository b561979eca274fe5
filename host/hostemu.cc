/*
 * Drives one emulator run from the board profile to the exit status. The parameter blocks come
 * first, then the folders, the shared memory, the link broker, the ports and rings and the two
 * readers; only then are the chip processes spawned, taken through their start sequences in turn
 * and given the script. Once the shared memory is being set up, a failure no longer returns at
 * once but sets a flag that skips the later steps, so that the shutdown code still runs. The
 * errors gathered in RunStats decide the result.
 */
#include "host/hostemu.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/board_file.h"
#include "host/chip_proc.h"
#include "host/dsp_prefill.h"
#include "host/host_ctx.h"
#include "host/host_link.h"
#include "host/host_rings.h"
#include "host/profile.h"
#include "host/ring_reader.h"
#include "host/run_steps.h"
#include "host/slave_init_build.h"
#include "host/start_seq.h"
#include "host/stop_signal.h"
#include "host/stream_files.h"
#include "host/summary.h"
#include "host/upward_reader.h"
#include "host/vinprobe_step.h"
#include "platform/clock.h"
#include "platform/link_broker.h"
#include "platform/physmem.h"

namespace {

// A folder given on the command line (made when missing), or a fresh one under /tmp.
bool MakeFolder(const std::string& given, const char* pattern, std::string* out, bool* made) {
  if (!given.empty()) {
    *out = given;
    *made = false;
    // Only the last path component is made, so the parent has to exist. The folder counts as given
    // even when mkdir has just made it, so CleanRunFolder will not remove it.
    return mkdir(given.c_str(), 0755) == 0 || errno == EEXIST;
  }
  std::string tmpl = std::string("/tmp/") + pattern + "-XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable buffer with its own
  // terminator.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) return false;
  *out = buf.data();
  *made = true;
  return true;
}

// What one chip carries through the run. The script step gets pointers to proc, so the vector of
// chips must keep its size once it is filled.
struct Chip {
  uint32_t id = 0;
  ChipProfile profile;
  std::vector<uint8_t> initPara;
  ChipRings rings;
  ChipProc proc;
};

// Stops every chip; a chip that had already ended on its own is a failure.
void StopChips(const HostCtx& ctx, std::vector<Chip>* chips) {
  for (Chip& c : *chips) {
    // Passes over chips that were never spawned, as after a failed set-up.
    if (c.proc.pid <= 0) continue;
    // Asked before StopChip, since afterwards an exit of the chip's own could not be told from a
    // requested one.
    bool endedAlone = !ChipAlive(&c.proc);
    if (endedAlone) {
      ctx.log->Printf("chip %u: had ended by itself: %s", c.id, DescribeChipExit(c.proc).c_str());
      ctx.stats->AddError(c.id, "chip " + std::to_string(c.id) + " ended by itself: " + DescribeChipExit(c.proc));
    } else {
      StopChip(&c.proc, ctx.opts->stopGraceMs);
      ctx.log->Printf("chip %u: stopped: %s", c.id, DescribeChipExit(c.proc).c_str());
    }
    std::string exit = DescribeChipExit(c.proc);
    ctx.stats->Update(c.id, [&](ChipStats& s) { s.exit = exit; });
  }
}

// Removes the shared memory and the socket; what the chips wrote into the run folder
// (their shell records, ...) moves to the output folder.
void CleanRunFolder(const HostCtx& ctx, const std::string& runDir, bool made) {
  // These two go first, so that the loop below does not carry them to the output folder.
  unlink((runDir + "/phys").c_str());
  unlink((runDir + "/link.sock").c_str());
  if (DIR* d = opendir(runDir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      // rename cannot cross file systems; a file that fails to move is logged and stays where it
      // is.
      if (rename((runDir + "/" + name).c_str(), (ctx.outDir + "/" + name).c_str()) != 0)
        ctx.log->Printf("cannot move %s/%s to the output folder: %s", runDir.c_str(), name.c_str(),
                        std::strerror(errno));
    }
    closedir(d);
  }
  // rmdir takes only an empty folder, so files that could not be moved survive.
  if (made) rmdir(runDir.c_str());
}

}  // namespace

int32_t RunHostEmu(const HostEmuOptions& opts) {
  plat::MonotonicUs();  // the host's PTS counts from here
  InstallStopSignals();
  BoardProfile board;
  std::string err;
  if (LoadBoardProfile(opts.profile, &board, &err) != 0) {
    std::fprintf(stderr, "hostemu: %s\n", err.c_str());
    return 2;
  }
  const uint32_t chipCount = opts.chips ? opts.chips : board.chips;
  std::vector<Chip> chips(chipCount);
  OsdFontCache fonts;
  // The blocks are built before any folder or process exists, so a bad profile can return 2 with
  // nothing to undo.
  for (uint32_t i = 0; i < chipCount; ++i) {
    chips[i].id = i + 1;
    chips[i].profile = ProfileForChip(board, i + 1);
    if (BuildSlaveInitParaForChip(chips[i].profile, &fonts, &chips[i].initPara, &err) != 0) {
      std::fprintf(stderr, "hostemu: chip %u: %s\n", i + 1, err.c_str());
      return 2;
    }
  }

  std::string runDir, outDir;
  bool runMade = false, outMade = false;
  if (!MakeFolder(opts.runDir, "hostemu-run", &runDir, &runMade) ||
      !MakeFolder(opts.outDir, "hostemu-out", &outDir, &outMade)) {
    std::fprintf(stderr, "hostemu: cannot make the run or output folder: %s\n", std::strerror(errno));
    return 2;
  }
  std::printf("hostemu: output folder %s\n", outDir.c_str());
  // The host is chip 0 of the run; the device client reads both from the environment.
  setenv("DSPMEDIA_RUN", runDir.c_str(), 1);
  setenv("DSPMEDIA_CHIP", "0", 1);

  RunLog log;
  if (!log.Open(outDir + "/hostemu.log", opts.verbose)) {
    std::fprintf(stderr, "hostemu: cannot write %s/hostemu.log\n", outDir.c_str());
    return 2;
  }
  RunStats stats(chipCount);
  // Borrows the options, log and stats of this function, so whatever keeps a reference to it has
  // to be finished before the return.
  HostCtx ctx{&opts, &log, &stats, outDir};
  log.Printf("profile %s (%s), %u chip(s), run folder %s", opts.profile.c_str(), board.name.c_str(), chipCount,
             runDir.c_str());

  const std::string physPath = runDir + "/phys", sockPath = runDir + "/link.sock";
  // A trace file that cannot be opened gives null, the same as no trace, and the run goes on.
  FILE* trace = opts.linkTrace.empty() ? nullptr : std::fopen(opts.linkTrace.c_str(), "w");
  auto broker = std::make_unique<plat::LinkBroker>();
  int32_t setupFail = 0;
  if (!plat::PhysCreate(physPath)) {
    log.Printf("cannot create the shared memory %s", physPath.c_str());
    setupFail = 1;
  } else if (!broker->Start(sockPath, trace)) {
    log.Printf("cannot start the link broker on %s", sockPath.c_str());
    setupFail = 1;
  }
  for (Chip& c : chips) {
    if (setupFail) break;
    uint32_t dipPhys = 0;
    if (ConnectChipPorts(c.id) != 0 || AllocChipRings(c.id, &c.rings) != 0 ||
        AllocDspInitPara(c.id, c.profile, &dipPhys, &err) != 0 || WriteBoardFile(runDir, c.id, c.profile, &err) != 0) {
      // The port and ring calls take no err, so an empty text means that one of those two failed.
      log.Printf("chip %u: set-up failed: %s", c.id, err.empty() ? "ports or rings" : err.c_str());
      setupFail = 1;
      break;
    }
    log.Printf("chip %u: DspInitPara at 0x%08x, dspIdx %u, viType %u", c.id, dipPhys,
               ProfileWord(c.profile, "dspIdx"), ProfileWord(c.profile, "viType"));
  }

  std::vector<uint32_t> ids;
  for (const Chip& c : chips) ids.push_back(c.id);
  // Both readers start before any chip is spawned, so a chip's first messages and records find
  // them already running.
  UpwardReader reader(ctx, ids);
  if (!setupFail && reader.Start() != 0) {
    log.Printf("cannot start the upward reader");
    setupFail = 1;
  }
  std::vector<RingReader::ChipRingsOf> ringsOf;
  for (const Chip& c : chips) ringsOf.push_back({c.id, c.rings});
  // After a failed set-up some rings may still have address 0, so the reader gets an empty list
  // instead.
  RingReader rings(ctx, setupFail ? std::vector<RingReader::ChipRingsOf>{} : ringsOf);
  if (!setupFail && rings.Start() != 0) {
    log.Printf("cannot start the ring reader");
    setupFail = 1;
  }
  for (Chip& c : chips) {
    if (setupFail) break;
    if (!c.profile.vinprobe.empty()) RunVinprobeStep(ctx, c.id, c.profile.vinprobe, runDir);
    std::string logPath = outDir + "/chip" + std::to_string(c.id) + ".log";
    if (SpawnChip(opts.dspmedia, runDir, c.id, logPath, &c.proc, &err) != 0) {
      log.Printf("chip %u: %s", c.id, err.c_str());
      setupFail = 1;
      break;
    }
    log.Printf("chip %u: started %s, pid %d, output %s", c.id, opts.dspmedia.c_str(), c.proc.pid, logPath.c_str());
    stats.Update(c.id, [&](ChipStats& s) {
      s.pid = c.proc.pid;
      s.log = logPath;
    });
  }

  bool ok = !setupFail;
  for (Chip& c : chips) {
    if (!ok) break;
    if (StopSignalled()) {
      stats.AddError(0, "interrupted by a signal");
      ok = false;
      break;
    }
    // The callback ends a wait early once a stop signal has come or the chip's process is gone. A
    // chip that fails here keeps the later ones from being started up.
    ok = RunStartSequence(ctx, c.id, c.initPara, c.rings, [&c] { return StopSignalled() || !ChipAlive(&c.proc); }) == 0;
  }
  if (ok) {
    std::vector<RunChip> runChips;
    for (Chip& c : chips) runChips.push_back({c.id, &c.proc});
    ok = RunScriptAndStatus(ctx, runChips, &reader) == 0;
  }
  // The order matters: the chips end while the readers and the broker still serve them, the
  // readers stop before the broker, the trace closes after the broker that was given it, and the
  // shared memory is detached last.
  StopChips(ctx, &chips);
  rings.Stop();
  reader.Stop();
  broker->Stop();
  if (trace) std::fclose(trace);
  plat::PhysDetach();
  // With keepRun the files the chips wrote also stay in the run folder instead of moving to the
  // output.
  if (!opts.keepRun) CleanRunFolder(ctx, runDir, runMade);

  if (setupFail) stats.AddError(0, "set-up failed (see hostemu.log)");
  RunInfo info{opts.profile, runDir, outDir, false};
  // Read after StopChips, which can still add an error. A failed start sequence or script shows
  // here only through the errors recorded in stats, not through ok.
  info.ok = !stats.HasErrors();
  std::vector<ChipStats> snapshot;
  std::vector<std::string> runErrors;
  stats.Snapshot(&snapshot, &runErrors);
  if (!WriteSummary(outDir + "/summary.json", SummaryJson(info, snapshot, runErrors, PublishedStreamFiles()))) {
    std::fprintf(stderr, "hostemu: cannot write %s/summary.json\n", outDir.c_str());
    return 2;
  }
  log.Printf("%s", info.ok ? "run ok" : "run failed");
  std::printf("hostemu: %s; summary %s/summary.json\n", info.ok ? "run ok" : "run FAILED", outDir.c_str());
  std::set<std::string> streamDirs;
  // The set names each folder once: "out/a/x" and "out/a/y" both give "out/a".
  for (const StreamFileEntry& e : PublishedStreamFiles()) streamDirs.insert(e.file.substr(0, e.file.rfind('/')));
  for (const std::string& d : streamDirs) std::printf("hostemu: stream files in %s\n", d.c_str());
  // A set-up failure outranks a chip failure: when the second chip cannot be spawned the status is
  // 2, though the summary is written all the same.
  if (setupFail) return 2;
  return info.ok ? 0 : 1;
}
