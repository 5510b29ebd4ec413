// A job on the stand-ins as the host runs it: rig, module session, image,
// settings, and what the parts must hold afterwards.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/stdnand.h"
#include "sim/kernel/SimKernel.h"
#include "sim/rig/Rig.h"
#include "tests/support/host_check.h"
#include "tools/driver/Session.h"

namespace paths_test {

constexpr uint32_t kMain = 2048;
constexpr uint32_t kPageBytes = 2112;
constexpr uint32_t kPages = 64;
constexpr uint32_t kBlockBytes = kPageBytes * kPages;

// FPGA classes the engine's paths run on.
enum class Fpga { kStandard, kAccelNibbles, kAccelRecords, kStreamed };

inline sim::BoardConfig BoardOf(Fpga f) {
  switch (f) {
    case Fpga::kStandard: return sim::RigConfig::FpgaStandard();
    case Fpga::kAccelNibbles: return sim::BoardConfig{0xF110, 3, 3};
    case Fpga::kAccelRecords: return sim::RigConfig::FpgaAccelerated();
    case Fpga::kStreamed: return sim::RigConfig::FpgaStreamed();
  }
  return sim::RigConfig::FpgaStandard();
}

inline const char* FpgaName(Fpga f) {
  switch (f) {
    case Fpga::kStandard: return "Standard";
    case Fpga::kAccelNibbles: return "AccelNibbles";
    case Fpga::kAccelRecords: return "AccelRecords";
    case Fpga::kStreamed: return "Streamed";
  }
  return "?";
}

// Pseudo-random pages whose spare byte 0 (the factory-mark position) is
// erased, as a valid image has it.
inline std::vector<uint8_t> MakeImage(uint32_t blocks, uint32_t seed) {
  std::vector<uint8_t> img(static_cast<size_t>(blocks) * kBlockBytes);
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : img) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(x >> 24);
  }
  for (uint32_t pg = 0; pg < blocks * kPages; ++pg) img[static_cast<size_t>(pg) * kPageBytes + kMain] = 0xFF;
  return img;
}

inline uint8_t* PagePtr(std::vector<uint8_t>& img, uint32_t blk, uint32_t page) {
  return img.data() + (static_cast<size_t>(blk) * kPages + page) * kPageBytes;
}

// Physical block of a logical block on one socket under the skip scheme.
inline uint32_t SkipPhys(std::vector<uint32_t> bad, uint32_t log) {
  std::sort(bad.begin(), bad.end());
  uint32_t phys = log;
  for (uint32_t b : bad) {
    if (b <= phys) ++phys;
  }
  return phys;
}

class Job {
 public:
  explicit Job(Fpga fpga, std::vector<uint32_t> bad0 = {}, std::vector<uint32_t> bad1 = {},
               std::vector<uint32_t> bad2 = {}, std::vector<uint32_t> bad3 = {})
      : m_cfg(Config(fpga, {bad0, bad1, bad2, bad3})), m_rig(new sim::Rig(m_cfg)) {
    Host().SettingSet("Bad block handling type", 1);
  }
  ~Job() { End(); }

  sim::Rig& Rig() { return *m_rig; }
  sim::SimHost& Host() { return m_rig->Host(); }
  sim::SimNand& Nand(unsigned dut) { return m_rig->Nand(dut); }
  nanddrv::Session& Session() { return *m_session; }
  StdNand& Engine() { return *m_session->Engine(); }
  std::vector<uint8_t>& Image() { return m_image; }
  const std::vector<uint32_t>& Bad(unsigned dut) const { return m_cfg.factoryBad[dut]; }

  void Set(const std::string& key, uint32_t value) { Host().SettingSet(key, value); }

  // Program map: only blocks first .. first + count - 1 selected, so that
  // device-wide operations stay short.
  void SelectOnly(uint32_t first, uint32_t count) {
    for (uint32_t b = 0; b < sim::SimHost::kBlocks; ++b) {
      Host().SectorSelectSet(SECTOR_MAP_PROG, b, b >= first && b < first + count ? 1 : 0);
    }
    Host().SectorMapCommit();
  }

  // Start-up, Initialize and PowerUp with the image handed to the host;
  // `afterInit` runs between Initialize and PowerUp.
  void Start(std::vector<uint8_t> image, const std::function<void(StdNand&)>& afterInit = nullptr) {
    m_image = std::move(image);
    Host().ImageSet(m_image);
    Begin(afterInit);
  }
  // As Start, for an image of `bytes` the host knows only the size of (its
  // pages read erased): the test hands the engine windows of its own, so a
  // job can reach the part's last blocks without a full-size image.
  void StartSized(uint64_t bytes, const std::function<void(StdNand&)>& afterInit = nullptr) {
    m_image.clear();
    Host().ImageSourceSet(bytes, [](uint64_t, uint8_t* dst, uint32_t n) { std::memset(dst, 0xFF, n); });
    Begin(afterInit);
  }
  void Begin(const std::function<void(StdNand&)>& afterInit) {
    m_session.reset(new nanddrv::Session(Host()));
    std::string why;
    ASSERT_TRUE(m_session->Start(&why)) << why;
    m_session->Initialize();
    if (afterInit) afterInit(*m_session->Engine());
    m_session->PowerUp();
  }
  // Runs before the object is destroyed.
  void BeforeEnd(std::function<void(StdNand&)> f) { m_beforeEnd = std::move(f); }

  ImagePageInfo Window(uint32_t first, uint32_t blocks) {
    const uint64_t off = static_cast<uint64_t>(first) * kBlockBytes;
    return nanddrv::MakeWindow(m_image.data() + off, static_cast<uint64_t>(blocks) * kBlockBytes, off, first, blocks);
  }
  ImagePageInfo WholeWindow() { return Window(0, static_cast<uint32_t>(m_image.size() / kBlockBytes)); }

  int Program() {
    ImagePageInfo w = WholeWindow();
    Host().HostOpSet(HOST_OP_PROGRAM);
    return m_session->Program(w);
  }
  int Verify() {
    ImagePageInfo w = WholeWindow();
    Host().HostOpSet(HOST_OP_VERIFY);
    return m_session->Verify(w);
  }

  void End() {
    if (!m_session) return;
    if (m_session->Started()) {
      m_session->PowerDown();
      if (m_beforeEnd) m_beforeEnd(*m_session->Engine());
      m_session->Destroy();
    }
    m_session.reset();
    // The next session finds lm_alg_main by name: none of this one's may stay.
    sim::kernel::Reset();
    testsupport::ExpectHostClean(Host());
  }

  // Every logical block of the image on every socket, where the skip scheme
  // puts it; "" when all match.
  std::string ArrayMismatch(uint8_t duts = 0xF) { return ArrayMismatchWith(m_cfg.factoryBad, duts); }
  // The same with the blocks each socket counts as bad given.
  std::string ArrayMismatchWith(const std::vector<uint32_t> (&bad)[4], uint8_t duts = 0xF) {
    const uint32_t blocks = static_cast<uint32_t>(m_image.size() / kBlockBytes);
    for (unsigned dut = 0; dut < 4; ++dut) {
      if (!(duts & (1u << dut))) continue;
      for (uint32_t b = 0; b < blocks; ++b) {
        const uint32_t phys = SkipPhys(bad[dut], b);
        for (uint32_t p = 0; p < kPages; ++p) {
          const std::vector<uint8_t> got = Nand(dut).RawPage(phys, p);
          const uint8_t* want = PagePtr(m_image, b, p);
          if (!std::equal(got.begin(), got.end(), want)) {
            return "DUT " + std::to_string(dut) + " log " + std::to_string(b) + " phys " + std::to_string(phys) +
                   " page " + std::to_string(p);
          }
        }
      }
    }
    return "";
  }

  std::vector<sim::MisCompareRecord> Reports(uint32_t op) const {
    std::vector<sim::MisCompareRecord> out;
    for (const auto& r : m_rig->Host().MisCompares()) {
      if (r.op == op) out.push_back(r);
    }
    return out;
  }

  bool LogHas(const std::string& text) const {
    for (const auto& l : m_rig->Host().EventLog()) {
      if (l.find(text) != std::string::npos) return true;
    }
    return false;
  }

 private:
  static sim::RigConfig Config(Fpga fpga, std::vector<std::vector<uint32_t>> bad) {
    sim::RigConfig cfg;
    cfg.board = BoardOf(fpga);
    for (unsigned i = 0; i < 4; ++i) cfg.factoryBad[i] = bad[i];
    return cfg;
  }

  sim::RigConfig m_cfg;
  std::unique_ptr<sim::Rig> m_rig;
  std::unique_ptr<nanddrv::Session> m_session;
  std::vector<uint8_t> m_image;
  std::function<void(StdNand&)> m_beforeEnd;
};

}  // namespace paths_test
