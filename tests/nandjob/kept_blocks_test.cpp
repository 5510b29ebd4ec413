// Blocks a scheme keeps for itself (a relocation pool, a reserved block area,
// a table window): a job whose image holds data there is refused at set-up
// with 553 naming the block, and no socket gets a page or an erase; the same
// job with those blocks erased in the image passes.
#include "nandjob_fixture.h"

namespace nandjob_test {
namespace {

// Turns table rows into JSON jobs, runs each through RunJson on simulated parts, and compares the
// job's errors, its socket results and the parts' program and erase counters with what the row
// expects. KeptJob builds the text of the kept-block jobs, with or without data in the block under
// test, and ExpectRefusedWithNothingWritten checks a refusal. The KeptBlocks rows run both ways,
// so a refusal is tied to the data alone. Later tests cover reserves that collide with a scheme's
// own blocks, and a single socket that fails while the others go on. Refusal texts are compared
// whole, so a row's settings, block and text must change together.
struct KeptCase {
  const char* name;
  uint32_t id;
  // Pasted directly behind the scheme number inside the settings object, so a non-empty value has
  // to begin with a comma.
  const char* settings;        // extra settings, JSON members
  uint32_t block;              // a kept block
  const char* text;            // the refusal
  // The program map is fixed at 0:3, whatever stands here. The rows of scheme 277 use "1:3",
  // because block 0 is itself a kept block there and has to be erased for the passing run.
  const char* base = "0:3";    // the image's own data blocks
  const char* job = "";        // more job members, JSON, each followed by a comma
  const char* file = nullptr;  // a file of examples/ in the image from block `fileBlock` on
  uint32_t fileBlock = 0;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name; without it a
// failing parameter would be shown as raw bytes.
void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.name; }

// The image spans 4096 blocks, so a region may sit on any block up to 4095. The data added in the
// kept block is usually outside the program map, so the refusal depends on what the image holds,
// not on what the map would program.
std::string KeptJob(const KeptCase& c, bool dataInKeptBlock) {
  std::string regions = R"({"blocks": ")" + std::string(c.base) + R"(", "pattern": "random", "seed": 7})";
  if (c.file != nullptr) {
    regions += R"(, {"first_block": )" + std::to_string(c.fileBlock) + R"(, "file": ")" + Example(c.file) + R"("})";
  }
  // One extra region covers just the kept block: block 4085 gives "4085:4085", since both ends of
  // a range count. Everything else in the job stays the same, which makes the two runs of a row
  // comparable.
  if (dataInKeptBlock) {
    const std::string b = std::to_string(c.block);
    regions += R"(, {"blocks": ")" + b + ":" + b + R"(", "pattern": "random", "seed": 8})";
  }
  // Socket 2 has a factory bad block among the programmed ones and the other sockets have none, so
  // the passing run also has to work around a bad block on one socket.
  return R"({"settings": {"Bad block handling type": )" + std::to_string(c.id) + c.settings +
         R"(}, "image": {"blocks": 4096, "regions": [)" + regions + R"(]}, "maps": {"program": ["0:3"]},)" + c.job +
         R"( "sockets": {"1": {}, "2": {"factory_bad_blocks": [2]}, "3": {}, "4": {}},
         "operations": ["erase", "program", "verify"]})";
}

// The job ended at set-up with 553 `text`; no socket got a page or an erase.
void ExpectRefusedWithNothingWritten(JobRun& run, const std::string& text) {
  // Guards errors[0] below. A failed ASSERT returns from this helper only; the calling test
  // carries on with its next statement.
  ASSERT_EQ(run.Result().errors.size(), 1u);
  const HostErrorInfo& e = run.Result().errors[0];
  EXPECT_EQ(e.step, "initialize");
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.text, text);
  // Socket n is Nand(kSockets - n) but sockets[n - 1] in the result, so one value of dut names
  // different sockets in these checks. That does no harm while the loop covers all of them, but
  // the number printed on a failure is a rig index, not a socket number.
  for (unsigned dut = 0; dut < kSockets; ++dut) {
    EXPECT_EQ(run.Rig().Nand(dut).Counters().programs, 0u) << dut;
    EXPECT_EQ(run.Rig().Nand(dut).Counters().erases, 0u) << dut;
    EXPECT_FALSE(run.Result().sockets[dut].passed);
  }
}

// Holds no state. The suites Ids, Reserves and Pools all feed rows to this one fixture, so a
// change to its test applies to the three tables.
class KeptBlocks : public ::testing::TestWithParam<KeptCase> {};

TEST_P(KeptBlocks, ImageDataThereRefusesTheJobWithNothingWritten) {
  const KeptCase& c = GetParam();
  // The temporary JobRun lives until the end of this full expression, so the reference taken by
  // the helper is valid throughout the check.
  ExpectRefusedWithNothingWritten(*RunJson(KeptJob(c, true)), c.text);

  // The control run: same settings, same map, no data in the kept block. If it failed as well, the
  // refusal above could come from the settings instead of the data.
  auto clean = RunJson(KeptJob(c, false));
  // A socket can fail without a job error, so the message looks at errors[0] only when there is
  // one.
  EXPECT_TRUE(clean->Result().AllPassed()) << (clean->Result().errors.empty() ? "" : clean->Result().errors[0].text);
}

// Sixteen blocks at the top of a 4096-block part: 4096 - 16 = 4080, hence the range 4080-4095 in
// the rows.
const char kMon[] = R"(, "MON: Number of Reserved blocks": 16)";
// The next block bounds the pool from above: 2000 - 16 = 1984, so 1984-1999 is kept. The rows
// expect the top sixteen blocks to stay kept too, then named "reserved blocks" instead of
// "reserved pool".
const char kMonLow[] = R"(, "MON: Number of Reserved blocks": 16, "MON: Next Block of Reserved Area": 2000)";
const char kRba[] = R"(, "RBA area: Number of blocks": 16)";
// Here the start block is the pool's first block and the pool runs upward, 100 to 115, unlike the
// downward count of kMonLow.
const char kRbaLow[] = R"(, "RBA area: Number of blocks": 16, "RBA area: Start block": 100)";
const char kNoMarkCheck[] = R"(, "Check BB Marker In DataFile": 0)";
// The 64 reserved blocks end at the top of the part: 4096 - 64 = 4032.
const char kOrv[] =
    R"(, "Check BB Marker In DataFile": 0, "Orv: Manufactory ID": 44, "Orv: Device ID": 218, "Orv: Number of Reserved blocks": 64)";
const char kNone[] = "";

// Each row's block lies inside the range its text names. Where a scheme keeps two ranges, as 193
// does with 3937-3966 and 3968-4095, each has its own row, because the text differs. Row names
// become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Ids, KeptBlocks,
    ::testing::Values(
        KeptCase{"Monahans108Top", 108, kMon, 4085,
                 "Image data in block 4085, which is kept for the reserved pool (blocks 4080-4095)"},
        KeptCase{"Monahans108PoolBelowTheTop", 108, kMonLow, 1990,
                 "Image data in block 1990, which is kept for the reserved pool (blocks 1984-1999)"},
        KeptCase{"Monahans108TopAboveALowPool", 108, kMonLow, 4095,
                 "Image data in block 4095, which is kept for the reserved blocks (blocks 4080-4095)"},
        KeptCase{"AtmelEcc201", 201, kMon, 4090,
                 "Image data in block 4090, which is kept for the reserved pool (blocks 4080-4095)"},
        KeptCase{"InternalEcc230", 230, kMon, 4090,
                 "Image data in block 4090, which is kept for the reserved pool (blocks 4080-4095)"},
        KeptCase{"InternalEccV2_233", 233, kMon, 4090,
                 "Image data in block 4090, which is kept for the reserved pool (blocks 4080-4095)"},
        KeptCase{"BchEcc248", 248, kMon, 4090,
                 "Image data in block 4090, which is kept for the reserved pool (blocks 4080-4095)"},
        KeptCase{"ReserveBbt286", 286, kMon, 4090,
                 "Image data in block 4090, which is kept for the reserved pool (blocks 4080-4095)"},
        KeptCase{"BootRom225Top", 225, kRba, 4088,
                 "Image data in block 4088, which is kept for the reserved pool (blocks 4080-4095)"},
        KeptCase{"BootRom225Area", 225, kRbaLow, 110,
                 "Image data in block 110, which is kept for the reserved pool (blocks 100-115)"},
        KeptCase{"BootRom225TopAboveALowArea", 225, kRbaLow, 4088,
                 "Image data in block 4088, which is kept for the reserved blocks (blocks 4080-4095)"},
        KeptCase{"Composite236Pool", 236, kMon, 4090,
                 "Image data in block 4090, which is kept for the reserved pool (blocks 4080-4095)"},
        KeptCase{"Bcm193Window", 193, kNone, 3950,
                 "Image data in block 3950, which is kept for the table window (blocks 3937-3966)"},
        KeptCase{"Bcm193Rba", 193, kNone, 4000,
                 "Image data in block 4000, which is kept for the reserved block area (blocks 3968-4095)"},
        KeptCase{"Murovay218Pool", 218, kNone, 4050,
                 "Image data in block 4050, which is kept for the reserved pool (blocks 4014-4093)"},
        KeptCase{"Orvenik222Reserve", 222, kOrv, 4040,
                 "Image data in block 4040, which is kept for the reserved block area (blocks 4032-4095)"},
        KeptCase{"Trq25_275Window", 275, kNone, 1980,
                 "Image data in block 1980, which is kept for the table window (blocks 1976-1983)"},
        KeptCase{"Trq25_275Rba", 275, kNone, 3000,
                 "Image data in block 3000, which is kept for the reserved block area (blocks 1984-4095)"},
        KeptCase{"Trq22_280Window", 280, kNone, 3960,
                 "Image data in block 3960, which is kept for the table window (blocks 3952-3967)"},
        KeptCase{"Trq14_277Rba", 277, kNoMarkCheck, 1000,
                 "Image data in block 1000, which is kept for the reserved block area (blocks 960-4095)", "1:3"}),
    [](const ::testing::TestParamInfo<KeptCase>& i) { return std::string(i.param.name); });

// Skip and partition reserves, the pool of the typed-partition scheme, and
// the table blocks of the RBA schemes, whose every page the table and its
// filler take.
std::string Qj2047Settings(uint32_t rawStart) {
  // The first eight partitions; the fourth is the RAW one, and its start block is the caller's,
  // which lets a test move it into the pool.
  const struct {
    const char* attribute;
    uint32_t start, page, size;
  } parts[] = {{"0x20000000", 1, 64, 6144},        {"0x21000000", 2, 128, 6144},
               {"0x22000000", 3, 192, 6144},       {"0x30000000", rawStart, 0, 0},
               {"0x40000001", 200, 12800, 655360}, {"0x70000000", 7, 8, 9},
               {"0xA0000000", 300, 19200, 655360}, {"0xFFFFFFFF", 0, 0, 0}};
  std::string s =
      R"(, "MON: Number of Reserved blocks": 16, "bootHeaderVersion": 0, "StartBootAddr": 4096, "ARMDSP Checksum 0 ": 1)";
  // Partitions are numbered from 1 and all 256 get an attribute, though only the first eight are
  // described.
  for (uint32_t k = 1; k <= 256; ++k) {
    // The opening quote is left unclosed on purpose; each use below adds the member name and the
    // closing quote, as in "QJ2047 Partition 4 StartBlk".
    const std::string key = "\"QJ2047 Partition " + std::to_string(k) + " ";
    // From partition 9 on there is no table entry, so the attribute 0 is written alone and the
    // index k - 1 below stays in range.
    if (k > std::size(parts)) {
      s += ", " + key + "Attribute\": 0";
      continue;
    }
    const auto& p = parts[k - 1];
    s += ", " + key + "Attribute\": \"" + p.attribute + "\"";
    s += ", " + key + "StartBlk\": " + std::to_string(p.start) + ", " + key + "StartPage\": " + std::to_string(p.page) +
         ", " + key + "SizeByte\": " + std::to_string(p.size);
  }
  return s;
}

// KeptCase stores only the c_str() pointer, so the string has to outlive the rows; a temporary
// would leave them dangling. A RAW start of 100 is clear of the pool at 4080-4095.
const std::string kQj2047 = Qj2047Settings(100);
// The reserve ends just below the file that the row places at block 4092: 4092 - 80 = 4012, so
// blocks 4012-4091 are kept.
const char kMx31[] = R"(, "BB: max allowed": 80)";
const char kMx31Job[] = R"( "host": {"work_space": 84480},)";
// Each reserve sits directly below the partition that follows it: two blocks below the tokens
// start at 10 give 8-9, three below the OS image start at 30 give 27-29.
const char kVesk[] =
    R"(, "VMP: BootCode Parition MaxBB": 2, "VMP: Tokens Parition MaxBB": 3, "VMP: Tokens Parition Physical Block starts": 10, "VMP: OS Image Parition Physical Block starts": 30)";

// The padding rows try 900-1022 at its first block, inside it and at its last block. A table of
// one block is named without a range, as in the row of scheme 277.
INSTANTIATE_TEST_SUITE_P(
    Reserves, KeptBlocks,
    ::testing::Values(KeptCase{"SkipMx31_134Reserve", 134, kMx31, 4050,
                               "Image data in block 4050, which is kept for the reserve (blocks 4012-4091)", "0:3",
                               kMx31Job, "schemes/134-config.bin", 4092},
                      KeptCase{"Vesk93BootCodeReserve", 93, kVesk, 9,
                               "Image data in block 9, which is kept for the boot code reserve (blocks 8-9)"},
                      KeptCase{"Vesk93TokensReserve", 93, kVesk, 27,
                               "Image data in block 27, which is kept for the tokens reserve (blocks 27-29)"},
                      KeptCase{"QualcommEfs9Padding", 9, kNone, 1000,
                               "Image data in block 1000, which is kept for the boot/code padding (blocks 900-1022)"},
                      KeptCase{"QualcommSkipEfs43Padding", 43, kNone, 900,
                               "Image data in block 900, which is kept for the boot/code padding (blocks 900-1022)"},
                      KeptCase{"Qualcomm6280Efs56Padding", 56, kNone, 1022,
                               "Image data in block 1022, which is kept for the boot/code padding (blocks 900-1022)"},
                      KeptCase{"MixedQj2047_287Pool", 287, kQj2047.c_str(), 4085,
                               "Image data in block 4085, which is kept for the reserved pool (blocks 4080-4095)"},
                      KeptCase{"Trq25_275TableBlock", 275, kNone, 1977,
                               "Image data in block 1977, which is kept for the table window (blocks 1976-1983)"},
                      KeptCase{"Trq22_280TableBlock", 280, kNone, 3952,
                               "Image data in block 3952, which is kept for the table window (blocks 3952-3967)"},
                      KeptCase{"Trq14_277TableBlock", 277, kNoMarkCheck, 0,
                               "Image data in block 0, which is kept for the table", "1:3"}),
    [](const ::testing::TestParamInfo<KeptCase>& i) { return std::string(i.param.name); });

// A reserve that would take a block the scheme writes itself is refused the
// same way, whatever the image holds.
TEST(KeptBlocksOverlap, ReserveOverAnOwnBlockRefusesTheJobWithNothingWritten) {
  // Has to stay alive as long as the cases below, which point into its characters.
  const std::string rawInPool = Qj2047Settings(4090);
  // The first case asks for as many reserve blocks as lie below the file: 4092 - 4092 = 0, so the
  // reserve reaches down to block 0. The second puts the RAW partition at 4090, inside the pool at
  // 4080-4095.
  const KeptCase cases[] = {
      {"SkipMx31_134ReserveFromBlock0", 134, R"(, "BB: max allowed": 4092)", 0,
       "The reserve (blocks 0-4091) would take block 0, which holds the image's first block", "0:3", kMx31Job,
       "schemes/134-config.bin", 4092},
      {"MixedQj2047_287RawInPool", 287, rawInPool.c_str(), 0,
       "The reserved pool (blocks 4080-4095) would take block 4090, which holds the RAW partition"},
  };
  for (const KeptCase& c : cases) {
    SCOPED_TRACE(c.name);
    // With false, KeptJob never reads the block field, so the 0 in both cases has no effect and
    // the settings alone cause the refusal.
    ExpectRefusedWithNothingWritten(*RunJson(KeptJob(c, false)), c.text);
  }
}

// The FlashFX 3.0 reserve (the image's top 24 blocks per 1,024, BMP pair
// included), the XSR pools (the image's blocks after its data blocks, as many
// as the RBA), the FlashFX volume of the composites, and the reserve of the
// VIR boot area.
const char kPia[] =
    R"(, "UBA area: Start block": 0, "Unlocked area: Start block": 2, "RBA area: Start block": 4016, "RBA area: Number of blocks": 80, "Partition 1 ID": 16, "Partition 1 Attribute": 1, "Partition 1 Start": 0, "Partition 1 Length": 8, "Partition Table Format start size": 0)";
// The image's blocks count from the UBA start here, so the kept range moves down with it: 4016 -
// 4000 = 16, and 80 blocks make 16-95.
const char kPiaShifted[] =
    R"(, "UBA area: Start block": 4000, "Unlocked area: Start block": 4008, "RBA area: Start block": 4016, "RBA area: Number of blocks": 80, "Partition 1 ID": 16, "Partition 1 Attribute": 1, "Partition 1 Start": 0, "Partition 1 Length": 8, "Partition Table Format start size": 0)";
const char kWft[] =
    R"(, "UBA area: Start block": 0, "Unlocked area: Start block": 2, "RBA area: Start block": 4016, "RBA area: Number of blocks": 80, "NumOfPartEntry": 0, "EPIAID": 1, "EPIASize": 512)";
// The unlocked area starts at 100, yet the row expects 4016-4095: that start does not shift the
// range.
const char kAdi[] =
    R"(, "Unlocked area: Start block": 100, "RBA area: Start block": 4016, "RBA area: Number of blocks": 80, "BootCode SizeBlock": 3, "Partition 1 ID": 16, "Partition 1 Attribute": 1, "Partition 1 Start": 0, "Partition 1 Length": 100, "Partition Table Format start size": 0)";
const char kGbbm2[] =
    R"(, "UBA area: Start block": 0, "Unlocked area: Start block": 2, "RBA area: Start block": 4016, "RBA area: Number of blocks": 80, "OS: Start block": 0, "OS: Number of blocks": 8)";
// The same count as in kMx31, but this reserve runs to the end of the part: 4096 - 80 = 4016.
const char kTiXl[] = R"(, "BB: max allowed": 80)";
// Partition 2 spans 3900-4095, of which the row expects only the last two blocks, 4094-4095, to be
// kept.
const char kQmp[] =
    R"(, "QMP Max Partitions": 3, "QMP Data Offset": 135168, "QMP Partition 0 Start": 0, "QMP Partition 0 End": 9, "QMP Partition 0 Length": 6, "QMP Partition 1 Start": 10, "QMP Partition 1 End": 19, "QMP Partition 1 Length": 6, "QMP Partition 2 Start": 3900, "QMP Partition 2 End": 4095, "QMP Partition 2 Length": 4)";

// For the FlashFX rows, 4096 blocks hold four groups of 1,024, and 4 * 24 = 96 puts the start at
// 4000. The volume of composite 236 stops at 4079 because its 16-block pool takes the blocks from
// 4080 on. The VIR rows test both ends of 480-511.
INSTANTIATE_TEST_SUITE_P(
    Pools, KeptBlocks,
    ::testing::Values(
        KeptCase{"FlashFx76BmpBlock", 76, kNone, 4000,
                 "Image data in block 4000, which is kept for the reserved block area (blocks 4000-4095)"},
        KeptCase{"FlashFx76Reserve", 76, kNone, 4095,
                 "Image data in block 4095, which is kept for the reserved block area (blocks 4000-4095)"},
        KeptCase{"FlashFx41_210", 210, kNone, 4050,
                 "Image data in block 4050, which is kept for the reserved block area (blocks 4000-4095)"},
        KeptCase{"FlashFx41Omap212", 212, kNone, 4001,
                 "Image data in block 4001, which is kept for the reserved block area (blocks 4000-4095)"},
        KeptCase{"FlashFxMvecc142", 142, kNone, 4090,
                 "Image data in block 4090, which is kept for the reserved block area (blocks 4000-4095)"},
        KeptCase{"TiXLoader141", 141, kTiXl, 4020,
                 "Image data in block 4020, which is kept for the reserved block area (blocks 4016-4095)"},
        KeptCase{"Composite236Volume", 236, kMon, 4000,
                 "Image data in block 4000, which is kept for the reserved block area (blocks 3987-4079)"},
        KeptCase{"QualcommFx279Volume", 279, kQmp, 4095,
                 "Image data in block 4095, which is kept for the reserved block area (blocks 4094-4095)"},
        KeptCase{"PiaPool77", 77, kPia, 4016,
                 "Image data in block 4016, which is kept for the reserved block area (blocks 4016-4095)"},
        KeptCase{"PiaPool77UbaShifted", 77, kPiaShifted, 50,
                 "Image data in block 50, which is kept for the reserved block area (blocks 16-95)"},
        KeptCase{"Wft95", 95, kWft, 4021,
                 "Image data in block 4021, which is kept for the reserved block area (blocks 4016-4095)"},
        KeptCase{"Zelv112", 112, kWft, 4090,
                 "Image data in block 4090, which is kept for the reserved block area (blocks 4016-4095)"},
        KeptCase{"AdiXsr172", 172, kAdi, 4030,
                 "Image data in block 4030, which is kept for the reserved block area (blocks 4016-4095)"},
        KeptCase{"VirNoMap127", 127, kNone, 480,
                 "Image data in block 480, which is kept for the boot area reserve (blocks 480-511)"},
        KeptCase{"VirNoMapConfig169", 169, kNone, 511,
                 "Image data in block 511, which is kept for the boot area reserve (blocks 480-511)"}),
    [](const ::testing::TestParamInfo<KeptCase>& i) { return std::string(i.param.name); });

// Schemes 33 and 262 stop at their first pool-control page on this part
// (552): image data in the RBA's place is refused before that, with nothing
// written, and the LPCB's image block (whose pages 33 takes) is not.
TEST(KeptBlocksXsr, RefusedAtSetUpBeforeThePoolPagesThisPartCannotTake) {
  // With scheme 33 block 4018 is left out of the kept range, which splits it into 4016-4017 and
  // 4019-4095. Scheme 262 keeps 4016-4095 whole, so the same block is refused there.
  const struct {
    uint32_t id;
    const char* settings;
    uint32_t block;
    const char* text;  // nullptr: not refused at set-up
  } cases[] = {
      {33, kGbbm2, 4016, "Image data in block 4016, which is kept for the reserved block area (blocks 4016-4017)"},
      {33, kGbbm2, 4050, "Image data in block 4050, which is kept for the reserved block area (blocks 4019-4095)"},
      {33, kGbbm2, 4018, nullptr},
      {262, kPia, 4018, "Image data in block 4018, which is kept for the reserved block area (blocks 4016-4095)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " block " + std::to_string(c.block));
    // KeptJob reads neither name nor text, so both can be empty; the remaining members take their
    // defaults.
    auto run = RunJson(KeptJob(KeptCase{"", c.id, c.settings, c.block, ""}, true));
    if (c.text != nullptr) {
      ExpectRefusedWithNothingWritten(*run, c.text);
      continue;
    }
    // Reaching the "program" step shows that set-up accepted the data in block 4018; the job then
    // stops for the other reason.
    ASSERT_EQ(run->Result().errors.size(), 1u);
    EXPECT_EQ(run->Result().errors[0].step, "program");
    EXPECT_EQ(run->Result().errors[0].code, 552u);
    EXPECT_EQ(run->Result().errors[0].text, "Under development.");
  }
}

// A socket the scheme cannot serve fails alone at set-up under either host
// policy: it gets no page, and the other three pass with their data.
struct UnservedCase {
  const char* name;
  uint32_t id;
  const char* settings;
  // Inserted unquoted as a JSON value, so it must be a complete array; a range inside it needs
  // quotes of its own.
  const char* bad;   // socket 2's factory bad blocks
  // Compared as a prefix, so the log line may go on after this text.
  const char* line;  // its event-log line
};

void PrintTo(const UnservedCase& c, std::ostream* os) { *os << c.name; }

class Unserved : public ::testing::TestWithParam<UnservedCase> {};

TEST_P(Unserved, FailsAloneUnderEitherPolicy) {
  const UnservedCase& c = GetParam();
  // The expectations are the same for both policies: a socket that fails at set-up must neither
  // end the job nor hold back the others.
  for (const char* policy : {"switch_off", "continue"}) {
    SCOPED_TRACE(policy);
    auto run = RunJson(R"({"settings": {"Bad block handling type": )" + std::to_string(c.id) + c.settings +
                       R"(}, "failure_policy": ")" + policy +
                       R"(", "image": {"blocks": 4096, "regions": [{"blocks": "0:3", "pattern": "random", "seed": 9}]},
                       "maps": {"program": ["0:3"]},
                       "sockets": {"1": {"factory_bad_blocks": [1]}, "2": {"factory_bad_blocks": )" +
                       c.bad + R"(}, "3": {}, "4": {}}, "operations": ["erase", "program", "verify"]})");
    // The streamed message is evaluated only when the check fails, that is when errors has an
    // entry, so errors[0] needs no guard.
    EXPECT_TRUE(run->Result().errors.empty()) << run->Result().errors[0].text;
    const auto& log = run->Result().eventLog;
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(c.line) == 0; }))
        << ::testing::PrintToString(log);
    // Index 1 is socket 2, the one with the row's bad blocks; the next line reaches the same
    // socket through the rig's reversed numbering.
    EXPECT_FALSE(run->Result().sockets[1].passed);
    // Only programmed pages are checked, so an erase on this socket would not fail the test.
    EXPECT_EQ(run->Rig().Nand(kSockets - 2).Counters().programs, 0u);
    for (unsigned socket : {1u, 3u, 4u}) EXPECT_TRUE(run->Result().sockets[socket - 1].passed) << socket;
    // The served sockets hold logical block 3 at its own number.
    EXPECT_EQ(run->Rig().Nand(kSockets - 3).RawPage(3, 5), run->Image().Page(3, 5));
  }
}

// The bad ranges are one block too long for the pool. 100:116 is 17 blocks against 16 allowed;
// 16:95 is 80 and 16:143 is 128, each with one block left unreplaced. In the first row a single
// bad block is enough, because it is the table's own.
INSTANTIATE_TEST_SUITE_P(
    Ids, Unserved,
    ::testing::Values(UnservedCase{"Murovay218TableBlock", 218, "", "[4095]", "BBT block is bad block on DUT2"},
                      UnservedCase{"Murovay218ShortPool", 218, R"(, "BB: max allowed": 80)", "[\"16:95\"]",
                                   "Not enough reserved blocks on Skt2: 1 bad blocks unreplaced"},
                      UnservedCase{"BootRom225Pool", 225, kRba, "[\"100:116\"]",
                                   "Found too many bad blocks: 17, on DUT2, max allowed is 16"},
                      UnservedCase{"Monahans108Pool", 108, kMon, "[\"100:116\"]",
                                   "Found too many bad blocks: 17, on DUT2, max allowed is 16"},
                      UnservedCase{"Bcm193ShortPool", 193, R"(, "BB: max allowed": 128)", "[\"16:143\"]",
                                   "Not enough reserved blocks on Skt2: 1 bad blocks unreplaced"}),
    [](const ::testing::TestParamInfo<UnservedCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace nandjob_test
