// Registry behaviour with foreign entries: broken answers, duplicate ids and
// a full table. Runs in its own process because entries cannot be removed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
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

TEST_F(RegistryTest, FirstEntryWithAnIdWins) {
  BadBlockMgr::AddBBScheme(&FakeQuery<0, kNoCtr>);  // a second "None"
  host.SettingSet("Bad block handling type", 0);
  BadBlockMgr* s = BadBlockMgr::Construct(&params, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_THAT(Events(), ElementsAre("Bad blocking scheme = None"));
  s->DeleteObj();
}

TEST_F(RegistryTest, TableHolds256EntriesAndRefusesMore) {
  int n = BadBlockMgr::iNumBBQEntries;
  while (n < BadBlockMgr::MAX_BB_SCHEMES - 1) {
    ASSERT_EQ(BadBlockMgr::AddBBScheme(&FakeQuery<0x7100, 0>), n + 1);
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
