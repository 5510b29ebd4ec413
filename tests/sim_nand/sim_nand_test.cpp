#include "sim/nand/SimNand.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using sim::NandViolation;
using sim::SimNand;

constexpr uint32_t Row(uint32_t block, uint32_t page) { return block * SimNand::kPagesPerBlock + page; }

// Drives one part the way the hardware layer's cycles reach it.
class Part : public ::testing::Test {
 public:
  void SetUp() override {
    nand.Command(0xFF);
    WaitReady();
  }
  void Addr5(uint32_t row, uint32_t col = 0) {
    nand.Address(static_cast<uint8_t>(col));
    nand.Address(static_cast<uint8_t>(col >> 8));
    Addr3(row);
  }
  void Addr3(uint32_t row) {
    nand.Address(static_cast<uint8_t>(row));
    nand.Address(static_cast<uint8_t>(row >> 8));
    nand.Address(static_cast<uint8_t>(row >> 16));
  }
  // Status polls until ready; returns the polls that showed busy.
  int WaitReady(int limit = 1000) {
    nand.Command(0x70);
    for (int i = 0; i < limit; ++i)
      if (nand.DataOut() & SimNand::kStatusReady) return i;
    return -1;
  }
  uint8_t StatusAfterReady() {
    WaitReady();
    return nand.DataOut();
  }
  uint8_t Program(uint32_t row, const std::vector<uint8_t>& data, uint32_t col = 0) {
    nand.Command(0x80);
    Addr5(row, col);
    for (uint8_t b : data) nand.DataIn(b);
    nand.Command(0x10);
    return StatusAfterReady();
  }
  uint8_t Erase(uint32_t block) {
    nand.Command(0x60);
    Addr3(Row(block, 0));
    nand.Command(0xD0);
    return StatusAfterReady();
  }
  std::vector<uint8_t> Read(uint32_t row, uint32_t len, uint32_t col = 0) {
    nand.Command(0x00);
    Addr5(row, col);
    nand.Command(0x30);
    WaitReady();
    nand.Command(0x00);
    std::vector<uint8_t> v(len);
    for (auto& b : v) b = nand.DataOut();
    return v;
  }
  SimNand nand;
};

TEST_F(Part, ProgramAndsFromColumnAndEraseRestoresFF) {
  std::vector<uint8_t> a(SimNand::kPageBytes);
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(i * 7 + 1);
  EXPECT_EQ(Program(Row(100, 3), a), 0xE0);
  EXPECT_EQ(Read(Row(100, 3), SimNand::kPageBytes), a);
  EXPECT_EQ(nand.ViolationCount(), 0u) << nand.ViolationsText();

  // A partial program changes only its bytes and only clears bits; the
  // second program of the page is flagged but still applied.
  EXPECT_EQ(Program(Row(100, 3), {0x0F, 0xF0}, 10), 0xE0);
  std::vector<uint8_t> expect = a;
  expect[10] &= 0x0F;
  expect[11] &= 0xF0;
  EXPECT_EQ(nand.RawPage(100, 3), expect);
  EXPECT_EQ(nand.ViolationCount(NandViolation::kSecondProgram), 1u);
  EXPECT_EQ(nand.ProgramCount(100, 3), 2u);

  EXPECT_EQ(Erase(100), 0xE0);
  EXPECT_EQ(nand.RawPage(100, 3), std::vector<uint8_t>(SimNand::kPageBytes, 0xFF));
  EXPECT_EQ(nand.ProgramCount(100, 3), 0u);
  EXPECT_EQ(nand.StoredPages(), 0u);
  ASSERT_EQ(nand.Ops().size(), 3u);
  EXPECT_EQ(nand.Ops()[2].kind, sim::NandOp::kErase);
  EXPECT_EQ(nand.Ops()[2].row, Row(100, 0));
}

// On-chip ECC: the part's check bytes replace spare bytes 8-15 of each
// 16-byte segment; every other byte is stored as given.
TEST_F(Part, OnChipEccRewritesTheCheckBytesOfItsBlocksOnly) {
  nand.OnChipEccSet(10, 2);
  EXPECT_FALSE(nand.OnChipEcc(9));
  EXPECT_TRUE(nand.OnChipEcc(11));
  EXPECT_FALSE(nand.OnChipEcc(12));
  std::vector<uint8_t> page(SimNand::kPageBytes, 0x00);
  for (uint32_t i = 0; i < 512; ++i) page[1536 + i] = 0xFF;      // sector 3 erased ...
  for (uint32_t i = 0; i < 16; ++i) page[2048 + 48 + i] = 0xFF;  // ... with its segment
  page[2048 + 48 + 9] = 0x00;                                    // but for a check byte the data gave

  auto isCheck = [](uint32_t col) { return col >= 2048 && (col - 2048) % 16 >= 8; };
  for (uint32_t block : {11u, 12u}) {
    SCOPED_TRACE(block);
    EXPECT_EQ(Program(Row(block, 0), page), 0xE0);
    const std::vector<uint8_t> got = Read(Row(block, 0), SimNand::kPageBytes);
    for (uint32_t col = 0; col < SimNand::kPageBytes; ++col) {
      if (block == 12 || !isCheck(col)) {
        ASSERT_EQ(got[col], page[col]) << col;
      }
    }
    if (block == 12) continue;
    for (uint32_t seg = 0; seg < 3; ++seg) {
      const std::vector<uint8_t> check(got.begin() + 2048 + 16 * seg + 8, got.begin() + 2048 + 16 * seg + 16);
      EXPECT_NE(check, std::vector<uint8_t>(8, 0x00)) << "segment " << seg << " kept the data's bytes";
    }
    EXPECT_EQ(std::vector<uint8_t>(got.begin() + 2048 + 56, got.end()), std::vector<uint8_t>(8, 0xFF))
        << "an erased sector keeps erased check bytes";
  }

  // The code covers the sector's main bytes and spare bytes 4-7, not 0-3.
  auto checkOf = [&](const std::vector<uint8_t>& p) {
    Erase(10);
    Program(Row(10, 1), p);
    const std::vector<uint8_t> got = Read(Row(10, 1), SimNand::kPageBytes);
    return std::vector<uint8_t>(got.begin() + 2048 + 8, got.begin() + 2048 + 16);
  };
  const std::vector<uint8_t> base = checkOf(page);
  std::vector<uint8_t> other = page;
  other[2048 + 1] = 0x5A;
  EXPECT_EQ(checkOf(other), base);
  other[2048 + 4] = 0x5A;
  EXPECT_NE(checkOf(other), base);
  other = page;
  other[511] = 0x01;
  EXPECT_NE(checkOf(other), base);

  nand.OnChipEccClear();
  EXPECT_FALSE(nand.OnChipEcc(10));
  EXPECT_EQ(nand.ViolationCount(), 0u) << nand.ViolationsText();
}

TEST_F(Part, OnlyWrittenPagesTakeStorage) {
  EXPECT_EQ(nand.StoredPages(), 0u);
  EXPECT_EQ(Read(Row(4095, 63), 4), std::vector<uint8_t>(4, 0xFF));
  Program(Row(7, 0), std::vector<uint8_t>(SimNand::kPageBytes, 0xFF));  // all FF: nothing to store
  EXPECT_EQ(nand.StoredPages(), 0u);
  Program(Row(7, 1), {0x00});
  EXPECT_EQ(nand.StoredPages(), 1u);
}

// An erase hands its pages' memory back and later pages take it: whatever
// wrote a page first (a partial program, a raw poke, a factory mark), the
// bytes it did not give read erased, never the old block's.
TEST_F(Part, ReusedPageMemoryStartsErased) {
  const std::vector<uint8_t> old(SimNand::kPageBytes, 0x00);
  for (uint32_t p = 0; p < 4; ++p) Program(Row(5, p), old);
  EXPECT_EQ(Erase(5), 0xE0);
  EXPECT_EQ(nand.StoredPages(), 0u);

  std::vector<uint8_t> want(SimNand::kPageBytes, 0xFF);
  Program(Row(8, 0), {0x12}, 10);
  want[10] = 0x12;
  EXPECT_EQ(nand.RawPage(8, 0), want);
  const uint8_t poke = 0x34;
  nand.RawWrite(9, 1, &poke, 2000, 1);
  want[10] = 0xFF;
  want[2000] = 0x34;
  EXPECT_EQ(nand.RawPage(9, 1), want);
  nand.FactoryBadSet(10);  // takes the last two
  want[2000] = 0xFF;
  want[SimNand::kMainBytes] = 0x00;
  EXPECT_EQ(nand.RawPage(10, 0), want);
  EXPECT_EQ(nand.RawPage(10, 1), want);
  EXPECT_EQ(nand.StoredPages(), 4u);
  // Beyond the memory handed back, pages are made afresh (over several of
  // the part's allocations), each its own.
  constexpr uint32_t kMany = 1100;
  for (uint32_t i = 0; i < kMany; ++i) {
    const uint8_t tag[2] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)};
    nand.RawWrite(100 + i / 64, i % 64, tag, SimNand::kPageBytes - 2, 2);
  }
  EXPECT_EQ(nand.StoredPages(), 4u + kMany);
  for (uint32_t i = 0; i < kMany; ++i) {
    const std::vector<uint8_t> page = nand.RawPage(100 + i / 64, i % 64);
    ASSERT_EQ(page[SimNand::kPageBytes - 2] | page[SimNand::kPageBytes - 1] << 8, static_cast<int>(i));
    ASSERT_EQ(page[0], 0xFF) << i;
  }
}

TEST_F(Part, BusyLastsTheConfiguredStatusPolls) {
  nand.TimingSet({4, 6, 9, 3});
  // Each sequence ends with its confirm; the next status reads count down.
  nand.Command(0x00);
  Addr5(Row(1, 1));
  nand.Command(0x30);
  EXPECT_EQ(WaitReady(), 4) << "tR";
  nand.Command(0x80);
  Addr5(Row(1, 1));
  nand.DataIn(0);
  nand.Command(0x10);
  EXPECT_EQ(WaitReady(), 6) << "tPROG";
  nand.Command(0x60);
  Addr3(Row(1, 0));
  nand.Command(0xD0);
  EXPECT_EQ(WaitReady(), 9) << "tBERS";
  nand.Command(0xFF);
  EXPECT_EQ(WaitReady(), 3) << "tRST";
  EXPECT_EQ(nand.ViolationCount(), 0u) << nand.ViolationsText();
}

TEST_F(Part, StatusBitsAndResumedOutput) {
  Program(Row(2, 0), {0x11, 0x22, 0x33, 0x44});
  nand.Command(0x00);
  Addr5(Row(2, 0));
  nand.Command(0x30);
  nand.Command(0x70);
  EXPECT_EQ(nand.DataOut(), 0x80) << "busy: WP# high only";
  WaitReady();
  EXPECT_EQ(nand.DataOut(), 0xE0) << "ready mirrors into bit 5";
  nand.Command(0x00);  // back to data output, no address
  EXPECT_EQ(nand.DataOut(), 0x11);
  EXPECT_EQ(nand.DataOut(), 0x22);
  nand.Command(0x70);
  EXPECT_EQ(nand.DataOut(), 0xE0);
  nand.Command(0x00);
  EXPECT_EQ(nand.DataOut(), 0x33) << "output continues where it stopped";

  // 00h + address without 30h (a die reset) is tolerated; a later 70h works,
  // and after a lone 00h the flushing strobes are harmless.
  nand.Command(0x00);
  Addr5(Row(9, 0));
  nand.Command(0x70);
  EXPECT_EQ(nand.DataOut(), 0xE0);
  nand.Command(0xFF);
  WaitReady();
  nand.Command(0x00);
  nand.DataOut();
  nand.DataOut();
  // 30h again without an address re-reads the last page.
  nand.Command(0x00);
  nand.Command(0x30);
  WaitReady();
  nand.Command(0x00);
  EXPECT_EQ(nand.DataOut(), 0x11);
  EXPECT_EQ(nand.ViolationCount(), 0u) << nand.ViolationsText();
}

TEST_F(Part, IdBytesWithExtrasAndOverride) {
  auto id = [&](int n) {
    nand.Command(0x90);
    nand.Address(0x00);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = nand.DataOut();
    return v;
  };
  EXPECT_EQ(id(3), (std::vector<uint8_t>{0xC2, 0xAC, 0xFF}));
  nand.ExtraIdSet({0x90, 0x15});
  EXPECT_EQ(id(4), (std::vector<uint8_t>{0xC2, 0xAC, 0x90, 0x15}));
  nand.IdOverride({0xEC, 0xDC});
  EXPECT_EQ(id(2), (std::vector<uint8_t>{0xEC, 0xDC}));
  nand.InjectionsClear();
  EXPECT_EQ(id(4), (std::vector<uint8_t>{0xC2, 0xAC, 0x90, 0x15}));
}

TEST_F(Part, ProtocolViolationsAreRecordedNotFatal) {
  struct Case {
    const char* name;
    void (*drive)(Part&);
    NandViolation expect;
  };
  const Case cases[] = {
      {"data read while busy",
       [](Part& t) {
         t.nand.Command(0x00);
         t.Addr5(Row(1, 0));
         t.nand.Command(0x30);
         EXPECT_EQ(t.nand.DataOut(), 0xFF);
       },
       NandViolation::kDataReadWhileBusy},
      {"command inside 80h",
       [](Part& t) {
         t.nand.Command(0x80);
         t.Addr5(Row(1, 0));
         t.nand.DataIn(0);
         t.nand.Command(0x60);
       },
       NandViolation::kCommandInProgramSequence},
      {"reset while busy",
       [](Part& t) {
         t.nand.Command(0x60);
         t.Addr3(Row(1, 0));
         t.nand.Command(0xD0);
         t.nand.Command(0xFF);
       },
       NandViolation::kResetWhileBusy},
      {"unknown command", [](Part& t) { t.nand.Command(0x50); }, NandViolation::kUnknownCommand},
      {"data input without 80h", [](Part& t) { t.nand.DataIn(0x12); }, NandViolation::kUnexpectedDataIn},
      {"address without command", [](Part& t) { t.nand.Address(0x12); }, NandViolation::kUnexpectedAddress},
      {"short erase address",
       [](Part& t) {
         t.nand.Command(0x60);
         t.nand.Address(0);
         t.nand.Command(0xD0);
       },
       NandViolation::kAddressCycleCount},
      {"read past the page end", [](Part& t) { t.Read(Row(1, 0), 3, SimNand::kPageBytes - 2); },
       NandViolation::kReadPastPageEnd},
      {"data read of a page never loaded with 30h",
       [](Part& t) {
         t.nand.Command(0x00);
         t.Addr5(Row(1, 0));
         EXPECT_EQ(t.nand.DataOut(), 0xFF);
         t.nand.DataOut();  // noted once per sequence
       },
       NandViolation::kDataReadNotLoaded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nand.ViolationsClear();
    c.drive(*this);
    EXPECT_EQ(nand.ViolationCount(c.expect), 1u) << nand.ViolationsText();
    nand.Command(0xFF);  // the part recovers
    WaitReady();
  }
}

TEST_F(Part, RowsBeyondTheDeviceFailAndNeverWrap) {
  const uint32_t beyond = SimNand::kRows + Row(5, 0);  // would alias block 5 if wrapped
  EXPECT_EQ(Program(beyond, {0x00}) & SimNand::kStatusFail, SimNand::kStatusFail);
  EXPECT_EQ(Erase(SimNand::kBlocks + 5) & SimNand::kStatusFail, SimNand::kStatusFail);
  EXPECT_EQ(Read(beyond, 1), std::vector<uint8_t>{0xFF});
  EXPECT_EQ(nand.ViolationCount(NandViolation::kRowOutOfRange), 3u);
  EXPECT_EQ(nand.StoredPages(), 0u);
}

TEST_F(Part, FirstCommandAfterPowerUpMustBeReset) {
  nand.PowerSet(false);
  nand.PowerSet(true);
  nand.Command(0x90);
  EXPECT_EQ(nand.ViolationCount(NandViolation::kNoResetAfterPowerUp), 1u);
  nand.Command(0xFF);
  WaitReady();
  nand.Command(0x90);
  EXPECT_EQ(nand.ViolationCount(NandViolation::kNoResetAfterPowerUp), 1u);
}

TEST_F(Part, InjectedFaults) {
  // Program fail on one page only, data untouched.
  nand.ProgramFailInject(20, 5);
  EXPECT_EQ(Program(Row(20, 5), {0x00}), 0xE1);
  EXPECT_EQ(Program(Row(20, 6), {0x00}), 0xE0);
  EXPECT_EQ(nand.RawPage(20, 5)[0], 0xFF);
  // Fail clears with the next good operation and with reset.
  nand.EraseFailInject(21);
  EXPECT_EQ(Erase(21), 0xE1);
  EXPECT_EQ(Erase(22), 0xE0);

  // Write protect: nothing changes, bit 7 low, no busy.
  nand.WriteProtectSet(true);
  EXPECT_EQ(Program(Row(30, 0), {0x00}), 0x60);
  EXPECT_EQ(nand.StoredPages(), 1u);  // only page (20, 6)
  nand.WriteProtectSet(false);

  // Bit flips on every read of the page, raw content unchanged.
  Program(Row(40, 0), {0x00, 0x00});
  nand.ReadFlipInject(40, 0, {0, 9, 15});
  EXPECT_EQ(Read(Row(40, 0), 2), (std::vector<uint8_t>{0x01, 0x82}));
  nand.ReadFlipInject(40, 0, 3, 16);  // bits 0-2 of byte 2
  EXPECT_EQ(Read(Row(40, 0), 3, 0)[2], 0xF8);
  EXPECT_EQ(nand.RawPage(40, 0)[0], 0x00);
  Program(Row(40, 1), {0x00, 0x00, 0x00});
  EXPECT_EQ(Read(Row(40, 1), 3), std::vector<uint8_t>(3, 0x00)) << "flips stay on their page";

  // Stuck busy: ready never comes, even after reset.
  nand.StuckBusySet(true);
  nand.Command(0xFF);
  EXPECT_EQ(WaitReady(200), -1);
  nand.InjectionsClear();
  EXPECT_EQ(WaitReady(), 0);
  // Clearing the injection alone releases an operation that ended meanwhile,
  // and not one still in its busy time.
  nand.StuckBusySet(true);
  nand.Command(0xFF);
  EXPECT_EQ(WaitReady(200), -1);
  nand.StuckBusySet(false);
  EXPECT_EQ(WaitReady(), 0);
  nand.StuckBusySet(true);
  nand.Command(0xFF);
  nand.StuckBusySet(false);
  EXPECT_EQ(WaitReady(), static_cast<int>(nand.Timing().tRST));

  // Power off: no answer at all.
  nand.PowerSet(false);
  nand.Command(0x70);
  EXPECT_EQ(nand.DataOut(), SimNand::kNoResponse);
  EXPECT_EQ(nand.ViolationCount(NandViolation::kCycleWhilePoweredOff), 1u);
}

TEST_F(Part, FactoryBadMarksSurviveErase) {
  nand.FactoryBadSet(77, 0x00);
  EXPECT_TRUE(nand.FactoryBad(77));
  EXPECT_FALSE(nand.FactoryBad(78));
  for (uint32_t page : {0u, 1u}) EXPECT_EQ(Read(Row(77, page), 1, SimNand::kMainBytes)[0], 0x00);
  EXPECT_EQ(Read(Row(77, 2), 1, SimNand::kMainBytes)[0], 0xFF);
  Erase(77);
  EXPECT_EQ(nand.RawPage(77, 0)[SimNand::kMainBytes], 0x00);
  EXPECT_EQ(nand.RawPage(77, 1)[SimNand::kMainBytes], 0x00);
  EXPECT_EQ(nand.ViolationCount(NandViolation::kFactoryBadErased), 1u);
}

TEST_F(Part, ErasingOrProgrammingAFactoryBadBlockIsFlaggedAndAnErasureCanTakeTheMark) {
  nand.FactoryBadSet(77, 0x00);
  nand.FactoryBadSet(80, 0xF0);
  nand.MarkLossInject(80);
  Erase(78);  // a good block
  EXPECT_EQ(nand.ViolationCount(), 0u);
  Erase(80);
  EXPECT_EQ(nand.ViolationCount(NandViolation::kFactoryBadErased), 1u);
  EXPECT_EQ(nand.RawPage(80, 0)[SimNand::kMainBytes], 0xFF);  // the mark went with the erase
  EXPECT_TRUE(nand.FactoryBad(80));                           // the block is no better for it
  nand.ViolationsClear();

  // Marks and zero fills are what a module may write there; data is not.
  std::vector<uint8_t> mark(SimNand::kPageBytes, 0xFF);
  mark[SimNand::kMainBytes + 5] = 0x00;
  Program(Row(77, 2), mark);
  Program(Row(77, 3), std::vector<uint8_t>(SimNand::kPageBytes, 0x00));
  Program(Row(78, 0), {0x12, 0x34});
  EXPECT_EQ(nand.ViolationCount(), 0u) << nand.ViolationsText();
  Program(Row(77, 4), {0x12, 0x34});
  Program(Row(80, 0), {0x00, 0x5A});
  EXPECT_EQ(nand.ViolationCount(NandViolation::kFactoryBadProgrammed), 2u);
  EXPECT_EQ(nand.ViolationCount(), 2u);

  nand.InjectionsClear();  // the loss was an injection; the mark rule stays
  nand.FactoryBadSet(80, 0xF0);
  Erase(80);
  EXPECT_EQ(nand.RawPage(80, 0)[SimNand::kMainBytes], 0xF0);
}

// The controller's bulk page transfer is the same strobes as one DataOut
// each: bytes, counters and violations alike, inside the page and past it,
// in one transfer or two, or read while busy.
TEST(PartTransfer, BulkDataOutIsTheSameStrobesAsOneByOne) {
  struct Case {
    const char* name;
    uint32_t column;
    uint32_t first, second;  // strobes of the first and the second transfer
    bool busy;               // transfer started without waiting for ready
  };
  const Case cases[] = {
      {"whole page", 0, SimNand::kPageBytes, 0, false},
      {"in two transfers", 0, 1000, SimNand::kPageBytes - 1000, false},
      {"from a column past the page end", 2000, 300, 0, false},
      {"while busy", 0, 64, 0, true},
      {"nothing", 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimNand one, bulk;
    std::vector<uint8_t> got[2];
    SimNand* parts[2] = {&one, &bulk};
    for (int k = 0; k < 2; ++k) {
      SimNand& n = *parts[k];
      auto waitReady = [&n] {
        n.Command(0x70);
        while (!(n.DataOut() & SimNand::kStatusReady)) {
        }
      };
      n.Command(0xFF);
      waitReady();
      std::vector<uint8_t> page(SimNand::kPageBytes);
      for (uint32_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i * 7 + 3);
      n.RawWrite(3, 4, page.data());
      n.ReadFlipInject(3, 4, {8 * 2050 + 1});
      n.CountersClear();
      n.Command(0x00);
      const uint32_t row = Row(3, 4);
      for (uint32_t a : {c.column, c.column >> 8, row, row >> 8, row >> 16}) n.Address(static_cast<uint8_t>(a));
      n.Command(0x30);
      if (!c.busy) {
        waitReady();
        n.Command(0x00);  // back to the data output, as the state machine does
      }
      got[k].resize(c.first + c.second);
      if (k == 0) {
        for (auto& b : got[k]) b = n.DataOut();
      } else {
        n.DataOutBlock(got[k].data(), c.first);
        n.DataOutBlock(got[k].data() + c.first, c.second);
      }
      n.Command(0x70);  // folds the data cycles into the counters
    }
    EXPECT_EQ(got[0], got[1]);
    const sim::NandCounters a = one.Counters(), b = bulk.Counters();
    EXPECT_EQ(a.dataOut, b.dataOut);
    EXPECT_EQ(a.statusReads, b.statusReads);
    EXPECT_EQ(one.ViolationsText(), bulk.ViolationsText());
    if (c.first == SimNand::kPageBytes) {
      EXPECT_EQ(got[1][2050], static_cast<uint8_t>((2050 * 7 + 3) ^ 0x02));
    }
  }
}

TEST_F(Part, RawAccessForDumps) {
  const uint8_t poke[3] = {1, 2, 3};
  nand.RawWrite(9, 9, poke, 2110, 3);  // clipped at the page end
  uint8_t out[4];
  nand.RawRead(9, 9, out, 2109, 4);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[1], 1);
  EXPECT_EQ(out[2], 2);
  EXPECT_EQ(out[3], 0xFF);  // beyond the page
  EXPECT_EQ(nand.ProgramCount(9, 9), 0u);
  EXPECT_EQ(Read(Row(9, 9), 2, 2110), (std::vector<uint8_t>{1, 2}));

  // Column beyond the page: every byte reads erased. Nothing to copy: no-ops.
  nand.RawRead(9, 9, out, SimNand::kPageBytes, 4);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[3], 0xFF);
  nand.RawWrite(9, 10, nullptr, 0, 0);
  nand.RawRead(9, 10, nullptr, 0, 0);
  EXPECT_FALSE(nand.PageStored(9, 10));
}

}  // namespace
