/*
 * Registers scheme 21 and, in its constructor, derives the zone count from the device's blocks and
 * applies the mark offset setting.
 */
#include "bbm/skip/BBMgr_1000_Logical_Block_Skip.h"

#include "bbm/core/MarkOffsetSetting.h"

BBMgr_1000_Logical_Block_Skip::BBMgr_1000_Logical_Block_Skip(const BB_SCHEME_PARAMS& p)
    : ZonedSkip(p, k1000LogicalBlockSkip) {
  m_zones = static_cast<uint16_t>(k1000LogicalBlockSkip.layout.Zones(m_dev_blocks));
  bbmcore::MarkOffsetFromSetting(*this, 53);
}

BBM_REGISTER_CLASS(21, "BBMgr_1000_Logical_Block_Skip", BBMgr_1000_Logical_Block_Skip)
