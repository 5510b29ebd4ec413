// How far the host's image reaches, for schemes that write their tables
// with the image's pages of given blocks: an image that stops short of them
// would leave a job without its tables.
//
//   HostImageBlocks(scheme)
//     Blocks the host's image covers (its size over the image's block
//     stride, a partial block counted), from the job's image size: 0 for
//     a job without an image; the scheme's image block count when the host
//     gives no size.
//   ImageReachCheck(scheme, low, high)
//     553 "The image must reach blocks low and high, which hold the bad
//     block tables." (one block when low == high) for a job whose image
//     stops short of `high`.
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbmcore {

uint32_t HostImageBlocks(const BadBlockMgr& scheme);
void ImageReachCheck(BadBlockMgr& scheme, uint32_t low, uint32_t high);

}  // namespace bbmcore
