// One socket a scheme cannot serve beside three it can, for every registered
// scheme id and both host policies that go on after a failure: the
// unserved socket fails alone while its parts are set up, is reported once,
// gets no page and no erase of a block its part marks bad, and the other
// three pass with their data, with no host error.
//
// Each job is the id's ready job (settings, image, operations) with socket
// 1 replaced by the unserved part and sockets 2-4 by parts the ready job
// passes. The unserved part is, by default, one whose first 101 and last
// 101 blocks are bad: block 0, the table and pool blocks at either end, the
// end of the first zone or partition and a reserve at the top are all bad
// and there are more bad blocks than any limit allows. A scheme that judges
// its marks elsewhere, or has a worse place of its own, gets its part in
// the table below.
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "bbm/BadBlockMgr.h"
#include "bbm/BBSchemeIds.h"
#include "nandjob_fixture.h"
#include "tools/nandjob/Report.h"

namespace nandjob_test {
namespace {

using nlohmann::json;

const char kDefaultUnserved[] = R"({"factory_bad_blocks": ["0:100", "3995:4095"]})";

// Ids that judge a block bad by marks of their own: the unserved part's
// bad blocks carry a zero at each of these raw page offsets too (spare
// byte S is offset 2048 + S), on pages 0 and 1.
struct OwnMarks {
  int id;
  std::vector<int> offsets;
};

const OwnMarks kOwnMarks[] = {
    {60, {2048 + 5, 2048 + 12}},  // spare bytes 0, 5 and the marker offset item (12) all marked
    {84, {2048 + 53}},            // spare bytes 0 and 53 both marked
    {105, {2048 + 5}},            // items 0 and 5: either erased proves the block good
    {129, {2048 + 53}},
    {136, {2048 + 52, 2048 + 53}},
    {146, {2048 + 1, 2048 + 5}},  // good where byte 0, 1 or 5 is erased
    {150, {2048 + 5}},            // byte 0 not looked at
    {227, {2048 + 48}},           // the KD family reads spare byte 48
    {244, {2048 + 48}},
    {272, {2048 + 48}},
    {290, {1024}},  // main byte 1024 of page 0 or 1
    {303, {2048 + 48}},
    {309, {2048 + 48}},
    {335, {2048 + 48}},
};

// Ids left out, each with the reason: no socket of this part is one the
// scheme cannot serve, or the scheme refuses every job on this part.
const std::map<int, const char*> kLeftOut = {
    {0, "writes every block as it is, bad or not: no socket is unserved"},
    {140, "reads only and writes nothing: no socket is unserved"},
    {16, "refused on this part (8-bit): a 16-bit replacement table"},
    {33, "refused on this part at its first pool-control page (552)"},
    {111, "refused on this part: needs 127 pages per block"},
    {117, "refused on this part: its table holds 1,024 blocks"},
    {160, "refused on this part: its table holds 2,048 blocks"},
    {173, "refused on this part: its table holds 2,048 blocks"},
    {177, "refused on this part: 4,096 + 224-byte pages only (40)"},
    {183, "refused on this part: its table pages need a larger main area"},
    {262, "refused on this part at its first pool-control page (552)"},
    {270, "refused on this part: its table holds 2,048 blocks"},
    {291, "refused on this part: its table holds 2,048 blocks"},
    {302, "refused on this part: 2,048+128-byte pages only"},
    {333, "refused on this part: its page layout needs 2,168 bytes"},
    {336, "refused on this part: 2,048+128-byte pages only"},
};

// Ids whose fix lies in the scheme itself and has not landed yet (none).
const std::map<int, const char*> kKnownOpen = {};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

json UnservedOf(int id) {
  json socket = json::parse(kDefaultUnserved);
  for (const OwnMarks& m : kOwnMarks) {
    if (m.id != id) continue;
    json raw = json::array();
    for (const char* blocks : {"0:100", "3995:4095"})
      for (int offset : m.offsets)
        raw.push_back({{"block", blocks}, {"page", "0:1"}, {"offset", offset}, {"bytes", {0}}});
    socket["raw"] = raw;
  }
  return socket;
}

// The ready job of `id` with the unserved part on socket 1 and parts the
// ready job passes on sockets 2-4.
std::string TableJob(int id, const char* policy) {
  json j = json::parse(ReadFile(Example("schemes/" + std::to_string(id) + ".json")));
  const json expect = j.contains("expect") ? j["expect"] : json::object();
  j.erase("expect");
  json sockets = j.contains("sockets") ? j["sockets"] : json::object();
  auto passes = [&](const std::string& n) {
    return sockets.contains(n) && !sockets[n].is_null() && expect.contains("sockets") &&
           expect["sockets"].contains(n) && expect["sockets"][n] == "pass";
  };
  std::vector<json> served;
  for (const char* n : {"1", "2", "3", "4"})
    if (passes(n)) served.push_back(sockets[n]);
  json unserved = UnservedOf(id);
  // The part's own start state (an array, extra ID bytes) stays the ready job's.
  if (sockets.contains("1") && sockets["1"].is_object()) {
    for (const char* k : {"array", "extra_id"})
      if (sockets["1"].contains(k)) unserved[k] = sockets["1"][k];
  }
  json out = json::object();
  out["1"] = unserved;
  size_t next = 0;
  for (const char* n : {"2", "3", "4"}) {
    if (passes(n))
      out[n] = sockets[n];
    else
      out[n] = served.empty() ? json::object() : served[next++ % served.size()];
  }
  j["sockets"] = out;
  j["failure_policy"] = policy;
  // A read through the single-socket port adds time, not checks.
  json ops = json::array();
  for (const json& op : j["operations"])
    if (op != "read") ops.push_back(op);
  j["operations"] = ops;
  j.erase("abort");
  return j.dump();
}

struct Case {
  int id;
  const char* policy;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.id << "_" << c.policy; }

std::vector<Case> Cases() {
  std::vector<Case> out;
  for (const BBSchemeIdName& e : kBBSchemeVocabulary) {
    if (kLeftOut.count(static_cast<int>(e.id)) != 0) continue;
    for (const char* p : {"switch_off", "continue"}) out.push_back(Case{static_cast<int>(e.id), p});
  }
  return out;
}

class UnservedSocket : public ::testing::TestWithParam<Case> {};

TEST_P(UnservedSocket, FailsAloneAtSetUpAndTheOthersPass) {
  const Case& c = GetParam();
  if (kKnownOpen.count(c.id) != 0) GTEST_SKIP() << kKnownOpen.at(c.id);
  std::unique_ptr<JobRun> run(new JobRun(Prepare(ParseJob(TableJob(c.id, c.policy), NANDJOB_EXAMPLES "/schemes"))));
  const JobResult& r = run->Run();
  EXPECT_TRUE(r.errors.empty()) << HostErrorText(r.errors.front());
  // Programs and erases of factory-bad blocks, a socket reported twice, leaks.
  EXPECT_TRUE(r.notes.empty()) << r.notes.size() << " notes, first: " << r.notes.front();
  const SocketResult& u = r.sockets[0];
  EXPECT_FALSE(u.passed);
  EXPECT_EQ(u.first.step, "power_up") << u.first.reason;
  int reports = 0;
  for (const FailureReport& f : r.reports)
    if (f.mask & (0x11u << u.dut)) ++reports;
  EXPECT_EQ(reports, 1);
  for (unsigned n = 2; n <= kSockets; ++n) {
    const SocketResult& s = r.sockets[n - 1];
    EXPECT_TRUE(s.passed) << "socket " << n << ": " << s.first.step << " " << s.first.reason;
  }
}

INSTANTIATE_TEST_SUITE_P(AllIds, UnservedSocket, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return std::to_string(i.param.id) + "_" + i.param.policy;
                         });

}  // namespace
}  // namespace nandjob_test
