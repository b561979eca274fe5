/*
 * Fills one chip's statistics and two stream entries by hand, renders them with SummaryJson and
 * parses the text back, so the checks see what a consumer of the file would see.
 */
#include "host/summary.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// The summary parses whatever the texts in it hold (a chip's error line, a path with
// bytes that are not UTF-8), keeps its keys in order and its numbers whole.
TEST(Summary, ParsesWithAnyTextAndKeepsTheLayout) {
  ChipStats c;
  c.chip = 1;
  c.pid = -1;
  c.log = "/tmp/out/chip1.log";
  // The two counts must add up to the acks_total of 78 + 1 = 79.
  c.acksByType = {{3, 78}, {17, 1}};
  c.upward[101][8] = 5;
  c.upward[102][20] = 40;
  CmdRecord cmd;
  cmd.line = 4;
  cmd.code = 133;
  cmd.acks = 1;
  c.commands.push_back(cmd);
  // Larger than 4,294,967,295, so a narrowing to 32 bits anywhere on the way would show.
  c.transfer[0].bytes = 5000000000ull;
  c.transfer[0].byType = {{1, 7}};
  // Quote, backslash, newline and control byte must be escaped and come back unchanged. The bytes
  // ff and fe occur in no UTF-8 text, so each turns into one replacement character, ef bf bd.
  c.errors = {"a \"quoted\"\\ line\n\x01", std::string("bad \xff\xfe bytes")};
  StreamFileEntry e;
  e.chip = 1;
  e.name = "chan0_rec";
  e.format = "ps";
  // c3 opens a two-byte sequence that "(" cannot continue: only the c3 is replaced and the bracket
  // stays.
  e.file = std::string("/tmp/\xc3(/chan0_rec.ps");
  e.frames = 100;
  StreamFileEntry other = e;
  other.chip = 2;
  RunInfo info{"p.profile", "/tmp/run", "/tmp/out", false};
  const std::string text = SummaryJson(info, {c}, {"interrupted by a signal"}, {e, other});
  ASSERT_EQ(text.back(), '\n');
  // The plain json type sorts its keys, which would hide the order checked below.
  nlohmann::ordered_json j;
  ASSERT_NO_THROW(j = nlohmann::ordered_json::parse(text)) << text;
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"ok", "profile", "run_dir", "out_dir", "errors", "chips"}));
  EXPECT_FALSE(j["ok"].get<bool>());
  // The run's errors first, then each chip's.
  ASSERT_EQ(j["errors"].size(), 3u);
  EXPECT_EQ(j["errors"][0], "interrupted by a signal");
  EXPECT_EQ(j["errors"][1], "a \"quoted\"\\ line\n\x01");
  EXPECT_EQ(j["errors"][2], "bad \xef\xbf\xbd\xef\xbf\xbd bytes");
  ASSERT_EQ(j["chips"].size(), 1u);
  const auto& chip = j["chips"][0];
  EXPECT_EQ(chip["pid"], -1);
  EXPECT_EQ(chip["acks_total"], 79);
  EXPECT_EQ(chip["acks"]["3"], 78);
  EXPECT_EQ(chip["upward_by_type"]["20"], 40);
  EXPECT_EQ(chip["upward_by_port"]["101"]["8"], 5);
  EXPECT_EQ(chip["commands"][0]["code"], 133);
  EXPECT_EQ(chip["transfer"]["0"]["bytes"].get<uint64_t>(), 5000000000ull);
  EXPECT_EQ(chip["transfer"]["0"]["records_by_type"]["1"], 7);
  // Empty lists and maps must keep their kind and not turn into null.
  EXPECT_TRUE(chip["chan_status"].is_array() && chip["chan_status"].empty());
  EXPECT_TRUE(chip["coax_ability"].is_object() && chip["coax_ability"].empty());
  // Only the chip's own streams.
  ASSERT_EQ(chip["streams"].size(), 1u);
  EXPECT_EQ(chip["streams"][0]["file"], "/tmp/\xef\xbf\xbd(/chan0_rec.ps");
  EXPECT_EQ(chip["streams"][0]["frames"], 100);
  EXPECT_EQ(chip["task_status"]["file"], "");
}

}  // namespace
