// A MediaTek IM file for tests and ready jobs, written from its description on
// the MTK image builder: the 48-byte header at offset 0, boot and image tables of
// tImage records and the control information at raw offsets, each read as main
// data (a table crossing a page's main end goes on in the next page's main), the
// CBR image's normal block count at byte 20 of its first page, and FMD5 regions
// (whose mapping table may span several blocks).
#pragma once
#include <cstdint>
#include <vector>

#include "tests/support/MtkImageBuilder.h"

namespace testsupport {

struct ImFileHeaderDesc {
  uint16_t pageSize = 2048, blockSize = 128;
  uint8_t ioWidth = 8;
  uint32_t featureSet = 0;
  uint16_t fdmVer = 0x0500, eccVer = 3;
  uint32_t imexVer = 1;
  uint32_t bootTableOffset = 0, imageTableOffset = 0, ctrlInfoOffset = 0;
  uint16_t imageCount = 0, bootCount = 0;
};

struct ImFileImage {
  uint32_t start, blocks, flags, area;
};

class ImFileBuilder {
 public:
  ImFileBuilder(MtkImageBuilder& image, uint32_t mainBytes, uint32_t pageBytes)
      : m_img(image), m_main(mainBytes), m_page(pageBytes) {}
  // Main-data offset of a raw image offset inside a page's main area.
  uint64_t MainOf(uint64_t raw) const { return raw / m_page * m_main + raw % m_page; }

  void Header(const ImFileHeaderDesc& h) {
    U16(0, h.pageSize);
    U16(2, h.blockSize);
    Byte(8, h.ioWidth);
    Byte(9, static_cast<uint8_t>(h.featureSet));
    Byte(10, static_cast<uint8_t>(h.featureSet >> 8));
    Byte(11, static_cast<uint8_t>(h.featureSet >> 16));
    U16(12, h.fdmVer);
    U16(14, h.eccVer);
    m_img.MainU32(16, h.imexVer);
    m_img.MainU32(32, h.bootTableOffset);
    m_img.MainU32(36, h.imageTableOffset);
    m_img.MainU32(40, h.ctrlInfoOffset);
    U16(44, h.imageCount);
    U16(46, h.bootCount);
  }
  void Table(uint64_t raw, const std::vector<ImFileImage>& images) {
    uint64_t at = MainOf(raw);
    for (const ImFileImage& e : images)
      for (uint32_t v : {e.start, e.blocks, e.flags, e.area}) {
        m_img.MainU32(at, v);
        at += 4;
      }
  }
  void CtrlInfo(uint64_t raw, const std::vector<uint32_t>& phyBlkIdx) {
    const uint64_t at = MainOf(raw);
    m_img.MainU32(at, static_cast<uint32_t>(phyBlkIdx.size()));
    for (size_t k = 0; k < phyBlkIdx.size(); ++k) m_img.MainU32(at + 4 + 4 * k, phyBlkIdx[k]);
  }
  void CbrCount(uint32_t block, uint32_t count, uint32_t pages) {
    m_img.MainU32(uint64_t{block} * pages * m_main + 20, count);
  }

 private:
  // Fields narrower than a word, byte by byte in the image's order.
  void Byte(uint64_t mainOffset, uint8_t v) { m_img.MainByte(mainOffset, v); }
  void U16(uint64_t mainOffset, uint16_t v) {
    Byte(mainOffset, static_cast<uint8_t>(v));
    Byte(mainOffset + 1, static_cast<uint8_t>(v >> 8));
  }
  MtkImageBuilder& m_img;
  uint32_t m_main, m_page;
};

}  // namespace testsupport
