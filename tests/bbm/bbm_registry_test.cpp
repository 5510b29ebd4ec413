// Registry behaviour with foreign entries: broken answers, duplicate ids and
// a full table. Runs in its own process because entries cannot be removed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <utility>
#include <string>

#include "bbm/BBMgr_Skip.h"
#include "bbm_rig.h"

namespace {

using bbmtest::HostErrorOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A foreign unit's query: `Id` with a name, file and constructor unless the
// flags take them away.
enum FakeFlags : unsigned { kNoName = 1, kNoCtr = 2, kNullName = 4 };

template <uint32_t Id, unsigned Flags>
bool FakeQuery(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
  switch (q) {
    case BadBlockMgr::BBQ_SCHEME_NAME:
      if (Flags & kNoName) return false;
      *out = (Flags & kNullName) ? nullptr : const_cast<char*>("Fake scheme");
      return true;
    case BadBlockMgr::BBQ_UNIQUE_ID: *out = reinterpret_cast<void*>(uintptr_t{Id}); return true;
    case BadBlockMgr::BBQ_FILE_NAME: *out = const_cast<char*>("..\\BBMgr_Fake"); return true;
    case BadBlockMgr::BBQ_SCHEME_CTR:
      if (Flags & kNoCtr) {
        *out = nullptr;
        return true;
      }
      *out = reinterpret_cast<void*>(&BBMgr_Skip::Construct);
      return true;
  }
  return false;
}

class RegistryTest : public bbmtest::Rig {};

TEST_F(RegistryTest, BrokenAnswersAreJobSetupErrors) {
  BadBlockMgr::AddBBScheme(&FakeQuery<0x7001, kNoName>);
  BadBlockMgr::AddBBScheme(&FakeQuery<0x7002, kNullName>);
  BadBlockMgr::AddBBScheme(&FakeQuery<0x7003, kNoCtr>);
  struct Case {
    uint32_t id;
    const char* text;
    bool announced;
  };
  const Case cases[] = {
      {0x7001, "Error querying BadBlocking Scheme", false},
      {0x7002, "Error querying BadBlocking Scheme", false},
      {0x7003, "Error constructing BadBlocking Scheme", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Mark();
    host.SettingSet("Bad block handling type", c.id);
    sim::HostError e = HostErrorOf([&] { BadBlockMgr::Construct(&params, nullptr); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(e.file, "..\\BadBlockMgr");
    EXPECT_EQ(Events().size(), c.announced ? 1u : 0u);
    if (c.announced) {
      EXPECT_EQ(Events()[0], "Bad blocking scheme = Fake scheme");
    }
  }

  BadBlockMgr::BBSchemeQuery q = nullptr;
  ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(0x7003, &q));
  BadBlockMgr* s = reinterpret_cast<BadBlockMgr*>(&q);  // must stay untouched
  EXPECT_FALSE(BadBlockMgr::BBSchemeContruct(q, &params, &s));
  EXPECT_EQ(s, reinterpret_cast<BadBlockMgr*>(&q));
  const char* name = nullptr;
  ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(0x7001, &q));
  EXPECT_FALSE(BadBlockMgr::BBSchemeGetName(q, &name));

  sim::kernel::DebugClear();
  BadBlockMgr::GetAllBBSchemes();
  const std::string out = sim::kernel::DebugOutput();
  // 0x7001 cannot name itself; 0x7002 answers every question, its name null.
  EXPECT_THAT(out, HasSubstr("\nError querying BadBlocking Scheme\n" + std::string(34, ' ') +
                             "\tID=0x7002  FileName=..\\BBMgr_Fake       \n"));
  EXPECT_THAT(out, HasSubstr("    Fake scheme                   \tID=0x7003  FileName=..\\BBMgr_Fake       \n"));
}

// A second unit under a taken id is refused at registration; selecting
// the id then names both units instead of building either one.
bool SecondNone(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
  if (q == BadBlockMgr::BBQ_FILE_NAME) {
    *out = const_cast<char*>("..\\BBMgr_NoneAgain");
    return true;
  }
  return FakeQuery<0, 0>(q, out);
}

TEST_F(RegistryTest, SecondRegistrationOfAnIdIsRefusedAndNamesBothFiles) {
  const int before = BadBlockMgr::iNumBBQEntries;
  sim::kernel::DebugClear();
  EXPECT_EQ(BadBlockMgr::AddBBScheme(&SecondNone), -1);
  EXPECT_EQ(BadBlockMgr::iNumBBQEntries, before);
  EXPECT_EQ(sim::kernel::DebugOutput(),
            "BadBlockMgr::AddBBScheme ID=0x 0 registered twice: ..\\BBMgr_None and ..\\BBMgr_NoneAgain\n");

  host.SettingSet("Bad block handling type", 0);
  const int heap = LM_Phapi::pPSCurPtrNum;
  sim::HostError e = HostErrorOf([&] { BadBlockMgr::Construct(&params, nullptr); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.text, "Bad block handling type ID=0x 0 registered twice: ..\\BBMgr_None and ..\\BBMgr_NoneAgain");
  EXPECT_EQ(e.file, "..\\BadBlockMgr");
  EXPECT_EQ(LM_Phapi::pPSCurPtrNum, heap);
  EXPECT_TRUE(Events().empty());
  // Other ids are untouched.
  host.SettingSet("Bad block handling type", 1);
  BadBlockMgr* s = BadBlockMgr::Construct(&params, nullptr);
  ASSERT_NE(s, nullptr);
  s->DeleteObj();
}

// Distinct fake ids 0x7100 + i.
template <size_t... I>
constexpr std::array<BadBlockMgr::BBSchemeQuery, sizeof...(I)> FakeRange(std::index_sequence<I...>) {
  return {&FakeQuery<0x7100 + I, 0>...};
}

TEST_F(RegistryTest, TableHolds256EntriesAndRefusesMore) {
  static constexpr auto kFakes = FakeRange(std::make_index_sequence<BadBlockMgr::MAX_BB_SCHEMES>());
  int n = BadBlockMgr::iNumBBQEntries;
  for (size_t i = 0; n < BadBlockMgr::MAX_BB_SCHEMES - 1; ++i) {
    ASSERT_EQ(BadBlockMgr::AddBBScheme(kFakes[i]), n + 1);
    ++n;
  }
  ASSERT_EQ(BadBlockMgr::AddBBScheme(&FakeQuery<0x7FFF, 0>), 256);  // the last place

  sim::kernel::DebugClear();
  EXPECT_EQ(BadBlockMgr::AddBBScheme(&FakeQuery<0x7200, 0>), -1);
  EXPECT_EQ(BadBlockMgr::iNumBBQEntries, 256);
  EXPECT_EQ(sim::kernel::DebugOutput(), "BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #256\n");

  // The whole table is still searched and listed.
  host.SettingSet("Bad block handling type", 0x7FFF);
  BadBlockMgr* s = BadBlockMgr::Construct(&params, nullptr);
  ASSERT_NE(s, nullptr);
  s->DeleteObj();
  host.SettingSet("Bad block handling type", 0x7200);
  EXPECT_EQ(HostErrorOf([&] { BadBlockMgr::Construct(&params, nullptr); }).text,
            "Unsupported Bad block handling type ID=0x7200");

  sim::kernel::DebugClear();
  EXPECT_EQ(BadBlockMgr::GetAllBBSchemes(), 256);
  const std::string out = sim::kernel::DebugOutput();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 257);
  EXPECT_EQ(out.rfind("Registered Bad Blocking schemes are:\n", 0), 0u);
  const std::string last = "    Fake scheme                   \tID=0x7FFF  FileName=..\\BBMgr_Fake       \n";
  ASSERT_GE(out.size(), last.size());
  EXPECT_EQ(out.substr(out.size() - last.size()), last);
}

}  // namespace
