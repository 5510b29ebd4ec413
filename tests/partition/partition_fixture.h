// The partition schemes' test fixture on the bbm rig: partition tables in
// the settings, schemes after a device set, the committed program map, mark
// tables as codes, and the placement rule told independently of the core.
#pragma once
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/skip/skip_fixture.h"

namespace partitiontest {

using bbmtest::HostErrorOf;

constexpr uint32_t kN = 4096;
constexpr uint32_t kNo = 0xFFFFFFFFu;

struct Part {
  uint32_t start, end, length;
};
using Bad = std::vector<std::vector<uint32_t>>;  // per DUT, ascending

// On the skip rig for its page-source helpers (Pages, ReadPage, At).
class PartitionTest : public skiptest::SkipRig {
 protected:
  // The sixteen-partition keys, from 1; partitions not given are unused.
  void Table16(const std::vector<Part>& parts) {
    for (uint32_t n = 0; n < 16; ++n) {
      const Part p = n < parts.size() ? parts[n] : Part{kNo, kNo, 0};
      const std::string k = "QMP Partition " + std::to_string(n + 1);
      host.SettingSet(k + " Start", p.start);
      host.SettingSet(k + " End", p.end);
      host.SettingSet(k + " Length", p.length);
    }
  }
  // The version 2.1 keys, from 0, and a header of `header` image blocks.
  void Table21(const std::vector<Part>& parts, uint32_t header) {
    host.SettingSet("QMP Max Partitions", static_cast<uint32_t>(parts.size()));
    host.SettingSet("QMP Data Offset", header * 64 * 2112);
    for (uint32_t n = 0; n < parts.size(); ++n) {
      const std::string k = "QMP Partition " + std::to_string(n);
      host.SettingSet(k + " Start", parts[n].start);
      host.SettingSet(k + " End", parts[n].end);
      host.SettingSet(k + " Length", parts[n].length);
    }
  }
  void Table(uint32_t id, const std::vector<Part>& parts, uint32_t header = 0) {
    if (id == 115) {
      Table21(parts, header);
    } else {
      Table16(parts);
    }
  }
  // A scheme after a device set with these bad blocks.
  BadBlockMgr* Scan(uint32_t id, const Bad& bad) {
    BadBlockMgr* s = Build(id);
    if (s == nullptr) return nullptr;
    Report(s, bad);
    EXPECT_FALSE(s->BadBlocksReadNotify());
    return s;
  }
  // The host error a scheme's construction and Initialize raise; the object
  // is released again.
  sim::HostError BuildFails(uint32_t id) {
    host.SettingSet("Bad block handling type", id);
    BadBlockMgr* s = nullptr;
    sim::HostError e = HostErrorOf([&] {
      s = BadBlockMgr::Construct(&params, nullptr);
      s->Initialize();
    });
    if (s != nullptr) s->DeleteObj();
    return e;
  }
  // The blocks the host's committed map (program map by default) leaves out.
  std::vector<uint32_t> Committed(uint32_t map = SECTOR_MAP_PROG) {
    std::vector<uint32_t> off;
    for (uint32_t b = 0; b < kN; ++b) {
      if (!host.SectorSelectedGet(map, b)) off.push_back(b);
    }
    return off;
  }
  // Codes of a mark table up to its end code: index -> code for the nonzero
  // ones, and the index of the end code.
  static std::map<uint32_t, int> Codes(const BadBlockMgr::SpecialBBmark* t, uint32_t* endAt) {
    std::map<uint32_t, int> codes;
    uint32_t i = 0;
    for (; t[i] != BadBlockMgr::BBMARK_CODE_END && i < 1024; ++i) {
      if (t[i] != 0) codes[i] = t[i];
    }
    *endAt = i;
    return codes;
  }
};

// The placement rule, told from the other side: list each socket's good
// blocks of the partition, then give the partition's image blocks, from
// Start + header on, those blocks in order; the rest has no block.
inline std::vector<uint32_t> Reference(const std::vector<Part>& parts, const std::vector<uint32_t>& bad,
                                       uint32_t header) {
  std::vector<uint32_t> map(kN, kNo);
  for (const Part& p : parts) {
    if (p.start == kNo) continue;
    std::vector<uint32_t> good;
    for (uint32_t b = p.start; b <= p.end; ++b) {
      if (std::find(bad.begin(), bad.end(), b) == bad.end()) good.push_back(b);
    }
    for (uint32_t t = 0; t < good.size() && p.start + header + t < kN; ++t) map[p.start + header + t] = good[t];
  }
  return map;
}

}  // namespace partitiontest
