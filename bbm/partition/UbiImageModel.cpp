#include "bbm/partition/UbiImageModel.h"

#include <cstring>

#include "bbm/codec/BchCodes.h"
#include "bbm/codec/BrcmBch4.h"
#include "frame/ByteOrder.h"

namespace ubi {

namespace {
constexpr const char* kFile = BBM_SRC_FILE("UbiImageModel");  // host errors raised here name this file

constexpr uint32_t kSockets = BadBlockMgr::MAX_SOCKET_NUM;

uint32_t PageBytes(const BadBlockMgr& s) { return s.m_page_sz_bytes; }

uint8_t* PageAlloc(BadBlockMgr& s, const char* what, uint16_t line) {
  auto* p = static_cast<uint8_t*>(s.m_flashapi_p->MemAlloc(PageBytes(s)));
  if (p == nullptr) {
    s.ErrorF(kFile, TC_NO_MEMORY, line, "Not enough memory for the %s", what);
    return nullptr;
  }
  std::memset(p, 0xFF, PageBytes(s));
  return p;
}

void Select(BadBlockMgr& s, uint32_t first, uint32_t end, uint32_t on) {
  for (uint32_t b = first; b < end; ++b) s.m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, on);
  s.m_flashapi_p->SectorMapCommit();
}

// The spare code of a built page over its main area.
void SpareCode(BadBlockMgr& s, const UbiModelConfig& c, uint8_t* page) {
  const uint32_t main = s.m_mainarea_sz_bytes;
  bool served = false;
  if (c.spare == UbiModelConfig::Spare::kBrcmBch4) {
    served = BrcmBch4::SetSpareAreaValues(page, main, page + main, s.m_spare_sz_bytes);
  } else {
    // The reflected form of the t = 8 code: each byte bit 0 first, the
    // remainder's top coefficient in bit 0 of its first byte.
    constexpr codec::BchForm kReflected{{codec::BchFeed::kLsbFirst, false}, codec::BchForm::kBitReversed, 13};
    const uint32_t sectors = main / 512;
    served = main % 512 == 0 && 12 + 13 * sectors <= s.m_spare_sz_bytes;
    for (uint32_t i = 0; served && i < sectors; ++i) {
      served =
          codec::BchEncodeWith(bchcodes::Bch8M13().Code(), kReflected, page + 512 * i, 512, page + main + 12 + 13 * i);
    }
  }
  if (!served) s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Page Size is not supported");
}

// The image's sequence bytes of UBI entry u: bytes 24 ... 27 of its first
// image block, where that block's own header keeps them.
void ReadSequence(BadBlockMgr& s, const UbiMembers& m, uint32_t u, uint8_t* seq) {
  void* dst = seq;
  const uint64_t at = uint64_t{PageBytes(s)} * s.m_pages_per_blk * (m.m_entry[u].LStart + 1) + 24;
  if (at > 0xFFFFFFFFu || s.m_flashapi_p->ImageBufGet(static_cast<uint32_t>(at), &dst, 4) < 4) {
    s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Image Error: the image holds no sequence number for partition %d.",
             static_cast<int>(u));
  }
}

// The header page of UBI entry u, copied from the image's block 0.
void CopyHeaderPage(BadBlockMgr& s, UbiMembers& m, const UbiModelConfig& c, uint32_t u) {
  if (m.m_pEcHdrPage[u] != nullptr) return;
  m.m_pEcHdrPage[u] = PageAlloc(s, "UBI header page", __LINE__);
  void* dst = m.m_pEcHdrPage[u];
  const uint64_t at = uint64_t{c.headerStride != 0 ? c.headerStride : PageBytes(s)} * (u + 1);
  if (at > 0xFFFFFFFFu || s.m_flashapi_p->ImageBufGet(static_cast<uint32_t>(at), &dst, PageBytes(s)) < PageBytes(s)) {
    s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Image Error: the image holds no header page for partition %d.",
             static_cast<int>(u));
  }
}

// The header page of UBI entry u, built.
void BuildHeaderPage(BadBlockMgr& s, UbiMembers& m, const UbiModelConfig& c, uint32_t u, const uint8_t* seq) {
  if (m.m_pEcHdrPage[u] != nullptr) return;
  m.m_pEcHdrPage[u] = PageAlloc(s, "UBI header page", __LINE__);
  uint8_t* page = m.m_pEcHdrPage[u];
  bbmformat::UbiEcFields f;
  // The four bytes keep their order in the word-reversed form.
  f.imageSeq = c.order == bbmformat::UbiWordOrder::kWordReversed ? GetLE32(seq) : GetBE32(seq);
  bbmformat::UbiEcHeaderWrite(f, c.order, page);
  SpareCode(s, c, page);
  if (s.m_dev_word_size == 2) SwapBytePairs(page, PageBytes(s));
}

}  // namespace

void SetUp(BadBlockMgr& s, UbiMembers& m, const UbiModelConfig& c) {
  m.blankdatacheck = 0;
  m.currentblocknum = 0;
  for (BlankRange& r : m.m_Blank_info) r = BlankRange{0, 0};
  uint8_t header[bbmformat::kUbiTableBytes];
  void* dst = header;
  if (s.m_flashapi_p->ImageBufGet(0, &dst, sizeof(header)) < sizeof(header)) {
    s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Image Error: the image is too short for its partition table.");
    return;
  }
  bbmformat::UbiTable t;
  const bbmformat::UbiLimits lim{s.m_dev_blocks, s.m_img_blocks, s.m_dev_word_size == 2, c.block0Reuse};
  if (const char* err = bbmformat::UbiTableRead(header, lim, t)) {
    s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "%s", err);
    return;
  }
  m.m_num_partitions = t.count;
  for (uint32_t u = 0; u < bbmformat::kUbiMaxEntries; ++u) {
    m.m_entry[u] = t.entry[u];
    m.IsUBIFS[u] = t.isUbi[u];
  }
  m.m_tot_real_img_blks = t.dataBlocks;
  // The pad ranges, cut at the image's end, before anything is selected.
  uint32_t next = t.dataBlocks;
  for (uint32_t u = 0; u < m.m_num_partitions; ++u) {
    const bbmformat::UbiEntry& e = m.m_entry[u];
    if (m.IsUBIFS[u] != 1 || e.LSize == 0) continue;
    const uint32_t pads = e.PSize - e.LSize;
    uint32_t end = next + pads;
    if (c.block0Reuse && end > s.m_img_blocks) {
      // Only the last pad of a partition ending at the device's end can go
      // to logical block 0 (its block is the device's last one).
      if (end - s.m_img_blocks > 1 || next >= s.m_img_blocks || uint64_t{e.PStart} + e.PSize != s.m_dev_blocks) {
        s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Image Error: pad blocks exceed the image.");
        return;
      }
      m.m_bBlock0Reused = 1;
      end = s.m_img_blocks;
    }
    if (c.padEndInside && end >= s.m_img_blocks) {
      s.ErrorF(kFile, TC_ASSERT, __LINE__, "assert failed: dwEnd < m_img_blocks");
      return;
    }
    m.m_Blank_info[u] = BlankRange{next, end};
    next += pads;
  }
  m.m_tot_img_blks = next;
  // Block 0 holds each socket's boot record. A partition from block 0 puts
  // its first image block there: allowed only where that block is one the
  // program map leaves out (logical 1 of a plain partition); a UBI entry's
  // data, or any other plain block, would overwrite the record.
  for (uint32_t u = 0; u < m.m_num_partitions && c.bootRecord; ++u) {
    const bbmformat::UbiEntry& e = m.m_entry[u];
    const uint32_t first = e.LStart + 1;
    const bool leftOut = m.IsUBIFS[u] != 1 && (first == 1 || first >= m.m_tot_img_blks);
    if (e.LSize != 0 && e.PStart == 0 && !leftOut) {
      s.ErrorF(kFile, TC_JOB_SETUP, __LINE__,
               "Image Error: partition %d puts image block %d on block 0, which holds the boot record.",
               static_cast<int>(u), static_cast<int>(first));
      return;
    }
  }
  // Every image read before the first selection.
  uint8_t seq[bbmformat::kUbiMaxEntries][4] = {};
  for (uint32_t u = 0; u < m.m_num_partitions && !c.headerFromImage; ++u) {
    if (m.IsUBIFS[u] == 1 && m.m_entry[u].LSize != 0) ReadSequence(s, m, u, seq[u]);
  }
  for (uint32_t u = 0; u < m.m_num_partitions && c.headerFromImage; ++u) {
    if (m.IsUBIFS[u] == 1) CopyHeaderPage(s, m, c, u);
  }

  // With a boot record block 0 and the block after it are left out first;
  // block 0 comes back after the partitions.
  Select(s, 0, c.bootRecord ? 2 : 1, 0);
  for (uint32_t u = 0; u < m.m_num_partitions; ++u) {
    const bbmformat::UbiEntry& e = m.m_entry[u];
    if (m.IsUBIFS[u] != 1 || e.LSize == 0) continue;
    Select(s, e.LStart + 1, e.LStart + 1 + e.LSize, 1);
    Select(s, m.m_Blank_info[u].dwSt, m.m_Blank_info[u].dwEnd, 1);
  }
  // Logical block 0 carries the pad cut at the image's end.
  if (m.m_bBlock0Reused || c.bootRecord) Select(s, 0, 1, 1);
  Select(s, m.m_tot_img_blks, s.m_img_blocks, 0);

  for (uint32_t*& map : m.m_dwBlockMap) {
    if (map != nullptr) continue;
    map = static_cast<uint32_t*>(s.m_flashapi_p->MemAlloc(4 * s.m_img_blocks));
    if (map == nullptr) {
      s.ErrorF(kFile, TC_NO_MEMORY, __LINE__, "No enough memory m_dwBlockMap");
      return;
    }
    std::memset(map, 0xFF, 4 * s.m_img_blocks);
  }
  for (uint32_t i = 0; i < kSockets && c.bootRecord; ++i) {
    if (m.m_pZeroBlockPage[i] == nullptr) m.m_pZeroBlockPage[i] = PageAlloc(s, "boot-record page", __LINE__);
  }
  // The boot record's spare code must fit the page before any device set.
  if (c.bootRecord) SpareCode(s, c, m.m_pZeroBlockPage[0]);
  for (uint32_t u = 0; u < m.m_num_partitions && !c.headerFromImage; ++u) {
    if (m.IsUBIFS[u] == 1 && m.m_entry[u].LSize != 0) BuildHeaderPage(s, m, c, u, seq[u]);
  }
  if (m.m_pBlankPage == nullptr) m.m_pBlankPage = PageAlloc(s, "blank page", __LINE__);
}

void Release(BadBlockMgr& s, UbiMembers& m) {
  for (uint32_t*& map : m.m_dwBlockMap) {
    if (map != nullptr) s.m_flashapi_p->MemFree(map);
    map = nullptr;
  }
  for (uint8_t*& p : m.m_pEcHdrPage) {
    if (p != nullptr) s.m_flashapi_p->MemFree(p);
    p = nullptr;
  }
  for (uint8_t*& p : m.m_pZeroBlockPage) {
    if (p != nullptr) s.m_flashapi_p->MemFree(p);
    p = nullptr;
  }
  if (m.m_pBlankPage != nullptr) s.m_flashapi_p->MemFree(m.m_pBlankPage);
  m.m_pBlankPage = nullptr;
}

namespace {

// DUT i's boot record: fixed bytes, and where entries 1 and 2 start on that
// socket (in pages): the block its map gives the entry's first data block;
// an entry without data keeps 64 x (PStart + the bad blocks below it).
void BootRecord(BadBlockMgr& s, UbiMembers& m, const UbiModelConfig& c, uint32_t i) {
  static const uint8_t kFixed[24] = {0x53, 0x34, 0x35, 0x33, 0x1F, 0x0B, 0x0E, 0x0E, 0x0F, 0x0E, 0x00, 0x00,
                                     0x33, 0x00, 0x00, 0x00, 0x05, 0x03, 0x03, 0x01, 0x40, 0x40, 0x01, 0x01};
  uint8_t* r = m.m_ZeroBlockRecord[i];
  std::memset(r, 0xFF, kBootRecordBytes);
  std::memcpy(r, kFixed, sizeof(kFixed));
  for (uint32_t k = 1; k <= 2; ++k) {
    const bbmformat::UbiEntry& e = m.m_entry[k];
    uint32_t block = 0;
    if (k < m.m_num_partitions && e.LSize != 0 && m.m_dwBlockMap[i][e.LStart + 1] != BadBlockMgr::kNoBlock) {
      block = m.m_dwBlockMap[i][e.LStart + 1];
    } else {
      uint32_t below = 0;
      for (const BadBlockMgr::BadBlkTable& b : s.BadList(i)) {
        if (b.bad_blk < e.PStart) ++below;
      }
      block = e.PStart + below;
    }
    PutLE32(r + 20 + 4 * k, 64 * block);
  }
  PutLE32(r + 48, 0x400);
  uint8_t* page = m.m_pZeroBlockPage[i];
  std::memset(page, 0xFF, PageBytes(s));
  std::memcpy(page, r, kBootRecordBytes);
  SpareCode(s, c, page);
}

}  // namespace

void MapBlocks(BadBlockMgr& s, UbiMembers& m, const UbiModelConfig& c) {
  for (uint32_t i = 0; i < kSockets; ++i) {
    uint32_t* map = m.m_dwBlockMap[i];
    if (map == nullptr) continue;
    std::memset(map, 0xFF, 4 * s.m_img_blocks);
    for (uint32_t u = 0; u < m.m_num_partitions; ++u) {
      const bbmformat::UbiEntry& e = m.m_entry[u];
      if (e.LSize == 0) continue;
      const uint32_t last = e.PStart + e.PSize - 1;
      uint32_t bad = 0;
      for (const BadBlockMgr::BadBlkTable& b : s.BadList(i)) {
        if (b.bad_blk >= e.PStart && b.bad_blk <= last) ++bad;
      }
      if (e.PSize - bad < e.LSize) {
        s.FailSocket(i, 0, c.overflowText, static_cast<int>(u), static_cast<int>(BadBlockMgr::SocketNumChange(i + 1)));
      }
      // The partition's good blocks in order take its image blocks, then
      // (UBI partitions) its pads; neither walk leaves the partition.
      const bool pads = m.IsUBIFS[u] == 1;
      uint32_t t = 0;
      for (uint32_t p = e.PStart; p <= last; ++p) {
        if (s.IsListedBad(i, p)) continue;
        if (t < e.LSize) {
          map[e.LStart + 1 + t] = p;
        } else if (pads && m.m_Blank_info[u].dwSt + (t - e.LSize) < m.m_Blank_info[u].dwEnd) {
          map[m.m_Blank_info[u].dwSt + (t - e.LSize)] = p;
        }
        ++t;
      }
    }
    // The cut pad: the device's last block, which only a socket without bad
    // blocks reaches.
    if (m.m_bBlock0Reused) map[0] = s.BadList(i).size() == 0 ? s.m_dev_blocks - 1 : BadBlockMgr::kNoBlock;
    if (c.bootRecord) {
      map[m.m_dwZeroBlock] = m.m_dwZeroBlock;
      if (m.m_pZeroBlockPage[i] != nullptr) BootRecord(s, m, c, i);
    }
  }
}

void Translate(const BadBlockMgr& s, const UbiMembers& m, uint32_t log, uint32_t* phys) {
  for (uint32_t i = 0; i < kSockets; ++i) {
    phys[i] = m.m_dwBlockMap[i] != nullptr && log < s.m_img_blocks ? m.m_dwBlockMap[i][log] : BadBlockMgr::kNoBlock;
  }
}

namespace {

// Page 0 of a block taking entry u's header page, per socket: none where the
// socket has no block for it; the other pages stay erased.
void PutHeader(const UbiMembers& m, uint32_t u, uint32_t blk, uint32_t page, BadBlockMgr::DATA_MODE_E& mode,
               uint8_t** ptr) {
  if (page != 0) {
    mode = BadBlockMgr::DATA_MODE_SHARED;
    for (uint32_t i = 0; i < kSockets; ++i) ptr[i] = nullptr;
    return;
  }
  mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
  for (uint32_t i = 0; i < kSockets; ++i) {
    const bool none = m.m_dwBlockMap[i] == nullptr || m.m_dwBlockMap[i][blk] == BadBlockMgr::kNoBlock;
    ptr[i] = none ? nullptr : m.m_pEcHdrPage[u];
  }
}

}  // namespace

void PageData(const BadBlockMgr& s, UbiMembers& m, const UbiModelConfig& c, uint32_t blk, uint32_t page,
              BadBlockMgr::DATA_MODE_E& mode, uint8_t** ptr) {
  const bool blank =
      ptr[0] != nullptr && m.m_pBlankPage != nullptr && std::memcmp(ptr[0], m.m_pBlankPage, PageBytes(s)) == 0;
  if (blk == 0 && c.bootRecord) {
    // Each socket's own boot record in page 0; nothing else in block 0.
    mode = page == 0 ? BadBlockMgr::DATA_MODE_PER_SOCKET : BadBlockMgr::DATA_MODE_SHARED;
    for (uint32_t i = 0; i < kSockets; ++i) ptr[i] = page == 0 ? m.m_pZeroBlockPage[i] : nullptr;
    return;
  }
  if (blk == 0) {
    for (uint32_t u = 0; u < m.m_num_partitions && m.m_bBlock0Reused; ++u) {
      if (m.IsUBIFS[u] != 1 || s.m_img_blocks - 1 < m.m_Blank_info[u].dwSt ||
          s.m_img_blocks - 1 >= m.m_Blank_info[u].dwEnd) {
        continue;
      }
      PutHeader(m, u, blk, page, mode, ptr);
    }
    return;
  }
  if (blk < m.m_tot_real_img_blks) {
    for (uint32_t u = 0; u < m.m_num_partitions && c.blankDataHeader; ++u) {
      const bbmformat::UbiEntry& e = m.m_entry[u];
      if (m.IsUBIFS[u] != 1 || blk < e.LStart + 1 || blk >= e.LStart + 1 + e.LSize) continue;
      if (blk != m.currentblocknum) {
        m.blankdatacheck = 0;
        m.currentblocknum = 0;
      }
      if (page == 0 && blank) {
        ptr[0] = m.m_pEcHdrPage[u];
        m.blankdatacheck = 1;
        m.currentblocknum = blk;
      }
      // The rest of a block that got a header stays erased.
      if (m.blankdatacheck == 1 && m.currentblocknum == blk && page != 0) ptr[0] = nullptr;
    }
    return;
  }
  if (blk > m.m_tot_img_blks) return;
  for (uint32_t u = 0; u < m.m_num_partitions; ++u) {
    if (m.IsUBIFS[u] != 1 || blk < m.m_Blank_info[u].dwSt || blk >= m.m_Blank_info[u].dwEnd) continue;
    if (c.padsBlankOnly && !(page == 0 && blank)) {
      // A pad holds nothing but its header.
      mode = BadBlockMgr::DATA_MODE_SHARED;
      for (uint32_t i = 0; i < kSockets; ++i) ptr[i] = nullptr;
      continue;
    }
    PutHeader(m, u, blk, page, mode, ptr);
  }
}

}  // namespace ubi
