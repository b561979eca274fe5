/*
 * Turns the statistics gathered per chip into one JSON text. SummaryJson builds the top level and
 * calls Chip for each chip, which joins the results of the small builders above it and totals acks
 * and upward messages on the way. The stream list is common to all chips, and Streams picks out
 * the entries of one. Keys come out in the order they are added, and that order is part of the
 * layout. WriteSummary is separate: it takes finished text and reports whether it reached the
 * file.
 */
#include "host/summary.h"

#include "host/display_steps.h"

#include <cstdio>

#include "host/json_out.h"

namespace {

// JSON keys are strings, so a count of 78 under 3 becomes "3": 78. Starting from object() makes an
// empty map come out as {} and not as null.
Json CountMap(const std::map<uint32_t, uint32_t>& m) {
  Json j = Json::object();
  for (const auto& [k, v] : m) j[std::to_string(k)] = v;
  return j;
}

// The values follow the order of the list, so {20, 21, 22, 35} puts word 35 at index 3. An index
// has to lie within the record, as nothing checks it here.
Json Words(const ChanStatusRec& r, std::initializer_list<uint32_t> words) {
  Json j = Json::array();
  for (uint32_t w : words) j.push_back(r.word[w]);
  return j;
}

// There is one element per channel that has a record, in rising channel order and without fillers.
// The place in the array is therefore not the channel number, and each element carries its own
// "chan".
Json ChanStatus(const ChipStats& c) {
  Json a = Json::array();
  for (const auto& [chan, r] : c.chanStatus)
    a.push_back({{"chan", chan},
                 {"signal", r.word[0]},
                 {"reported_std", r.word[1]},
                 {"input_std", r.word[2]},
                 {"sdi_status", r.word[3]},
                 {"bit_rates", Words(r, {20, 21, 22, 35})},
                 {"frame_rates", Words(r, {23, 24, 36})},
                 {"input_fps", r.word[25]},
                 {"cover", r.word[38]},
                 {"buffer_levels", Words(r, {39, 40, 41, 42})}});
  return a;
}

// A reply is listed whatever its sum_ok says, and its bytes become plain numbers so that no text
// encoding can alter them.
Json CoaxReplies(const ChipStats& c) {
  Json a = Json::array();
  for (const CoaxReplyMsg& m : c.coaxReplies) {
    Json bytes = Json::array();
    for (uint8_t b : m.bytes) bytes.push_back(b);
    a.push_back({{"chan", m.chan}, {"bytes", bytes}, {"sum_ok", m.sumOk}});
  }
  return a;
}

Json Commands(const ChipStats& c) {
  Json a = Json::array();
  for (const CmdRecord& r : c.commands)
    a.push_back({{"line", r.line},
                 {"code", r.code},
                 {"chan", r.chan},
                 {"param", r.param},
                 {"bytes", r.bytes},
                 {"pieces", r.pieces},
                 {"acks", r.acks}});
  return a;
}

// Both flags are written because acked = false means a missing ack only where expect_ack is true.
Json LinkMsgs(const ChipStats& c) {
  Json a = Json::array();
  for (const LinkMsgRecord& r : c.linkMsgs)
    a.push_back(
        {{"line", r.line}, {"type", r.type}, {"bytes", r.bytes}, {"expect_ack", r.expectAck}, {"acked", r.acked}});
  return a;
}

// This is an object keyed by channel number, so a gap between the channels needs no filler.
Json Transfer(const ChipStats& c) {
  Json j = Json::object();
  for (const auto& [chn, t] : c.transfer)
    j[std::to_string(chn)] = {{"windows", t.windows},
                              {"bytes", t.bytes},
                              {"pieces", t.pieces},
                              {"records", t.records},
                              {"multi_piece_records", t.multiPiece},
                              {"sequence_errors", t.seqErrors},
                              {"bad_heads", t.badHeads},
                              {"mark_errors", t.markErrors},
                              {"acks", t.acks},
                              {"bogus_acks", t.bogusAcks},
                              {"records_by_type", CountMap(t.byType)}};
  return j;
}

Json Streams(const ChipStats& c, const std::vector<StreamFileEntry>& streams) {
  Json a = Json::array();
  for (const StreamFileEntry& e : streams)
    if (e.chip == c.chip)
      a.push_back({{"record", e.record},
                   {"stream", e.name},
                   {"format", e.format},
                   {"file", e.file},
                   {"frames", e.frames},
                   {"key_frames", e.keyFrames},
                   {"audio_frames", e.audioFrames},
                   {"bytes", e.bytes},
                   {"records", e.records},
                   {"param_set_records", e.paramSets}});
  return a;
}

// The probe tool's run before the chip, when the profile asked for one.
Json Vinprobe(const VinprobeRecord& v) {
  Json j = {{"gpio_type", v.gpioType}, {"exit", v.exit}, {"ended", v.ended}};
  // The counts are left out when none were seen, so that a reader can tell this from counts of 0.
  if (v.countsSeen) {
    j["tp2802"] = v.counts.tp2802;
    j["tp2806"] = v.counts.tp2806;
    j["tp2823"] = v.counts.tp2823;
    j["tw2964"] = v.counts.tw2964;
  }
  j["insmod"] = v.insmod;
  return j;
}

Json Chip(const ChipStats& c, const std::vector<StreamFileEntry>& streams) {
  uint64_t acks = 0;
  for (const auto& [t, n] : c.acksByType) acks += n;
  // Adds a type up over all ports: 5 messages of type 8 on one port and 2 on another would give 7
  // here, while byPort keeps them apart.
  std::map<uint32_t, uint32_t> byType;
  Json byPort = Json::object();
  for (const auto& [port, types] : c.upward) {
    byPort[std::to_string(port)] = CountMap(types);
    for (const auto& [t, n] : types) byType[t] += n;
  }
  Json adBuilds = Json::array();
  for (uint32_t b : c.adBuilds) adBuilds.push_back(b);
  const TaskStatusResult& ts = c.taskStatus;
  Json j = {{"chip", c.chip},
          {"pid", c.pid},
          {"log", c.log},
          {"exit", c.exit},
          {"start_done", c.startDone},
          {"acks_total", acks},
          {"acks", CountMap(c.acksByType)},
          {"upward_by_port", byPort},
          {"upward_by_type", CountMap(byType)},
          {"chan_status_messages", c.chanStatusMsgs},
          {"chan_status", ChanStatus(c)},
          {"pts_requests", c.ptsRequests},
          {"pts_replies", c.ptsReplies},
          {"coax_replies", CoaxReplies(c)},
          {"coax_ability", CountMap(c.coaxAbility)},
          {"ad_builds", adBuilds},
          {"commands", Commands(c)}};
  // The probe's record stands after the commands, only when it ran.
  if (c.vinprobe.ran) j["vinprobe"] = Vinprobe(c.vinprobe);
  // Screenshots are looked up by chip number and do not come from the ChipStats passed in.
  j["screenshots"] = ScreenshotsJson(c.chip);
  // update() appends keys that are not there yet, so these stand after the optional vinprobe and
  // the screenshots. A key already present would keep its place and get the new value.
  j.update(Json{{"task_status",
           {{"requested", ts.requested},
            {"complete", ts.complete},
            {"messages", ts.messages},
            {"bytes", ts.bytes},
            {"blocks_in_use", ts.blocksInUse},
            {"loop_messages_read", ts.loopMsgsRead},
            {"file", ts.file}}},
          {"transfer", Transfer(c)},
          {"streams", Streams(c, streams)},
          {"link_messages", LinkMsgs(c)},
          {"errors", c.errors}});
  return j;
}

}  // namespace

std::string SummaryJson(const RunInfo& info, const std::vector<ChipStats>& chips,
                        const std::vector<std::string>& runErrors, const std::vector<StreamFileEntry>& streams) {
  // The run's own errors come first, then those of the chips in list order. A chip's error thus
  // appears twice, here and in the chip's object, so one look at the top level shows them all.
  Json errors = runErrors;
  Json chipList = Json::array();
  for (const ChipStats& c : chips) {
    for (const std::string& e : c.errors) errors.push_back(e);
    chipList.push_back(Chip(c, streams));
  }
  return JsonText({{"ok", info.ok},
                   {"profile", info.profile},
                   {"run_dir", info.runDir},
                   {"out_dir", info.outDir},
                   {"errors", errors},
                   {"chips", chipList}});
}

bool WriteSummary(const std::string& path, const std::string& json) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  // The result is kept instead of returning at once, because the file has to be closed after a
  // short write too. fclose() flushes what is still buffered, so a full disk may show only there.
  bool ok = std::fwrite(json.data(), 1, json.size(), f) == json.size();
  return std::fclose(f) == 0 && ok;
}
