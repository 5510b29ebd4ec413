// Image structures of the MediaTek loader schemes, written from their
// descriptions, for tests and ready jobs: the FS placement table (u32 values,
// little-endian, from an image byte offset).
#pragma once
#include <cstdint>
#include <vector>

namespace testsupport {

class MtkImageBuilder {
 public:
  explicit MtkImageBuilder(std::vector<uint8_t>& image) : m_image(image) {}
  void U32(uint64_t at, uint32_t v) {
    if (m_image.size() < at + 4) m_image.resize(at + 4, 0xFF);
    for (int k = 0; k < 4; ++k) m_image[at + k] = static_cast<uint8_t>(v >> (8 * k));
  }
  // Placement values from image byte offset `at`.
  void Placement(uint64_t at, const std::vector<uint32_t>& values) {
    for (size_t l = 0; l < values.size(); ++l) U32(at + 4 * l, values[l]);
  }

 private:
  std::vector<uint8_t>& m_image;
};

}  // namespace testsupport
