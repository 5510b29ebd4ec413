/*
 * Checks the simulated host through the calls a programming module makes on it: settings, sector
 * maps, socket states, mis-compare reports, memory, the image and its stream. Tests typically set
 * up a behaviour or fault, make the calls, then read what the host noted in Problems(), Errors(),
 * MemViolations() or Calls(). Socket calls go over the platform bus to the installed SimBoard, so
 * their effect is read from the board's DUT_CTRL. A stream seek puts a preload into the board's
 * block RAM, and StreamRead carries on behind it. Injected faults that count calls count from
 * where they are set, so the order of statements matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/bus.h"
#include "sim/board/SimBoard.h"
#include "sim/board/board_map.h"
#include "sim/host/SimHost.h"

using sim::SimHost;

namespace {

// A host with a board behind it, so the socket calls reach DUT_CTRL.
class Host : public ::testing::Test {
 protected:
  // Starts with all four sockets active, the state from which the socket and mis-compare tests
  // switch them off.
  Host() : installed(board) { board.ActiveMaskSet(0xF); }
  // The active bits are the top four of the 16-bit register, so 0xE100 gives 0xE: DUT 0 off, the
  // others on.
  uint8_t ActiveMask() { return uint8_t(platform::BusRead16(sim::map::kDutCtrl) >> 12); }

  // Declaration order matters: the board must exist before it is installed, and since members are
  // destroyed in reverse, it is uninstalled before it goes away.
  sim::SimBoard board;
  sim::SimBoard::Scoped installed;
  SimHost host;
};

// Test bytes that depend on the position. The i >> 8 term shifts the pattern every 256 bytes, so
// data copied from a wrong offset does not match by accident: byte 0 is 0, byte 256 is 1.
std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + (i >> 8));
  return v;
}

}  // namespace

// A failed lookup returns false and writes nothing, so a caller's preset default survives. Each
// value has a kind, and asking for a text as a number, or the reverse, fails like a missing name.
TEST_F(Host, SettingsAbsentOrOfTheOtherKindLeaveTheDestinationUntouched) {
  host.SettingSet("Bad block handling type", 1u);
  host.SettingSet("Partition file", std::string("parts.txt"));

  // A marker no setting holds, so any write by a failed lookup would show.
  uint32_t v = 0xDEADBEEF;
  EXPECT_TRUE(host.SFValueGet("Bad block handling type", &v));
  EXPECT_EQ(v, 1u);
  v = 0xDEADBEEF;
  EXPECT_FALSE(host.SFValueGet("Spare area", &v));
  EXPECT_FALSE(host.SFValueGet("Partition file", &v));
  EXPECT_EQ(v, 0xDEADBEEFu);

  const char* text = "untouched";
  EXPECT_FALSE(host.SFStringGet("Bad block handling type", &text));
  EXPECT_STREQ(text, "untouched");
  EXPECT_TRUE(host.SFStringGet("Partition file", &text));
  EXPECT_STREQ(text, "parts.txt");
  // Adding a setting must not move the stored texts, since callers keep the pointer they were
  // given.
  host.SettingSet("Other", 2u);  // the text stays valid while its setting does
  EXPECT_STREQ(text, "parts.txt");

  host.SettingErase("Bad block handling type");
  EXPECT_FALSE(host.SFValueGet("Bad block handling type", &v));
  // Failed lookups are logged as well, with the name that was asked for.
  EXPECT_EQ(host.Calls("SFValueGet").back().text, "Bad block handling type");
}

// All sectors start out selected. SectorSelectSet only stages a change; SectorMapCommit applies
// the staged changes in call order, so for block 10 the later 1 wins over the earlier 0.
TEST_F(Host, SectorSelectionTakesEffectOnCommit) {
  EXPECT_TRUE(host.SectorSelectedGet(SECTOR_MAP_ERASE, 0));
  EXPECT_TRUE(host.SectorSelectedGet(SECTOR_MAP_PROG, 4095));
  host.SectorSelectSet(SECTOR_MAP_PROG, 10, 0);
  host.SectorSelectSet(SECTOR_MAP_PROG, 10, 1);
  host.SectorSelectSet(SECTOR_MAP_PROG, 11, 0);
  EXPECT_TRUE(host.SectorSelectedGet(SECTOR_MAP_PROG, 11)) << "staged only";
  host.SectorMapCommit();
  EXPECT_TRUE(host.SectorSelectedGet(SECTOR_MAP_PROG, 10)) << "changes apply in order";
  EXPECT_FALSE(host.SectorSelectedGet(SECTOR_MAP_PROG, 11));
  EXPECT_TRUE(host.SectorSelectedGet(SECTOR_MAP_ERASE, 11)) << "maps are separate";
  // The change that was overridden is still in the record, so three and not two.
  EXPECT_EQ(host.SectorChanges().size(), 3u);
  EXPECT_EQ(host.SectorCommitCount(), 1u);

  // Block 4095 is the last one. A query past it answers false and is noted as a problem, as is the
  // change to map 2 below, which makes two.
  EXPECT_FALSE(host.SectorSelectedGet(SECTOR_MAP_PROG, 4096));
  host.SectorSelectSet(2, 0, 0);
  EXPECT_EQ(host.Problems().size(), 2u);
}

// A loop over blocks that nothing bounded ends at the bound, once, with a
// host error and a problem, instead of running towards 2^32.
TEST_F(Host, SectorMapCallsPastTheBoundEndTheCall) {
  // Selections and queries share one count: the ten calls in the loop are within the bound, and
  // the query after them is the eleventh.
  host.SectorCallBoundSet(10);
  for (uint32_t b = 0; b < 10; ++b) host.SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  EXPECT_TRUE(host.Problems().empty());
  try {
    host.SectorSelectedGet(SECTOR_MAP_PROG, 0);
    // Reached only if the query returned normally, which would otherwise pass unnoticed.
    ADD_FAILURE() << "no host error past the bound";
  } catch (const sim::HostError& e) {
    EXPECT_EQ(e.code, sim::SimHost::kSectorBoundErrorCode);
    EXPECT_NE(e.text.find("passes the bound"), std::string::npos) << e.text;
  }
  ASSERT_EQ(host.Problems().size(), 1u);
  host.SectorSelectSet(SECTOR_MAP_PROG, 0, 1);  // the unwinding's own calls pass
  EXPECT_EQ(host.Problems().size(), 1u);
  // Ten in the loop, the one that threw and the one after it: the throwing call is counted too.
  EXPECT_EQ(host.SectorCallCount(), 12u);
}

TEST_F(Host, SocketStateDrivesTheActiveBitsOfDutControl) {
  struct Case {
    uint16_t socket;
    uint8_t dutBit;
  };
  // Sockets count from 1 and run against the bit order: socket 1 is bit 3 (0x8) and socket 4 is
  // bit 0 (0x1).
  for (const Case c : {Case{1, 0x8}, Case{2, 0x4}, Case{3, 0x2}, Case{4, 0x1}}) {
    host.SocketStateSet(SOCKET_OFF, c.socket);
    EXPECT_EQ(ActiveMask(), 0xF & ~c.dutBit) << "socket " << c.socket;
    EXPECT_EQ(host.SocketStateGet(c.socket), uint32_t(SOCKET_OFF));
    host.SocketStateSet(SOCKET_ACTIVE, c.socket);
    EXPECT_EQ(ActiveMask(), 0xF);
    EXPECT_EQ(host.SocketStateGet(c.socket), uint32_t(SOCKET_ACTIVE));
  }
  // Other bits of the register survive.
  platform::BusWrite16(sim::map::kDutCtrl, 0xF100);
  // Socket 4 is DUT 0, whose active bit is 0x1000: 0xF100 becomes 0xE100 and the 0x0100 stays.
  host.SocketStateSet(SOCKET_OFF, 4);
  EXPECT_EQ(platform::BusRead16(sim::map::kDutCtrl), 0xE100);

  // Sockets run from 1 to 4, and 2 is no known state. All three calls must leave the register
  // alone and add one problem each.
  host.SocketStateSet(SOCKET_OFF, 0);
  host.SocketStateSet(SOCKET_OFF, 5);
  host.SocketStateSet(2, 1);
  EXPECT_EQ(platform::BusRead16(sim::map::kDutCtrl), 0xE100);
  EXPECT_EQ(host.Problems().size(), 3u);
}

// The answer tells the module whether to go on (1) or to end (0). The low half of the mask names
// sockets that mismatched and the high half those that timed out, so 0x20 is DUT 1, the same
// socket as 0x2.
TEST_F(Host, MisComparePolicies) {
  using P = SimHost::MisComparePolicy;
  struct Step {
    uint8_t mask;
    uint32_t answer;
    uint8_t activeAfter;
  };
  struct Case {
    const char* name;
    P policy;
    std::vector<Step> steps;
  };
  // Under the switch-off policy the active mask goes from 0xF to 0xE, stays there when DUT 0 is
  // reported again, drops to 0xC with the timeout of DUT 1, and reaches 0 with 0xC. The answer
  // turns 0 only there, as no socket is left. The other two policies leave the mask alone.
  const Case cases[] = {
      {"switch off", P::kSwitchOffFailed, {{0x1, 1, 0xE}, {0x1, 1, 0xE}, {0x20, 1, 0xC}, {0xC, 0, 0x0}}},
      {"continue", P::kContinue, {{0x1, 1, 0xF}, {0xF, 1, 0xF}}},
      {"stop", P::kStop, {{0x2, 0, 0xF}}},
  };
  for (const Case& c : cases) {
    SimHost h;
    // Each case has its own host but they share the board, so the sockets the previous case
    // switched off must come back.
    board.ActiveMaskSet(0xF);
    h.MisComparePolicySet(c.policy);
    for (const Step& s : c.steps) {
      EXPECT_EQ(h.MisCompareReport(AlgorithmTypes::PROGRAM, s.mask, 0x5003, 7), s.answer) << c.name;
      EXPECT_EQ(ActiveMask(), s.activeAfter) << c.name << " mask " << int(s.mask);
    }
    const auto r = h.MisCompares();
    // Every report is recorded whatever the policy answers; fatal, because the first record is
    // indexed next.
    ASSERT_EQ(r.size(), c.steps.size());
    EXPECT_EQ(r[0].op, uint32_t(AlgorithmTypes::PROGRAM));
    EXPECT_EQ(r[0].mask, c.steps[0].mask);
    EXPECT_EQ(r[0].address, 0x5003u);
    EXPECT_EQ(r[0].data, 7u);
  }
}

// Reports no module should make: the host notes them, answers as usual.
TEST_F(Host, ReportsNamingNoSocketOrOneAlreadyOffOrNoOperationAreProblems) {
  struct Case {
    const char* name;
    uint32_t op;
    uint8_t mask;
    uint8_t activeBefore;
    const char* problem;  // null: none
  };
  // A socket is off when its bit is missing from activeBefore. Mask 0x3 with 0xE active names DUT
  // 0, which is off, along with DUT 1, which is not, and that is enough for a problem. Mask 0x40
  // is the timeout bit of DUT 2, the one missing from 0xB.
  const Case cases[] = {
      {"a failed active socket", AlgorithmTypes::PROGRAM, 0x2, 0xF, nullptr},
      {"a timeout of an active socket", AlgorithmTypes::VERIFY, 0x10, 0xF, nullptr},
      {"the bad-block check", AlgorithmTypes::BAD_BLOCK_CHECK, 0xF, 0xF, nullptr},
      {"empty mask", AlgorithmTypes::READ, 0x0, 0xF, "MisCompareReport: empty DUT mask (operation 6, address 9)"},
      {"a socket already off", AlgorithmTypes::PROGRAM, 0x3, 0xE,
       "MisCompareReport: DUT mask 0x3 names socket(s) already off (operation 3, address 9)"},
      {"a timeout of a socket already off", AlgorithmTypes::ERASE, 0x40, 0xB,
       "DUT mask 0x40 names socket(s) already off"},
      {"an operation code outside the set", 4, 0x1, 0xF, "MisCompareReport: unknown operation 4 at address 9"},
      {"no operation", AlgorithmTypes::NO_OP, 0x1, 0xF, "MisCompareReport: unknown operation 25 at address 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimHost h;
    board.ActiveMaskSet(c.activeBefore);
    // With this policy the answer is 1 and no socket is switched off, so the notes are the one
    // thing that varies between the cases.
    h.MisComparePolicySet(SimHost::MisComparePolicy::kContinue);
    // The cast lets the table pass codes that are not in the enumeration, such as 4.
    EXPECT_EQ(h.MisCompareReport(AlgorithmTypes::DEV_OP_E(c.op), c.mask, 9, 0), 1u);
    ASSERT_EQ(h.MisCompares().size(), 1u) << "recorded all the same";
    if (c.problem == nullptr) {
      EXPECT_TRUE(h.Problems().empty()) << h.Problems().front();
    } else {
      ASSERT_EQ(h.Problems().size(), 1u);
      // A substring search, so a table entry may leave out the start or the end of the message.
      EXPECT_NE(h.Problems()[0].find(c.problem), std::string::npos) << h.Problems()[0];
    }
  }
}

TEST_F(Host, MemoryLeaksBadFreesAndExhaustion) {
  void* a = host.MemAlloc(100);
  // A request for 0 bytes still gives a real block that has to be freed: it adds one to the live
  // count and nothing to the live bytes.
  void* b = host.MemAlloc(0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(host.MemLiveCount(), 2u);
  EXPECT_EQ(host.MemLiveBytes(), 100u);
  host.MemFree(a);
  // A bad free is noted and otherwise ignored, so the test can go on. The second free of a, the
  // address of a local and the null pointer make the three violations counted below.
  host.MemFree(a);
  int local = 0;
  host.MemFree(&local);
  host.MemFree(nullptr);
  EXPECT_EQ(host.MemLiveCount(), 1u) << "b leaks";
  const auto v = host.MemViolations();
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0], "MemFree of a block freed before");
  EXPECT_EQ(v[1], "MemFree of memory MemAlloc did not give");
  host.MemFree(b);

  // A second free after the next allocation still names the old block and
  // leaves the new one alone.
  void* c = host.MemAlloc(100);
  host.MemFree(c);
  void* d = host.MemAlloc(100);
  // The address of a freed block is not handed out again at once; if it were, the stale free of c
  // below would release d.
  EXPECT_NE(d, c);
  host.MemFree(c);
  EXPECT_EQ(host.MemLiveCount(), 1u);
  EXPECT_EQ(host.MemViolations().back(), "MemFree of a block freed before");
  host.MemFree(d);

  // Counted from here: the second allocation fails once and the third works again. MemFailAfter(1)
  // below differs in that every allocation after the first fails until it is cleared.
  host.MemFailNth(2);
  void* p1 = host.MemAlloc(8);
  EXPECT_NE(p1, nullptr);
  EXPECT_EQ(host.MemAlloc(8), nullptr);
  void* p3 = host.MemAlloc(8);
  EXPECT_NE(p3, nullptr);
  host.MemFailClear();
  host.MemFailAfter(1);
  void* q1 = host.MemAlloc(8);
  EXPECT_NE(q1, nullptr);
  EXPECT_EQ(host.MemAlloc(8), nullptr);
  EXPECT_EQ(host.MemAlloc(8), nullptr);
  for (void* p : {p1, p3, q1}) host.MemFree(p);
  EXPECT_EQ(host.MemLiveCount(), 0u);
  host.MemFailClear();

  // A capacity counts the live blocks: freeing makes room again.
  host.MemCapacitySet(1000);
  void* big = host.MemAlloc(600);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(host.MemAlloc(401), nullptr);
  void* rest = host.MemAlloc(400);
  ASSERT_NE(rest, nullptr);
  host.MemFree(big);
  void* again = host.MemAlloc(600);
  EXPECT_NE(again, nullptr);
  for (void* p : {rest, again}) host.MemFree(p);
  EXPECT_EQ(host.MemLiveCount(), 0u);
}

// The work space has exactly the size set for the job, and repeated calls hand out the same buffer
// with its contents kept.
TEST_F(Host, WorkSpaceOfTheJobsSizeKeptForTheJobAndNotZeroed) {
  void* work = nullptr;
  EXPECT_EQ(host.WorkBufGet(&work), SimHost::kWorkBufBytes);
  ASSERT_NE(work, nullptr);

  constexpr uint32_t kLarge = 23u << 20;
  host.WorkSpaceSet(kLarge);
  EXPECT_EQ(host.WorkSpaceSize(), kLarge);
  ASSERT_EQ(host.WorkBufGet(&work), kLarge);
  uint8_t* w = static_cast<uint8_t*>(work);
  // The buffer arrives filled with something other than 0, so a module that counts on cleared
  // memory fails here and not later on real equipment.
  EXPECT_NE(w[0], 0);
  EXPECT_NE(w[kLarge - 1], 0);
  // Writing to the very last byte shows that the whole size is really there; reading it after the
  // second call shows that the buffer was not filled anew.
  w[kLarge - 1] = 0x12;
  void* same = nullptr;
  EXPECT_EQ(host.WorkBufGet(&same), kLarge);
  EXPECT_EQ(same, work);
  EXPECT_EQ(w[kLarge - 1], 0x12);

  // One byte short of four sockets' four 2,112-byte pages: the too-small case.
  host.WorkSpaceSet(33791);
  // The size is passed on as it was set, with no rounding up, or the shortage this case is for
  // would disappear.
  EXPECT_EQ(host.WorkBufGet(&work), 33791u);
  host.WorkSpaceSet(0);
  // No work space at all means size 0 and a null pointer, and the host does not count it as a
  // problem.
  EXPECT_EQ(host.WorkBufGet(&work), 0u);
  EXPECT_EQ(work, nullptr);
  EXPECT_TRUE(host.Problems().empty());
}

TEST_F(Host, ImageCopiesAndShortCounts) {
  const auto img = Pattern(3 * SimHost::kPageBytes);
  host.ImageSet(img);
  EXPECT_STREQ(host.JobInfoStringGet(JOBINFO_IMAGE_SIZE), "6336");

  std::vector<uint8_t> buf(SimHost::kPageBytes, 0);
  void* dst = buf.data();
  // The arguments are the offset in the image, the destination and the length, so this copies the
  // second of the three pages.
  EXPECT_EQ(host.ImageBufGet(SimHost::kPageBytes, &dst, SimHost::kPageBytes), SimHost::kPageBytes);
  EXPECT_EQ(0, std::memcmp(buf.data(), img.data() + SimHost::kPageBytes, buf.size()));
  // The image has 6,336 bytes, so 336 remain from offset 6,000. Starting past the end gives 0 and
  // not an error.
  EXPECT_EQ(host.ImageBufGet(6000, &dst, 1000), 336u) << "short at the image end";
  EXPECT_EQ(host.ImageBufGet(7000, &dst, 10), 0u);

  // The second copy from here on delivers 5 bytes although 100 are there; the ones before and
  // after it are complete.
  host.ImageBufShortNth(2, 5);
  EXPECT_EQ(host.ImageBufGet(0, &dst, 100), 100u);
  EXPECT_EQ(host.ImageBufGet(0, &dst, 100), 5u);
  EXPECT_EQ(host.ImageBufGet(0, &dst, 100), 100u);

  void* none = nullptr;
  // A null destination copies nothing and, unlike a read past the end, is noted as a problem.
  EXPECT_EQ(host.ImageBufGet(0, &none, 100), 0u);
  EXPECT_EQ(host.Problems().size(), 1u);

  const std::string path = ::testing::TempDir() + "simhost_image.bin";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // Only the first page goes into the file, so the size has to change from 6336 to 2112 if the
  // file really replaced the image.
  std::fwrite(img.data(), 1, SimHost::kPageBytes, f);
  std::fclose(f);
  ASSERT_TRUE(host.ImageLoadFile(path));
  EXPECT_EQ(host.Image().size(), SimHost::kPageBytes);
  EXPECT_STREQ(host.JobInfoStringGet(JOBINFO_IMAGE_SIZE), "2112");
  std::remove(path.c_str());
  // The file is gone by now, and a load that cannot open it reports false.
  EXPECT_FALSE(host.ImageLoadFile(path));
}

// An image read through a function serves every image call as a held one does.
TEST_F(Host, ImageFromAReaderServesCopiesStreamAndSize) {
  const uint64_t size = 600ull << 20;  // larger than a test would hold
  std::vector<uint64_t> asked;
  // Makes each byte from its absolute offset, so the test can work out any expected byte without
  // holding 600 MB. The shift by 20 tells one megabyte from the next. The offsets asked for are
  // kept, to check when the reader is called.
  host.ImageSourceSet(size, [&asked](uint64_t off, uint8_t* dst, uint32_t n) {
    asked.push_back(off);
    for (uint32_t k = 0; k < n; ++k) dst[k] = uint8_t((off + k) * 5 + ((off + k) >> 20));
  });
  EXPECT_STREQ(host.JobInfoStringGet(JOBINFO_IMAGE_SIZE), "629145600");
  auto expected = [](uint64_t at) { return uint8_t(at * 5 + (at >> 20)); };

  std::vector<uint8_t> buf(64, 0);
  void* dst = buf.data();
  EXPECT_EQ(host.ImageBufGet(uint32_t(size - 10), &dst, 64), 10u) << "short at the image end";
  EXPECT_EQ(buf[9], expected(size - 1));
  EXPECT_EQ(host.ImageBufGet(uint32_t(size), &dst, 64), 0u);
  // The copy that began at the image end returned 0 without calling the reader, which leaves one
  // request.
  EXPECT_EQ(asked.size(), 1u) << "nothing read past the end";

  // A seek takes the preload first and the stream goes on behind it. Starting a preload plus 100
  // bytes before the end therefore leaves exactly 100 bytes to stream.
  uint64_t pos = size - SimHost::kPreloadBytes - 100, aux = 0;
  uint32_t status[2];
  ASSERT_TRUE(host.MassStorageCtl(MSCTL_SEEK, status, &pos, &aux));
  uint8_t chunk[512];
  EXPECT_EQ(host.StreamRead(chunk, sizeof chunk), 100u) << "the stream ends with the image";
  EXPECT_EQ(chunk[0], expected(size - 100));
  EXPECT_EQ(chunk[99], expected(size - 1));

  // A held image takes the place of the reader, for the size as well as for the copies.
  host.ImageSet(Pattern(10));
  EXPECT_STREQ(host.JobInfoStringGet(JOBINFO_IMAGE_SIZE), "10");
  EXPECT_EQ(host.ImageBufGet(0, &dst, 64), 10u);
  EXPECT_EQ(buf[3], Pattern(10)[3]);
}

// Job settings read back as set, and the fixed register addresses agree with the board map. An
// unknown id answers 0 and leaves a problem.
TEST_F(Host, JobRegistersAndFixedAnswers) {
  EXPECT_EQ(host.JobTypeGet(), 1u);
  EXPECT_EQ(host.JobInfoGet()->host_op, uint32_t(HOST_OP_NONE));
  host.HostOpSet(HOST_OP_VERIFY);
  host.JobTypeSet(2);
  EXPECT_EQ(host.JobInfoGet()->host_op, uint32_t(HOST_OP_VERIFY));
  EXPECT_EQ(host.JobTypeGet(), 2u);
  host.JobInfoStringSet(JOBINFO_TEXT19, "lot 7");
  EXPECT_STREQ(host.JobInfoStringGet(JOBINFO_TEXT19), "lot 7");
  EXPECT_EQ(host.HWFeatureGet(HWFEATURE_BYTE_SWAP), 0u);
  host.HWFeatureSet(HWFEATURE_BYTE_SWAP, 1);
  EXPECT_EQ(host.HWFeatureGet(HWFEATURE_BYTE_SWAP), 1u);

  struct Reg {
    HW_REG_E id;
    uint32_t addr;
  };
  for (const Reg r : {Reg{HWREG_DUT0_WDATA, sim::map::DutWData(0)}, Reg{HWREG_DUT3_WDATA, sim::map::DutWData(3)},
                      Reg{HWREG_NAND_CTRL, sim::map::kNandCtrl}, Reg{HWREG_MODE, sim::map::kMode},
                      Reg{HWREG_DUT_CTRL, sim::map::kDutCtrl}, Reg{HWREG_DUT_DATA_SEL, sim::map::kDutDataSel},
                      Reg{HWREG_OSC_CTRL, sim::map::kOscCtrl}, Reg{HWREG_LEGACY_CFG, sim::map::kLegacyCfg},
                      Reg{HWREG_FPGA_VER, sim::map::kFpgaVer}, Reg{HWREG_DUT0_RDATA, sim::map::DutRData(0)},
                      Reg{HWREG_DUT3_RDATA, sim::map::DutRData(3)}, Reg{HWREG_OSC_FREQ, sim::map::kOscFreq},
                      Reg{HWREG_ADDR_CFG, sim::map::kAddrCfg}})
    EXPECT_EQ(host.HWRegGet(r.id), r.addr) << "id " << r.id;
  EXPECT_EQ(host.HWRegGet(HW_REG_E(10)), 0u);
  EXPECT_EQ(host.HWFeatureGet(7), 0u);
  // Exactly two, so none of the valid lookups above was taken for unknown.
  ASSERT_EQ(host.Problems().size(), 2u);
  EXPECT_EQ(host.Problems()[0], "HWRegGet: unknown register id 10");
  EXPECT_EQ(host.Problems()[1], "HWFeatureGet: unknown feature id 7");

  EXPECT_EQ(host.GangSktBaseAddrGet(), sim::map::kGangPort);
  EXPECT_EQ(host.SingleSktBaseAddrGet(), sim::map::kSingleSktPort);
  EXPECT_EQ(host.CompareValueRegGet(), sim::map::kCompareValue);
  EXPECT_EQ(host.CompareMaskRegGet(), sim::map::kCompareMask);
  EXPECT_EQ(host.DevBaseAddrGet(), sim::map::kDevBase);
}

TEST_F(Host, ErrorThrowRecordsAndThrows) {
  try {
    host.ErrorThrow(TC_JOB_SETUP, 123, "stdnand", "Missing parameter: x");
    // ErrorThrow must not return, because the code that calls it does not expect to go on.
    FAIL() << "ErrorThrow returned";
  } catch (const sim::HostError& e) {
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.line, 123);
    EXPECT_EQ(e.file, "stdnand");
    EXPECT_EQ(e.text, "Missing parameter: x");
    EXPECT_STREQ(e.what(), "host error 553 at stdnand line 123: Missing parameter: x");
  }
  // Null names and texts are accepted; the record then holds an empty text.
  EXPECT_THROW(host.ErrorThrow(TC_ARG_RANGE, 9, nullptr, nullptr), sim::HostError);
  // Errors stay on record after they are caught, in the order they were thrown.
  const auto errs = host.Errors();
  ASSERT_EQ(errs.size(), 2u);
  EXPECT_EQ(errs[1].code, 39u);
  EXPECT_EQ(errs[1].text, "");
}

TEST_F(Host, AbortAndOrderedCallLogWithHooks) {
  // Two checks pass, then every further check asks for the abort until AbortClear: the request
  // stays on and is not answered just once.
  host.AbortAfter(2);
  EXPECT_EQ(host.AbortCheck(), 0u);
  EXPECT_EQ(host.AbortCheck(), 0u);
  EXPECT_NE(host.AbortCheck(), 0u);
  EXPECT_NE(host.AbortCheck(), 0u);
  host.AbortClear();
  EXPECT_EQ(host.AbortCheck(), 0u);

  std::vector<uint32_t> vcc, pins;
  host.VccHookSet([&](uint16_t level, uint32_t) { vcc.push_back(level); });
  // Packs both values into one number, the pin above the low 8 bits: pin 12 at level 1 is 12 * 256
  // + 1 = 3073.
  host.PinLevelHookSet([&](uint32_t pin, uint32_t level) { pins.push_back(pin << 8 | level); });
  // Empties the log after the abort checks, so that the names compared below start with VccSet.
  host.CallsClear();
  host.VccSet(180, 0);
  host.VihSet(180, 0);
  host.VppSet(0, 1);
  host.PinLevelSet(12, 1, 0, 0);
  host.PowerUpDoneSet(1);
  host.DelayMs(10);
  // One entry, although VihSet was given the same 180: the hook belongs to VccSet alone.
  EXPECT_EQ(vcc, (std::vector<uint32_t>{180}));
  EXPECT_EQ(pins, (std::vector<uint32_t>{12u << 8 | 1}));
  const auto calls = host.Calls();
  std::vector<std::string> names;
  for (const auto& c : calls) names.push_back(c.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"VccSet", "VihSet", "VppSet", "PinLevelSet", "PowerUpDoneSet", "DelayMs"}));
  // Arguments are kept in call order: the level 0, then the 1.
  EXPECT_EQ(calls[2].args, (std::vector<uint64_t>{0, 1}));
  EXPECT_EQ(calls[3].args, (std::vector<uint64_t>{12, 1, 0, 0}));
}

// Follows the image stream through its states: a query before any seek, a seek that preloads the
// block RAM, reads behind the preload, an end, then the image end, refused requests and injected
// faults. The steps build on each other, because the cursor and the preload position live in the
// host.
TEST_F(Host, ImageStreamContract) {
  // Only the streamed FPGAs have the block RAM.
  sim::BoardConfig cfg;
  cfg.fpgaVersion = 0xF117;
  cfg.fpgaRevision = 1;
  sim::SimBoard rg(cfg);
  // Takes the place of the fixture's board for this test, so that the bus copies below reach the
  // streamed board's RAM.
  sim::SimBoard::Scoped rgInstalled(rg);
  const auto img = Pattern(12 * SimHost::kPageBytes);
  host.ImageSet(img);
  rg.ImageStreamSet(&host);
  // Starts at values the query must overwrite, so a query that left them alone would fail.
  uint32_t st[2] = {9, 9};
  uint64_t pos = 0, aux = 1;

  ASSERT_TRUE(host.MassStorageCtl(MSCTL_QUERY, st, &pos, &aux));
  EXPECT_EQ(st[0], 0u);
  EXPECT_EQ(st[1], 1u);
  EXPECT_EQ(pos, SimHost::kNoPreload) << "nothing preloaded yet: forces a seek";

  uint32_t in[2] = {0, 1};
  uint64_t p = 3 * SimHost::kPageBytes;
  ASSERT_TRUE(host.MassStorageCtl(MSCTL_SEEK, in, &p, nullptr));
  std::vector<uint8_t> ram(SimHost::kPreloadBytes);
  // The preload appears in the block RAM at offset 0x18000 from the FPGA base, and the cursor
  // stands right behind it in the image.
  platform::BusCopyFromBoard(ram.data(), sim::map::kFpgaBase + 0x18000, ram.size());
  EXPECT_EQ(0, std::memcmp(ram.data(), img.data() + p, ram.size()));
  EXPECT_EQ(host.StreamCursor(), p + SimHost::kPreloadBytes);
  ASSERT_TRUE(host.MassStorageCtl(MSCTL_QUERY, st, &pos, &aux));
  EXPECT_EQ(pos, p);

  uint8_t chunk[512];
  ASSERT_EQ(host.StreamRead(chunk, sizeof chunk), 512u);
  // The stream continues after the preload and does not repeat it.
  EXPECT_EQ(0, std::memcmp(chunk, img.data() + p + SimHost::kPreloadBytes, sizeof chunk));

  uint64_t end = p + SimHost::kPreloadBytes + 512;
  ASSERT_TRUE(host.MassStorageCtl(MSCTL_END, in, &end, nullptr));
  EXPECT_EQ(host.StreamEnds(), (std::vector<uint64_t>{end}));
  // Ending the stream also discards the preload position, so a query answers as it did before the
  // first seek.
  ASSERT_TRUE(host.MassStorageCtl(MSCTL_QUERY, st, &pos, &aux));
  EXPECT_EQ(pos, SimHost::kNoPreload);

  // Near the end: the preload is padded with erased bytes and the stream
  // delivers short.
  p = img.size() - 100;
  ASSERT_TRUE(host.MassStorageCtl(MSCTL_SEEK, in, &p, nullptr));
  platform::BusCopyFromBoard(ram.data(), sim::map::kFpgaBase + 0x18000, ram.size());
  EXPECT_EQ(0, std::memcmp(ram.data(), img.data() + p, 100));
  EXPECT_EQ(ram[100], 0xFF);
  EXPECT_EQ(ram.back(), 0xFF);
  EXPECT_EQ(host.StreamRead(chunk, sizeof chunk), 0u);

  // A start beyond the image is refused, unlike one near its end, which is padded. An unknown
  // control code is refused as well.
  p = img.size() + 1;
  EXPECT_FALSE(host.MassStorageCtl(MSCTL_SEEK, in, &p, nullptr));
  EXPECT_FALSE(host.MassStorageCtl(99, in, &p, nullptr));

  // A host that holds more than the image (the part's whole image) streams
  // erased bytes past it; ImageBufGet and the image size keep to the image.
  host.ImageHeldSet(img.size() + 3 * SimHost::kPreloadBytes);
  p = img.size() - 100;
  ASSERT_TRUE(host.MassStorageCtl(MSCTL_SEEK, in, &p, nullptr));
  platform::BusCopyFromBoard(ram.data(), sim::map::kFpgaBase + 0x18000, ram.size());
  EXPECT_EQ(0, std::memcmp(ram.data(), img.data() + p, 100));
  EXPECT_TRUE(std::all_of(ram.begin() + 100, ram.end(), [](uint8_t b) { return b == 0xFF; }));
  ASSERT_EQ(host.StreamRead(chunk, sizeof chunk), 512u);
  EXPECT_TRUE(std::all_of(chunk, chunk + sizeof chunk, [](uint8_t b) { return b == 0xFF; }));
  // One byte past the held size is refused, the same rule as before at the new limit.
  p = img.size() + 3 * SimHost::kPreloadBytes + 1;
  EXPECT_FALSE(host.MassStorageCtl(MSCTL_SEEK, in, &p, nullptr));
  std::vector<uint8_t> got(100);
  void* dst = got.data();
  EXPECT_EQ(host.ImageBufGet(static_cast<uint32_t>(img.size() - 10), &dst, 100), 10u);
  EXPECT_EQ(std::string(host.JobInfoStringGet(JOBINFO_IMAGE_SIZE)), std::to_string(img.size()));
  // Zero drops the larger size, so the image end counts again.
  host.ImageHeldSet(0);

  // The injected status replaces what a query reports: st[1] was 1 at the first query and is now
  // 0.
  host.StreamStatusInject(0, 0);
  ASSERT_TRUE(host.MassStorageCtl(MSCTL_QUERY, st, &pos, &aux));
  EXPECT_EQ(st[1], 0u);
  // Makes valid seeks fail too, here one to offset 0; the same seek works once the injection is
  // cleared.
  host.StreamSeekFailInject(true);
  p = 0;
  EXPECT_FALSE(host.MassStorageCtl(MSCTL_SEEK, in, &p, nullptr));
  host.StreamInjectClear();
  EXPECT_TRUE(host.MassStorageCtl(MSCTL_SEEK, in, &p, nullptr));
  rg.ImageStreamSet(nullptr);
}
