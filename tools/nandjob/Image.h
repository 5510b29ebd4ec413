// The job's image as the host hands it out. Only files are held; patterns
// and the erased blocks of a sparse image are made as a window asks for
// them, so an image that reaches the last block of the part costs no more
// memory than its files.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/nandjob/Job.h"

namespace nandjob {

class ImageData {
 public:
  uint32_t Blocks() const { return m_blocks; }
  uint64_t Bytes() const { return uint64_t{m_blocks} * kBlockBytes; }
  // Bytes [offset, offset + n); 0xFF past the end.
  void Read(uint64_t offset, uint8_t* dst, uint64_t n) const;
  std::vector<uint8_t> Page(uint32_t block, uint32_t page) const;
  // The host's windows: a block given as one page gets a window of that page alone
  // (one block); the others go at most `most` blocks at a time, up to the next such block.
  uint32_t WindowBlocks(uint32_t first, uint32_t most) const;
  uint64_t WindowBytes(uint32_t first, uint32_t blocks) const;

 private:
  friend ImageData LoadImage(const JobSpec& job);
  struct Region {
    ImageRegion desc;
    std::vector<uint8_t> data;  // a file's pages, padded to whole blocks with erased ones
  };
  const Region* RegionOf(uint32_t block) const;
  bool OnePage(uint32_t block) const;
  // The block's bytes, made in m_made when it is a pattern's.
  const uint8_t* Block(uint32_t block) const;

  uint32_t m_blocks = 0;
  std::vector<Region> m_regions;  // in block order, apart
  mutable std::vector<uint8_t> m_made;
  mutable uint32_t m_madeBlock = ~0u;
};

// Loads the files and checks the regions: apart, and within the image.
// Throws JobError naming the region.
ImageData LoadImage(const JobSpec& job);

}  // namespace nandjob
