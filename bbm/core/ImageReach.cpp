#include "bbm/core/ImageReach.h"

#include <cstdlib>

#include "AlgorithmTypes.h"

namespace bbmcore {

namespace {
constexpr const char* kFile = BBM_SRC_FILE("ImageReach");  // host errors raised here name this file
}  // namespace

uint32_t HostImageBlocks(const BadBlockMgr& s) {
  const char* text = s.m_flashapi_p->JobInfoStringGet(JOBINFO_IMAGE_SIZE);
  if (text == nullptr || *text == '\0') return s.m_img_blocks;
  const uint64_t bytes = std::strtoull(text, nullptr, 10);
  const uint64_t block = uint64_t{s.m_pages_per_blk} * s.m_page_sz_bytes;
  if (block == 0) return 0;
  const uint64_t blocks = (bytes + block - 1) / block;
  return blocks > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(blocks);
}

void ImageReachCheck(BadBlockMgr& s, uint32_t low, uint32_t high) {
  if (HostImageBlocks(s) == 0) return;  // nothing is programmed
  if (high < s.m_img_blocks && high < s.NumBlocksProgGet()) return;
  if (low == high) {
    s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "The image must reach block %u, which holds the bad block table.", high);
    return;
  }
  s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "The image must reach blocks %u and %u, which hold the bad block tables.",
           low, high);
}

}  // namespace bbmcore
