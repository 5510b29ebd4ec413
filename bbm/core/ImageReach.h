// How far the host's image reaches, for schemes that write their tables
// with the image's pages of given blocks.
//
//   HostImageBlocks(scheme)
//     Blocks the job's image data covers (its size over the image's block
//     stride, a partial block counted), from the job's image size: 0 for
//     a job without an image; the scheme's image block count when the host
//     gives no size. Past them the host's image holds erased pages only.
//   ImageReachCheck(scheme, low, high)
//     553 "The image must reach blocks low and high, which hold the bad
//     block tables." (one block when low == high) for a job with an image
//     whose tables the engine would never be asked for: the host holds the
//     part's whole image, `m_img_blocks` blocks (the job's data at its
//     start, erased pages after it), and the engine programs no block at or
//     past the scheme's NumBlocksProgGet(), so `high` must lie below both.
//     A data file that ends before the tables is no reason to refuse.
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbmcore {

uint32_t HostImageBlocks(const BadBlockMgr& scheme);
void ImageReachCheck(BadBlockMgr& scheme, uint32_t low, uint32_t high);

}  // namespace bbmcore
