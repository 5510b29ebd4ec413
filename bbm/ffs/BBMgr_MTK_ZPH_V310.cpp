/*
 * Places an image described by its own header, boot table, image table and control info on the
 * good blocks of each socket, and rewrites the pages that record where things went. Initialize
 * parses and checks the image and selects the blocks to program. BadBlocksReadNotify then builds
 * one block map per socket in four ordered steps, which share m_pBlockUsed, the map and the
 * position index. PageDataGet patches the affected pages from those results, converts them to
 * sector form and adds codes. The BB_ methods judge the BI words read back from the parts and can
 * ask for a stop before any map is built.
 */
#include "bbm/ffs/BBMgr_MTK_ZPH_V310.h"

#include <cstring>

#include "AlgImagePaging.h"
#include "bbm/codec/BchCodes.h"
#include "frame/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/kernel.h"

namespace {
// kFlagFs splits the image table: the first image carrying it starts the file-system part.
// kFlagMapTable and kFlagLastFirst both make PageDataGet write a position table into the image's
// first block, and kFlagPage1 moves that table from page 0 to page 1. kFlagLastFirst also puts the
// last block found at the image's start. kFlagU and kFlagB are checked in InitCodeData and have
// their own fields in the space page.
constexpr uint32_t kFlagMapTable = 0x01, kFlagFs = 0x04, kFlagU = 0x10, kFlagPage1 = 0x20, kFlagLastFirst = 0x40,
                   kFlagB = 0x80;
constexpr const char* kIm = "IM File Error";
constexpr FmtInts<1> kNotEnough = "Not enough blocks on SKT %d \n";

// Rounds up: 2049 over 2048 gives 2, and 0 gives 0. The sum is taken in 64 bits, b must not be
// zero and the quotient has to fit 32 bits.
uint32_t CeilDiv(uint64_t a, uint64_t b) { return static_cast<uint32_t>((a + b - 1) / b); }
}  // namespace

BBMgr_MTK_ZPH_V310::~BBMgr_MTK_ZPH_V310() {
  mtk::Give(*this, mBootImage);
  mtk::Give(*this, mImage);
  mtk::Give(*this, m_ctrlInfo);
  // The header array holds the pointers to the region tables, so the tables have to go before the
  // array does.
  if (m_fsRegionHdr != nullptr)
    for (uint32_t r = 0; r < m_fsRegionTotal; ++r) mtk::Give(*this, m_fsRegionHdr[r].table);
  mtk::Give(*this, m_fsRegionHdr);
  mtk::Give(*this, m_fsRegionCnt);
  mtk::Give(*this, m_fsRegionFirstPage);
  mtk::Give(*this, m_dwBlockMap);
  mtk::Give(*this, m_dwBlockIdx);
  mtk::Give(*this, m_pBlockUsed);
  mtk::Give(*this, m_bootRemap);
  mtk::Give(*this, m_codeRemap);
  mtk::Give(*this, m_fsTablePages);
  mtk::Give(*this, m_fsTableBytes);
  mtk::Give(*this, m_pPageBuf);
  mtk::Give(*this, m_pWorkPage);
  mtk::Give(*this, m_remarkPattern);
  mtk::Give(*this, m_biNotBlank);
  mtk::Give(*this, m_biNotGood);
  mtk::Give(*this, m_selected);
  mtk::Give(*this, m_seen);
}

// ---- the image ----

bool BBMgr_MTK_ZPH_V310::GetImageData(uint64_t offset, uint8_t* buffer, uint32_t size, bool skipSpare, bool swap32,
                                      bool swap16, uint32_t* words) {
  // Offsets into the image count raw bytes, spare areas included, even when the read itself skips
  // the spare.
  const uint64_t device = uint64_t{m_dev_blocks} * BlockRawBytes();
  if (offset >= device || buffer == nullptr || size == 0) {
    platform::kernel::DebugPrintf("offset %d pbuf 0x%X size %d\n", static_cast<int>(offset),
                                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(buffer)), static_cast<int>(size));
    ErrorF(TC_JOB_SETUP, __LINE__, "Invalid parameter for GetImageData.\n");
    return false;
  }
  const uint32_t n = m_page_sz_bytes, m = m_mainarea_sz_bytes;
  uint64_t at = offset;
  uint32_t done = 0;
  // With skipSpare, size counts main bytes alone. For pages of 2048 + 64 bytes, 16 bytes from
  // offset 2040 come as 8 bytes at 2040, a step from 2048 over the spare to 2112, and 8 bytes from
  // there. Without skipSpare one piece covers the whole request.
  while (done < size) {
    uint32_t piece = size - done;
    if (skipSpare) {
      const uint32_t in = static_cast<uint32_t>(at % n);
      if (in >= m) {  // inside a spare area: on at the next page's main data
        at += n - in;
        continue;
      }
      if (piece > m - in) piece = m - in;
    }
    if (at + piece > device || at + piece > 0xFFFFFFFFu)
      ErrorF(TC_JOB_SETUP, __LINE__, "%s: image data at %u runs past the device", kIm, static_cast<unsigned>(offset));
    void* dst = buffer + done;
    // ImageBufGet is given a 32-bit position, which is why the check before it also limits the end
    // of the piece to 0xFFFFFFFF. A short answer fails the whole read.
    if (m_flashapi_p->ImageBufGet(static_cast<uint32_t>(at), &dst, piece) < piece) {
      ErrorF(TC_JOB_SETUP, __LINE__, "Size unmatch.\n");
      return false;
    }
    done += piece;
    at += piece;
  }
  // The pairs are swapped before any words are assembled, so GetLE32 sees the bytes in 8-bit order
  // on both widths. An odd last byte stays where it is. The words array may be the buffer itself,
  // because the four bytes of word k are read before word k is stored over them.
  if (swap16 && m_dev_word_size == 2) SwapBytePairs(buffer, size & ~1u);
  // The image's words are little-endian: taken byte by byte, whatever the host's order.
  if (swap32 && words != nullptr)
    for (uint32_t k = 0; k < size / 4; ++k) words[k] = GetLE32(buffer + 4 * k);
  return true;
}

// The range is half open, so from == to changes nothing. This edits the selection only;
// SectorMapCommit has to follow before the host's answers reflect it.
void BBMgr_MTK_ZPH_V310::DisableBlocks(uint32_t from, uint32_t to) {
  for (uint32_t b = from; b < to; ++b) m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
}

void BBMgr_MTK_ZPH_V310::EnableBlocks(uint32_t from, uint32_t to) {
  for (uint32_t b = from; b < to; ++b) m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 1);
}

// Every entry inside the programmed blocks, with an area no larger than the
// device: the maps index by them and count pages from them in 32 bits.
void BBMgr_MTK_ZPH_V310::CheckEntries(const tImage* table, uint32_t count, const char* what) const {
  // The sum below is made in 64 bits, so a huge start or block count from the image cannot wrap
  // round to a small number and pass.
  const uint64_t limit = m_dev_blocks - m_blk_bad_max;
  for (uint32_t k = 0; k < count; ++k) {
    if (uint64_t{table[k].start} + table[k].blocks > limit)
      ErrorF(TC_JOB_SETUP, __LINE__, "%s: %s %u (blocks %u from %u) passes block %u", kIm, what,
             static_cast<unsigned>(k), static_cast<unsigned>(table[k].blocks), static_cast<unsigned>(table[k].start),
             static_cast<unsigned>(limit));
    if (table[k].area > m_dev_blocks)
      ErrorF(TC_JOB_SETUP, __LINE__, "%s: %s %u has an area of %u blocks", kIm, what, static_cast<unsigned>(k),
             static_cast<unsigned>(table[k].area));
  }
}

// The header comes first because its counts and offsets locate everything else. The range checks
// come last, since the list page check needs m_codeImageCnt, which is known only after the image
// table has been split.
void BBMgr_MTK_ZPH_V310::ReadDescriptor() {
  uint8_t h[bbmformat::kMtkImHeaderBytes];
  GetImageData(0, h, sizeof h, true, true, true);
  m_imHeader = bbmformat::MtkImHeaderParse(h);
  if (!bbmformat::MtkImSupported(m_imHeader)) ErrorF(TC_JOB_SETUP, __LINE__, "IM File is not supported");
  if (!bbmformat::MtkImMatches(m_imHeader, m_mainarea_sz_bytes, m_pages_per_blk, m_data_width_bits))
    ErrorF(TC_JOB_SETUP, __LINE__, "IM File is unmatch with device");

  // Both tables: 16-byte records of four little-endian u32.
  auto readTable = [&](uint64_t offset, uint32_t count, tImage*& table, const char* what) {
    const uint32_t bytes = count * bbmformat::kMtkImImageBytes;
    // One record more than needed is taken, so a count of zero still asks for a nonzero size.
    table = static_cast<tImage*>(mtk::Take(*this, uint64_t{count} * sizeof(tImage) + sizeof(tImage), what, __LINE__));
    // The records are read into the table itself (a refused read leaves no
    // buffer behind) and parsed in place, each from a copy of its 16 bytes.
    static_assert(sizeof(tImage) >= bbmformat::kMtkImImageBytes, "a record parses in place");
    uint8_t* raw = reinterpret_cast<uint8_t*>(table);
    GetImageData(offset, raw, bytes, true, true, true);
    // The walk goes from the last record down because a tImage may be larger than the 16 bytes it
    // is parsed from. With a 24-byte tImage, entry 1 is stored at bytes 24-47, over raw records 1
    // and 2; both have been copied out by then, and record 0 at bytes 0-15 is untouched. Going
    // upwards would destroy records not yet parsed.
    for (uint32_t k = count; k > 0;) {
      --k;
      uint8_t record[bbmformat::kMtkImImageBytes];
      std::memcpy(record, raw + bbmformat::kMtkImImageBytes * k, sizeof record);
      table[k] = bbmformat::MtkImImageParse(record);
    }
  };
  readTable(m_imHeader.bootTableOffset, m_imHeader.bootCount, mBootImage, "the boot table");
  readTable(m_imHeader.imageTableOffset, m_imHeader.imageCount, mImage, "the image table");
  m_codeImageCnt = m_imHeader.imageCount;
  // The first image with kFlagFs and everything behind it count as file-system images, whatever
  // flags the later ones carry. Without such an image the whole table is code.
  for (uint32_t k = 0; k < m_imHeader.imageCount; ++k)
    if ((mImage[k].flags & kFlagFs) != 0) {
      m_codeImageCnt = k;
      break;
    }
  m_fsImageCnt = m_imHeader.imageCount - m_codeImageCnt;

  uint8_t word[4];
  GetImageData(m_imHeader.ctrlInfoOffset, word, 4, true, true, true);
  m_ctrlInfoSize = GetLE32(word);
  // A position is an index into the list; the list never needs more entries
  // than the device has blocks, which keeps page numbers of positions in 32 bits.
  if (m_ctrlInfoSize > m_dev_blocks)
    ErrorF(TC_JOB_SETUP, __LINE__, "%s: the control info lists %u blocks, more than the device has", kIm,
           static_cast<unsigned>(m_ctrlInfoSize));
  m_ctrlInfo = static_cast<uint32_t*>(mtk::Take(*this, uint64_t{m_ctrlInfoSize} * 4 + 4, "m_ctrlInfo", __LINE__));
  // The list follows its count word directly. It is read into m_ctrlInfo and turned into host
  // words in place, the same array serving as buffer and as words.
  GetImageData(uint64_t{m_imHeader.ctrlInfoOffset} + 4, reinterpret_cast<uint8_t*>(m_ctrlInfo), m_ctrlInfoSize * 4,
               true, true, true, m_ctrlInfo);
  for (uint32_t k = 0; k < m_ctrlInfoSize; ++k)
    if (m_ctrlInfo[k] >= m_dev_blocks)
      ErrorF(TC_JOB_SETUP, __LINE__, "%s: phyBlkIdx %u names block %u, outside the device", kIm,
             static_cast<unsigned>(k), static_cast<unsigned>(m_ctrlInfo[k]));

  CheckEntries(mBootImage, m_imHeader.bootCount, "boot entry");
  CheckEntries(mImage, m_imHeader.imageCount, "image");
  // The slots the BRLYT and list pages give each entry must lie in the page.
  const uint32_t bootCount = m_imHeader.bootCount;
  // Entry j has its last field at 20 * j + 12, four bytes long. Three boot entries therefore need
  // 20 * 2 + 16 = 56 bytes of main area.
  if (bootCount > 1 && 20 * uint64_t{bootCount - 1} + 16 > m_mainarea_sz_bytes)
    ErrorF(TC_JOB_SETUP, __LINE__, "%s: %u boot entries do not fit the BRLYT page", kIm,
           static_cast<unsigned>(bootCount));
  // Image k ends its slot with a four-byte field at 40 + 16 * k, so four code images need 40 + 48
  // + 4 = 92 bytes.
  if (m_codeImageCnt > 1 && 40 + 16 * uint64_t{m_codeImageCnt - 1} + 4 > m_mainarea_sz_bytes)
    ErrorF(TC_JOB_SETUP, __LINE__, "%s: %u code images do not fit the list page", kIm,
           static_cast<unsigned>(m_codeImageCnt));
}

// Images without blocks are passed over, as they take no positions that an overrun of image k
// could reach.
bool BBMgr_MTK_ZPH_V310::FollowedInCode(uint32_t k) const {
  for (uint32_t j = k + 1; j < m_codeImageCnt; ++j)
    if (mImage[j].blocks != 0) return true;
  return false;
}

// Needs count to be at least 1, as it reads the last image and rewrites image 0. It has to run
// before Initialize selects the code blocks, because the selection uses the rewritten block count.
void BBMgr_MTK_ZPH_V310::InitCodeData(uint32_t count) {
  m_uImageIdx = -1;
  const bool lastIsB = (mImage[count - 1].flags & kFlagB) != 0;
  for (uint32_t i = 0; i < count; ++i) {
    // A B-Image may stand only at the end of the code images, and a U-Image needs a B-Image there.
    // With several U-Images, m_uImageIdx keeps the last one.
    if ((mImage[i].flags & kFlagB) != 0 && i + 1 != count)
      ErrorF(TC_JOB_SETUP, __LINE__, "B-Image is not the last code image");
    if ((mImage[i].flags & kFlagU) == 0) continue;
    if (!lastIsB) ErrorF(TC_JOB_SETUP, __LINE__, "U-Image is not the last code image");
    m_uImageIdx = static_cast<int32_t>(i);
  }
  m_normalCBRBlockCount = 0xFFFFFFFFu;
  uint8_t word[4];
  // The normal block count is the u32 at byte 20 of the first page of image 0.
  GetImageData(uint64_t{mImage[0].start} * BlockRawBytes() + 20, word, 4, true, true, true);
  m_normalCBRBlockCount = GetLE32(word);
  // Twice the count is compared in 64 bits first, so the 32-bit product stored below cannot wrap.
  if (uint64_t{mImage[0].start} + 2 * uint64_t{m_normalCBRBlockCount} > m_dev_blocks - m_blk_bad_max)
    ErrorF(TC_JOB_SETUP, __LINE__, "%s: the CBR image's %u normal blocks pass the programmed blocks", kIm,
           static_cast<unsigned>(m_normalCBRBlockCount));
  // The table's block count for image 0 is really its area, spares included, and must be saved
  // before it is overwritten. With 12 blocks in the table and a normal count of 4, the area
  // becomes 12 and the image 8 blocks, which leaves 4 positions as spares.
  mImage[0].area = mImage[0].blocks;
  mImage[0].blocks = 2 * m_normalCBRBlockCount;
  // The next code image starts where an image's area ends: an area smaller
  // than the image's blocks puts the next one on blocks this one holds, on
  // every socket whatever its bad blocks.
  for (uint32_t k = 0; k < count; ++k) {
    if (mImage[k].area != 0 && mImage[k].area < mImage[k].blocks && FollowedInCode(k))
      ErrorF(TC_JOB_SETUP, __LINE__, "%s: code image %u has an area of %u blocks for its %u blocks", kIm,
             static_cast<unsigned>(k), static_cast<unsigned>(mImage[k].area), static_cast<unsigned>(mImage[k].blocks));
  }
}

// The regions of a file-system image lie back to back, each with its header in its first block. A
// region at block 100 with a map offset of 1, one table block and 40 data blocks has its table at
// 101, its data at 102-141 and the next region at 142.
void BBMgr_MTK_ZPH_V310::InitFSData(uint32_t count) {
  const uint64_t d = BlockDataBytes();
  const bool wide = m_dev_word_size == 2;
  m_fsRegionCnt = static_cast<uint32_t*>(mtk::Take(*this, uint64_t{count} * 4 + 4, "m_fsRegionCnt", __LINE__));
  // Two walks over the regions: count them (selecting their table and data
  // blocks), then keep each header with its block table.
  for (int pass = 0; pass < 2; ++pass) {
    // n runs over the regions of all the images and indexes the header array; inImage restarts for
    // each image and fills m_fsRegionCnt.
    uint32_t n = 0;
    for (uint32_t f = 0; f < count; ++f) {
      const tImage& fs = mImage[m_codeImageCnt + f];
      const uint64_t end = uint64_t{fs.start} + fs.blocks;
      uint32_t inImage = 0;
      for (uint64_t r0 = fs.start; r0 < end;) {
        uint8_t h[mtk::kFmd5HeaderBytes];
        GetImageData(r0 * BlockRawBytes(), h, sizeof h, false, false, false);
        mtk::Fmd5Region g{};
        g.r0 = static_cast<uint32_t>(r0);
        mtk::Fmd5ParseHeader(h, wide, g);
        mtk::Fmd5CheckHeader(*this, g, ~uint64_t{0}, kIm, __LINE__);
        g.tableBlocks = CeilDiv(g.tableSize, d);
        const uint64_t next = r0 + g.mapOffset + g.tableBlocks + g.data;
        // A region has to end inside its image; otherwise its table and data blocks would be taken
        // from whatever follows.
        if (next > end) ErrorF(TC_JOB_SETUP, __LINE__, "IM File Error.\n");
        if (pass == 0) {
          // Selection starts at the table blocks. The blocks from r0 up to the map offset, with
          // the header in them, are read here but are not selected for programming.
          EnableBlocks(static_cast<uint32_t>(r0 + g.mapOffset), static_cast<uint32_t>(next));
        } else {
          g.table = static_cast<uint32_t*>(mtk::Take(*this, uint64_t{g.entries} * 4 + 4, "m_fsRegionList", __LINE__));
          m_fsRegionHdr[n] = g;
          if (g.entries != 0)
            GetImageData(r0 * BlockRawBytes() + mtk::kFmd5HeaderBytes, reinterpret_cast<uint8_t*>(g.table),
                         g.entries * 4, false, true, true, g.table);
          mtk::Fmd5CheckTable(*this, g, kIm, __LINE__);
          // A running sum gives each region its first page in the sockets' table buffers. Regions
          // with 3, 2 and 4 table pages start at pages 0, 3 and 5.
          m_fsRegionFirstPage[n] = m_fsTablePageTotal;
          m_fsTablePageTotal += CeilDiv(g.tableSize, m_mainarea_sz_bytes);
        }
        ++n;
        ++inImage;
        r0 = next;
      }
      m_fsRegionCnt[f] = inImage;
    }
    if (pass == 0) {
      m_fsRegionTotal = n;
      m_fsRegionHdr = static_cast<mtk::Fmd5Region*>(
          mtk::Take(*this, uint64_t{n} * sizeof(mtk::Fmd5Region) + sizeof(mtk::Fmd5Region), "m_fsRegionHdr", __LINE__));
      // The destructor walks m_fsRegionTotal headers, so one that the second walk has not reached
      // yet must hold a null table pointer and not stray bytes.
      std::memset(static_cast<void*>(m_fsRegionHdr), 0, (size_t{n} + 1) * sizeof(mtk::Fmd5Region));
      m_fsRegionFirstPage =
          static_cast<uint32_t*>(mtk::Take(*this, uint64_t{n} * 4 + 4, "m_fsRegionFirstPage", __LINE__));
    }
  }
  const uint64_t bytes = uint64_t{m_fsTablePageTotal} * m_page_sz_bytes + 1;
  // Each socket has its own copy of the mapping tables, because the replacements written into them
  // depend on that socket's bad blocks. The extra byte in the size keeps the request nonzero when
  // there are no regions.
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    m_fsTablePages[i] = static_cast<uint8_t*>(mtk::Take(*this, bytes, "m_fsTablePages", __LINE__));
    std::memset(m_fsTablePages[i], 0, static_cast<size_t>(bytes));
  }
}

void BBMgr_MTK_ZPH_V310::ReadRemarkSettings() {
  // Index 0 is the BI word of a blank part and index 1 the one written on a re-marked part.
  // BB_MarkQueryPage picks between them by the parity of its index.
  GOOD_BI[0] = 0xFFFF;
  GOOD_BI[1] = 0x1234;
  // The text is fetched once and kept over later calls, while the BI word below is asked for every
  // time. The built-in pattern serves when the host has none.
  if (m_remarkPattern == nullptr) {
    const char* text = nullptr;
    if (!m_flashapi_p->SFStringGet("MTK: Rmark pattern", &text) || text == nullptr) text = REMARK_PATTERN;
    // The text ends before the BI word at byte 512 of the page.
    uint32_t length = 0;
    while (length <= 512 && text[length] != '\0') ++length;
    if (length > 512) ErrorF(TC_JOB_SETUP, __LINE__, "MTK: Rmark pattern is longer than 512 bytes");
    m_remarkPattern = static_cast<char*>(mtk::Take(*this, length + 1, "m_remarkPattern", __LINE__));
    std::memcpy(m_remarkPattern, text, length);
    m_remarkPattern[length] = '\0';
    m_remarkLength = length;
  }
  uint32_t bi = 0;
  // The low 16 bits of the host's value are kept; without a value the default set above stands.
  if (m_flashapi_p->SFValueGet("MTK: Rmark pattern BI", &bi)) GOOD_BI[1] = static_cast<uint16_t>(bi);
}

int BBMgr_MTK_ZPH_V310::Initialize() {
  if (BadBlockMgr::Initialize() != 0) return 1;
  if (m_biNotBlank == nullptr) {
    m_biNotBlank = static_cast<uint8_t*>(mtk::Take(*this, m_dev_blocks, "m_biNotBlank", __LINE__));
    std::memset(m_biNotBlank, 0, m_dev_blocks);
  }
  if (m_biNotGood == nullptr) {
    m_biNotGood = static_cast<uint8_t*>(mtk::Take(*this, m_dev_blocks, "m_biNotGood", __LINE__));
    std::memset(m_biNotGood, 0, m_dev_blocks);
  }
  // Everything is deselected first, so only blocks enabled from here on are programmed. InitFSData
  // already enables blocks, so this may not move behind it.
  DisableBlocks(0, NumBlocksProgGet());
  ReadDescriptor();
  if (m_codeImageCnt != 0) InitCodeData(m_codeImageCnt);
  if (m_fsImageCnt != 0) InitFSData(m_fsImageCnt);

  const uint64_t mapBytes = uint64_t{m_dev_blocks} * 4;
  const uint32_t bootCount = m_imHeader.bootCount;
  // At least one record is taken, so the size stays nonzero without code images.
  const uint32_t codeRecords = m_codeImageCnt != 0 ? m_codeImageCnt : 1;
  // Buffers are taken when still null and refilled on each call, so a repeated Initialize reuses
  // them. Bytes of 0xFF make the map and index entries 0xFFFFFFFF, which stands for no block.
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (m_dwBlockMap[i] == nullptr)
      m_dwBlockMap[i] = static_cast<uint32_t*>(mtk::Take(*this, mapBytes, "m_dwBlockMap", __LINE__));
    if (m_dwBlockIdx[i] == nullptr)
      m_dwBlockIdx[i] = static_cast<uint32_t*>(mtk::Take(*this, mapBytes, "m_dwBlockIdx", __LINE__));
    if (m_pPageBuf[i] == nullptr)
      m_pPageBuf[i] = static_cast<uint8_t*>(mtk::Take(*this, m_page_sz_bytes, "m_pPageBuf", __LINE__));
    if (m_pBlockUsed[i] == nullptr)
      m_pBlockUsed[i] = static_cast<uint8_t*>(mtk::Take(*this, m_dev_blocks, "m_pBlockUsed", __LINE__));
    if (m_bootRemap[i] == nullptr)
      m_bootRemap[i] = static_cast<RemapArea*>(
          mtk::Take(*this, uint64_t{bootCount} * sizeof(RemapArea) + sizeof(RemapArea), "m_bootRemap", __LINE__));
    if (m_codeRemap[i] == nullptr)
      m_codeRemap[i] =
          static_cast<RemapArea*>(mtk::Take(*this, uint64_t{codeRecords} * sizeof(RemapArea), "m_codeRemap", __LINE__));
    if (m_fsTableBytes[i] == nullptr)
      m_fsTableBytes[i] = static_cast<uint32_t*>(mtk::Take(*this, mapBytes, "m_fsTableBytes", __LINE__));
    std::memset(m_dwBlockMap[i], 0xFF, static_cast<size_t>(mapBytes));
    std::memset(m_dwBlockIdx[i], 0xFF, static_cast<size_t>(mapBytes));
    std::memset(m_pPageBuf[i], 0xFF, m_page_sz_bytes);
    std::memset(m_pBlockUsed[i], 0, m_dev_blocks);
    std::memset(static_cast<void*>(m_bootRemap[i]), 0, (size_t{bootCount} + 1) * sizeof(RemapArea));
    std::memset(static_cast<void*>(m_codeRemap[i]), 0, size_t{codeRecords} * sizeof(RemapArea));
    std::memset(m_fsTableBytes[i], 0, static_cast<size_t>(mapBytes));
  }
  for (uint32_t k = 0; k < bootCount; ++k)
    EnableBlocks(mBootImage[k].start, mBootImage[k].start + mBootImage[k].blocks);
  for (uint32_t k = 0; k < m_codeImageCnt; ++k) EnableBlocks(mImage[k].start, mImage[k].start + mImage[k].blocks);
  // The host answers from the committed map.
  m_flashapi_p->SectorMapCommit();
  // Logical block 0 belongs to the indicator page that IndicatorPage builds, so nothing in the
  // image may have selected it. It is enabled only after this test, and a second commit makes that
  // visible.
  if (m_flashapi_p->SectorSelectedGet(SECTOR_MAP_PROG, 0))
    ErrorF(TC_JOB_SETUP, __LINE__, "DummyBlk shouldn't be programmed!");
  EnableBlocks(0, 1);
  m_flashapi_p->SectorMapCommit();

  if (m_pWorkPage == nullptr)
    m_pWorkPage = static_cast<uint8_t*>(mtk::Take(*this, m_page_sz_bytes, "m_pWorkPage", __LINE__));
  std::memset(m_pWorkPage, 0xFF, m_page_sz_bytes);
  ReadRemarkSettings();
  // The snapshot is taken again on each call, after the last commit, since the block check in
  // BadBlocksReadNotify has to work with the final selection.
  mtk::Give(*this, m_selected);
  m_selected = mtk::SnapshotSelection(*this, m_dev_blocks, __LINE__);
  if (m_seen == nullptr)
    m_seen = static_cast<uint8_t*>(mtk::Take(*this, uint64_t{m_dev_blocks} / 8 + 1, "the block check", __LINE__));
  return 0;
}

// ---- block maps ----

void BBMgr_MTK_ZPH_V310::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  mtk::Translate(*this, m_dwBlockMap, log, phys);
}

// Maps and used marks describe the parts that were in the sockets and are cleared for the new
// ones. The buffers may still be null here, when Initialize has not run yet.
void BBMgr_MTK_ZPH_V310::NewDevicesNotify() {
  BBMgr_Qualcomm::NewDevicesNotify();
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (m_dwBlockMap[i] != nullptr) std::memset(m_dwBlockMap[i], 0xFF, size_t{m_dev_blocks} * 4);
    if (m_dwBlockIdx[i] != nullptr) std::memset(m_dwBlockIdx[i], 0xFF, size_t{m_dev_blocks} * 4);
    if (m_pPageBuf[i] != nullptr) std::memset(m_pPageBuf[i], 0xFF, m_page_sz_bytes);
    if (m_pBlockUsed[i] != nullptr) std::memset(m_pBlockUsed[i], 0, m_dev_blocks);
  }
}

// The socket cannot be served: its line, then the READ report. The host's
// answer: nonzero go on with the other sockets, 0 stop.
uint8_t BBMgr_MTK_ZPH_V310::NotEnough(uint32_t dut) {
  EventLogF(kNotEnough, static_cast<int>(SocketNumChange(dut + 1)));
  // The flag is set whatever the host answers: on a nonzero answer the caller goes on with other
  // sockets, and the flag is what ends the remaining steps for this one.
  m_failed[dut] = true;
  return FailSocket(dut, 0, nullptr) != 0 ? 1 : 0;
}

// Returns true to stop the whole job and false to go on, even when some sockets have failed.
bool BBMgr_MTK_ZPH_V310::BadBlocksReadNotify() {
  // Set by BB_GetBadBlockInfo when the host stopped at the re-programmed sockets.
  if (m_stopAsked) return true;
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  using Step = uint8_t (BBMgr_MTK_ZPH_V310::*)(uint32_t, uint32_t*);
  // The order matters. The first step claims the highest good block before the boot step walks the
  // physical blocks, and the code step starts at the m_bootRegionEnd that the boot step leaves.
  static constexpr Step kSteps[] = {&BBMgr_MTK_ZPH_V310::MakeLastGoodBlockTable,
                                    &BBMgr_MTK_ZPH_V310::MakeBootRemapTable, &BBMgr_MTK_ZPH_V310::MakeCodeRemapTable,
                                    &BBMgr_MTK_ZPH_V310::MakeFSRemapTable};
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    uint32_t* map = m_dwBlockMap[i];
    std::memset(map, 0xFF, size_t{m_dev_blocks} * 4);
    std::memset(m_dwBlockIdx[i], 0xFF, size_t{m_dev_blocks} * 4);
    std::memset(m_pBlockUsed[i], 0, m_dev_blocks);
    m_failed[i] = false;
    // Bad blocks and the block taken for logical block 0 share the same marks, so one test rules
    // out both. The boot, code and region steps do not mark the blocks they map.
    for (const BadBlkTable& e : BadList(i))
      if (e.bad_blk < m_dev_blocks) m_pBlockUsed[i][e.bad_blk] = 1;
    for (Step step : kSteps) {
      const uint8_t goOn = (this->*step)(i, map);
      if (goOn == 0) return true;
      if (m_failed[i]) break;
    }
    if (!m_failed[i]) {
      const mtk::Served served = mtk::CheckDistinct(*this, i, map, m_selected, m_seen);
      if (served == mtk::Served::kStop) return true;
      m_failed[i] = served == mtk::Served::kFailed;
    }
    // A socket that cannot be served gets no block at all, so none of its
    // pages is written.
    if (m_failed[i]) std::memset(map, 0xFF, size_t{m_dev_blocks} * 4);
  }
  return false;
}

// Gives logical block 0 the highest good block: with 1024 blocks and 1023 bad, that is 1022.
// BB_GetBadBlockInfo searches from the top for the same reason, as that is where the indicator of
// an earlier run is met first.
uint8_t BBMgr_MTK_ZPH_V310::MakeLastGoodBlockTable(uint32_t dut, uint32_t* map) {
  for (uint32_t b = m_dev_blocks; b > 0;) {
    --b;
    if (m_pBlockUsed[dut][b] != 0) continue;
    m_pBlockUsed[dut][b] = 1;
    map[0] = b;
    return 1;
  }
  m_failed[dut] = true;
  return FailSocket(dut, 0, nullptr) != 0 ? 1 : 0;
}

// Returns true when the entry fits, in spite of the name. The entry's range is taken as physical
// block numbers, and its used blocks may equal the area but not exceed it; an area of 0 means no
// limit. It logs the shortage itself, so its callers go straight to FailSocket and not through
// NotEnough, which would log it again.
bool BBMgr_MTK_ZPH_V310::BadBlockOverNum(uint32_t dut, const tImage* entry) {
  if (entry->area == 0) return true;
  uint32_t count = 0;
  for (uint32_t b = entry->start; b < entry->start + entry->blocks; ++b) {
    if (m_pBlockUsed[dut][b] == 0) continue;
    if (++count > entry->area) {
      EventLogF(kNotEnough, static_cast<int>(SocketNumChange(dut + 1)));
      return false;
    }
  }
  return true;
}

// Fills the map, the index and one RemapArea per boot entry. The cursor c is a physical block
// number while entry 0 is placed and a position in the control info afterwards.
uint8_t BBMgr_MTK_ZPH_V310::MakeBootRemapTable(uint32_t dut, uint32_t* map) {
  const uint32_t ppb = m_pages_per_blk;
  uint32_t* idx = m_dwBlockIdx[dut];
  const uint32_t count = m_imHeader.bootCount;
  uint32_t c = 0;
  for (uint32_t k = 0; k < count; ++k) {
    const tImage& e = mBootImage[k];
    if (!BadBlockOverNum(dut, &e)) {
      m_failed[dut] = true;
      return FailSocket(dut, 0, nullptr) != 0 ? 1 : 0;
    }
    for (uint32_t b = e.start; b < e.start + e.blocks; ++b) {
      // Entry 0 walks the physical blocks, the others the control info.
      if (k == 0) {
        while (c < m_dev_blocks && m_pBlockUsed[dut][c] != 0) ++c;
        if (c >= m_dev_blocks) return NotEnough(dut);
        map[b] = c;
      } else {
        while (c < m_ctrlInfoSize && !Usable(dut, m_ctrlInfo[c])) ++c;
        if (c >= m_ctrlInfoSize) return NotEnough(dut);
        map[b] = m_ctrlInfo[c];
      }
      // The index keeps the cursor and not the block: a position in the control info for every
      // entry but the first.
      idx[b] = c;
      ++c;
    }
    if (k == 0 && e.blocks != 0) {
      // Turns the cursor into a list position: the search finds where the control info names entry
      // 0's last block and goes on behind it. If that is block 5 and m_ctrlInfo[3] is 5, c becomes
      // 4. If the list does not name it, c stays as it was.
      const uint32_t last = map[e.start + e.blocks - 1];
      for (uint32_t x = 0; x < m_ctrlInfoSize; ++x)
        if (m_ctrlInfo[x] == last) {
          c = x + 1;
          break;
        }
    }
    RemapArea& r = m_bootRemap[dut][k];
    // An entry without blocks has its area where the cursor stands.
    r.startPage = k == 0 ? e.start * ppb : (e.blocks != 0 ? idx[e.start] : c) * ppb;
    // The last page in use, so inclusive, whereas endPage below is the first page after the area.
    r.lastPage = c * ppb - 1;
    // Entry 0's area decides for all entries. If it is 0, each entry ends where its blocks end;
    // otherwise each reserves its own area. With 64 pages per block, a start at position 4 and an
    // area of 3, startPage is 256, endPage 448, and the next entry starts at position 7.
    r.endPage = mBootImage[0].area == 0 ? c * ppb : r.startPage + e.area * ppb;
    c = r.endPage / ppb;
  }
  // With a single boot entry the boot region is empty.
  m_bootRegionEnd[dut] = count != 0 ? m_bootRemap[dut][count - 1].endPage : 0;
  m_bootRegionStart[dut] = count > 1 ? m_bootRemap[dut][1].startPage : m_bootRegionEnd[dut];
  return 1;
}

// Places the code images along the control info, starting where the boot region ended. Image 0
// keeps its positions and moves bad blocks to spares; the later images step over bad positions.
// Unlike in the boot records, endPage is inclusive here.
uint8_t BBMgr_MTK_ZPH_V310::MakeCodeRemapTable(uint32_t dut, uint32_t* map) {
  if (m_codeImageCnt == 0) return 1;
  const uint32_t ppb = m_pages_per_blk;
  uint32_t* idx = m_dwBlockIdx[dut];
  const uint32_t base = m_bootRegionEnd[dut] / ppb;
  m_lastBootIdx[dut] = base - 1;
  m_cbrIdx[dut] = base;
  // The last position of the CBR's area, inclusive; it bounds the search for spares below.
  m_cbrLastIdx[dut] = base + mImage[0].area - 1;
  if (mImage[0].area == 0 || mImage[0].blocks == 0) ErrorF(TC_JOB_SETUP, __LINE__, "Invalid mImage[0] blocks");
  uint64_t c = base;
  for (uint32_t k = 0; k < m_codeImageCnt; ++k) {
    const tImage& e = mImage[k];
    if (!BadBlockOverNum(dut, &e)) {
      m_failed[dut] = true;
      return FailSocket(dut, 0, nullptr) != 0 ? 1 : 0;
    }
    // The spares start behind the two normal copies. With base 10, a normal count of 4 and an area
    // of 12, the blocks own positions 10-17 and the spares are 18-21. If position 12 is bad, its
    // block goes to m_ctrlInfo[18] and the next search begins at 19. Only image 0 uses s.
    uint64_t s = c + 2 * uint64_t{m_normalCBRBlockCount};
    const uint64_t first = c;
    for (uint32_t b = e.start; b < e.start + e.blocks; ++b) {
      if (k == 0) {
        // Each CBR block owns its position; a bad one takes the next spare behind them.
        if (c >= m_ctrlInfoSize) return NotEnough(dut);
        if (Usable(dut, m_ctrlInfo[c])) {
          map[b] = m_ctrlInfo[c];
        } else {
          while (s < m_ctrlInfoSize && !Usable(dut, m_ctrlInfo[s])) ++s;
          // The spares lie inside the CBR's area: the list page ends it at
          // m_cbrLastIdx, and the next image starts behind it.
          if (s >= m_ctrlInfoSize || s > m_cbrLastIdx[dut]) return NotEnough(dut);
          map[b] = m_ctrlInfo[s];
          ++s;
        }
      } else {
        while (c < m_ctrlInfoSize && !Usable(dut, m_ctrlInfo[c])) ++c;
        if (c >= m_ctrlInfoSize) return NotEnough(dut);
        map[b] = m_ctrlInfo[c];
      }
      // The position is recorded even when the block came from a spare, so a moved CBR block still
      // carries the position it owns.
      idx[b] = static_cast<uint32_t>(c);
      ++c;
      // Swapping each new block with the first one rotates the image. Positions 5, 6, 7 go through
      // 6, 5 and end as 7, 5, 6: the last one found comes first and the others keep their order.
      // Map and index are swapped together so that they stay in step.
      if ((e.flags & kFlagLastFirst) != 0 && b > e.start) {
        std::swap(map[b], map[e.start]);
        std::swap(idx[b], idx[e.start]);
      }
    }
    // Bad positions pushing an image past its area would put the next
    // image on the blocks it took.
    if (k > 0 && e.area != 0 && c > first + e.area && FollowedInCode(k)) return NotEnough(dut);
    RemapArea& r = m_codeRemap[dut][k];
    if (k == 0) {
      r.startPage = m_cbrIdx[dut] * ppb;
      // The cursor moves behind the last spare taken, so lastPage covers the spares in use as
      // well.
      c = s;
    } else {
      // The previous endPage is inclusive, so this image starts one page after it.
      r.startPage = m_codeRemap[dut][k - 1].endPage + 1;
    }
    // c is at most the control info's size here, so these pages fit 32 bits.
    r.lastPage = static_cast<uint32_t>(c * ppb - 1);
    r.endPage = e.area != 0 ? r.startPage + e.area * ppb - 1 : static_cast<uint32_t>(c * ppb - 1);
    // The next image starts at the end of the area and not behind the last block used. With 64
    // pages per block, a start at position 22 and an area of 10, startPage is 1408, endPage 2047,
    // and the next position is 32.
    c = (uint64_t{r.endPage} + 1) / ppb;
  }
  return 1;
}

// u16 `value` at byte `at` of a region's mapping table (its pages as they
// lie, spare bytes not counted in `at`): little-endian on an 8-bit part, one
// data-port word on a 16-bit part.
void BBMgr_MTK_ZPH_V310::PutTableU16(uint8_t* pages, uint64_t at, uint16_t value) const {
  if (m_data_width_bits != 8 && m_data_width_bits != 16) ErrorF(TC_JOB_SETUP, __LINE__, "Unsupported data width.\n");
  const uint32_t m = m_mainarea_sz_bytes;
  const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  // The two bytes are placed one at a time, because each has its page and its place in the page
  // worked out from its own offset.
  for (uint32_t k = 0; k < 2; ++k) {
    const uint64_t q = at + k;
    // On a 16-bit part the bytes of a pair change places: 0x1234 at offset 0 is stored as 12 34,
    // and on an 8-bit part as 34 12.
    const uint64_t in = m_dev_word_size == 2 ? (q % m) ^ 1u : q % m;
    // Table offsets count main bytes while the buffer holds raw pages. With pages of 2048 + 64
    // bytes, table offset 2048 is the start of page 1, at raw byte 2112.
    pages[q / m * m_page_sz_bytes + in] = bytes[k];
  }
}

// Maps the data and table blocks of each region and edits this socket's copy of its mapping table.
// A table entry holds a block number above its low 8 bits and a group in them: 0x00012A03 is block
// 298 in group 3.
uint8_t BBMgr_MTK_ZPH_V310::MakeFSRemapTable(uint32_t dut, uint32_t* map) {
  const uint64_t d = BlockDataBytes();
  for (uint32_t r = 0; r < m_fsRegionTotal; ++r) {
    const mtk::Fmd5Region& g = m_fsRegionHdr[r];
    uint32_t cur[8];
    // There is one cursor per group, each starting at the first reserved entry, and cur has room
    // for eight groups.
    for (uint32_t k = 0; k < g.groups; ++k) cur[k] = g.rvdStart;
    const uint32_t tb = g.r0 + g.mapOffset;
    const uint32_t ds = tb + g.tableBlocks;
    uint8_t* pages = m_fsTablePages[dut] + uint64_t{m_fsRegionFirstPage[r]} * m_page_sz_bytes;
    // The copy is read anew from the image each time, which drops the replacements written for
    // earlier parts.
    GetImageData(uint64_t{tb} * BlockRawBytes(), pages, CeilDiv(g.tableSize, m_mainarea_sz_bytes) * m_page_sz_bytes,
                 false, false, false);
    bool changed = false;
    for (uint32_t n = 0; n < g.data; ++n) {
      const uint32_t e = g.table[n];
      const uint32_t group = e & 0xFFu;
      if (Usable(dut, e >> 8)) {
        map[ds + n] = e >> 8;
        continue;
      }
      // A bad data block is replaced from its own group: the search passes entries of other groups
      // and unusable blocks. The cursor only moves forward, so no reserved entry is given out
      // twice.
      uint32_t x = cur[group];
      while (x < g.entries && ((g.table[x] & 0xFFu) != group || !Usable(dut, g.table[x] >> 8))) ++x;
      cur[group] = x;
      if (x >= g.entries) return NotEnough(dut);
      map[ds + n] = g.table[x] >> 8;
      // The table gets the replacement's index within the group layout, x / groups. With 4 groups
      // and x = 402, entry n becomes 100, and the group's word in the last 16 bytes of the table
      // becomes 101, the next index to use.
      PutTableU16(pages, 2 * uint64_t{n}, static_cast<uint16_t>(x / g.groups));
      PutTableU16(pages, uint64_t{g.tableSize} - 16 + 2 * group, static_cast<uint16_t>(x / g.groups + 1));
      cur[group] = x + 1;
      changed = true;
    }
    // Without a replacement the table equals the image's and needs no generated pages. Otherwise
    // m_fsTableBytes tells PageDataGet how much of each table block to generate: a table of 200000
    // bytes in blocks of 131072 gives 131072 and then 68928.
    if (changed)
      for (uint32_t j = 0; j < g.tableBlocks; ++j)
        m_fsTableBytes[dut][tb + j] =
            j + 1 < g.tableBlocks ? static_cast<uint32_t>(d) : static_cast<uint32_t>(g.tableSize - j * d);
    // The table blocks: group-0 entries from the top, above the reserved ones taken.
    uint32_t below = g.entries;
    for (uint32_t j = 0; j < g.tableBlocks; ++j) {
      // This has to wait until the data blocks are done, as cur[0] is then the lower limit that
      // keeps table blocks off the reserved entries already given away.
      const uint32_t y = mtk::Fmd5TableEntry(g, cur[0], below, [&](uint32_t b) { return Usable(dut, b); });
      if (y == mtk::kNoBlock) return NotEnough(dut);
      map[tb + j] = g.table[y] >> 8;
      // The next table block has to come from an entry below this one, so two table blocks never
      // share an entry.
      below = y;
    }
  }
  return 1;
}

// ---- pages ----

void BBMgr_MTK_ZPH_V310::ConvertFormat(uint8_t* destination, const uint8_t* source) const {
  bbmformat::MtkToSectors(destination, source, m_page_sz_bytes, m_mainarea_sz_bytes);
}

// A u32 field of a control page: little-endian on an 8-bit part; on a
// 16-bit part the low half is the first data-port word.
void BBMgr_MTK_ZPH_V310::PutField(uint32_t offset, uint32_t value) {
  mtk::PutPortU32(m_pWorkPage + offset, value, m_dev_word_size == 2);
}

uint32_t BBMgr_MTK_ZPH_V310::GetField(uint32_t offset) const {
  return mtk::PortU32(m_pWorkPage + offset, m_dev_word_size == 2);
}

// The fields are page numbers counted in positions, not physical pages, and the end pages are
// exclusive. Entry 1 has its fields at bytes 28 and 32; entry 0 gets none, since bytes 12 and 16
// hold the boot region.
void BBMgr_MTK_ZPH_V310::MakeBRLYTPage(uint32_t, uint32_t dut) {
  PutField(12, m_bootRegionStart[dut]);
  PutField(16, m_bootRegionEnd[dut]);
  for (uint32_t j = 1; j < m_imHeader.bootCount; ++j) {
    PutField(20 * j + 8, m_bootRemap[dut][j].startPage);
    PutField(20 * j + 12, m_bootRemap[dut][j].endPage);
  }
}

void BBMgr_MTK_ZPH_V310::MakeCBRPage(uint32_t, uint32_t dut) { PutField(64, m_cbrIdx[dut]); }

// The positions and page numbers here are inclusive at their ends. Image 1 has its fields at bytes
// 52 and 56.
void BBMgr_MTK_ZPH_V310::MakeListPage(uint32_t, uint32_t dut) {
  PutField(20, m_lastBootIdx[dut]);
  PutField(24, m_cbrIdx[dut]);
  PutField(28, m_cbrLastIdx[dut]);
  uint32_t n = m_codeImageCnt;
  // A closing B-Image gets no fields, and U-Images are passed over in the loop. Their slots keep
  // what the image page holds, as the slot number follows the image number.
  if ((mImage[n - 1].flags & kFlagB) != 0) --n;
  for (uint32_t k = 1; k < n; ++k) {
    if ((mImage[k].flags & kFlagU) != 0) continue;
    PutField(36 + 16 * k, m_codeRemap[dut][k].startPage);
    PutField(40 + 16 * k, m_codeRemap[dut][k].endPage);
  }
}

// Holds first, last used and last reserved block position for up to 20 images, followed by a
// checksum. Images 1-10 start at byte 8, 12 bytes each, images 11-20 at byte 144, and the U and B
// fields fill bytes 128-143 between them. Skipped slots keep the image's bytes.
void BBMgr_MTK_ZPH_V310::MakeSpacePage(uint32_t, uint32_t dut) {
  const uint32_t ppb = m_pages_per_blk;
  const RemapArea* remap = m_codeRemap[dut];
  for (uint32_t k = 0; k < 20; ++k) {
    const uint32_t j = k + 1;
    if (j >= m_codeImageCnt || (mImage[j].flags & (kFlagU | kFlagB)) != 0) continue;
    const uint32_t at = k < 10 ? 8 + 12 * k : 144 + 12 * (k - 10);
    const uint32_t first = remap[j].startPage / ppb;
    const uint32_t last = remap[j].lastPage / ppb;
    PutField(at, first);
    PutField(at + 4, last);
    // The end of the reserved space: first position 22 with an area of 10 gives 31. Without an
    // area it is the last position used.
    PutField(at + 8, mImage[j].area != 0 ? first + mImage[j].area - 1 : last);
  }
  const bool u = m_uImageIdx >= 0 && static_cast<uint32_t>(m_uImageIdx) < m_codeImageCnt;
  // Record 0 merely gives the reference something to bind to when there is no U-Image; its values
  // are not used then.
  const RemapArea& ur = remap[u ? m_uImageIdx : 0];
  PutField(128, u ? ur.startPage / ppb : 0xFFFFFFFFu);
  PutField(132, u ? ur.lastPage / ppb : 0xFFFFFFFFu);
  const bool b = (mImage[m_codeImageCnt - 1].flags & kFlagB) != 0;
  const RemapArea& br = remap[m_codeImageCnt - 1];
  PutField(136, b ? br.startPage / ppb : 0xFFFFFFFFu);
  PutField(140, b ? br.lastPage / ppb : 0xFFFFFFFFu);
  uint32_t sum = 0;
  // Words 0-66 are bytes 0-267, so the sum covers every field written above and must come after
  // them. It wraps at 32 bits, and the words are read in the port order in which PutField stores
  // them.
  for (uint32_t w = 0; w < 67; ++w) sum += GetField(4 * w);
  PutField(268, sum);
}

// Returns 0 when the page was filled and 1 when it lies behind the table. With 2048 main bytes a
// page holds 512 entries: an image of 600 blocks fills 0-511 on the first table page and 512-599
// on the second, and a third returns 1.
uint8_t BBMgr_MTK_ZPH_V310::MakeMappingTablePage(uint32_t page, uint32_t dut, uint32_t image, uint32_t) {
  const tImage& e = mImage[image];
  const uint32_t perPage = m_mainarea_sz_bytes / 4;
  // The caller keeps page 0 away when kFlagPage1 is set, so page - 1 does not wrap.
  const uint32_t q = (e.flags & kFlagPage1) != 0 ? page - 1 : page;
  if (uint64_t{q} * perPage >= e.blocks) return 1;
  const uint32_t from = q * perPage;
  const uint32_t to = e.blocks - from < perPage ? e.blocks : from + perPage;
  // Entry n describes logical block start + 1 + n: the last one the block after the image.
  for (uint32_t n = from; n < to; ++n) PutField(4 * (n - from), m_dwBlockIdx[dut][e.start + 1 + n]);
  return 0;
}

// The first comparison keeps the unsigned difference in the second from wrapping for blocks below
// the table.
uint32_t BBMgr_MTK_ZPH_V310::FindTableRegion(uint32_t blk) const {
  for (uint32_t r = 0; r < m_fsRegionTotal; ++r) {
    const uint32_t tb = m_fsRegionHdr[r].r0 + m_fsRegionHdr[r].mapOffset;
    if (blk >= tb && blk - tb < m_fsRegionHdr[r].tableBlocks) return r;
  }
  return mtk::kNoBlock;
}

// The work page in sector form into DUT `dut`'s buffer, a BCH-4 code in each
// sector (computed in the 8-bit order of the page).
void BBMgr_MTK_ZPH_V310::Generate(uint32_t dut) {
  uint8_t* out = m_pPageBuf[dut];
  ConvertFormat(out, m_pWorkPage);
  const bool wide = m_dev_word_size == 2;
  // The codes are computed over the bytes in 8-bit order, so a 16-bit page is swapped for that and
  // swapped back once the codes are in place.
  if (wide) SwapBytePairs(out, m_page_sz_bytes);
  for (uint32_t k = 0; k < m_page_sz_bytes / bbmformat::kMtkSectorBytes; ++k)
    bchcodes::make_ecc_512_4bit_v31(out + bbmformat::kMtkSectorBytes * k);
  if (wide) SwapBytePairs(out, m_page_sz_bytes);
}

// Logical block 0: the pattern text and the BI word on page 0, all else erased.
void BBMgr_MTK_ZPH_V310::IndicatorPage(uint32_t page) {
  // The page is the same for all sockets, so buffer 0 serves them all. It does not pass through
  // Generate and so carries no sector codes.
  uint8_t* p = m_pPageBuf[0];
  std::memset(p, 0xFF, m_page_sz_bytes);
  if (page != 0) return;
  std::memcpy(p, m_remarkPattern, m_remarkLength);
  PutLE16(p + BI_OFFSET[1], GOOD_BI[1]);
  if (m_dev_word_size == 2) SwapBytePairs(p, m_page_sz_bytes);
}

// The base class supplies the image page, and fields are then patched into it per socket. A page
// patched for at least one socket is delivered per socket; any other page is converted once and
// shared.
void BBMgr_MTK_ZPH_V310::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr,
                                     ImagePageInfo& ipi) {
  BBMgr_Qualcomm::PageDataGet(blk, page, mode, ptr, ipi);
  // Kept now, because ptr[0] is overwritten below while the image page is still needed.
  const uint8_t* image = ptr[0];
  mode = DATA_MODE_SHARED;
  if (blk == 0) {
    IndicatorPage(page);
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = m_pPageBuf[0];
    NullPagesWithoutBlock(m_dwBlockMap, blk, mode, ptr);
    return;
  }
  const uint32_t n = m_page_sz_bytes;
  bool generated[MAX_SOCKET_NUM] = {};
  bool any = false;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (mtk::At(*this, m_dwBlockMap[i], blk) == mtk::kNoBlock) continue;
    bool copied = false;
    // Each socket starts from a new copy of the image page, so fields of the socket before do not
    // carry over. The flag limits it to one copy per socket, so a second patch on the same page
    // does not erase the first.
    auto copy = [&]() {
      if (!copied) std::memcpy(m_pWorkPage, image, n);
      copied = true;
    };
    bool gen = false;
    if (m_imHeader.bootCount != 0 && mBootImage[0].blocks != 0 && blk == mBootImage[0].start && page == 1) {
      copy();
      MakeBRLYTPage(page, i);
      gen = true;
    } else if (m_codeImageCnt != 0 && mImage[0].blocks != 0 && blk == mImage[0].start) {
      copy();
      if (page == 0) {
        MakeCBRPage(page, i);
        gen = true;
      } else if (page == 2) {
        MakeListPage(page, i);
        gen = true;
      } else if (page == 3) {
        MakeSpacePage(page, i);
        gen = true;
      }
    }
    for (uint32_t j = 1; j < m_codeImageCnt; ++j) {
      const tImage& e = mImage[j];
      if ((e.flags & (kFlagMapTable | kFlagLastFirst)) == 0 || e.start != blk) continue;
      // With the table starting on page 1, page 0 of the image stays as it is.
      if ((e.flags & kFlagPage1) != 0 && page == 0) {
        gen = false;
        continue;
      }
      copy();
      gen = MakeMappingTablePage(page, i, j, page) == 0;
    }
    // The byte count is 0 for blocks without a changed mapping table, so no page passes the test.
    // With 5000 bytes and 2048 main bytes, pages 0-2 are generated.
    if (page < CeilDiv(m_fsTableBytes[i][blk], m_mainarea_sz_bytes)) {
      copy();
      const uint32_t r = FindTableRegion(blk);
      if (r == mtk::kNoBlock) ErrorF(TC_JOB_SETUP, __LINE__, "Algo logic error!.\n");
      // The region's pages are stored without gaps, so block j of its table begins j *
      // m_pages_per_blk pages behind the region's first page.
      const uint64_t tablePage = uint64_t{m_fsRegionFirstPage[r]} +
                                 uint64_t{blk - (m_fsRegionHdr[r].r0 + m_fsRegionHdr[r].mapOffset)} * m_pages_per_blk +
                                 page;
      std::memcpy(m_pWorkPage, m_fsTablePages[i] + tablePage * n, n);
      gen = true;
    }
    if (gen) {
      Generate(i);
      generated[i] = true;
      any = true;
    }
  }
  if (!any) {
    ConvertFormat(m_pPageBuf[0], image);
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = m_pPageBuf[0];
    NullPagesWithoutBlock(m_dwBlockMap, blk, mode, ptr);
    return;
  }
  // Per socket: a socket without a generated page gets the image page of its own.
  mode = DATA_MODE_PER_SOCKET;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (mtk::At(*this, m_dwBlockMap[i], blk) == mtk::kNoBlock) {
      ptr[i] = nullptr;
      continue;
    }
    // Sockets without a patch still need the sector form in a buffer of their own, since buffer 0
    // may hold the generated page of another socket.
    if (!generated[i]) ConvertFormat(m_pPageBuf[i], image);
    ptr[i] = m_pPageBuf[i];
  }
}

// ---- read-back ----

int BBMgr_MTK_ZPH_V310::BB_InitialHandleBBMark() {
  // Drops the results and the stop request of an earlier read, so that the coming one is judged on
  // its own.
  if (m_biNotBlank != nullptr) std::memset(m_biNotBlank, 0, m_dev_blocks);
  if (m_biNotGood != nullptr) std::memset(m_biNotGood, 0, m_dev_blocks);
  m_bRemarkAbnormal = 0;
  m_stopAsked = false;
  return BBMgr_Qualcomm::BB_InitialHandleBBMark();
}

// Two queries are made per page, an even index for the blank word and an odd one for the re-mark
// word: index 5 asks for the re-mark word on page 2.
int BBMgr_MTK_ZPH_V310::BB_MarkQueryPage(int index, int, int& page, uint16_t* expected, uint16_t* masks) {
  page = index / 2;
  const uint32_t k = static_cast<uint32_t>(index) % 2;
  if (m_data_width_bits == 8) {
    const uint32_t w = static_cast<uint32_t>(BI_OFFSET[k]);
    expected[w] = static_cast<uint16_t>(GOOD_BI[k] & 0xFFu);
    expected[w + 1] = static_cast<uint16_t>(GOOD_BI[k] >> 8);
    // Only the low 8 bits of each compare word count.
    masks[w] = 0xFF00;
    masks[w + 1] = 0xFF00;
  } else if (m_data_width_bits == 16) {
    // BI_OFFSET counts bytes, so on a 16-bit part the word index is half of it. A zero mask lets
    // all 16 bits count.
    const uint32_t w = static_cast<uint32_t>(BI_OFFSET[k]) / 2;
    expected[w] = GOOD_BI[k];
    masks[w] = 0;
  } else {
    ErrorF(TC_JOB_SETUP, __LINE__, "Unsupported data width");
  }
  return 1;
}

uint16_t BBMgr_MTK_ZPH_V310::BB_MarkAnalyzePageResult(int index, int blk, uint16_t* words) {
  if (blk < 0 || static_cast<uint32_t>(blk) >= m_dev_blocks) ErrorF(TC_JOB_SETUP, __LINE__, "Parament Error");
  const uint32_t k = static_cast<uint32_t>(index) % 2;
  uint16_t r = 0;
  if (m_data_width_bits == 8) {
    const uint32_t w = static_cast<uint32_t>(BI_OFFSET[k]);
    r = static_cast<uint16_t>(words[w] & words[w + 1]);  // the sockets that differ in both bytes
  } else if (m_data_width_bits == 16) {
    r = words[BI_OFFSET[k] / 2];
  } else {
    ErrorF(TC_JOB_SETUP, __LINE__, "Unsupported data width");
  }
  // Even queries record which sockets are not blank and odd ones which do not carry the indicator.
  // Each byte holds one bit per socket.
  uint8_t* into = k == 0 ? m_biNotBlank : m_biNotGood;
  if (into != nullptr) into[blk] = static_cast<uint8_t>(r);
  return r;
}

// Returns 1 with info filled when every active socket was found re-marked, and otherwise 0 with
// info untouched.
int BBMgr_MTK_ZPH_V310::BB_GetBadBlockInfo(uint8_t* info) {
  if (m_biNotBlank == nullptr || m_biNotGood == nullptr) return 0;
  bool abnormal = false;
  uint32_t fresh = 0, remarked = 0;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    const uint32_t socket = SocketNumChange(i + 1);
    if (m_flashapi_p->SocketStateGet(static_cast<uint16_t>(socket)) != SOCKET_ACTIVE) {
      platform::kernel::DebugPrintf("Socket %d is not active !\n", static_cast<int>(socket));
      continue;
    }
    const uint8_t bit = static_cast<uint8_t>(1u << i);
    bool decided = false;
    // Searching from the top, the first block with a blank word or the indicator decides the
    // socket. If 1023 shows neither and 1022 the indicator, the socket counts as re-marked.
    for (uint32_t b = m_dev_blocks; b > 0 && !decided;) {
      --b;
      if ((m_biNotBlank[b] & bit) == 0) {  // a blank BI word: the part is fresh
        fresh |= bit;
        abnormal = true;
        decided = true;
      } else if ((m_biNotGood[b] & bit) == 0) {  // the indicator: re-marked, its block good
        remarked |= bit;
        // The block with the indicator is good, although its word is not blank. Clearing the bit
        // for this socket keeps it from being reported as bad in info.
        m_biNotBlank[b] = static_cast<uint8_t>(m_biNotBlank[b] & ~bit);
        decided = true;
      }
    }
    if (!decided) {
      EventLogF("BBMgr_MTK_ZPH_V310::BB_GetBadBlockInfo BI != 0xFFFF && BI != 0x1234 on socket %d\n",
                static_cast<int>(socket));
      abnormal = true;
    }
  }
  if (!abnormal) std::memcpy(info, m_biNotBlank, m_dev_blocks);
  // Fresh and re-marked parts cannot be handled in one run, so the re-marked sockets are failed.
  // An answer of 0 is kept in m_stopAsked, and BadBlocksReadNotify acts on it.
  if (fresh != 0 && remarked != 0) {
    EventLogF("BYTE %d will to disable re-program ones\n", static_cast<int>(remarked));
    if (FailSockets(AlgorithmTypes::PROGRAM, static_cast<uint8_t>(remarked), 0, 1) == 0) {
      platform::kernel::DebugPrintf("The host stopped at the re-programmed sockets\n");
      m_stopAsked = true;
    }
  }
  m_bRemarkAbnormal = abnormal ? 1 : 0;
  return abnormal ? 0 : 1;
}

BBM_REGISTER_CLASS(232, "BBMgr_MTK_ZPH_V310", BBMgr_MTK_ZPH_V310)
