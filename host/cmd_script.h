// Host command scripts: one step a line.
//
//   CODE CHAN PARAM [BODY] [chip=N]   a host command (numbers decimal or 0x hex);
//                                     BODY is hex:BYTES, file:PATH or zeros:N
//   sleep MS                          a pause
//   taskstatus [chip=N]               ask for the task-status table
//   link TYPE [BODY] [expect=ack|noack] [chip=N]
//                                     a raw link message of TYPE on port 100 that
//                                     asks for an acknowledgement; `expect` says
//                                     whether one must come (default ack)
//   board EVENT ... [chip=N]          appends the board-simulator event line
//                                     "EVENT ..." (plug CHAN, unplug CHAN, vs CHAN VS,
//                                     family, camtype, stall, unstall, coax) to the
//                                     chip's $DSPMEDIA_RUN/board<chip>.events
//   gui, cursor, screenshot           display steps (host/display_steps.h)
//
// '#' starts a comment. Without chip=N a step goes to every chip.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint32_t kScriptMaxBody = 1u << 20;

struct ScriptStep {
  enum Kind { kCmd, kSleep, kTaskStatus, kLink, kBoard, kDisplay };
  Kind kind = kCmd;
  uint32_t line = 0;
  uint32_t code = 0, chan = 0, param = 0;
  std::vector<uint8_t> body;
  uint32_t chip = 0;  // 0: every chip
  uint32_t ms = 0;
  bool expectAck = true;  // kLink (its type is in `code`)
  std::string event;      // kBoard: the event line, words joined by one space; kDisplay: the step
};

// Parses script text (files named in it are read from `baseDir`); 0, or -1 with
// `err` naming the line.
int32_t ParseCmdScript(const std::string& text, const std::string& baseDir, std::vector<ScriptStep>* out,
                       std::string* err);
int32_t LoadCmdScript(const std::string& path, std::vector<ScriptStep>* out, std::string* err);
