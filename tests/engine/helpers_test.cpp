// Command, address and socket helpers.
#include <gmock/gmock.h>

#include "engine_fixture.h"

namespace enginetest {
namespace {

using ::testing::ElementsAre;

class HelpersTest : public EngineTest {};

struct AddrCase {
  // The style goes straight into m_AleStyle. With rowOnly the column cycles are left out, so style
  // 0 drops from three cycles to two and style 6 from five to three.
  uint32_t style;
  bool rowOnly;
  uint64_t cycles;
};

class AddressCycleTest : public EngineTest, public ::testing::WithParamInterface<AddrCase> {};

TEST_P(AddressCycleTest, StyleGivesTheNumberOfAddressCycles) {
  MakeAndPowerUp();
  // BlkAddSet is called on its own here, so the test has to select the chips itself.
  nand->m_nand_api_p->PinSet(nand->m_pinCE, PIN_LEVEL_LOW);
  nand->m_AleStyle = GetParam().style;
  uint32_t blocks[4] = {5, 5, 5, 5};
  // Power-up has already sent addresses; only the cycles of the next call may be counted.
  rig->Board().CountersClear();
  // A style without address cycles cannot address the block: never a success.
  EXPECT_EQ(nand->BlkAddSet(0x60, false, 5, blocks, 0, 300, GetParam().rowOnly), GetParam().cycles != 0 ? 0 : 1);
  EXPECT_EQ(rig->Board().Counters().addrCycles, GetParam().cycles);
  // Style 6 is restored and a reset sent because the 0x60 command was left without its confirm;
  // power-down needs parts that listen again.
  nand->m_AleStyle = 6;
  nand->ResetDevice();
  for (unsigned d = 0; d < 4; ++d) part(d).ViolationsClear();  // the part expects its own style
  nand->PowerDown();
}

INSTANTIATE_TEST_SUITE_P(Styles, AddressCycleTest,
                         ::testing::Values(AddrCase{0, false, 3}, AddrCase{0, true, 2}, AddrCase{1, false, 4},
                                           AddrCase{2, true, 2}, AddrCase{6, false, 5}, AddrCase{6, true, 3},
                                           AddrCase{8, false, 0}));

TEST_F(HelpersTest, EachSocketGetsItsOwnBlockInOneCommand) {
  MakeAndPowerUp();
  nand->m_nand_api_p->PinSet(nand->m_pinCE, PIN_LEVEL_LOW);  // as every operation does first
  // One entry per DUT: the same command addresses block 5 on DUT 0 up to block 8 on DUT 3.
  uint32_t blocks[4] = {5, 6, 7, 8};
  const uint8_t page[4] = {0x11, 0x22, 0x33, 0x44};
  ASSERT_EQ(nand->BlkAddSet(0x80, false, 5, blocks, 3, 750, false), 0);
  nand->m_nand_api_p->DataWriteBuff8(page, sizeof page);
  // The program starts only with this confirm command, after the address and data are in.
  nand->m_nand_api_p->CmdWrite(0x10);
  EXPECT_EQ(nand->BusyWait(750, Op::PROGRAM, 0, true), 0);
  for (unsigned d = 0; d < 4; ++d) {
    ASSERT_EQ(part(d).Ops().size(), 1u) << "DUT " << d;
    // A row is block times 64 pages plus the page, so DUT 2 must show 7 * 64 + 3 = 451.
    EXPECT_EQ(part(d).Ops().back().row, (5u + d) * 64 + 3) << "DUT " << d;
    EXPECT_EQ(part(d).RawPage(5 + d, 3)[2], 0x33);
  }
  nand->PowerDown();
}

TEST_F(HelpersTest, BusyWaitWithoutPollsOnlyIssuesTheStatusCommand) {
  MakeAndPowerUp();
  nand->m_nand_api_p->PinSet(nand->m_pinCE, PIN_LEVEL_LOW);
  part(1).CountersClear();
  // A time of 0 means no polling: one command reaches the part, no status is read, and the result
  // is still 0.
  EXPECT_EQ(nand->BusyWait(0, Op::READ, 0, true), 0);
  EXPECT_EQ(part(1).Counters().commands, 1u);
  EXPECT_EQ(part(1).Counters().statusReads, 0u);
  nand->PowerDown();
}

TEST_F(HelpersTest, HostStopStandsWhileSocketsAreOutForLackOfData) {
  MakeAndPowerUp();
  host().MisComparePolicySet(sim::SimHost::MisComparePolicy::kStop);
  // 0x5 keeps DUTs 0 and 2, so DUTs 1 and 3 end up in the off mask as 0xA. The answer 1 says that
  // some socket is still active.
  EXPECT_EQ(nand->SetDutsState(0x5), 1);  // sockets 3 and 1 out
  EXPECT_EQ(nand->m_DutsOffMask, 0xAu);
  Mark();
  // With a real failure the host's stop comes back as 0, even though the engine is holding two
  // other sockets out.
  EXPECT_EQ(nand->MisCompare(Op::PROGRAM, 0x1, 0x5003, 0x55), 0);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].address, 0x5003u);
  // The failure is also stored per DUT, here in entry 0 for mask 0x1.
  EXPECT_EQ(theLM_Phapi.m_sktFail[0].op, Op::PROGRAM);
  EXPECT_EQ(theLM_Phapi.m_sktFail[0].address, 0x5003u);
  // Nothing to report: "go on" only while this engine holds sockets out.
  EXPECT_EQ(nand->MisCompare(Op::PROGRAM, 0, 0, 0), 1);
  EXPECT_EQ(nand->SetDutsState(0xFF), 1);
  // With every socket back in, the same empty report answers 0 instead of 1; the report count
  // below shows that neither empty call reached the host.
  EXPECT_EQ(nand->MisCompare(Op::PROGRAM, 0, 0, 0), 0);
  EXPECT_EQ(Reports().size(), 1u);
  nand->PowerDown();
}

TEST_F(HelpersTest, SetDutsStateRestoresOnlyWhatItSwitchedOff) {
  MakeAndPowerUp();
  host().SocketStateSet(SOCKET_OFF, 4);  // the host's own decision
  // Nobody is left active, which the answer 0 tells the caller.
  EXPECT_EQ(nand->SetDutsState(0), 0);
  EXPECT_EQ(rig->Board().ActiveMask(), 0);
  EXPECT_EQ(nand->SetDutsState(0xFF), 1);
  // 0xFF asks for all sockets, but DUT 0 stays out because the host, not the engine, switched it
  // off: 0xF without bit 0 is 0xE.
  EXPECT_EQ(rig->Board().ActiveMask(), 0xE);
  EXPECT_EQ(nand->m_DutsOffMask, 0u);
  nand->PowerDown();
}

TEST_F(HelpersTest, DutLifeFromTheSchemesPointers) {
  MakeAndInit();
  uint8_t x = 0;
  uint8_t* all[4] = {&x, &x, &x, &x};
  uint8_t* none[4] = {};
  // Data for DUTs 0 and 2 only, which gives the mask 0x5 in per-socket mode.
  uint8_t* some[4] = {&x, nullptr, &x, nullptr};
  EXPECT_EQ(nand->CheckDutlife(BadBlockMgr::DATA_MODE_SHARED, all), 0xFF);
  EXPECT_EQ(nand->CheckDutlife(BadBlockMgr::DATA_MODE_SHARED, none), 0);
  EXPECT_EQ(nand->CheckDutlife(BadBlockMgr::DATA_MODE_PER_SOCKET, all), 0xFF);
  EXPECT_EQ(nand->CheckDutlife(BadBlockMgr::DATA_MODE_PER_SOCKET, none), 0);
  EXPECT_EQ(nand->CheckDutlife(BadBlockMgr::DATA_MODE_PER_SOCKET, some), 0x5);
  // Sockets 3 and 1 are the two DUTs without data. Once they are off, nothing needs to be held
  // out, and the answer changes from 0x5 to 0xFF with the same pointers.
  host().SocketStateSet(SOCKET_OFF, 3);
  host().SocketStateSet(SOCKET_OFF, 1);
  EXPECT_EQ(nand->CheckDutlife(BadBlockMgr::DATA_MODE_PER_SOCKET, some), 0xFF);  // every active socket has data
}

TEST_F(HelpersTest, AddressesAndSocketNumbers) {
  EXPECT_EQ(StdNand::DeviceAddrCompute(5, 3), 0x5003u);
  EXPECT_EQ(StdNand::GetSocketEnumFromWord(4), 4);
  // A number outside the four sockets gives 0 rather than an error.
  EXPECT_EQ(StdNand::GetSocketEnumFromWord(5), 0);
  MakeAndPowerUp();
  // The device has blocks 0 to 4095, so 4096 is the first number that must be refused.
  const auto e = HostErrorOf([&] { nand->IsBlockBad(0, 4096); });
  EXPECT_EQ(e.code, 32u);
  EXPECT_EQ(e.text, "assert failed: nBlockNum<m_DevBlocks");
  EXPECT_EQ(e.file, "..\\stdnand");
  nand->PowerDown();
}

}  // namespace
}  // namespace enginetest
