// Helpers schemes share: errors and event-log lines under the scheme's own
// unit, failing one socket, the bad-block list walk, the top-good walk, the
// per-socket page buffers, the constructor form and the field helpers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bbm/BBMgr_Skip.h"
#include "bbm_rig.h"
#include "frame/ByteOrder.h"

namespace {

using bbmtest::HostErrorOf;
using ::testing::ElementsAre;

// A scheme unit as the families write it: its class, its Construct, its file.
class BBMgr_HelperProbe : public BBMgr_Skip {
 public:
  explicit BBMgr_HelperProbe(const BB_SCHEME_PARAMS& p) : BBMgr_Skip(p, BBM_SRC_FILE("BBMgr_HelperProbe")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_HelperProbe>(p); }
  uint8_t* pages[MAX_SOCKET_NUM] = {};
  ~BBMgr_HelperProbe() override { SocketPagesFree(pages); }
};

class HelpersTest : public bbmtest::Rig {
 protected:
  BBMgr_HelperProbe* Probe(const std::vector<std::vector<uint32_t>>& bad = {}) {
    auto* s = static_cast<BBMgr_HelperProbe*>(BBMgr_HelperProbe::Construct(&params));
    m_probes.push_back(s);
    s->Initialize();
    s->NewDevicesNotify();
    Report(s, bad);
    return s;
  }
  ~HelpersTest() override {
    for (auto it = m_probes.rbegin(); it != m_probes.rend(); ++it) (*it)->DeleteObj();
  }

 private:
  std::vector<BBMgr_HelperProbe*> m_probes;
};

TEST_F(HelpersTest, ErrorsAndLinesNameTheSchemesOwnUnit) {
  BBMgr_HelperProbe* s = Probe();
  EXPECT_STREQ(s->UnitFile(), "..\\BBMgr_HelperProbe");

  sim::HostError e = HostErrorOf([&] { s->ErrorF(553, 77, "Partition %d End %u beyond the device", 3, 5000u); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.line, 77);
  EXPECT_EQ(e.file, "..\\BBMgr_HelperProbe");
  EXPECT_EQ(e.text, "Partition 3 End 5000 beyond the device");
  e = HostErrorOf([&] { s->ErrorF(40, 78, nullptr); });
  EXPECT_EQ(e.code, 40u);
  EXPECT_EQ(e.text, "");

  Mark();
  s->EventLogF("Skt%d table at %u", 4, 4095u);
  EXPECT_THAT(Events(), ElementsAre("Skt4 table at 4095"));

  // The inherited translation keeps the file of the unit that holds it.
  uint32_t phys[4];
  params.img_blocks = 4096;
  e = HostErrorOf([&] { s->BlockNumTranslate(4096, phys, 0); });
  EXPECT_EQ(e.file, "..\\BBMgr_Skip");
}

// A text held in a table is checked against the types its calls pass: each
// conversion takes the next declared type, a text may show fewer values than
// the call passes, and nothing else is accepted.
TEST(FormatTexts, ConversionsAreCheckedAgainstTheDeclaredArguments) {
  struct Case {
    const char* text;
    const char* kinds;  // the declared argument classes
    bool matches;
  };
  const Case cases[] = {
      {"Not enough blocks in partition %d on DUT%d \n", "ii", true},
      {"built on %s %s - FW Blk:%d", "ssi", true},
      {"100%% done on DUT%d", "i", true},
      {"%-4x|%04X|%2X|%5d|%.3s", "iiiis", true},
      {"%*d", "ii", true},
      {"%lu blocks", "l", true},
      {"CID %d %d", "iii", true},  // the third value is passed and not shown
      {"Skt%d", "", false},        // a value the call does not pass
      {"Skt%d: %s", "ii", false},  // a number where the text wants a string
      {"at %lu", "i", false},      // a long conversion of an int
      {"mark %", "i", false},      // an incomplete conversion
      {"%q", "i", false},          // no such conversion
      {nullptr, "ii", true},       // a line not posted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(fmtcheck::Matches(c.text, c.kinds, std::strlen(c.kinds)), c.matches);
  }
  // In a constexpr table a mismatch does not compile; a text converted at
  // run time is refused as it is made.
  static_assert(fmtcheck::Matches("%d %s", "is", 2), "");
  EXPECT_ANY_THROW(FmtInts<1>(std::string("%s").c_str()));
  EXPECT_NO_THROW(Fmt<const char*>(std::string("%s").c_str()));
}

TEST_F(HelpersTest, TableTextsFormatTheirDeclaredArguments) {
  BBMgr_HelperProbe* s = Probe();
  static constexpr Fmt<int, const char*> kLine = "Skt%d: %s";
  static constexpr FmtInts<2> kShort = "Skt%d only";
  Mark();
  s->EventLogF(kLine, 4, "table");
  s->EventLogF(kShort, 3, 99);
  s->EventLogF(FmtInts<1>(nullptr), 1);  // a line a scheme does not post
  EXPECT_THAT(Events(), ElementsAre("Skt4: table", "Skt3 only"));
  static constexpr FmtInts<1> kError = "Partition %d overlaps";
  sim::HostError e = HostErrorOf([&] { s->ErrorF(553, 12, kError, 7u); });
  EXPECT_EQ(e.text, "Partition 7 overlaps");
  EXPECT_EQ(e.file, "..\\BBMgr_HelperProbe");
}

TEST_F(HelpersTest, AliasUnitsAnswerTheirFileAndRaiseUnderTheClasss) {
  struct Case {
    uint32_t id;
    const char* registryFile;
  };
  const Case cases[] = {{1, "..\\BBMgr_Skip"}, {299, "..\\BBMgr_SkipWithECC"}, {0, "..\\BBMgr_None"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    BadBlockMgr::BBSchemeQuery q = nullptr;
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(static_cast<int>(c.id), &q));
    void* file = nullptr;
    ASSERT_TRUE(q(BadBlockMgr::BBQ_FILE_NAME, &file));
    EXPECT_STREQ(static_cast<const char*>(file), c.registryFile);
    BadBlockMgr* s = Build(c.id);
    EXPECT_STREQ(s->UnitFile(), c.id == 0 ? "..\\BBMgr_None" : "..\\BBMgr_Skip");
    Release(s);
  }
}

TEST_F(HelpersTest, FailSocketPostsReportsReadAndReturnsTheAnswer) {
  BBMgr_HelperProbe* s = Probe();
  struct Case {
    sim::SimHost::MisComparePolicy policy;
    uint32_t dut;
    uint32_t addr;
    uint32_t answer;
  };
  const Case cases[] = {
      {sim::SimHost::MisComparePolicy::kContinue, 0, 0, 1},
      {sim::SimHost::MisComparePolicy::kContinue, 3, 0x4242, 1},
      {sim::SimHost::MisComparePolicy::kStop, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dut);
    host.MisComparePolicySet(c.policy);
    Mark();
    EXPECT_EQ(s->FailSocket(c.dut, c.addr, "Not enough blocks in partition %d on SKT %d \n", 2,
                            BadBlockMgr::SocketNumChange(c.dut + 1)),
              c.answer);
    EXPECT_THAT(Events(), ElementsAre("Not enough blocks in partition 2 on SKT " + std::to_string(4 - c.dut) + " \n"));
    ASSERT_EQ(Reports().size(), 1u);
    const sim::MisCompareRecord r = Reports()[0];
    EXPECT_EQ(r.op, uint32_t{AlgorithmTypes::READ});
    EXPECT_EQ(r.mask, 1u << c.dut);
    EXPECT_EQ(r.address, c.addr);
    EXPECT_EQ(r.data, 1u);
  }
  // No text: the report alone.
  host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  Mark();
  s->FailSocket(1, 0, nullptr);
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(Reports().size(), 1u);
  EXPECT_EQ(HostErrorOf([&] { s->FailSocket(4, 0, "x"); }).code, 32u);
}

TEST_F(HelpersTest, BadListWalkAndTopGoodBlocks) {
  // DUT 0: the top three blocks and 4090 bad; DUT 1: none; DUT 3: 10 and 11.
  BBMgr_HelperProbe* s = Probe({{4095, 4094, 4093, 4090}, {}, {}, {10, 11}});
  std::vector<uint32_t> listed;
  for (const BadBlockMgr::BadBlkTable& e : s->BadList(0)) listed.push_back(e.bad_blk);
  EXPECT_THAT(listed, ElementsAre(4090u, 4093u, 4094u, 4095u));  // ascending, as reported
  EXPECT_EQ(s->BadList(1).size(), 0u);
  EXPECT_EQ(s->BadList(7).size(), 0u);
  EXPECT_TRUE(s->IsListedBad(3, 11));
  EXPECT_FALSE(s->IsListedBad(3, 12));
  EXPECT_FALSE(s->IsListedBad(0, 11));

  struct Case {
    uint32_t dut, n, lowest, want;
  };
  const Case cases[] = {
      {0, 0, 0, 4092},
      {0, 1, 0, 4091},
      {0, 2, 0, 4089},  // past 4090
      {1, 0, 0, 4095},
      {1, 1, 0, 4094},
      {1, 4095, 0, 0},                      // the last block there is
      {1, 4096, 0, BadBlockMgr::kNoBlock},  // one more than the device holds
      {0, 1, 4091, 4091},
      {0, 2, 4091, BadBlockMgr::kNoBlock},  // the bound stops the walk
      {0, 0, 4093, BadBlockMgr::kNoBlock},  // everything above the bound is bad
      {3, 4083, 10, 12},
      {3, 4084, 10, BadBlockMgr::kNoBlock},  // 4,084 good from 10 up
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s->NthGoodFromTop(c.dut, c.n, c.lowest), c.want) << c.dut << " " << c.n << " " << c.lowest;
  }

  // The overflow entry is walked too until BadBlocksReadNotify clips it.
  params.blk_bad_max = 2;
  BBMgr_HelperProbe* small = Probe({{5, 6, 7, 8}});
  EXPECT_EQ(small->BadList(0).size(), 3u);
  small->BadBlocksReadNotify();
  EXPECT_EQ(small->BadList(0).size(), 2u);
}

TEST_F(HelpersTest, SocketPagesAreFilledAndReleasedOnce) {
  BBMgr_HelperProbe* s = Probe();
  const size_t before = host.MemLiveCount();
  s->SocketPagesAlloc(s->pages, 2112, __LINE__);
  EXPECT_EQ(host.MemLiveCount(), before + 4);
  for (uint8_t* p : s->pages) {
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 0xFF);
    EXPECT_EQ(p[2111], 0xFF);
  }
  // A second allocation replaces the buffers instead of leaking them.
  s->SocketPagesAlloc(s->pages, 16, __LINE__, 0x00);
  EXPECT_EQ(host.MemLiveCount(), before + 4);
  EXPECT_EQ(s->pages[3][15], 0x00);
  s->SocketPagesFree(s->pages);
  s->SocketPagesFree(s->pages);
  EXPECT_THAT(s->pages, ElementsAre(nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(host.MemLiveCount(), before);

  // The third buffer refused: the two taken are released, the unit's error raised.
  host.MemFailNth(3);
  const sim::HostError e = HostErrorOf([&] { s->SocketPagesAlloc(s->pages, 64, 321); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.line, 321);
  EXPECT_EQ(e.file, "..\\BBMgr_HelperProbe");
  EXPECT_EQ(e.text, "Not enough memory for the page buffers");
  EXPECT_THAT(s->pages, ElementsAre(nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(host.MemLiveCount(), before);
  EXPECT_TRUE(host.MemViolations().empty());
}

TEST(ByteOrderTest, FieldsAreLaidOutByteByByte) {
  uint8_t b[4] = {};
  PutLE32(b, 0x12345678u);
  EXPECT_THAT(b, ElementsAre(0x78, 0x56, 0x34, 0x12));
  EXPECT_EQ(GetLE32(b), 0x12345678u);
  EXPECT_EQ(GetBE32(b), 0x78563412u);
  PutBE32(b, 0x12345678u);
  EXPECT_THAT(b, ElementsAre(0x12, 0x34, 0x56, 0x78));
  PutLE16(b, 0xA1B2);
  EXPECT_THAT(b, ElementsAre(0xB2, 0xA1, 0x56, 0x78));
  EXPECT_EQ(GetLE16(b), 0xA1B2);
  EXPECT_EQ(GetBE16(b), 0xB2A1);
  PutBE16(b + 2, 0xFE01);
  EXPECT_THAT(b, ElementsAre(0xB2, 0xA1, 0xFE, 0x01));
  EXPECT_EQ(GetBE16(b + 2), 0xFE01);
  const uint8_t high[4] = {0xFF, 0xFE, 0x80, 0x81};  // no sign extension anywhere
  EXPECT_EQ(GetLE32(high), 0x8180FEFFu);
  EXPECT_EQ(GetBE32(high), 0xFFFE8081u);
  EXPECT_EQ(GetLE16(high + 2), 0x8180);
}

}  // namespace
