/*
 * Parses a command script line by line into ScriptStep values. ParseCmdScript cuts out the lines
 * and splits them into words, ParseStep takes off a trailing chip=N and picks the kind of step by
 * the first word, and ParseBody builds the bytes of a body. A failure at any level passes a reason
 * upwards, and ParseCmdScript puts the line number before it. The caller's list is replaced only
 * when the whole text has parsed.
 */
#include "host/cmd_script.h"

#include "host/display_bodies.h"
#include "host/display_steps.h"

#include "core/wire/pciv_msg_head.h"
#include "host/text_util.h"

namespace {

// Accepts one body word by its prefix. `body` must be empty on entry, because the hex form appends
// to it.
bool ParseBody(std::string_view word, const std::string& baseDir, std::vector<uint8_t>* body, std::string* why) {
  if (word.substr(0, 4) == "hex:") {
    std::string_view hex = word.substr(4);
    if (hex.size() % 2) {
      *why = "hex body with an odd number of digits";
      return false;
    }
    for (size_t i = 0; i < hex.size(); i += 2) {
      int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
      if (hi < 0 || lo < 0) {
        *why = "bad hex digit in the body";
        return false;
      }
      // Two digits make a byte, the high half first: "A1" gives 10 << 4 | 1 = 0xA1.
      body->push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
  } else if (word.substr(0, 5) == "file:") {
    std::string path = JoinPath(baseDir, std::string(word.substr(5)));
    std::string bytes;
    if (!ReadWholeFile(path, &bytes)) {
      *why = "cannot read " + path;
      return false;
    }
    body->assign(bytes.begin(), bytes.end());
  } else if (word.substr(0, 6) == "zeros:") {
    uint32_t n = 0;
    // The limit is checked here as well as below, so that a huge N is refused before the memory is
    // taken.
    if (!ParseU32(word.substr(6), &n) || n > kScriptMaxBody) {
      *why = "zeros:N takes a length up to " + std::to_string(kScriptMaxBody);
      return false;
    }
    // ParseDisplayBody returns whether the word is one of its forms, and `ok` whether that form
    // was valid; `why` is then its own.
    body->assign(n, 0);
  } else if (bool ok = false; ParseDisplayBody(word, body, why, &ok)) {
    if (!ok) return false;
  } else {
    *why = "a body is hex:BYTES, file:PATH, zeros:N, grid:CxR or areas:..., not '" + std::string(word) + "'";
    return false;
  }
  if (body->size() > kScriptMaxBody) {
    *why = "body of " + std::to_string(body->size()) + " bytes is above " + std::to_string(kScriptMaxBody);
    return false;
  }
  return true;
}

// Takes a trailing "chip=N" off `words`.
bool TakeChip(std::vector<std::string_view>* words, uint32_t* chip, std::string* why) {
  // Only the last word is looked at. Without chip=N the chip stays 0, which stands for every chip,
  // and so an explicit 0 is refused.
  if (words->empty() || words->back().substr(0, 5) != "chip=") return true;
  if (!ParseU32(words->back().substr(5), chip) || *chip < 1 || *chip > 31) {
    *why = "chip=N takes 1 to 31";
    return false;
  }
  words->pop_back();
  return true;
}

bool ParseStep(std::vector<std::string_view> w, const std::string& baseDir, ScriptStep* s, std::string* why) {
  // This comes first so that the word counts below need not allow for chip=N.
  if (!TakeChip(&w, &s->chip, why)) return false;
  // The line may have held nothing but chip=N, and w[0] is read next.
  if (w.empty()) {
    *why = "chip=N alone is no step";
    return false;
  }
  if (w[0] == "sleep") {
    s->kind = ScriptStep::kSleep;
    // A pause belongs to the whole script, so a chip is refused here.
    if (s->chip || w.size() != 2 || !ParseU32(w[1], &s->ms)) {
      *why = "sleep takes milliseconds";
      return false;
    }
    return true;
  }
  if (w[0] == "link") {
    s->kind = ScriptStep::kLink;
    // Taken off before the words are counted: "link 5 hex:00 expect=noack" leaves three words,
    // with the body in w[2].
    if (w.size() >= 3 && w.back().substr(0, 7) == "expect=") {
      if (w.back() != "expect=ack" && w.back() != "expect=noack") {
        *why = "expect= takes ack or noack";
        return false;
      }
      s->expectAck = w.back() == "expect=ack";
      w.pop_back();
    }
    if (w.size() < 2 || w.size() > 3 || !ParseU32(w[1], &s->code)) {
      *why = "expected link TYPE [BODY] [expect=ack|noack] [chip=N]";
      return false;
    }
    if (w.size() == 3 && !ParseBody(w[2], baseDir, &s->body, why)) return false;
    // A link message has a limit of its own, besides the one ParseBody applies to every body.
    if (s->body.size() > kPcivMsgMaxBody) {
      *why = "a link message body is at most 4064 bytes";
      return false;
    }
    return true;
  }
  if (IsDisplayStep(std::string(w[0]))) {
    s->kind = ScriptStep::kDisplay;
    std::vector<std::string> words(w.begin(), w.end());
    // An empty string means the step is accepted. The check has to come before the gui line below,
    // which indexes into the words.
    if (std::string e = CheckDisplayStep(words); !e.empty()) {
      *why = e;
      return false;
    }
    // A relative gui path is taken from the script's folder, as with file: bodies.
    if (words[0] == "gui" && words[2][0] != '/') words[2] = baseDir + "/" + words[2];
    for (size_t i = 0; i < words.size(); ++i) s->event += (i ? " " : "") + words[i];
    return true;
  }
  if (w[0] == "board") {
    s->kind = ScriptStep::kBoard;
    static constexpr std::string_view kEvents[] = {"plug",  "unplug", "vs",      "family",
                                                   "camtype", "stall", "unstall", "coax"};
    bool known = false;
    // Only the event name is checked here; its arguments go into the event line as they are.
    for (std::string_view e : kEvents) known = known || (w.size() >= 2 && w[1] == e);
    if (!known) {
      *why = "board takes an event: plug, unplug, vs, family, camtype, stall, unstall or coax";
      return false;
    }
    // Starts at 1 to leave out "board" itself: "board plug 3 chip=2" gives the event "plug 3" for
    // chip 2.
    for (size_t i = 1; i < w.size(); ++i) {
      if (i > 1) s->event += ' ';
      s->event += w[i];
    }
    return true;
  }
  if (w[0] == "taskstatus") {
    s->kind = ScriptStep::kTaskStatus;
    if (w.size() != 1) {
      *why = "taskstatus takes only chip=N";
      return false;
    }
    return true;
  }
  // A line whose first word is no keyword ends up here, so a misspelt keyword is reported as a bad
  // command. "0x7d 2 0x10" gives code 125, channel 2 and parameter 16.
  if (w.size() < 3 || w.size() > 4 || !ParseU32(w[0], &s->code) || !ParseU32(w[1], &s->chan) ||
      !ParseU32(w[2], &s->param)) {
    *why = "expected CODE CHAN PARAM [BODY] [chip=N]";
    return false;
  }
  return w.size() == 3 || ParseBody(w[3], baseDir, &s->body, why);
}

}  // namespace

int32_t ParseCmdScript(const std::string& text, const std::string& baseDir, std::vector<ScriptStep>* out,
                       std::string* err) {
  std::vector<ScriptStep> steps;
  uint32_t lineNo = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    // The last line may lack its newline.
    if (nl == std::string::npos) nl = text.size();
    std::string_view line = StripComment(std::string_view(text).substr(pos, nl - pos));
    pos = nl + 1;
    // Counted before empty lines are skipped, so that the numbers match those of an editor.
    ++lineNo;
    std::vector<std::string_view> words = SplitWords(line);
    if (words.empty()) continue;
    ScriptStep s;
    s.line = lineNo;
    std::string why;
    if (!ParseStep(words, baseDir, &s, &why)) {
      *err = "line " + std::to_string(lineNo) + ": " + why;
      return -1;
    }
    steps.push_back(std::move(s));
  }
  *out = std::move(steps);
  return 0;
}

int32_t LoadCmdScript(const std::string& path, std::vector<ScriptStep>* out, std::string* err) {
  std::string text;
  if (!ReadWholeFile(path, &text)) {
    *err = "cannot read " + path;
    return -1;
  }
  // Files named in the script are looked up beside the script, not in the working directory.
  if (ParseCmdScript(text, DirOf(path), out, err) != 0) {
    *err = path + ": " + *err;
    return -1;
  }
  return 0;
}
