#include "host/summary.h"

#include "host/display_steps.h"

#include <cstdio>

#include "host/json_out.h"

namespace {

void CountMap(JsonOut* j, const char* key, const std::map<uint32_t, uint32_t>& m) {
  j->BeginObject(key);
  for (const auto& [k, v] : m) j->Num(std::to_string(k).c_str(), v);
  j->EndObject();
}

void Words(JsonOut* j, const char* key, const ChanStatusRec& r, std::initializer_list<uint32_t> words) {
  j->BeginArray(key);
  for (uint32_t w : words) j->Num(nullptr, r.word[w]);
  j->EndArray();
}

void ChanStatus(JsonOut* j, const ChipStats& c) {
  j->BeginArray("chan_status");
  for (const auto& [chan, r] : c.chanStatus) {
    j->BeginObject();
    j->Num("chan", chan);
    j->Num("signal", r.word[0]);
    j->Num("reported_std", r.word[1]);
    j->Num("input_std", r.word[2]);
    j->Num("sdi_status", r.word[3]);
    Words(j, "bit_rates", r, {20, 21, 22, 35});
    Words(j, "frame_rates", r, {23, 24, 36});
    j->Num("input_fps", r.word[25]);
    j->Num("cover", r.word[38]);
    Words(j, "buffer_levels", r, {39, 40, 41, 42});
    j->EndObject();
  }
  j->EndArray();
}

void Coax(JsonOut* j, const ChipStats& c) {
  j->BeginArray("coax_replies");
  for (const CoaxReplyMsg& m : c.coaxReplies) {
    j->BeginObject();
    j->Num("chan", m.chan);
    j->BeginArray("bytes");
    for (uint8_t b : m.bytes) j->Num(nullptr, b);
    j->EndArray();
    j->Bool("sum_ok", m.sumOk);
    j->EndObject();
  }
  j->EndArray();
  CountMap(j, "coax_ability", c.coaxAbility);
  j->BeginArray("ad_builds");
  for (uint32_t b : c.adBuilds) j->Num(nullptr, b);
  j->EndArray();
}

void Commands(JsonOut* j, const ChipStats& c) {
  j->BeginArray("commands");
  for (const CmdRecord& r : c.commands) {
    j->BeginObject();
    j->Num("line", r.line);
    j->Num("code", r.code);
    j->Num("chan", r.chan);
    j->Num("param", r.param);
    j->Num("bytes", r.bytes);
    j->Num("pieces", r.pieces);
    j->Num("acks", r.acks);
    j->EndObject();
  }
  j->EndArray();
}

void LinkMsgs(JsonOut* j, const ChipStats& c) {
  j->BeginArray("link_messages");
  for (const LinkMsgRecord& r : c.linkMsgs) {
    j->BeginObject();
    j->Num("line", r.line);
    j->Num("type", r.type);
    j->Num("bytes", r.bytes);
    j->Bool("expect_ack", r.expectAck);
    j->Bool("acked", r.acked);
    j->EndObject();
  }
  j->EndArray();
}

void Transfer(JsonOut* j, const ChipStats& c) {
  j->BeginObject("transfer");
  for (const auto& [chn, t] : c.transfer) {
    j->BeginObject(std::to_string(chn).c_str());
    j->Num("windows", t.windows);
    j->Num("bytes", t.bytes);
    j->Num("pieces", t.pieces);
    j->Num("records", t.records);
    j->Num("multi_piece_records", t.multiPiece);
    j->Num("sequence_errors", t.seqErrors);
    j->Num("bad_heads", t.badHeads);
    j->Num("mark_errors", t.markErrors);
    j->Num("acks", t.acks);
    j->Num("bogus_acks", t.bogusAcks);
    CountMap(j, "records_by_type", t.byType);
    j->EndObject();
  }
  j->EndObject();
}

void Streams(JsonOut* j, const ChipStats& c, const std::vector<StreamFileEntry>& streams) {
  j->BeginArray("streams");
  for (const StreamFileEntry& e : streams) {
    if (e.chip != c.chip) continue;
    j->BeginObject();
    j->Num("record", e.record);
    j->Str("stream", e.name);
    j->Str("format", e.format);
    j->Str("file", e.file);
    j->Num("frames", e.frames);
    j->Num("key_frames", e.keyFrames);
    j->Num("audio_frames", e.audioFrames);
    j->Num("bytes", e.bytes);
    j->Num("records", e.records);
    j->Num("param_set_records", e.paramSets);
    j->EndObject();
  }
  j->EndArray();
}

// The probe tool's run before the chip, when the profile asked for one.
void Vinprobe(JsonOut* j, const ChipStats& c) {
  const VinprobeRecord& v = c.vinprobe;
  if (!v.ran) return;
  j->BeginObject("vinprobe");
  j->Str("gpio_type", v.gpioType);
  j->Int("exit", v.exit);
  j->Str("ended", v.ended);
  if (v.countsSeen) {
    j->Num("tp2802", v.counts.tp2802);
    j->Num("tp2806", v.counts.tp2806);
    j->Num("tp2823", v.counts.tp2823);
    j->Num("tw2964", v.counts.tw2964);
  }
  j->BeginArray("insmod");
  for (const std::string& cmd : v.insmod) j->Str(nullptr, cmd);
  j->EndArray();
  j->EndObject();
}

void Chip(JsonOut* j, const ChipStats& c, const std::vector<StreamFileEntry>& streams) {
  j->BeginObject();
  j->Num("chip", c.chip);
  j->Int("pid", c.pid);
  j->Str("log", c.log);
  j->Str("exit", c.exit);
  j->Bool("start_done", c.startDone);
  uint64_t acks = 0;
  for (const auto& [t, n] : c.acksByType) acks += n;
  j->Num("acks_total", acks);
  CountMap(j, "acks", c.acksByType);
  std::map<uint32_t, uint32_t> byType;
  j->BeginObject("upward_by_port");
  for (const auto& [port, types] : c.upward) {
    CountMap(j, std::to_string(port).c_str(), types);
    for (const auto& [t, n] : types) byType[t] += n;
  }
  j->EndObject();
  CountMap(j, "upward_by_type", byType);
  j->Num("chan_status_messages", c.chanStatusMsgs);
  ChanStatus(j, c);
  j->Num("pts_requests", c.ptsRequests);
  j->Num("pts_replies", c.ptsReplies);
  Coax(j, c);
  Commands(j, c);
  Vinprobe(j, c);
  ScreenshotsJson(j, c.chip);
  j->BeginObject("task_status");
  j->Bool("requested", c.taskStatus.requested);
  j->Bool("complete", c.taskStatus.complete);
  j->Num("messages", c.taskStatus.messages);
  j->Num("bytes", c.taskStatus.bytes);
  j->Num("blocks_in_use", c.taskStatus.blocksInUse);
  j->Num("loop_messages_read", c.taskStatus.loopMsgsRead);
  j->Str("file", c.taskStatus.file);
  j->EndObject();
  Transfer(j, c);
  Streams(j, c, streams);
  LinkMsgs(j, c);
  j->BeginArray("errors");
  for (const std::string& e : c.errors) j->Str(nullptr, e);
  j->EndArray();
  j->EndObject();
}

}  // namespace

std::string SummaryJson(const RunInfo& info, const std::vector<ChipStats>& chips,
                        const std::vector<std::string>& runErrors, const std::vector<StreamFileEntry>& streams) {
  JsonOut j;
  j.BeginObject();
  j.Bool("ok", info.ok);
  j.Str("profile", info.profile);
  j.Str("run_dir", info.runDir);
  j.Str("out_dir", info.outDir);
  j.BeginArray("errors");
  for (const std::string& e : runErrors) j.Str(nullptr, e);
  for (const ChipStats& c : chips)
    for (const std::string& e : c.errors) j.Str(nullptr, e);
  j.EndArray();
  j.BeginArray("chips");
  for (const ChipStats& c : chips) Chip(&j, c, streams);
  j.EndArray();
  j.EndObject();
  return j.Text();
}

bool WriteSummary(const std::string& path, const std::string& json) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  bool ok = std::fwrite(json.data(), 1, json.size(), f) == json.size();
  return std::fclose(f) == 0 && ok;
}
