// Checks the two composites (236 and 279) share at
// scheme level: pages through a window over one block of image bytes, the
// stamped FlashFX header pages, and the release order of the sub-schemes.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "AlgImagePaging.h"
#include "bbm/BadBlockMgr.h"
#include "frame/LM_Phapi.h"
#include "sim/kernel/SimKernel.h"
#include "tests/ffs/ffs_reader.h"

namespace compositetest {

using Pages = std::pair<BadBlockMgr::DATA_MODE_E, std::array<const uint8_t*, 4>>;

// Block `blk`, page `page` through a window whose bytes, `image`, are that block's.
inline ImagePageInfo WindowAt(std::vector<uint8_t>& image, uint32_t blk) {
  ImagePageInfo w{};
  w.beg_data_p = image.data();
  w.end_data_p = image.data() + image.size() - 1;
  w.beg_addr = uint64_t{blk} * 64 * 2112;
  return w;
}
inline Pages PageOf(BadBlockMgr* s, std::vector<uint8_t>& image, uint32_t blk, uint32_t page) {
  ImagePageInfo w = WindowAt(image, blk);
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
  uint8_t* ptr[4] = {};
  s->PageDataGet(blk, page, mode, ptr, w);
  return {mode, {ptr[0], ptr[1], ptr[2], ptr[3]}};
}

// Page 0 of both header blocks from `first` on: on every socket a FlashFX
// header (BMP) page, copy 0 then copy 1, with FF FF 8A 0C 13 0F BB BB at
// spare 0-7; page 1: the image's page of the block itself.
inline void ExpectStampedHeaders(BadBlockMgr* s, std::vector<uint8_t>& image, uint32_t first) {
  static const uint8_t kStamp[8] = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};
  for (uint32_t h : {first, first + 1}) {
    SCOPED_TRACE(h);
    const Pages p0 = PageOf(s, image, h, 0);
    ASSERT_EQ(p0.first, BadBlockMgr::DATA_MODE_PER_SOCKET);
    for (unsigned d = 0; d < 4; ++d) {
      const uint8_t* at = p0.second[d];
      ASSERT_NE(at, nullptr);
      EXPECT_TRUE(std::equal(kStamp, kStamp + 8, at + 2048)) << d;
      const ffstest::Bmp b = ffstest::ReadBmp(std::vector<uint8_t>(at, at + 2112), 2048, false);
      EXPECT_TRUE(b.signature) << d;
      EXPECT_EQ(b.marker, h == first ? 0u : 0xFFFFu) << d;
    }
    const Pages p1 = PageOf(s, image, h, 1);
    for (unsigned d = 0; d < 4; ++d)
      EXPECT_EQ(p1.second[p1.first == BadBlockMgr::DATA_MODE_SHARED ? 0 : d], image.data() + 2112) << d;
  }
}

// Bytes of the aligned heap that the blocks placed after the first `before`
// take; a composite and its two sub-schemes must fit where one scheme may.
inline uint32_t HeapTakenSince(int before) {
  return LM_Phapi::pPsElements[LM_Phapi::pPSCurPtrNum] - LM_Phapi::pPsElements[before];
}

// `release` deletes a composite holding two sub-schemes: all three heap
// blocks go, the FlashFX scheme (its base's line) between the composite's
// destructor line and the front scheme's.
inline void ExpectReleasedNewestFirst(const std::function<void()>& release, const char* ownLine,
                                      const char* frontLine) {
  const int before = LM_Phapi::pPSCurPtrNum;
  sim::kernel::DebugClear();
  release();
  EXPECT_EQ(LM_Phapi::pPSCurPtrNum, before - 3);
  const std::string out = sim::kernel::DebugOutput();
  EXPECT_EQ(out.find("not the newest"), std::string::npos) << out;
  const size_t own = out.find(ownLine);
  const size_t front = out.find(frontLine);
  ASSERT_NE(own, std::string::npos) << out;
  ASSERT_NE(front, std::string::npos) << out;
  ASSERT_LT(own, front) << out;
  EXPECT_NE(out.substr(own, front - own).find("BadBlockMgr: dtor\n"), std::string::npos) << out;
}

}  // namespace compositetest
