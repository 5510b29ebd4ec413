// Verify with bit errors read back from the parts, within and beyond each
// allowance, on the CPU-driven and the state-machine paths.
#include "paths_fixture.h"

namespace paths_test {
namespace {

// Bits that one part returns inverted when a page is read. They are injected after programming, so
// the test's Verify meets them. Bit 2408, for example, is bit 0 of byte 301.
struct Flips {
  unsigned dut;
  uint32_t block;  // logical = physical: no bad blocks in these jobs
  uint32_t page;
  std::vector<uint32_t> bits;  // byte * 8 + bit
};

// One verify job: board class, host settings, injected flips and the outcome. In these cases
// address holds the page in the low bits and the block from bit 12 up, so block 1 page 5 is 1 <<
// 12 | 5 = 4101. logLine is searched for as a substring, so a case may give just the tail of a
// message.
struct BitCase {
  const char* name;
  Fpga fpga;
  std::vector<std::pair<const char*, uint32_t>> settings;
  std::vector<Flips> flips;
  int result;    // with a host that stops at the first report
  uint8_t mask;  // of the report, 0: none
  uint32_t address;
  const char* logLine;  // expected in the event log, or null
};

// n consecutive bits from bit 0 of the given byte, running on into the following bytes: Bits(100,
// 3) is 800, 801, 802, and Bits(100, 256) fills bytes 100-131.
std::vector<uint32_t> Bits(uint32_t byte, uint32_t n) {
  std::vector<uint32_t> v;
  for (uint32_t i = 0; i < n; ++i) v.push_back(byte * 8 + i);
  return v;
}

class BitErrors : public ::testing::TestWithParam<BitCase> {};

// Under a host that stops and under one that keeps the failed socket on:
// the one failing page is reported once, at its own address, either way.
TEST_P(BitErrors, AllowanceDecidesThePage) {
  const BitCase& c = GetParam();
  for (const auto policy : {sim::SimHost::MisComparePolicy::kStop, sim::SimHost::MisComparePolicy::kContinue}) {
    const bool keep = policy == sim::SimHost::MisComparePolicy::kContinue;
    SCOPED_TRACE(keep ? "keep the socket" : "stop");
    // A fresh job for each policy, so neither the flips nor a partly used chip budget carries over
    // from the first run to the second.
    Job job(c.fpga);
    for (const auto& s : c.settings) job.Set(s.first, s.second);
    job.Host().MisComparePolicySet(policy);
    job.Start(MakeImage(2, 3));
    ASSERT_EQ(job.Program(), OP_OK);
    // After Program, so that the parts hold the right image and the flips are the one difference
    // Verify can find.
    for (const auto& f : c.flips) job.Nand(f.dut).ReadFlipInject(f.block, f.page, f.bits);
    // A host that keeps the socket on turns the failure into OP_OK as the overall result. The
    // reports checked below are therefore what proves that the page was still found bad.
    EXPECT_EQ(job.Verify(), keep ? OP_OK : c.result);
    const auto reports = job.Reports(AlgorithmTypes::VERIFY);
    if (c.mask == 0) {
      EXPECT_TRUE(reports.empty());
    } else {
      // Exactly one even when verifying goes on after the failure, so a page reported twice fails
      // here.
      ASSERT_EQ(reports.size(), 1u);
      EXPECT_EQ(reports[0].mask, c.mask);
      EXPECT_EQ(reports[0].address, c.address);
    }
    if (c.logLine != nullptr) {
      EXPECT_TRUE(job.LogHas(c.logLine)) << c.logLine;
    }
  }
}

// Setting names exactly as handed to the host. The first three carry an error count; a page passes
// while its errors do not exceed the count, so with 2 allowed, 2 flips pass and 3 fail.
const char* const kPage = "Error bits allowed in one page";
const char* const kChip = "Error bits allowed per chip";
const char* const kSector = "Error bits allowed per sector";
// The cases use the value 1: sector s then owns main bytes 512 * s to 512 * s + 511 and the 16
// spare bytes from 2048 + 16 * s. In SectorSpread, bytes 100, 600, 1100 and 2100 fall into sectors
// 0, 1, 2 and 3, one error each, and the page passes. Bytes 100 and 2050 both fall into sector 0
// and exceed an allowance of 1.
const char* const kStructure = "sector structure for error bits";

// Cases aimed at a chip or sector limit set a page allowance above their flips, so that the other
// limit decides. With a chip budget of 3, the 2 errors in block 0 leave 1, and the 2 in block 1
// fail; a budget of 4 is used up exactly and holds. In CpuBeyondLargestPage the count is 248 after
// byte 130 and passes 254 at byte 131, where it is 256. Log texts name sockets, which are 4 minus
// the DUT: Skt3 is DUT 1.
INSTANTIATE_TEST_SUITE_P(
    Allowances, BitErrors,
    ::testing::Values(
        BitCase{"CpuNoAllowance", Fpga::kStandard, {}, {{2, 0, 5, Bits(100, 1)}}, OP_VERIFY_FAIL, 0x4, 5, nullptr},
        BitCase{"CpuWithinPage", Fpga::kStandard, {{kPage, 2}}, {{2, 0, 5, Bits(100, 2)}}, OP_OK, 0, 0, nullptr},
        BitCase{"CpuBeyondPage",
                Fpga::kStandard,
                {{kPage, 2}},
                {{2, 1, 5, {800, 1600, 2408}}},
                OP_VERIFY_FAIL,
                0x4,
                1u << 12 | 5,
                "Dut#2 found ErrorBits#3 till byte#301 (in one page), block=#1, page=#5"},
        // The largest allowance: the count that passes it is above 255.
        BitCase{"CpuBeyondLargestPage",
                Fpga::kStandard,
                {{kPage, 254}},
                {{2, 1, 5, Bits(100, 256)}},
                OP_VERIFY_FAIL,
                0x4,
                1u << 12 | 5,
                "Dut#2 found ErrorBits#256 till byte#131 (in one page), block=#1, page=#5"},
        BitCase{"SmNoAllowance",
                Fpga::kAccelRecords,
                {},
                {{1, 1, 0, Bits(2111, 1)}},
                OP_VERIFY_FAIL,
                0x2,
                1u << 12,
                nullptr},
        BitCase{"SmWithinPage", Fpga::kAccelRecords, {{kPage, 2}}, {{2, 0, 5, Bits(100, 2)}}, OP_OK, 0, 0, nullptr},
        BitCase{"SmBeyondPage",
                Fpga::kAccelRecords,
                {{kPage, 2}},
                {{2, 0, 5, Bits(100, 3)}},
                OP_VERIFY_FAIL,
                0x4,
                5,
                "Verify blk 0 page 5 - fail Skt2 (3 bit-errors) - PageErrorBitsAllowed 2"},
        BitCase{"NibblesWithinPage", Fpga::kAccelNibbles, {{kPage, 2}}, {{0, 1, 63, Bits(7, 2)}}, OP_OK, 0, 0, nullptr},
        BitCase{"NibblesBeyondPage",
                Fpga::kAccelNibbles,
                {{kPage, 2}},
                {{0, 1, 63, Bits(7, 3)}},
                OP_VERIFY_FAIL,
                0x1,
                1u << 12 | 63,
                "fail Skt4 (3 bit-errors) - PageErrorBitsAllowed 2"},
        BitCase{"StreamedClassBeyondPage",
                Fpga::kStreamed,
                {{kPage, 1}},
                {{3, 0, 0, Bits(0, 2)}},
                OP_VERIFY_FAIL,
                0x8,
                0,
                nullptr},
        // The chip budget runs across blocks: 2 + 2 errors exceed 3.
        BitCase{"SmChipBudget",
                Fpga::kAccelRecords,
                {{kPage, 4}, {kChip, 3}},
                {{1, 0, 1, Bits(10, 2)}, {1, 1, 2, Bits(10, 2)}},
                OP_VERIFY_FAIL,
                0x2,
                1u << 12 | 2,
                "Verify blk 1 page 2 - fail Skt3 (2 bit-errors) - m_pErrorBitsAllowLeftPerChip left #1"},
        BitCase{"SmChipBudgetHolds",
                Fpga::kAccelRecords,
                {{kPage, 4}, {kChip, 4}},
                {{1, 0, 1, Bits(10, 2)}, {1, 1, 2, Bits(10, 2)}},
                OP_OK,
                0,
                0,
                nullptr},
        // 512 main bytes + 16 spare bytes per sector: byte 2050 belongs to sector 0.
        BitCase{"SectorOver",
                Fpga::kAccelRecords,
                {{kPage, 8}, {kSector, 1}, {kStructure, 1}},
                {{2, 0, 9, Bits(600, 2)}},
                OP_VERIFY_FAIL,
                0x4,
                9,
                "Verify blk 0 page 9 sector 1 - fail Skt2 (2 bit-errors)- ErrBitsAllowedPerSector 1"},
        BitCase{"SectorSpread",
                Fpga::kAccelRecords,
                {{kPage, 8}, {kSector, 1}, {kStructure, 1}},
                {{2, 0, 9, {100 * 8, 600 * 8, 1100 * 8, 2100 * 8}}},
                OP_OK,
                0,
                0,
                nullptr},
        BitCase{"SectorSpareCountsForItsSector",
                Fpga::kAccelRecords,
                {{kPage, 8}, {kSector, 1}, {kStructure, 1}},
                {{2, 0, 9, {100 * 8, 2050 * 8}}},
                OP_VERIFY_FAIL,
                0x4,
                9,
                "page 9 sector 0 - fail Skt2"},
        // "Verify Level" 25: the state machine verifies pages 0-15 of each block.
        BitCase{"LevelSkipsLatePages",
                Fpga::kAccelRecords,
                {{"Verify Level", 25}},
                {{0, 0, 16, Bits(5, 1)}},
                OP_OK,
                0,
                0,
                nullptr},
        BitCase{"LevelChecksEarlyPages",
                Fpga::kAccelRecords,
                {{"Verify Level", 25}},
                {{0, 1, 15, Bits(5, 1)}},
                OP_VERIFY_FAIL,
                0x1,
                1u << 12 | 15,
                nullptr}),
    [](const ::testing::TestParamInfo<BitCase>& i) { return std::string(i.param.name); });

// Start and Program accept the setting on the standard board; the refusal comes from Verify as a
// host error. Hence Program is asserted outside the try block, and reaching the line after Verify
// counts as a failure.
TEST(BitErrorsCpu, ChipBudgetIsRefusedWithoutTheStateMachine) {
  Job job(Fpga::kStandard);
  job.Set(kChip, 10);
  job.Start(MakeImage(1, 3));
  ASSERT_EQ(job.Program(), OP_OK);
  try {
    job.Verify();
    FAIL() << "no host error";
  } catch (const sim::HostError& e) {
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.text, "Error bits allowed per chip not supported on standard FPGA");
  }
}

}  // namespace
}  // namespace paths_test
