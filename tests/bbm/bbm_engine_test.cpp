// The scheme base beside the real engine on the simulated programmer: the
// table copy helper on the engine's own read-back buffers, and every
// registered scheme placed in the aligned heap next to the engine object.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "bbm/BBMgr_Skip.h"
#include "bbm/BBSchemeIds.h"
#include "engine/stdnand.h"
#include "frame/LM_Phapi.h"
#include "frame/MCX_MX30UF4G28AB_BGA63.h"
#include "sim/kernel/SimKernel.h"
#include "sim/rig/Rig.h"

namespace {

namespace dev = MCX_MX30UF4G28AB_BGA63;

constexpr uint32_t kTableSchemeId = 0x7E01;
constexpr uint32_t kTableBlock = 10;
constexpr uint32_t kPageBytes = sim::SimNand::kPageBytes;

// What the table scheme copied out of the engine's buffers, per DUT.
struct Copied {
  std::vector<uint8_t> bytes[4];  // default width (the part's, x8)
  std::vector<uint8_t> words[4];  // width 16
};
Copied& Out() {
  static Copied c;
  return c;
}

// Reads one table page and copies each DUT's buffer out as a table scheme does.
class BBMgr_TableCopy : public BBMgr_Skip {
 public:
  explicit BBMgr_TableCopy(const BB_SCHEME_PARAMS& p) : BBMgr_Skip(p, BBM_SRC_FILE("BBMgr_TableCopy")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_TableCopy>(p); }

  BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
  int BB_TableGetNumPages() override { return 1; }
  int BB_TableQueryPage(int, int& blk, int& page) override {
    blk = kTableBlock;
    page = 0;
    return 1;
  }
  int BB_TableAnalyzeResult(int, uint16_t** buffers) override {
    for (unsigned i = 0; i < 4; ++i) {
      Out().bytes[i].assign(m_page_sz_words, 0xEE);
      Out().words[i].assign(2 * m_page_sz_words, 0xEE);
      BBTable_Flexmemcpy(Out().bytes[i].data(), reinterpret_cast<uint8_t*>(buffers[i]), 0, 0);
      BBTable_Flexmemcpy(Out().words[i].data(), reinterpret_cast<uint8_t*>(buffers[i]), m_page_sz_words, 16);
    }
    return 0;
  }
  int BB_GetBadBlockInfo(uint8_t* map) override {
    std::memset(map, 0, m_dev_blocks);
    return 1;
  }
};

// Registered by hand: its id is outside the module's vocabulary.
bool QueryTableCopy(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
  switch (q) {
    case BadBlockMgr::BBQ_SCHEME_NAME: *out = const_cast<char*>("Table copy"); return true;
    case BadBlockMgr::BBQ_UNIQUE_ID: *out = reinterpret_cast<void*>(uintptr_t{kTableSchemeId}); return true;
    case BadBlockMgr::BBQ_FILE_NAME: *out = const_cast<char*>(BBM_SRC_FILE("BBMgr_TableCopy")); return true;
    case BadBlockMgr::BBQ_SCHEME_CTR:
      *out = reinterpret_cast<void*>(static_cast<BadBlockMgr::BBSchemeCtr>(&BBMgr_TableCopy::Construct));
      return true;
  }
  return false;
}
const int kRegistered = BadBlockMgr::AddBBScheme(&QueryTableCopy);

class EngineBesideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LM_Phapi::LoadStateRestore();
    sim::kernel::DebugClear();
    rig.reset(new sim::Rig());
    parms = dev::devParms;
    std::memcpy(pins, dev::devPins, sizeof pins);
    std::memcpy(sectors, dev::devSectors, sizeof sectors);
    nandp = dev::nandParams;
    nand = StdNand::CreateObj(&parms, pins, sectors, &nandp, 0, 0, 0, 0, 0, false);
    ASSERT_NE(nand, nullptr);
    nand->ProgApiPtrSet(&rig->Host());
  }
  void TearDown() override {
    if (nand != nullptr) QZAlgorithm::AlgorithmDestruct(nand);
    EXPECT_EQ(LM_Phapi::pPSCurPtrNum, 0) << "aligned heap blocks left";
    EXPECT_EQ(rig->Host().MemLiveCount(), 0u) << "host memory left";
    EXPECT_EQ(rig->Faults(), "");
    rig.reset();
  }

  std::unique_ptr<sim::Rig> rig;
  DEVPARMS parms{};
  DEVPINS pins[dev::kPinCount]{};
  DEVSECTORS sectors[dev::kSectorCount]{};
  StdNandParamsPins nandp{};
  StdNand* nand = nullptr;
};

// The table page as each part holds it must come out byte for byte on every
// host: x8 bytes from the items' low bytes, width 16 as big-endian items.
TEST_F(EngineBesideTest, TableCopyGivesThePartsBytesOnEveryHost) {
  std::vector<uint8_t> page[4];
  for (unsigned d = 0; d < 4; ++d) {
    page[d].resize(kPageBytes);
    for (uint32_t k = 0; k < kPageBytes; ++k) page[d][k] = static_cast<uint8_t>(k * 7 + d * 0x31 + (k >> 8));
    rig->Nand(d).RawWrite(kTableBlock, 0, page[d].data(), 0, kPageBytes);
  }
  rig->Host().SettingSet("Bad block handling type", kTableSchemeId);
  rig->Host().SettingSet("bad block detection", 1);
  nand->Initialize();
  nand->PowerUp();
  for (unsigned d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    EXPECT_EQ(Out().bytes[d], page[d]);
    ASSERT_EQ(Out().words[d].size(), 2 * size_t{kPageBytes});
    bool same = true;
    for (uint32_t k = 0; k < kPageBytes && same; ++k) {
      same = Out().words[d][2 * k] == 0x00 && Out().words[d][2 * k + 1] == page[d][k];
    }
    EXPECT_TRUE(same) << "width 16 must lay each item out high byte first";
  }
  nand->PowerDown();
}

// Every id the module registers is in the vocabulary under its display name,
// registered once, and its object fits the aligned heap beside the engine.
TEST_F(EngineBesideTest, EveryRegisteredSchemeIsKnownOnceAndFitsBesideTheEngine) {
  BadBlockMgr::BB_SCHEME_PARAMS params{};
  params.dev_blocks = params.img_blocks = 4096;
  params.pages_per_blk = 64;
  params.blk_bad_max = 80;
  params.page_size = 2048;
  params.spare_size = 64;
  params.flashapi_p = &rig->Host();
  params.data_width = 8;

  const int engineBlocks = LM_Phapi::pPSCurPtrNum;
  ASSERT_GT(engineBlocks, 0);
  std::set<uint32_t> seen;
  for (int i = 0; i < BadBlockMgr::iNumBBQEntries; ++i) {
    BadBlockMgr::BBSchemeQuery q = BadBlockMgr::BBQ_Ptrs[i];
    void* v = nullptr;
    ASSERT_TRUE(q(BadBlockMgr::BBQ_UNIQUE_ID, &v));
    const uint32_t id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(v));
    SCOPED_TRACE(id);
    if (id == kTableSchemeId) continue;  // this test's own
    EXPECT_TRUE(seen.insert(id).second) << "registered twice";
    const char* name = nullptr;
    ASSERT_TRUE(BadBlockMgr::BBSchemeGetName(q, &name));
    const BBSchemeIdName* known = nullptr;
    for (const BBSchemeIdName& e : kBBSchemeVocabulary) {
      if (e.id == id) known = &e;
    }
    ASSERT_NE(known, nullptr) << "not in the vocabulary";
    EXPECT_STREQ(name, known->name);
    ASSERT_TRUE(q(BadBlockMgr::BBQ_FILE_NAME, &v));
    EXPECT_EQ(std::string(static_cast<const char*>(v)).rfind("..\\", 0), 0u);

    BadBlockMgr* s = nullptr;
    ASSERT_TRUE(BadBlockMgr::BBSchemeContruct(q, &params, &s));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(LM_Phapi::pPSCurPtrNum, engineBlocks + 1);
    s->DeleteObj();
    EXPECT_EQ(LM_Phapi::pPSCurPtrNum, engineBlocks);
  }
  EXPECT_GE(seen.size(), 2u);
  EXPECT_EQ(BadBlockMgr::iNumRefused, 0) << "a unit's id was taken by another";
}

}  // namespace
