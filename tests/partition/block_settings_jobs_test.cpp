// Every ready job with each of its block-number settings set to the device's
// size and to 0xFFFFFFFF (the "unused" value of many schemes): the module must
// answer, refusing the job at set-up with 553 or running it. A loop over
// blocks up to a number no check has bounded would run towards 2^32; the
// host stand-in ends any job past a bounded count of sector-map calls (a
// count, not a time), so such a loop fails here instead of hanging.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tools/nandjob/Job.h"
#include "tools/nandjob/Runner.h"

namespace {

using namespace nandjob;

std::vector<std::string> ReadyJobs() {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(std::string(NANDJOB_EXAMPLES) + "/schemes"))
    if (e.path().extension() == ".json") out.push_back(e.path().stem().string());
  std::sort(out.begin(), out.end(),
            [](const std::string& a, const std::string& b) { return std::atoi(a.c_str()) < std::atoi(b.c_str()); });
  return out;
}

// Settings that name a block, a block count or a place in the image. Keys of
// partitions past 17 are left out: no scheme reads that far on these jobs
// except the 256-partition tables, whose entries the first ones stand for.
bool BlockNumberKey(const std::string& name) {
  static const std::regex kBlock(
      "Start|End|Length|Size|[Bb]lock|[Bb]lk|Reserved|Offset|Partition:|location|Blocks|MaxBB|Area|area",
      std::regex::ECMAScript);
  static const std::regex kIndex("Partition ([0-9]+)|PocketMory ([0-9]+)");
  if (name == "Bad block handling type" || name == "bad block detection") return false;
  if (!std::regex_search(name, kBlock)) return false;
  std::smatch m;
  if (std::regex_search(name, m, kIndex)) {
    const std::string n = m[1].matched ? m[1].str() : m[2].str();
    if (std::atoi(n.c_str()) > 17) return false;
  }
  return true;
}

// Setting names the scheme's docs row quotes: the keys a ready job leaves at
// their defaults are fed too.
std::vector<std::string> DocsRowKeys(const std::string& id) {
  std::ifstream in(std::string(NANDJOB_EXAMPLES) + "/../docs/schemes.md");
  std::string line;
  const std::string head = "| " + id + " |";
  std::vector<std::string> out;
  while (std::getline(in, line)) {
    if (line.compare(0, head.size(), head) != 0) continue;
    static const std::regex kQuoted("\"([^\"%]+)\"");
    for (std::sregex_iterator it(line.begin(), line.end(), kQuoted), end; it != end; ++it) out.push_back((*it)[1]);
  }
  return out;
}

class BlockSettings : public ::testing::TestWithParam<std::string> {};

TEST_P(BlockSettings, EachValueRefusedOrServedWithinTheSectorMapBound) {
  const std::string file = std::string(NANDJOB_EXAMPLES) + "/schemes/" + GetParam() + ".json";
  const JobSpec base = LoadJob(file);
  const PreparedJob prepared = Prepare(base);
  std::vector<std::string> keys;
  for (const Setting& s : base.settings)
    if (!s.isText && BlockNumberKey(s.name)) keys.push_back(s.name);
  for (const std::string& name : DocsRowKeys(GetParam()))
    if (BlockNumberKey(name) && std::find(keys.begin(), keys.end(), name) == keys.end()) keys.push_back(name);
  // A job this part cannot serve at all (177's page size) keeps its own
  // answer; 267 answers partitions that do not follow each other with its
  // own error 40 after its two lines.
  std::vector<uint32_t> own;
  if (GetParam() == "267") own.push_back(40);
  {
    PreparedJob job = prepared;
    job.desc.ops.clear();
    JobRun run(std::move(job));
    for (const HostErrorInfo& e : run.Run().errors) own.push_back(e.code);
  }
  for (const std::string& key : keys) {
    for (const uint32_t value : {0xFFFFFFFFu, 4096u}) {
      PreparedJob job{base, prepared.image};
      std::vector<Setting>& set = job.desc.settings;
      const auto at = std::find_if(set.begin(), set.end(), [&](const Setting& s) { return s.name == key; });
      if (at != set.end())
        at->value = value;
      else
        set.push_back(Setting{key, false, value, ""});
      // The settings are read and checked at set-up (initialize and power-up).
      job.desc.ops.clear();
      JobRun run(std::move(job));
      const JobResult& r = run.Run();
      const std::string what = key + " = " + std::to_string(value);
      EXPECT_TRUE(r.toolError.empty()) << what << ": " << r.toolError;
      for (const HostErrorInfo& e : r.errors)
        EXPECT_TRUE(e.code == 553u || std::find(own.begin(), own.end(), e.code) != own.end())
            << what << ": " << HostErrorText(e);
      // What the stand-ins flagged: a selection outside the device, the bound.
      EXPECT_TRUE(r.notes.empty()) << what << ": " << r.notes.size() << " notes, the first: " << r.notes.front();
    }
  }
  RecordProperty("block_keys", static_cast<int>(keys.size()));
}

INSTANTIATE_TEST_SUITE_P(ReadyJobs, BlockSettings, ::testing::ValuesIn(ReadyJobs()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return "id" + i.param; });

}  // namespace
