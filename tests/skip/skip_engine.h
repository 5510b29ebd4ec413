// Full-engine jobs of the skip schemes on the stand-ins: the job fixture of
// the engine path tests with the scheme's id, and the check of every
// socket's array against where the scheme should have put each page.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "tests/engine_paths/paths_fixture.h"

namespace skiptest {

using paths_test::Fpga;
using paths_test::Job;
using paths_test::kBlockBytes;
using paths_test::kMain;
using paths_test::kPageBytes;
using paths_test::kPages;
using paths_test::MakeImage;
using paths_test::PagePtr;
using paths_test::SkipPhys;

// Where logical block `log`, page `page` lies on DUT `dut`, and whether the
// scheme programs it there (false: the page must still be erased).
struct Place {
  uint32_t phys;
  bool programmed;
};
using PlaceFn = std::function<Place(unsigned dut, uint32_t log, uint32_t page)>;

inline PlaceFn SkipPlace(const Job& job) {
  return [&job](unsigned dut, uint32_t log, uint32_t) { return Place{SkipPhys(job.Bad(dut), log), true}; };
}

// "" when every page of the image's blocks is where `place` says on every
// DUT of `duts`; else the first difference.
inline std::string ArrayMismatch(Job& job, const PlaceFn& place, uint8_t duts = 0xF) {
  const uint32_t blocks = static_cast<uint32_t>(job.Image().size() / kBlockBytes);
  const std::vector<uint8_t> erased(kPageBytes, 0xFF);
  for (unsigned dut = 0; dut < 4; ++dut) {
    if (!(duts & (1u << dut))) continue;
    for (uint32_t b = 0; b < blocks; ++b) {
      for (uint32_t p = 0; p < kPages; ++p) {
        const Place at = place(dut, b, p);
        const std::vector<uint8_t> got = job.Nand(dut).RawPage(at.phys, p);
        const uint8_t* want = at.programmed ? PagePtr(job.Image(), b, p) : erased.data();
        if (!std::equal(got.begin(), got.end(), want)) {
          return "DUT " + std::to_string(dut) + " log " + std::to_string(b) + " phys " + std::to_string(at.phys) +
                 " page " + std::to_string(p) + (at.programmed ? "" : " (should be erased)");
        }
      }
    }
  }
  return "";
}

// Erase map: only blocks first .. first + count - 1.
inline void EraseOnly(Job& job, uint32_t first, uint32_t count) {
  for (uint32_t b = 0; b < sim::SimHost::kBlocks; ++b)
    job.Host().SectorSelectSet(SECTOR_MAP_ERASE, b, b >= first && b < first + count ? 1 : 0);
  job.Host().SectorMapCommit();
}

// Spare byte `offset` of pages 0 and 1 of `block` set to `value` on the part.
inline void SpareMark(Job& job, unsigned dut, uint32_t block, uint32_t offset, uint8_t value) {
  for (uint32_t p = 0; p < 2; ++p) job.Nand(dut).RawWrite(block, p, &value, kMain + offset, 1);
}

inline std::vector<uint32_t> Sorted(std::vector<uint32_t> v) {
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace skiptest
