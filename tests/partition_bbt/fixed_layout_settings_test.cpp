// Hostile settings and set-ups of the fixed-layout schemes 51, 65, 118, 152,
// 183 and 240: each ends the job with the system's error, raised at set-up.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/SchemeDriver.h"
#include "tests/support/host_error.h"

namespace {

using testsupport::Geometry;
using testsupport::SchemeDriver;

// Bytes in one block with its spare area: 4 pages of 2048 + 64 bytes, 8448 in all. Work space
// sizes below are multiples of it, so it has to agree with the page count and page size passed to
// Geometry::Of.
constexpr uint32_t kBlock = 4 * 2112;  // the table's parts: 4 pages a block

// Table-driven: each row prepares its own driver through `set`, then Start must raise the row's
// code with `text` somewhere in the message. A row changes only what its refusal needs, plus
// whatever keeps an earlier check from firing first.
TEST(FixedLayoutSettings, RefusedWithTheSystemsError) {
  const struct {
    const char* what;
    uint32_t id;
    std::function<void(SchemeDriver&)> set;
    uint32_t code;
    const char* text;  // a part of it
  } cases[] = {
      {"language count 3", 65, [](SchemeDriver& d) { d.host.SettingSet("Cordawind2 - language cnt", 3); }, 553,
       "Parameter out of range: Cordawind2 - language cnt "},
      {"language count 6", 65, [](SchemeDriver& d) { d.host.SettingSet("Cordawind2 - language cnt", 6); }, 553,
       "Parameter out of range: Cordawind2 - language cnt "},
      {"language count missing", 65, [](SchemeDriver&) {}, 553, "Missing parameter: Cordawind2 - language cnt"},
      {"work space of 99 slots", 51, [](SchemeDriver& d) { d.host.WorkSpaceSet(99 * kBlock); }, 553, "100 block slots"},
      {"work space of 139 slots", 65,
       [](SchemeDriver& d) {
         // An accepted count, so that the refusal comes from the work space, one slot short of the
         // 140 named in the message.
         d.host.SettingSet("Cordawind2 - language cnt", 4);
         d.host.WorkSpaceSet(139 * kBlock);
       },
       553, "140 block slots"},
      {"a short image read", 51,
       [](SchemeDriver& d) {
         // Enough slots to get past the size check that refuses 99, so the short read is what ends
         // set-up, with 552 instead of 553.
         d.host.WorkSpaceSet(100 * kBlock);
         d.host.ImageBufShortNth(3, 100);
       },
       552, "read short"},
      {"header allowance 3 of 4 copies", 152,
       [](SchemeDriver& d) { d.host.SettingSet("ICERA: Max BB in Header Area", 3); }, 553,
       "Too many BB allowed in header area!"},
      {"header allowance 2 of 2 copies", 240,
       [](SchemeDriver& d) {
         d.host.SettingSet("ICERA: Header Copies", 2);
         d.host.SettingSet("ICERA: Max BB in Header Area", 2);
       },
       553, "Too many BB allowed in header area!"},
      {"overlapping ICERA partitions", 152,
       [](SchemeDriver& d) {
         // The first partition is 200 blocks long and the second starts at block 100, so they
         // overlap wherever the first one begins.
         d.host.SettingSet("ICERA: Filesystem 1st Partition Blocks", 200);
         d.host.SettingSet("ICERA: Filesystem 2nd Partition Start Block", 100);
       },
       553, "FS partition settings overlapped!"},
      {"file system inside the boot copies", 240,
       [](SchemeDriver& d) { d.host.SettingSet("ICERA: Filesystem Start Block", 7); }, 553,
       "Filesystem start block error"},
      {"header copies past the device", 152,
       [](SchemeDriver& d) {
         // The start lies above the copies, so their order is right; what cannot hold is the
         // device, with only 4096 blocks.
         d.host.SettingSet("ICERA: Header Copies", 5000);
         d.host.SettingSet("ICERA: Filesystem Start Block", 6000);
       },
       553, "Filesystem start block error"},
      {"boot size 385", 118,
       [](SchemeDriver& d) { d.host.SettingSet("Strellan_Skip: Boot and DMSS Size (in blocks)", 385); }, 553,
       "Too many bytes in Boot and DMSS Code"},
      {"data 1 size 641", 118,
       [](SchemeDriver& d) { d.host.SettingSet("Strellan_Skip: Data 1 Size (in blocks)", 641); }, 553,
       "Data 1 Size too large"},
      {"data 2 size 1024", 118,
       [](SchemeDriver& d) { d.host.SettingSet("Strellan_Skip: Data 2 Size (in blocks)", 1024); }, 553,
       "Data 2 Size too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Geometry g = Geometry::Of(4096, 4, 2048, 64);
    SchemeDriver d(g);
    c.set(d);
    // Only Start runs inside the capture, so the expected error has to come from set-up and not
    // from applying the settings.
    const sim::HostError e = testsupport::HostErrorOf([&] { d.Start(c.id); });
    EXPECT_EQ(e.code, c.code);
    EXPECT_NE(e.text.find(c.text), std::string::npos) << e.text;
    // Picks the language rows by the prefix of `what`; the 139-slot row shares id and code but is
    // refused over the work space itself. Renaming a language row would silently drop this check.
    if (c.id == 65 && c.code == 553 && std::string(c.what).find("language") == 0) {
      EXPECT_EQ(d.host.CallCount("WorkBufGet"), 0u);  // refused before the work space is touched
    }
  }
}

// A bad-block maximum whose list would leave the management page's main area.
TEST(FixedLayoutSettings, CordawindBadListPastTheMainArea) {
  Geometry g = Geometry::Of(4096, 4, 2048, 64);
  // The list starts at byte 256 of the page with 4 bytes an entry, so 2048 main bytes hold (2048 -
  // 256) / 4 = 448 entries; a 449th would end at byte 2052.
  g.badMax = 449;
  SchemeDriver d(g);
  // The slot count scheme 51 accepts, leaving the list length as the reason for the refusal.
  d.host.WorkSpaceSet(100 * kBlock);
  const sim::HostError e = testsupport::HostErrorOf([&] { d.Start(51); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_NE(e.text.find("448"), std::string::npos) << e.text;
}

TEST(FixedLayoutSettings, PairTableSettingsPastTheDeviceOrPage) {
  // One setting is changed per case and the others stay unset. 321 is one past the data start
  // accepted at the end of this test; 5000 exceeds even the device's 4096 blocks.
  const std::vector<std::pair<const char*, uint32_t>> cases = {{"SPWT:Table Partition Start Block", 3881},
                                                               {"SPWT:Data Partition Start Block", 321},
                                                               {"SPWT:Free Block Numer", 514},
                                                               {"SPWT:Free Block Numer", 5000},
                                                               {"SPWT:Table Partition Block Number", 4033}};
  for (const auto& [key, value] : cases) {
    SCOPED_TRACE(std::string(key) + " = " + std::to_string(value));
    Geometry g = Geometry::Of(4096, 4, 4096, 224);
    SchemeDriver d(g);
    d.host.SettingSet(key, value);
    const sim::HostError e = testsupport::HostErrorOf([&] { d.Start(183); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_NE(e.text.find("SPWT settings"), std::string::npos) << e.text;
  }
  // The largest free area and data start that still fit are taken.
  Geometry g = Geometry::Of(4096, 4, 4096, 224);
  SchemeDriver d(g);
  // Both values are set on one driver, so they must fit together as well as singly.
  d.host.SettingSet("SPWT:Free Block Numer", 512);
  d.host.SettingSet("SPWT:Data Partition Start Block", 320);
  EXPECT_NE(d.Start(183), nullptr);
}

}  // namespace
