#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/bus.h"
#include "sim/rig/Rig.h"

using sim::Rig;
using sim::RigConfig;
using sim::SimNand;

namespace {

RigConfig TwoSockets() {
  RigConfig cfg;
  cfg.populated = 0x5;  // DUTs 0 and 2 = sockets 4 and 2
  cfg.factoryBad[0] = {7, 4095};
  cfg.factoryBad[2] = {1};
  return cfg;
}

}  // namespace

TEST(Rig, InstallsItsBoardForItsLifetime) {
  EXPECT_EQ(sim::SimBoard::Current(), nullptr);
  {
    Rig rig;
    EXPECT_EQ(sim::SimBoard::Current(), &rig.Board());
    EXPECT_EQ(rig.Faults(), "");
  }
  EXPECT_EQ(sim::SimBoard::Current(), nullptr);
}

TEST(Rig, PopulatedSocketsAreActiveAndCarryTheirFactoryMarks) {
  Rig rig(TwoSockets());
  EXPECT_EQ(platform::BusRead16(sim::map::kDutCtrl) >> 12, 0x5);
  EXPECT_EQ(rig.Host().SocketStateGet(4), uint32_t(SOCKET_ACTIVE));
  EXPECT_EQ(rig.Host().SocketStateGet(3), uint32_t(SOCKET_OFF));
  EXPECT_EQ(Rig::DutOfSocket(2), 2u);
  EXPECT_TRUE(rig.Nand(0).FactoryBad(7));
  EXPECT_TRUE(rig.Nand(0).FactoryBad(4095));
  EXPECT_FALSE(rig.Nand(0).FactoryBad(1));
  EXPECT_TRUE(rig.Nand(2).FactoryBad(1));
  EXPECT_FALSE(rig.Nand(1).FactoryBad(7));

  rig.Host().SocketStateSet(SOCKET_OFF, 4);
  EXPECT_EQ(rig.Board().ActiveMask(), 0x4);
}

TEST(Rig, VccPowersThePopulatedPartsWithinTheSupplyRange) {
  Rig rig(TwoSockets());
  for (unsigned dut = 0; dut < 4; ++dut) EXPECT_FALSE(rig.Nand(dut).Powered()) << dut;
  rig.Host().VccSet(180, 0);
  EXPECT_TRUE(rig.Powered());
  EXPECT_TRUE(rig.Nand(0).Powered());
  EXPECT_FALSE(rig.Nand(1).Powered()) << "empty socket";
  EXPECT_TRUE(rig.Nand(2).Powered());
  EXPECT_FALSE(rig.Nand(3).Powered());
  rig.Host().VccSet(0, 0);
  EXPECT_FALSE(rig.Nand(0).Powered());
  EXPECT_EQ(rig.Faults(), "");

  rig.Host().VccSet(330, 1);
  EXPECT_FALSE(rig.Nand(0).Powered());
  EXPECT_NE(rig.Faults().find("VCC 3300 mV outside"), std::string::npos) << rig.Faults();
}

TEST(Rig, Pin12DrivesWriteProtect) {
  Rig rig;
  rig.Host().VccSet(180, 1);
  rig.Host().PinLevelSet(Rig::kWpPin, 0, 0, 0);
  for (unsigned dut = 0; dut < 4; ++dut) EXPECT_EQ(rig.Nand(dut).Status() & SimNand::kStatusNotProtected, 0) << dut;
  rig.Host().PinLevelSet(Rig::kWpPin, 1, 0, 0);
  for (unsigned dut = 0; dut < 4; ++dut) EXPECT_NE(rig.Nand(dut).Status() & SimNand::kStatusNotProtected, 0) << dut;
  rig.Host().PinLevelSet(179, 0, 0, 0);
  EXPECT_NE(rig.Nand(0).Status() & SimNand::kStatusNotProtected, 0);
}

TEST(Rig, StreamLoadsReadTheHostImageFromTheSeekCursor) {
  RigConfig cfg;
  cfg.board = RigConfig::FpgaStreamed();
  Rig rig(cfg);
  std::vector<uint8_t> img(40000);
  for (size_t i = 0; i < img.size(); ++i) img[i] = uint8_t(i * 13 + (i >> 9));
  rig.Host().ImageSet(img);

  uint32_t st[2] = {0, 1};
  uint64_t p = 2112;
  ASSERT_TRUE(rig.Host().MassStorageCtl(MSCTL_SEEK, st, &p, nullptr));
  // Two 512-byte units after the preload, at block-RAM offset 8192.
  platform::BusWrite32(sim::map::kMsBramAddr, 8192u * 2);
  platform::BusWrite32(sim::map::kMsCtrl, 0x20000u | (1u << 24));
  for (int i = 0; i < 100 && (platform::BusRead32(sim::map::kMsCtrl) & 0x400); ++i) {
  }
  const uint8_t* ram = rig.Board().BlockRam();
  EXPECT_EQ(0, std::memcmp(ram, img.data() + p, 8192));
  EXPECT_EQ(0, std::memcmp(ram + 8192, img.data() + p + 8192, 1024));
  EXPECT_EQ(rig.Host().StreamCursor(), p + 8192 + 1024);
  EXPECT_EQ(rig.Faults(), "");
}
