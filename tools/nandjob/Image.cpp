#include "tools/nandjob/Image.h"

#include <algorithm>
#include <cstring>

namespace nandjob {

namespace {

// xorshift32: cheap and reproducible on every host.
uint32_t XorShift(uint32_t x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

// The random pattern's block is one xorshift32 run, one big-endian word per
// step. The run is made as kLanes independent stretches at once (the steps
// of one stretch depend on each other; those of several overlap in the
// CPU), each started where the run is at its first word: the generator is
// linear over GF(2), so jumping kLaneWords steps ahead is a 32x32 bit
// matrix, made once.
constexpr uint32_t kLanes = 8;
constexpr uint32_t kLaneWords = static_cast<uint32_t>(kBlockBytes / 4 / kLanes);
static_assert(kBlockBytes % (4 * kLanes) == 0, "a block splits into whole stretches");

struct Jump {
  uint32_t column[32];  // the jump applied to bit i alone
  Jump() {
    for (uint32_t i = 0; i < 32; ++i) {
      uint32_t x = 1u << i;
      for (uint32_t k = 0; k < kLaneWords; ++k) x = XorShift(x);
      column[i] = x;
    }
  }
  uint32_t operator()(uint32_t x) const {
    uint32_t r = 0;
    for (uint32_t i = 0; i < 32; ++i)
      if (x >> i & 1u) r ^= column[i];
    return r;
  }
};

void MakeRandom(uint32_t x, uint8_t* dst) {
  static const Jump jump;
  uint32_t lane[kLanes];
  for (uint32_t j = 0; j < kLanes; ++j, x = jump(x)) lane[j] = x;
  for (uint32_t k = 0; k < kLaneWords; ++k) {
#pragma GCC unroll 8  // the stretches' states stay in registers
    for (uint32_t j = 0; j < kLanes; ++j) {
      const uint32_t w = lane[j] = XorShift(lane[j]);
      uint8_t* d = dst + (uint64_t{j} * kLaneWords + k) * 4;
      d[0] = static_cast<uint8_t>(w >> 24);
      d[1] = static_cast<uint8_t>(w >> 16);
      d[2] = static_cast<uint8_t>(w >> 8);
      d[3] = static_cast<uint8_t>(w);
    }
  }
}

// One block of a pattern. Each block's bytes depend on the seed and the
// block's number alone, so any window can be made without those before it.
void MakePattern(const ImageRegion& r, uint32_t block, uint8_t* dst) {
  if (r.kind == ImageRegion::Kind::kFill) {
    std::memset(dst, r.value, kBlockBytes);
  } else {
    uint32_t x = (r.seed * 2654435761u ^ 0x9E3779B9u) + block * 0x85EBCA6Bu;
    MakeRandom(x == 0 ? 1 : x, dst);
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

bool ImageData::OnePage(uint32_t block) const {
  const Region* r = RegionOf(block);
  return r != nullptr && r->desc.onePage;
}

uint32_t ImageData::WindowBlocks(uint32_t first, uint32_t most) const {
  if (OnePage(first)) return 1;
  uint32_t n = 0;
  while (n < most && !OnePage(first + n)) ++n;
  return n;
}

uint64_t ImageData::WindowBytes(uint32_t first, uint32_t blocks) const {
  return OnePage(first) ? kPageBytes : uint64_t{blocks} * kBlockBytes;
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
    const Region* r = block < m_blocks ? RegionOf(static_cast<uint32_t>(block)) : nullptr;
    if (r != nullptr && take == kBlockBytes && r->desc.kind != ImageRegion::Kind::kFile && m_madeBlock != block) {
      // A whole pattern block is made straight into the window: made aside
      // and copied, every byte of a full-part job would be moved twice.
      MakePattern(r->desc, static_cast<uint32_t>(block), dst);
      dst += take;
      offset += take;
      n -= take;
      continue;
    }
    const uint8_t* src = r != nullptr ? Block(static_cast<uint32_t>(block)) : nullptr;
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

bool ImageData::HoldsData(uint32_t block) const {
  const Region* r = RegionOf(block);
  if (r == nullptr || (r->desc.kind == ImageRegion::Kind::kFill && r->desc.value == 0xFF)) return false;
  if (r->desc.kind == ImageRegion::Kind::kRandom) return true;
  const uint8_t* b = Block(block);
  return !std::all_of(b, b + kBlockBytes, [](uint8_t v) { return v == 0xFF; });
}

ImageData LoadImage(const JobSpec& job) {
  ImageData img;
  if (!job.image.given) return img;
  for (const ImageRegion& desc : job.image.regions) {
    ImageData::Region r{desc, {}};
    if (desc.onePage) {
      r.data = ReadBinaryFile(desc.path, desc.fileField, kPageBytes, "one page");
      if (r.data.size() != kPageBytes)
        throw JobError(desc.fileField, desc.path + " holds " + std::to_string(r.data.size()) + " bytes, not one " +
                                           std::to_string(kPageBytes) + "-byte page (2048 main + 64 spare)");
      // The block as it is stored in the image: the page, then erased pages.
      r.data.resize(static_cast<size_t>(kBlockBytes), 0xFF);
    } else if (desc.kind == ImageRegion::Kind::kFile) {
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
