#include "tools/nandjob/Image.h"

#include <algorithm>
#include <cstring>

namespace nandjob {

namespace {

// One block of a pattern. Each block's bytes depend on the seed and the
// block's number alone, so any window can be made without those before it.
void MakePattern(const ImageRegion& r, uint32_t block, uint8_t* dst) {
  if (r.kind == ImageRegion::Kind::kFill) {
    std::memset(dst, r.value, kBlockBytes);
  } else {
    uint32_t x = (r.seed * 2654435761u ^ 0x9E3779B9u) + block * 0x85EBCA6Bu;
    if (x == 0) x = 1;
    for (uint64_t i = 0; i < kBlockBytes; i += 4) {
      x ^= x << 13;  // xorshift32: cheap and reproducible on every host
      x ^= x >> 17;
      x ^= x << 5;
      dst[i] = static_cast<uint8_t>(x >> 24);
      dst[i + 1] = static_cast<uint8_t>(x >> 16);
      dst[i + 2] = static_cast<uint8_t>(x >> 8);
      dst[i + 3] = static_cast<uint8_t>(x);
    }
  }
  // The factory-mark byte stays erased, as in any image meant for a good
  // block: the module checks it against the marks on the part. So do the
  // mark bytes of a scheme that judges other spare bytes.
  for (uint32_t p = 0; p < kPagesPerBlock; ++p) {
    uint8_t* spare = dst + uint64_t{p} * kPageBytes + kMainBytes;
    spare[0] = 0xFF;
    for (uint32_t off : r.erasedSpare) spare[off] = 0xFF;
  }
}

}  // namespace

const ImageData::Region* ImageData::RegionOf(uint32_t block) const {
  for (const Region& r : m_regions)
    if (block >= r.desc.blocks.first && block <= r.desc.blocks.last) return &r;
  return nullptr;
}

const uint8_t* ImageData::Block(uint32_t block) const {
  const Region* r = RegionOf(block);
  if (r == nullptr) return nullptr;
  if (r->desc.kind == ImageRegion::Kind::kFile)
    return r->data.data() + uint64_t{block - r->desc.blocks.first} * kBlockBytes;
  if (m_madeBlock != block) {
    m_made.resize(static_cast<size_t>(kBlockBytes));
    MakePattern(r->desc, block, m_made.data());
    m_madeBlock = block;
  }
  return m_made.data();
}

void ImageData::Read(uint64_t offset, uint8_t* dst, uint64_t n) const {
  while (n > 0) {
    const uint64_t block = offset / kBlockBytes;
    const uint64_t within = offset % kBlockBytes;
    const uint64_t take = std::min(n, kBlockBytes - within);
    const uint8_t* src = block < m_blocks ? Block(static_cast<uint32_t>(block)) : nullptr;
    if (src != nullptr)
      std::memcpy(dst, src + within, static_cast<size_t>(take));
    else
      std::memset(dst, 0xFF, static_cast<size_t>(take));
    dst += take;
    offset += take;
    n -= take;
  }
}

std::vector<uint8_t> ImageData::Page(uint32_t block, uint32_t page) const {
  std::vector<uint8_t> out(kPageBytes);
  Read(uint64_t{block} * kBlockBytes + uint64_t{page} * kPageBytes, out.data(), kPageBytes);
  return out;
}

ImageData LoadImage(const JobSpec& job) {
  ImageData img;
  if (!job.image.given) return img;
  for (const ImageRegion& desc : job.image.regions) {
    ImageData::Region r{desc, {}};
    if (desc.kind == ImageRegion::Kind::kFile) {
      const uint32_t room = kBlocks - desc.blocks.first;
      r.data = ReadBinaryFile(
          desc.path, desc.fileField, uint64_t{room} * kBlockBytes,
          room == kBlocks ? std::string("the whole part")
                          : "blocks " + std::to_string(desc.blocks.first) + " to " + std::to_string(kBlocks - 1));
      if (r.data.empty()) throw JobError(desc.fileField, desc.path + " is empty");
      if (r.data.size() % kPageBytes != 0)
        throw JobError(desc.fileField, desc.path + " holds " + std::to_string(r.data.size()) + " bytes, not whole " +
                                           std::to_string(kPageBytes) + "-byte pages (2048 main + 64 spare)");
      const uint64_t blocks = (r.data.size() + kBlockBytes - 1) / kBlockBytes;
      r.data.resize(static_cast<size_t>(blocks * kBlockBytes), 0xFF);
      r.desc.blocks.last = desc.blocks.first + static_cast<uint32_t>(blocks) - 1;
    }
    img.m_regions.push_back(std::move(r));
  }
  std::vector<const ImageData::Region*> order;
  for (const ImageData::Region& r : img.m_regions) order.push_back(&r);
  std::sort(order.begin(), order.end(), [](const ImageData::Region* a, const ImageData::Region* b) {
    return a->desc.blocks.first < b->desc.blocks.first;
  });
  auto blocks = [](const ImageData::Region* r) {
    return "blocks " + std::to_string(r->desc.blocks.first) + " to " + std::to_string(r->desc.blocks.last);
  };
  for (size_t i = 1; i < order.size(); ++i) {
    if (order[i]->desc.blocks.first <= order[i - 1]->desc.blocks.last)
      throw JobError(order[i]->desc.field,
                     blocks(order[i]) + " overlap " + order[i - 1]->desc.field + " (" + blocks(order[i - 1]) + ")");
  }
  const uint32_t end = order.back()->desc.blocks.last + 1;
  img.m_blocks = job.image.blocks != 0 ? job.image.blocks : end;
  if (end > img.m_blocks)
    throw JobError(order.back()->desc.field, blocks(order.back()) + " reach beyond the image's " +
                                                 std::to_string(img.m_blocks) + " blocks (\"image.blocks\")");
  return img;
}

}  // namespace nandjob
