// The device unit's records agree with each other and with the geometry the
// engine and the host derive from them.
#include <gtest/gtest.h>

#include <set>

#include "frame/MCX_MX30UF4G28AB_BGA63.h"

namespace dev = MCX_MX30UF4G28AB_BGA63;

namespace {

TEST(DeviceUnit, RecordsAreConsistent) {
  const DEVPARMS& p = dev::devParms;
  const StdNandParamsPins& n = dev::nandParams;
  const uint32_t blockBytes = n.pages_per_block * (n.main_bytes + n.spare_bytes);
  EXPECT_EQ(p.dev_bytes, n.blocks * blockBytes);
  EXPECT_EQ(p.num_sectors, n.blocks);
  EXPECT_EQ(p.pin_count, dev::kPinCount);
  EXPECT_EQ(dev::devSectors[1].first_byte, (n.blocks - 1) * blockBytes);
  EXPECT_EQ(dev::devSectors[1].last_byte, p.dev_bytes - 1);

  // The strobe pins the engine drives are the balls the pin map connects,
  // and each data line sits on exactly one ball.
  std::multiset<uint32_t> signals;
  for (const DEVPINS& pin : dev::devPins) signals.insert(pin.pin_signal);
  for (uint32_t s : {n.pin_we, n.pin_oe, n.pin_ale, n.pin_cle}) EXPECT_EQ(signals.count(s), 1u) << s;
  for (uint32_t d = PIN_D0; d <= PIN_D7; ++d) EXPECT_EQ(signals.count(d), 1u) << d;
  EXPECT_EQ(signals.count(PIN_NC), dev::kPinCount - 19);
}

TEST(DeviceUnit, OptionWordsDecodeAsThisPartNeeds) {
  const DEVPARMS& p = dev::devParms;
  EXPECT_TRUE(p.reserved1 & DevOpt::R1_BBMARK_OFFSET_GIVEN);
  EXPECT_EQ(p.reserved1 & DevOpt::R1_BBMARK_OFFSET_MASK, 0u);
  EXPECT_EQ(DevOpt::DieCount(p.reserved4), 1u);
  EXPECT_EQ(DevOpt::PollDelayUs(p.reserved3), 0u);
  EXPECT_EQ(DevOpt::ReadyBit(p.reserved2), 0x40);
  // The decoders at other values.
  EXPECT_EQ(DevOpt::PollDelayUs(0x300), 350u);
  EXPECT_EQ(DevOpt::DieCount(0x100), 2u);
  EXPECT_EQ(DevOpt::ReadyBit(DevOpt::R2_READY_BIT_GIVEN | 0x500000), 0x20);
}

}  // namespace
