#include "bbm/core/KeptBlocks.h"

#include <algorithm>
#include <vector>

#include "AlgorithmTypes.h"
#include "bbm/core/ImageReach.h"

namespace bbmcore {

namespace {
constexpr const char* kFile = BBM_SRC_FILE("KeptBlocks");  // host errors raised here name this file
}  // namespace

uint32_t FirstImageDataBlock(BadBlockMgr& s, uint32_t first, uint32_t end, uint32_t firstPage) {
  const uint64_t blockBytes = uint64_t{s.m_pages_per_blk} * s.m_page_sz_bytes;
  const uint32_t reach = std::min({end, HostImageBlocks(s), s.m_dev_blocks});
  if (blockBytes == 0 || blockBytes > 0xFFFFFFFFu || first >= reach) return BadBlockMgr::kNoBlock;
  std::vector<uint8_t> block(static_cast<size_t>(blockBytes));
  for (uint32_t b = first; b < reach; ++b) {
    const uint64_t offset = uint64_t{b} * blockBytes;
    // The host's image offsets are 32 bits wide: nothing lies beyond them.
    if (offset + blockBytes > 0xFFFFFFFFu) break;
    void* dst = block.data();
    const uint32_t got =
        s.m_flashapi_p->ImageBufGet(static_cast<uint32_t>(offset), &dst, static_cast<uint32_t>(blockBytes));
    const uint32_t n = std::min<uint32_t>(got, static_cast<uint32_t>(blockBytes));
    const uint64_t from = b == first ? std::min<uint64_t>(uint64_t{firstPage} * s.m_page_sz_bytes, n) : 0;
    if (std::any_of(block.begin() + static_cast<long>(from), block.begin() + n, [](uint8_t v) { return v != 0xFF; }))
      return b;
    if (n < blockBytes) break;  // the image ends here
  }
  return BadBlockMgr::kNoBlock;
}

void KeptAreaImageCheck(BadBlockMgr& s, const KeptArea& a) {
  const uint32_t b = FirstImageDataBlock(s, a.first, a.end, a.firstPage);
  if (b == BadBlockMgr::kNoBlock) return;
  if (a.end - a.first == 1) {
    s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Image data in block %u, which is kept for the %s", b, a.what);
    return;
  }
  s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Image data in block %u, which is kept for the %s (blocks %u-%u)", b, a.what,
           a.first, a.end - 1);
}

void KeptAreaOverlapCheck(BadBlockMgr& s, const KeptArea& a, uint32_t own, const char* ownWhat) {
  if (own < a.first || own >= a.end) return;
  s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "The %s (blocks %u-%u) would take block %u, which holds the %s", a.what,
           a.first, a.end - 1, own, ownWhat);
}

}  // namespace bbmcore
