// OTP area: blank check, program, verify and read of the OTP sectors of a
// test-only device record. This part's own record carries no OTP table; the
// test record is the part's, shrunk to 64 blocks, with two OTP sectors after
// the main array, entered by two command bytes the simulated parts know.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/stdnand.h"
#include "frame/LM_Phapi.h"
#include "frame/MCX_MX30UF4G28AB_BGA63.h"
#include "sim/kernel/SimKernel.h"
#include "sim/rig/Rig.h"

namespace otptest {
namespace {

namespace dev = MCX_MX30UF4G28AB_BGA63;
using Op = AlgorithmTypes::DEV_OP_E;
using Policy = sim::SimHost::MisComparePolicy;

// The record is cut to 64 blocks of 64 pages of 2112 bytes, 135168 bytes each, so the OTP sectors
// start at image byte 64 * 135168 = 8650752.
constexpr uint32_t kBlocks = 64;
constexpr uint32_t kBlockBytes = 64 * 2112;
constexpr uint32_t kFirstOtpSector = kBlocks;  // image sectors 64 and 65
constexpr uint64_t kOtpStart = static_cast<uint64_t>(kBlocks) * kBlockBytes;
// Given both to the simulated parts and to the device record in SetUp; the two must agree for the
// engine's entry sequence to open the parts' OTP area.
const std::vector<uint8_t> kEntry = {0x5A, 0xA5};

// {image sector, device block, page, column} and the sector's length.
struct OtpLayout {
  NAND_OTP_Sector entry;
  uint32_t bytes;
};
// In the image the two sectors lie back to back (data bytes 0-511 and 512-767), while on the
// device they go to separate pages, the second one starting at column 16.
const OtpLayout kLayout[2] = {
    {{kFirstOtpSector, 0, 2, 0}, 512},
    {{kFirstOtpSector + 1, 0, 3, 16}, 256},
};
constexpr uint32_t kOtpBytes = 512 + 256;

class OtpTest : public ::testing::Test {
 protected:
  // Builds the rig and the record but not the engine. Start passes the record's addresses on
  // later, so a test can still edit a field such as otp.sector_count before calling it.
  void SetUp() override {
    LM_Phapi::LoadStateRestore();
    sim::kernel::DebugClear();
    rig.reset(new sim::Rig(sim::RigConfig()));
    for (unsigned d = 0; d < 4; ++d) rig->Nand(d).OtpEntrySet(kEntry);
    host().SettingSet("Bad block handling type", 1);

    // The test record: the part's records with the OTP sectors after the blocks.
    parms = dev::devParms;
    parms.num_sectors = kBlocks + 2;
    std::memcpy(pins, dev::devPins, sizeof pins);
    sectors.resize(kBlocks + 2);
    // Both ends are inclusive: block 1 covers bytes 135168 to 270335.
    for (uint32_t b = 0; b < kBlocks; ++b) sectors[b] = {b * kBlockBytes, (b + 1) * kBlockBytes - 1};
    uint32_t at = static_cast<uint32_t>(kOtpStart);
    // The OTP sectors continue the address range without a gap: sector 64 is 8650752-8651263 and
    // sector 65 is 8651264-8651519. The same pass copies the layout into the table the record
    // points to.
    for (unsigned i = 0; i < 2; ++i) {
      sectors[kFirstOtpSector + i] = {at, at + kLayout[i].bytes - 1};
      at += kLayout[i].bytes;
      table[i] = kLayout[i].entry;
    }
    std::memset(&otp, 0, sizeof otp);
    otp.sector_count = 2;
    otp.entry_cmd_count = 2;
    otp.entry_cmds[0] = kEntry[0];
    otp.entry_cmds[1] = kEntry[1];
    otp.flags = NAND_OTP_Info::OTP_FLAG_READ_EXIT | NAND_OTP_Info::OTP_FLAG_PROG_EXIT;
    otp.read_exit_cmd = 0x30;
    otp.prog_exit_cmd = 0x10;
    otp.sectors = table;
    nandp = dev::nandParams;
    nandp.blocks = nandp.image_blocks = kBlocks;
    nandp.blk_bad_max = 8;

    data.resize(kOtpBytes);
    // Gives 3, 10, 17 and so on, modulo 256, so the first byte differs from the erased value 0xFF
    // that the checks compare with.
    for (uint32_t k = 0; k < kOtpBytes; ++k) data[k] = static_cast<uint8_t>(k * 7 + 3);
  }
  // The engine goes first, while the rig and its host still exist, and must then have returned
  // every host allocation and pool pointer. A test that never got an engine skips that part, but
  // the rig's faults are checked either way.
  void TearDown() override {
    if (nand != nullptr) {
      QZAlgorithm::AlgorithmDestruct(nand);
      EXPECT_EQ(LM_Phapi::pPSCurPtrNum, 0);
      EXPECT_EQ(host().MemLiveCount(), 0u);
    }
    EXPECT_EQ(rig->Faults(), "");
  }

  // The settings callback runs before the engine is created and initialized, so the engine can see
  // those settings from the start. The host pointer has to be set before Initialize and PowerUp.
  void Start(const std::function<void()>& settings = [] {}) {
    settings();
    nand = StdNand::CreateObj(&parms, pins, sectors.data(), &nandp, &otp, 0, 0, 0, 0, 0, false);
    ASSERT_NE(nand, nullptr);
    nand->ProgApiPtrSet(&host());
    nand->Initialize();
    nand->PowerUp();
    ASSERT_EQ(rig->Faults(), "");
  }

  // A window over image sectors first .. first + count - 1 of the OTP sectors.
  ImagePageInfo Window(std::vector<uint8_t>& buf, uint32_t first, uint32_t count) {
    // buf must begin with the data of sector `first`, because beg_data_p and beg_addr describe the
    // same byte: 8650752 for sector 64, 8651264 for sector 65. The end pointer is inclusive, hence
    // the - 1.
    ImagePageInfo w;
    std::memset(&w, 0, sizeof w);
    w.beg_data_p = buf.data();
    w.end_data_p = buf.data() + buf.size() - 1;
    const uint64_t off = kOtpStart + (first == kFirstOtpSector ? 0 : 512);
    w.beg_addr = static_cast<uint32_t>(off);
    w.beg_sector = first;
    w.num_sectors = count;
    w.xfer_mode = ImagePageInfo::XFER_MODE_BUFFER;
    w.stream_pos = ImagePageInfo::STREAM_POS_NONE;
    return w;
  }
  ImagePageInfo AllSectors() { return Window(data, kFirstOtpSector, 2); }

  // What OTP page `page` of block 0 must hold after both sectors are programmed.
  std::vector<uint8_t> Expected(unsigned entry) const {
    // Bytes outside the sector stay 0xFF. Entry 1, for example, puts data bytes 512-767 at columns
    // 16-271 and leaves columns 0-15 erased.
    std::vector<uint8_t> page(2112, 0xFF);
    const uint32_t src = entry == 0 ? 0 : 512;
    std::copy(data.begin() + src, data.begin() + src + kLayout[entry].bytes,
              page.begin() + kLayout[entry].entry.column);
    return page;
  }
  // Clears the sector in the host's program map; the commit follows the change. Call it after any
  // programming that still needs the sector.
  void Deselect(uint32_t sector) {
    host().SectorSelectSet(SECTOR_MAP_PROG, sector, 0);
    host().SectorMapCommit();
  }

  sim::SimHost& host() { return rig->Host(); }
  sim::SimNand& part(unsigned d) { return rig->Nand(d); }

  std::unique_ptr<sim::Rig> rig;
  DEVPARMS parms{};
  DEVPINS pins[dev::kPinCount]{};
  std::vector<DEVSECTORS> sectors;
  NAND_OTP_Sector table[2]{};
  NAND_OTP_Info otp{};
  StdNandParamsPins nandp{};
  // Created by Start and released through AlgorithmDestruct in TearDown; null until then, which
  // TearDown relies on.
  StdNand* nand = nullptr;
  std::vector<uint8_t> data;
};

TEST_F(OtpTest, ProgramVerifyReadAndBlankCheckOfTheOtpSectors) {
  Start();
  EXPECT_EQ(nand->BlankCheckOTP(), OP_OK);
  ImagePageInfo w = AllSectors();
  ASSERT_EQ(nand->Program(w), OP_OK);  // no main-array block in the window: only the OTP sectors
  for (unsigned d = 0; d < 4; ++d) {
    EXPECT_EQ(part(d).OtpRawPage(0, 2), Expected(0)) << "DUT " << d;
    EXPECT_EQ(part(d).OtpRawPage(0, 3), Expected(1)) << "DUT " << d;
    EXPECT_FALSE(part(d).PageStored(0, 2)) << "the array is not the OTP area";
  }
  EXPECT_EQ(nand->Verify(w), OP_OK);
  EXPECT_TRUE(host().MisCompares().empty());

  std::vector<uint8_t> back(kOtpBytes, 0);
  ImagePageInfo r = Window(back, kFirstOtpSector, 2);
  // Drops the calls recorded so far, so that the delays counted below come from this Read alone.
  host().CallsClear();
  ASSERT_EQ(nand->Read(r), OP_OK);
  EXPECT_EQ(back, data);
  size_t firstReadWaits = 0;
  // Two table entries are read, so a count of 1 shows that the 50000 us wait is not repeated for
  // the second one.
  for (const auto& c : host().Calls("DelayUs")) firstReadWaits += c.args[0] == 50000 ? 1 : 0;
  EXPECT_EQ(firstReadWaits, 1u) << "only before the first table entry";

  // The sectors now hold data, so the blank check that passed at the start must fail. Stopping at
  // the first report leaves exactly one record, and its mask is 0xF because all four parts were
  // programmed alike.
  host().MisComparePolicySet(Policy::kStop);
  EXPECT_EQ(nand->BlankCheckOTP(), OP_BLANK_FAIL);
  const auto reports = host().MisCompares();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].op, static_cast<uint32_t>(Op::BLANK_CHECK));
  EXPECT_EQ(reports[0].mask, 0xF);
  EXPECT_EQ(reports[0].address, 2u) << "column 0 + page 2 of block 0, first word";
  // The record carries the expected word, here the erased value, not what was read.
  EXPECT_EQ(reports[0].data, 0xFFFF);
}

TEST_F(OtpTest, VerifyReportsTheSocketThatDiffers) {
  Start();
  // Sockets count down as DUTs count up: socket 3 is DUT 1, which is bit 0x2 in the report mask.
  // It is switched on again before the verify, otherwise its blank page would not be compared.
  host().SocketStateSet(SOCKET_OFF, 3);  // DUT 1 misses the program
  ImagePageInfo w = AllSectors();
  ASSERT_EQ(nand->ProgramOTP(w), OP_OK);
  host().SocketStateSet(SOCKET_ACTIVE, 3);
  host().MisComparePolicySet(Policy::kStop);
  EXPECT_EQ(nand->VerifyOTP(w), OP_VERIFY_FAIL);
  const auto reports = host().MisCompares();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].op, static_cast<uint32_t>(Op::VERIFY));
  EXPECT_EQ(reports[0].mask, 0x2);
  EXPECT_EQ(reports[0].address, 2u);
  // The expected byte again, data[0] = 3; DUT 1 itself still reads 0xFF.
  EXPECT_EQ(reports[0].data, data[0]);
  EXPECT_EQ(theLM_Phapi.m_sktFail[1].op, Op::VERIFY);
}

struct SelectionCase {
  const char* name;
  uint32_t first, count;  // the window's sectors
  // Signed so that -1 can mean none; the test casts it to a sector number only when it is not
  // negative.
  int deselected;         // sector the host left out, -1: none
  bool programmed[2];
};

class OtpSelectionTest : public OtpTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(OtpSelectionTest, ProgramsOnlySectorsInTheWindowAndSelected) {
  const SelectionCase& c = GetParam();
  Start();
  if (c.deselected >= 0) Deselect(static_cast<uint32_t>(c.deselected));
  // The buffer starts at the window's first sector. FirstSectorOnly still passes all 768 bytes, so
  // it is the window's sector count, not the buffer length, that must keep the second sector out.
  std::vector<uint8_t> buf(c.first == kFirstOtpSector ? data : std::vector<uint8_t>(data.begin() + 512, data.end()));
  ImagePageInfo w = Window(buf, c.first, c.count);
  ASSERT_EQ(nand->ProgramOTP(w), OP_OK);
  // Both pages are examined in each case, so a sector left out must be found fully erased and not
  // merely unreported. DUT 2 stands for the four parts.
  for (unsigned e = 0; e < 2; ++e) {
    const auto page = part(2).OtpRawPage(0, kLayout[e].entry.page);
    EXPECT_EQ(page, c.programmed[e] ? Expected(e) : std::vector<uint8_t>(2112, 0xFF)) << "entry " << e;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Otp, OtpSelectionTest,
    ::testing::Values(SelectionCase{"FirstSectorOnly", kFirstOtpSector, 1, -1, {true, false}},
                      SelectionCase{"SecondSectorOnly", kFirstOtpSector + 1, 1, -1, {false, true}},
                      SelectionCase{"SecondDeselected", kFirstOtpSector, 2, kFirstOtpSector + 1, {true, false}}),
    [](const ::testing::TestParamInfo<SelectionCase>& i) { return i.param.name; });

struct ForceCase {
  const char* name;
  bool force;
  int result;
};

class OtpForceBlankTest : public OtpTest, public ::testing::WithParamInterface<ForceCase> {};

// Sector 64 is programmed and then deselected, while sector 65 stays selected and blank. Without
// the setting the check passes over the data in sector 64 and succeeds; with it that data gives
// one report and a blank failure.
TEST_P(OtpForceBlankTest, UnselectedSectorIsCheckedOnlyWhenForced) {
  Start([&] {
    if (GetParam().force) host().SettingSet("Force OTP Blank Check", 1);
  });
  std::vector<uint8_t> first(data.begin(), data.begin() + 512);
  ImagePageInfo w = Window(first, kFirstOtpSector, 1);
  ASSERT_EQ(nand->ProgramOTP(w), OP_OK);
  // Has to follow ProgramOTP: a sector deselected earlier would not be programmed, and the forced
  // case would then find it blank.
  Deselect(kFirstOtpSector);
  host().MisComparePolicySet(Policy::kStop);
  EXPECT_EQ(nand->BlankCheckOTP(), GetParam().result);
  EXPECT_EQ(host().MisCompares().size(), GetParam().force ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Otp, OtpForceBlankTest,
                         ::testing::Values(ForceCase{"NotForced", false, OP_OK},
                                           ForceCase{"Forced", true, OP_BLANK_FAIL}),
                         [](const ::testing::TestParamInfo<ForceCase>& i) { return i.param.name; });

TEST_F(OtpTest, TableWithoutSectorsTouchesNothing) {
  // Set before Start, so the engine is created from a record whose table is empty; the other OTP
  // fields stay filled in.
  otp.sector_count = 0;
  Start();
  // Sampled after Start, so commands sent during start-up do not count. An unchanged counter shows
  // that the four calls return OP_OK without even sending the entry commands.
  const uint64_t before = part(0).Counters().commands;
  ImagePageInfo w = AllSectors();
  EXPECT_EQ(nand->ProgramOTP(w), OP_OK);
  EXPECT_EQ(nand->VerifyOTP(w), OP_OK);
  EXPECT_EQ(nand->ReadOTP(w), OP_OK);
  EXPECT_EQ(nand->BlankCheckOTP(), OP_OK);
  EXPECT_EQ(part(0).Counters().commands, before);
}

// A sector that does not fit the host's window is refused: nothing lands past it.
TEST_F(OtpTest, SectorBeyondTheWindowIsRefused) {
  Start();
  // Filled with a marker and longer than both sectors together (784 against 768 bytes), so a read
  // that ignored the window's end would still land inside the vector and show up as overwritten
  // markers.
  std::vector<uint8_t> shortBuf(kOtpBytes + 16, 0xEE);
  ImagePageInfo r = Window(shortBuf, kFirstOtpSector, 2);
  // Replaces the end set by Window: bytes 0-599 are allowed. The first sector fits in 0-511, the
  // second needs 512-767.
  r.end_data_p = shortBuf.data() + 600 - 1;  // the second sector would end at byte 768
  bool raised = false;
  try {
    nand->ReadOTP(r);
  } catch (const sim::HostError& e) {
    raised = true;
    EXPECT_EQ(e.code, 40u);
  }
  EXPECT_TRUE(raised);
  EXPECT_TRUE(std::all_of(shortBuf.begin() + 600, shortBuf.end(), [](uint8_t b) { return b == 0xEE; }));
}

}  // namespace
}  // namespace otptest
