/*
 * Prepares i.MX boot blocks for programming and reads bad block tables back from devices.
 * Initialize reads the job's settings, checks layout and partitions, and fetches the image's DBBT
 * header as a template. Once the bad blocks are known, BadBlocksReadNotify maps logical to
 * physical blocks per socket and has the DBBT pages built, which PageDataGet later hands out in
 * place of image pages. The BB_ methods work the other way: reset the state, name pages to read,
 * collect the marks and pass them on. What differs between schemes comes from m_policy.
 */
#include "bbm/controller/ImxBootPartitionModel.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "AlgImagePaging.h"
#include "AlgorithmTypes.h"
#include "bbm/codec/Checksum.h"
#include "bbm/controller/PartitionLines.h"
#include "bbm/core/MarkTable.h"
#include "bbm/core/ReadItems.h"
#include "bbm/partition/MpfCore.h"
#include "frame/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/kernel.h"

namespace {
constexpr const char* kFile = BBM_SRC_FILE("ImxBootPartitionModel");  // host errors raised here name this file

// Stands for a Start or End that is not set. Being the largest 32-bit number, it also decides some
// of the comparisons in CheckPartition.
constexpr uint32_t kUnused = 0xFFFFFFFFu;
constexpr uint32_t kNoBlock = BadBlockMgr::kNoBlock;
constexpr uint32_t kTableOffset = 4;  // the table page follows its header by four pages
// The encoder's parity of 512 x 0xFF, the bytes the known-answer check compares.
constexpr uint8_t kFf8[13] = {0x08, 0x75, 0x8B, 0x6F, 0x48, 0x36, 0xA6, 0xBC, 0x16, 0x61, 0x58, 0xDB, 0x52};
constexpr int kFf8Checked[6] = {0, 1, 2, 10, 11, 12};
constexpr uint8_t kFf16[3] = {0xA6, 0x14, 0x08};

const char* const kAttributeKeys[16] = {
    "QMP Partition 1 Attribute",  "QMP Partition 2 Attribute",  "QMP Partition 3 Attribute",
    "QMP Partition 4 Attribute",  "QMP Partition 5 Attribute",  "QMP Partition 6 Attribute",
    "QMP Partition 7 Attribute",  "QMP Partition 8 Attribute",  "QMP Partition 9 Attribute",
    "QMP Partition 10 Attribute", "QMP Partition 11 Attribute", "QMP Partition 12 Attribute",
    "QMP Partition 13 Attribute", "QMP Partition 14 Attribute", "QMP Partition 15 Attribute",
    "QMP Partition 16 Attribute"};

}  // namespace

constexpr ImxBootTexts kImxBootTexts{
    "BBMgr_CHIP_ID Signature found blk#: %d  %x %x %x...%x",
    "Malloc is not successful.",
    "Image: DBBT signature incorrect",
    "Partition Table Error: Partition End Address exceeds device size %x  %d %d ",
    "Partition End Address exceeds device size.",
    "Partition Table Error: Partition Start address exceeds end address %x  %d %d %d",
    "Partition Start address exceeds end address.",
    "Partition Table Error: Partition length exceeds partition size %x  %d %d %d",
    "Partition length exceeds partition size.",
    "Partition overlap.",
    "iMX28 - Enabled CHIP_ID Block: %d",
    "device data width specified nither 16 nor 8!?",
    "FCB  Blk:%d P:%d S:%x ChkSum32: %X%X%X%X recalculated & matched image.",
    "FCB  Blk:%d P:%d S:%x ECC: %X <-> %X does not match image!",
    "FCB  Blk:%d P:%d S:%x ECC-SED: recalculated & Verified with image.",
    "PageDataGet-Device bad block igored DUT %x block: %x",
    "CHIP-ID - blk: %d %d %x %x %x",
    "CHIP-ID - Blk:%d P:%d - Relocated to offset %d  %2X %2X %2X %2X",
    "CID B:%d P:%d d: %2X%2X%2X%2X %2X%2X%2X%2X  %2X%2X%2X%2X  crc: %2X%2X%2X%2X %2X%2X%2X%2X  %2X%2X%2X%2X %2X ",
    "CheckSum32 : %4x %2x %2x %2x %2x ",
    "Partity : %4x %2x %2x %2x %2x  %2x %2x %2x %2x  %2x %2x %2x %2x  %2x %2x %2x %2x",
    "Not enough good blocks in partition %d on DUT%d \n",
    "Not enough blocks in partition %d on DUT%d \n",
    "BB found & ignored for Skt: %d P: %d i:%d LogB:%5d Map2:%5d EndP:%5d",
    "Skt P StartB EndB Size BB",
    "SKT:%d, Blocks mapped %d --> %d",
    "SKT:%d, Blocks mapped %d --> Not used",
    "DBBT Page:%d Added CRC: %2X %2X %2X %2X,  ECC: %2X%2X%2X%2X  %2X%2X%2X%2X  %2X%2X%2X%2X %2X ",
    "DBBT->ECC Signature error!",
    "DBBT->ECC Generation error!",
    "TableQuery  pI, bchkI, pchkI  %d %d %d",
    "Searching DBBT pageindex:#%d MaxBlk#:%d Psize:%X",
    "Searching DBBT pageindex:#%d MaxBlk#:%x Psize:%X",
    "Dut:%d Indx:%d, p_size:%x Active_dut:%x dut:%x, Adr:%x data: %x %x %x %x",
    "DBBT-Table found in Dut: %d  indx: %d  BB Count: %x",
    "  Tables here: DUT:  %x %x BB-cnt %d   BB-Blk#: %d %d",
    "Fresh and Reprogram devices are mixed  skt:%x badDUT:%x %x",
    "Wrong Block # Passed In",
    "Flexmemcpy Error\n",
};

constexpr ImxBootKeys kImxBootKeys{"Debug Messages in Eventlog", "iMX FW Starting Block #", "Bad Block Marker Offset",
                                   "Bad Block Mark Masks"};

// The buffers start as null, which Initialize takes as "not yet allocated" and the destructor as
// "nothing to free". m_nHeadersFound starts at -1, so BB_GetBadBlockInfo reports nothing until a
// header has been found. m_bch16 can take m_flashapi_p here because the base class is constructed
// before the members.
ImxBootPartitionModel::ImxBootPartitionModel(const BB_SCHEME_PARAMS& p, const char* unitFile,
                                             const ImxBootPolicy& policy)
    : BBMgr_Qualcomm(p, unitFile),
      m_dwPartStart{},
      m_dwPartEnd{},
      m_dwPartLength{},
      m_dwPartSize{},
      m_dwPartAttribute{},
      m_dwPartBadCnt{},
      m_pSpecialBBmark(nullptr),
      m_dwBlockMap{},
      m_pszLengthKey{},
      m_pszStartKey{},
      m_pszEndKey{},
      m_policy(policy),
      m_pPageBuf{},
      m_pDbbtHeader{},
      m_pDbbtTable{},
      m_pImageDbbt(nullptr),
      m_nHeadersFound(-1),
      m_pBadInfo(nullptr),
      m_bHeaderSeen{},
      m_bTableSeen{},
      m_dwDbbtCount{},
      m_dwDbbtPages{},
      m_num_partitions(0),
      m_dwBbtEnabled(0),
      m_dwFwStart(8),
      m_dwFcbCopies(4),
      m_dwDbbtCreate(0),
      m_dwDbbtCopies(4),
      m_dwDbbtStartPage(256),
      m_dwDbbtLastPart(0),
      m_dwDbbtLastBlock(0),
      m_dwChipIdProg(0),
      m_dwChipIdBlock(4096),
      m_signature{},
      m_bch16(m_flashapi_p),
      m_dwDebugLevel(1),
      m_szMsg{},
      once(0),
      programming(0) {
  // The line is optional; a policy leaves it out with a null pointer.
  if (m_policy.ctorLine != nullptr) EventLogF("%s", m_policy.ctorLine);
}

ImxBootPartitionModel::~ImxBootPartitionModel() {
  FlashProgAPI* api = m_flashapi_p;
  qmp::FreeMaps(*this, m_dwBlockMap);
  SocketPagesFree(m_pPageBuf);
  SocketPagesFree(m_pDbbtHeader);
  SocketPagesFree(m_pDbbtTable);
  if (m_pImageDbbt != nullptr) api->MemFree(m_pImageDbbt);
  if (m_pBadInfo != nullptr) api->MemFree(m_pBadInfo);
  m_pImageDbbt = m_pBadInfo = nullptr;
  bbmcore::MarkTableFree(api, m_pSpecialBBmark);
  // Release has to run before the log line that prints its mask. With BCH-16 the parallel encoder
  // was not set up, so the mask is given as 0.
  const uint32_t mask = m_policy.bch16 ? 0 : m_bch8.Release();
  EventLogF(m_policy.dtorLine, mask);
}

// Raises the set-up error under the caller's line number and still returns null, so callers have
// to test the result before using it.
uint8_t* ImxBootPartitionModel::Alloc(uint32_t bytes, uint16_t line) {
  auto* p = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(bytes));
  if (p == nullptr) ErrorF(kFile, TC_JOB_SETUP, line, m_policy.texts->malloc);
  return p;
}

imxboot::GpmiLayout ImxBootPartitionModel::Layout() const {
  return m_policy.bch16 ? imxboot::Bch16Layout(m_page_sz_bytes) : imxboot::Bch8Layout(m_page_sz_bytes);
}

// Routes one chunk to the encoder the policy asks for. BCH-8 has two message forms, told apart
// here by length: a chunk with metadata in front, and a bare chunk.
void ImxBootPartitionModel::Encode(const uint8_t* m, size_t n, uint8_t* parity) {
  if (m_policy.bch16) {
    m_bch16.BCHx_ECCx(m, static_cast<unsigned>(n), BCH_ECC_IMX::kParityBytesT16, parity);
  } else if (n == imxboot::kMetadataBytes + imxboot::kChunkData) {
    // For offset 0 the encoder steps back over the metadata by itself, so it is given the address
    // of the chunk data, not of the message start.
    m_bch8.BCH_8bits_m13(m + imxboot::kMetadataBytes, parity, 0);
  } else {
    // A nonzero offset makes the encoder read from m itself; beyond that test the offset's value
    // plays no part.
    m_bch8.BCH_8bits_m13(m, parity, static_cast<int>(imxboot::kChunkData));
  }
}

imxboot::ChunkEncoder ImxBootPartitionModel::Encoder() {
  // The callable captures this, so it must not outlive the object.
  return [this](const uint8_t* m, size_t n, uint8_t* parity) { Encode(m, n, parity); };
}

// The encoder against its parity of 512 x 0xFF, before a table is written with it.
void ImxBootPartitionModel::SelfTest() {
  uint8_t ff[imxboot::kChunkData];
  std::memset(ff, 0xFF, sizeof ff);
  uint8_t parity[BCH_ECC_IMX::kParityBytesT16] = {};
  // The bare-chunk form is needed here, since nothing belonging to this check lies in front of ff.
  Encode(ff, sizeof ff, parity);
  bool ok = true;
  if (m_policy.bch16) {
    ok = std::memcmp(parity, kFf16, sizeof kFf16) == 0;
  } else {
    for (int k : kFf8Checked) ok = ok && parity[k] == kFf8[k];
  }
  if (!ok) ErrorF(kFile, TC_DEVICE_SETUP, __LINE__, m_policy.texts->dbbtGeneration);
}

// The sum itself comes from the codec; the debug levels add log lines and do not alter the result.
// out needs room for four bytes.
uint32_t ImxBootPartitionModel::ComputeCheckSum_IMX28(const uint8_t* buffer, uint8_t* out, int start, int count) const {
  const uint32_t sum = codec::ComputeCheckSum_IMX28(buffer, out, start, count);
  if (Level(1)) EventLogF(m_policy.texts->checkSum, sum, out[0], out[1], out[2], out[3]);
  if (Level(2)) {
    for (int i = start; i + 16 <= start + count; i += 10) {
      uint8_t p[16];
      for (int k = 0; k < 16; ++k) p[k] = codec::Hamming13_8Parity(buffer[i + k]);
      EventLogF(m_policy.texts->parity, 0, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11],
                p[12], p[13], p[14], p[15]);
    }
  }
  return sum;
}

void ImxBootPartitionModel::ReadSettings() {
  FlashProgAPI* api = m_flashapi_p;
  const ImxBootKeys& k = *m_policy.keys;
  api->SFValueGet("BBT Enabled", &m_dwBbtEnabled);
  api->SFValueGet(k.debug, &m_dwDebugLevel);
  api->SFValueGet(k.fwStart, &m_dwFwStart);
  api->SFValueGet("iMX FCB Copies", &m_dwFcbCopies);
  api->SFValueGet("iMX DBBT Create?", &m_dwDbbtCreate);
  api->SFValueGet("iMX DBBT Copies (if enabled)", &m_dwDbbtCopies);
  if (m_policy.startPage) api->SFValueGet("iMX DBBT Starting Page #", &m_dwDbbtStartPage);
  api->SFValueGet("iMX DBBT last partition included in DBBT", &m_dwDbbtLastPart);
  api->SFValueGet("ChipID-Programming", &m_dwChipIdProg);
  api->SFValueGet("ChipID-Sector", &m_dwChipIdBlock);
  // The 0xFF fill comes first so that a text shorter than the field leaves a padded tail.
  // ChipIdPages also takes two leading 0xFF bytes as "no signature given".
  std::memset(m_signature, 0xFF, sizeof m_signature);
  // The host's text is copied (at most its length, padded with 0xFF) and stays the host's.
  const char* text = nullptr;
  if (api->SFStringGet("SIGNATURE", &text) && text != nullptr) {
    const size_t n = std::strlen(text);
    std::memcpy(m_signature, text, n < sizeof m_signature ? n : sizeof m_signature);
    if (m_signature[0] != 0xFF) {
      EventLogF(m_policy.texts->signatureFound, static_cast<int>(m_dwChipIdBlock), m_signature[0], m_signature[1],
                m_signature[2], m_signature[30]);
    }
    // The value 2 records that a text was obtained. It shows up in the log lines, while the tests
    // on this field ask for nonzero, so 1 and 2 act alike.
    if (m_dwChipIdProg != 0) m_dwChipIdProg = 2;
  }
}

// Returns 0 when set up and 1 when an allocation made here was refused. Settings are read first,
// because the checks, the image offset and the program map below depend on them.
int ImxBootPartitionModel::Initialize() {
  FlashProgAPI* api = m_flashapi_p;
  const ImxBootTexts& T = *m_policy.texts;
  ReadSettings();
  EventLogF(m_policy.builtLine, __DATE__, __TIME__, static_cast<int>(m_dwFwStart), m_dwFcbCopies, m_dwDbbtCopies,
            m_dwDbbtCreate, static_cast<int>(m_dwChipIdProg), static_cast<int>(m_dwChipIdBlock),
            static_cast<int>(m_dwDebugLevel));
  platform::kernel::DebugPrintf("\n");
  BadBlockMgr::Initialize();
  platform::kernel::DebugPrintf("\n");

  // What the structures' room allows.
  const imxboot::GpmiLayout layout = Layout();
  if (!layout.Fits()) {
    ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Page layout does not fit: needs %u bytes, page has %u.", layout.Needed(),
           m_page_sz_bytes);
  }
  // The block number later indexes the block maps, so it must be below the block count. On a
  // device of 4,096 blocks, 4095 is the highest accepted and the starting value of 4096 is
  // refused.
  if (m_dwChipIdProg != 0 && m_dwChipIdBlock >= m_dev_blocks) ErrorF(kFile, TC_DEVICE_SETUP, __LINE__, T.wrongBlock);
  // Header and table must both fall inside one block, and page 0 stays free for the FCB. With 64
  // pages per block, start page 59 puts the table on page 63, the last one, and 60 is refused.
  if (m_policy.startPage && m_dwDbbtCreate != 0 &&
      (m_dwDbbtStartPage < 1 || m_dwDbbtStartPage + kTableOffset >= m_pages_per_blk)) {
    ErrorF(kFile, TC_JOB_SETUP, __LINE__, "DBBT starting page not supported: %u, pages 1 .. %u.", m_dwDbbtStartPage,
           m_pages_per_blk - 1 - kTableOffset);
  }

  // Taken for BCH-8 alone; the BCH-16 path encodes through m_bch16 and needs none of these host
  // tables.
  if (!m_policy.bch16) m_bch8.SetUp(api);
  SocketPagesAlloc(m_pPageBuf, m_page_sz_bytes, __LINE__, 0xFF, TC_JOB_SETUP, T.malloc.text(), kFile);
  SocketPagesAlloc(m_pDbbtHeader, m_page_sz_bytes, __LINE__, 0xFF, TC_JOB_SETUP, T.malloc.text(), kFile);
  SocketPagesAlloc(m_pDbbtTable, m_page_sz_bytes, __LINE__, 0xFF, TC_JOB_SETUP, T.malloc.text(), kFile);
  if (m_pImageDbbt == nullptr && (m_pImageDbbt = Alloc(m_page_sz_bytes, __LINE__)) == nullptr) return 1;
  std::memset(m_pImageDbbt, 0, m_page_sz_bytes);
  if (m_dwDbbtCreate != 0) {
    // With a start page the DBBT sits in the first block; otherwise it begins right after the FCB
    // blocks. Four copies of 64 pages of 2,112 bytes give offset 540,672, logged as 00084000.
    const uint32_t offset =
        m_policy.startPage ? m_dwDbbtStartPage * m_page_sz_bytes : m_dwFcbCopies * m_pages_per_blk * m_page_sz_bytes;
    DebugF(m_policy.loadingLine, static_cast<int>(m_page_sz_bytes), offset);
    void* dst = m_pImageDbbt;
    if (api->ImageBufGet(offset, &dst, m_page_sz_bytes) < m_page_sz_bytes)
      ErrorF(kFile, TC_JOB_SETUP, __LINE__, "ImageBufGet failed");
    // The call gets dst by address and may point it at other memory. The page is copied in that
    // case, because CreateDBBTPage needs the template after this method has returned.
    if (dst != m_pImageDbbt) std::memcpy(m_pImageDbbt, dst, m_page_sz_bytes);
    if (!imxboot::HasDbbtFingerprint(m_pImageDbbt)) ErrorF(kFile, TC_JOB_SETUP, __LINE__, T.imageDbbt);
  }
  // One byte per block, in which each socket owns one bit.
  if (m_pBadInfo == nullptr && (m_pBadInfo = Alloc(m_dev_blocks, __LINE__)) == nullptr) return 1;

  ReadPartitions();
  // A partition number past the table would leave the limit block at 0: a DBBT that
  // tells the boot ROM no block is bad.
  if (m_dwDbbtCreate != 0 && m_dwDbbtLastPart > kParts) {
    ErrorF(kFile, TC_JOB_SETUP, __LINE__,
           "iMX DBBT last partition included in DBBT %u not supported: partitions 1 .. %u.", m_dwDbbtLastPart, kParts);
  }
  // The limit is the last block of the chosen partition, and partition number 0 means no limit. If
  // the chosen partition is unused, its End of 0xFFFFFFFF is above every block number, so nothing
  // is cut off.
  if (m_dwDbbtLastPart != 0 && m_dwDbbtLastPart <= kParts) m_dwDbbtLastBlock = m_dwPartEnd[m_dwDbbtLastPart - 1];

  // Program map: the chip-ID block; a skip-mapped partition's blocks past its data.
  for (uint32_t j = 0; j < m_num_partitions; ++j) {
    if (!IsPartitionUsed(j) || IdentityPartition(j)) continue;
    // The sum is taken in 64 bits because Start plus Length could wrap in 32. With Start 100,
    // Length 50 and End 199, blocks 150 to 199 are deselected.
    for (uint64_t b = uint64_t{m_dwPartStart[j]} + m_dwPartLength[j]; b <= m_dwPartEnd[j] && b < m_dev_blocks; ++b)
      api->SectorSelectSet(SECTOR_MAP_PROG, static_cast<uint32_t>(b), 0);
  }
  if (m_dwChipIdProg != 0) {
    // Selected after the loop above, so the chip-ID block stays enabled even if it lies among the
    // blocks just deselected.
    api->SectorSelectSet(SECTOR_MAP_PROG, m_dwChipIdBlock, 1);
    EventLogF(T.chipIdEnabled, static_cast<int>(m_dwChipIdBlock));
  }
  api->SectorMapCommit();
  if (!qmp::AllocMaps(*this, m_dwBlockMap, __LINE__, T.malloc)) return 1;
  // Until MapBlocks runs, each block maps to itself.
  for (uint32_t* map : m_dwBlockMap) {
    for (uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = b;
  }
  BuildMarkTable();
  return 0;
}

void ImxBootPartitionModel::ReadPartitions() {
  const ImxBootTexts& T = *m_policy.texts;
  const uint32_t N = m_dev_blocks;
  const qmp::PartitionArrays parts = qmp::ArraysOf(*this);
  qmp::SetKeys(parts);
  for (uint32_t n = 0; n < kParts; ++n) {
    qmp::Read(*this, parts, n, __LINE__, kFile);
    if (m_policy.attributes) SFValueGetPrivate(kAttributeKeys[n], &m_dwPartAttribute[n], __LINE__, kFile);
    // With this policy an End outside the device is reported before later partitions are read; the
    // remaining checks wait for the second loop.
    if (m_policy.endAsRead && m_dwPartEnd[n] != kUnused && m_dwPartEnd[n] >= N)
      ErrorF(kFile, TC_JOB_SETUP, __LINE__, T.end);
    // Checking right after the read is enough, since a partition is compared with the one before
    // it and that one is already loaded.
    if (!m_policy.endAsRead) CheckPartition(n);
  }
  // The member checking End as it is read checks the rest once all are read.
  for (uint32_t n = 0; m_policy.endAsRead && n < kParts; ++n) CheckPartition(n);
  // Later loops run over this count rather than over kParts, so it has to be set before Initialize
  // builds the program map.
  m_num_partitions = qmp::UsedCount(m_dwPartStart);
}

void ImxBootPartitionModel::CheckPartition(uint32_t n) {
  const ImxBootTexts& T = *m_policy.texts;
  const uint32_t N = m_dev_blocks;
  const int idx = static_cast<int>(n);
  // A partition in use needs its End: the maps walk to it.
  if (m_dwPartEnd[n] == kUnused) {
    if (m_dwPartStart[n] != kUnused) {
      ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Partition %d End unused while its Start is %u.", idx + 1,
             m_dwPartStart[n]);
    }
    return;
  }
  if (m_dwPartEnd[n] >= N) {
    if (T.endLine) EventLogF(T.endLine, idx, static_cast<int>(N), static_cast<int>(m_dwPartEnd[n]));
    ErrorF(kFile, TC_JOB_SETUP, __LINE__, T.end);
  }
  // A partition with an End but no Start is caught here too, because its Start of 0xFFFFFFFF lies
  // above any End inside the device.
  if (m_dwPartEnd[n] < m_dwPartStart[n]) {
    EventLogF(T.startLine, idx, static_cast<int>(N), static_cast<int>(m_dwPartStart[n]),
              static_cast<int>(m_dwPartEnd[n]));
    ErrorF(kFile, TC_JOB_SETUP, __LINE__, T.start);
  }
  // MapBlocks subtracts Length from Size as unsigned numbers, which relies on Length not being the
  // larger.
  if (m_dwPartSize[n] < m_dwPartLength[n]) {
    EventLogF(T.lengthLine, idx, static_cast<int>(N), static_cast<int>(m_dwPartStart[n]),
              static_cast<int>(m_dwPartEnd[n]));
    ErrorF(kFile, TC_JOB_SETUP, __LINE__, T.length);
  }
  // Partitions must ascend: after an End of 99 the next Start is at least 100. Comparing
  // neighbours is enough, since each Start is also held to its own End. An unused predecessor has
  // End 0xFFFFFFFF, so a gap in the numbering is reported as an overlap.
  if (n > 0 && m_dwPartStart[n] <= m_dwPartEnd[n - 1]) ErrorF(kFile, TC_JOB_SETUP, __LINE__, T.overlap);
}

void ImxBootPartitionModel::BuildMarkTable() {
  // A table that already exists is kept, so a repeated Initialize neither allocates it again nor
  // rereads its settings.
  if (m_pSpecialBBmark != nullptr) return;
  FlashProgAPI* api = m_flashapi_p;
  constexpr uint32_t kEnd = kMarkEntries - 1;
  m_pSpecialBBmark = bbmcore::MarkTableNew(api, kMarkEntries, kEnd);
  if (m_pSpecialBBmark == nullptr) return;
  uint32_t valid = 0, offset = 0, masks = 0;
  api->SFValueGet("Special BB Mark Valid", &valid);
  api->SFValueGet(m_policy.keys->markOffset, &offset);
  api->SFValueGet(m_policy.keys->markMasks, &masks);
  if (!bbmcore::MarkTrioPut(api, m_pSpecialBBmark, kEnd, m_dev_word_size, m_page_size, valid, offset, masks))
    ErrorF(kFile, TC_JOB_SETUP, __LINE__, m_policy.texts->width);
}

void ImxBootPartitionModel::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  qmp::Translate(*this, m_dwBlockMap, log, phys, __LINE__, m_policy.texts->wrongBlock);
}

uint32_t ImxBootPartitionModel::NumBlocksProgGet() { return m_dev_blocks; }
uint32_t ImxBootPartitionModel::NumBlocksReadGet() { return NumBlocksProgGet(); }
int ImxBootPartitionModel::HasSpecialBBmark() { return 1; }
BadBlockMgr::SpecialBBmark* ImxBootPartitionModel::GetSpecialBBmark() { return m_pSpecialBBmark; }
int ImxBootPartitionModel::GetNumBlocksPreProg() { return 0; }
int ImxBootPartitionModel::BBMDisturbBlankCheck() { return 1; }

// Rebuilds the map and the bad block counts of each socket from its current list. Logical blocks
// outside the partitions keep the identity mapping set at the start of the loop.
void ImxBootPartitionModel::MapBlocks() {
  const ImxBootTexts& T = *m_policy.texts;
  const uint32_t N = m_dev_blocks;
  // Both flags start over with each new bad block list: the DBBT log line may appear again, and
  // chip-ID pages wait until an FCB has been seen.
  once = 0;
  programming = 0;
  for (uint32_t d = 0; d < MAX_SOCKET_NUM; ++d) {
    uint32_t* map = m_dwBlockMap[d];
    if (map == nullptr) continue;
    for (uint32_t b = 0; b < N; ++b) map[b] = b;
    const BadListView list = BadList(d);
    for (uint32_t j = 0; j < m_num_partitions; ++j) {
      m_dwPartBadCnt[d][j] = 0;
      if (!IsPartitionUsed(j)) continue;
      const uint32_t start = m_dwPartStart[j], end = m_dwPartEnd[j];
      m_dwPartBadCnt[d][j] = qmp::BadIn(list, start, end);
      // The first two partitions fail when no good block is left; the others fail when the bad
      // blocks outnumber the spare ones. With Size 20 and Length 18, two bad blocks are accepted
      // and a third fails the socket.
      const bool over =
          j < 2 ? m_dwPartBadCnt[d][j] >= m_dwPartSize[j] : m_dwPartBadCnt[d][j] > m_dwPartSize[j] - m_dwPartLength[j];
      // Sockets are shown counting down from 4, so index 0 appears as 4.
      if (over) FailSocket(d, 0, j < 2 ? T.notEnoughGood : T.notEnough, static_cast<int>(j), 4 - static_cast<int>(d));
      if (end >= N) {
        ErrorF(kFile, TC_ASSERT, __LINE__, "assert failed: endPart<m_dev_blocks");
        return;
      }
      if (static_cast<int32_t>(start) < 0) {
        ErrorF(kFile, TC_ASSERT, __LINE__, "assert failed: logBlock>=0");
        return;
      }
      const bool skip = !IdentityPartition(j);
      uint32_t p = start;
      // k must stand on the first listed block at or after Start. The walk below compares for
      // equality, so an entry left behind would hide all those after it.
      uint32_t k = 0;
      while (k < list.size() && list.first[k].bad_blk < start) ++k;
      for (uint32_t log = start; log <= end; ++log) {
        // In a skipping partition p moves past bad blocks: with Start 100 and block 101 bad,
        // logical 100, 101 and 102 map to 100, 102 and 103. Otherwise the entry is consumed and
        // the bad block keeps its own number, for PageDataGet to withhold its data. The loop also
        // handles runs of adjacent bad blocks.
        while (k < list.size() && list.first[k].bad_blk == p) {
          ++k;
          if (skip) {
            ++p;
          } else if (Level(0)) {
            EventLogF(T.ignored, 4 - static_cast<int>(d), static_cast<int>(j), static_cast<int>(k),
                      static_cast<int>(log), static_cast<int>(p), static_cast<int>(end));
          }
        }
        // Skipping pushes the last logical blocks beyond End, and near the top of the device
        // beyond its last block; those get kNoBlock.
        map[log] = p < N ? p : kNoBlock;
        ++p;
      }
    }
  }
}

// Builds one header and one table page per socket, ahead of programming. PageDataGet hands out
// these buffers without changing them, so they must be complete here, byte order included.
void ImxBootPartitionModel::CreateDBBTPage() {
  const ImxBootTexts& T = *m_policy.texts;
  const std::clock_t t0 = std::clock();
  // A wrong encoder is reported before any page is built with its parity.
  SelfTest();
  const imxboot::GpmiLayout layout = Layout();
  const imxboot::ChunkEncoder enc = Encoder();
  uint32_t bad[imxboot::kDbbtMaxEntries];
  for (uint32_t d = 0; d < MAX_SOCKET_NUM; ++d) {
    // A socket whose list does not fit is failed before this; its table is never written.
    const uint32_t n = std::min(DbbtCount(d), imxboot::kDbbtMaxEntries);
    const BadListView list = BadList(d);
    for (uint32_t k = 0; k < n; ++k) bad[k] = list.first[k].bad_blk;
    uint8_t* header = m_pDbbtHeader[d];
    // The image's header is the template; the socket's own count and fresh parity are what make
    // the pages differ between sockets.
    if (!imxboot::BuildDbbtHeader(header, m_pImageDbbt, layout, m_policy.form, n, m_mainarea_sz_bytes, enc)) {
      ErrorF(kFile, TC_DEVICE_SETUP, __LINE__, T.dbbtSignature);
      return;
    }
    // One socket's header is enough for the log, and it has to be read before the swap below
    // changes the byte order.
    if (once == 0) {
      once = 1;
      const uint8_t* p = header + layout.ParityAt(layout.chunks - 1);
      EventLogF(T.dbbtAdded, 0, header[10], header[11], header[12], header[13], p[0], p[1], p[2], p[3], p[4], p[5],
                p[6], p[7], p[8], p[9], p[10], p[11], p[12]);
    }
    // The swap comes after the build, because parity is computed over the bytes in their unswapped
    // order.
    if (m_dev_word_size == 2) SwapEndianBuff(header, m_page_sz_bytes);
    imxboot::BuildDbbtTable(m_pDbbtTable[d], layout, m_policy.form, bad, n, m_page_size, enc);
    if (m_dev_word_size == 2) SwapEndianBuff(m_pDbbtTable[d], m_page_sz_bytes);
  }
  const long ms = static_cast<long>((std::clock() - t0) / 1000);
  DebugF(m_policy.tookLine, static_cast<int>(ms));
}

// The socket's listed bad blocks the DBBT lists (the list is ascending).
uint32_t ImxBootPartitionModel::DbbtCount(uint32_t d) const {
  // A limit of partition 0 counts the whole list. With a last block of 199 and bad blocks 50, 120
  // and 300, the count is 2; breaking at 300 relies on the ascending order.
  uint32_t n = 0;
  for (const BadBlkTable& e : BadList(d)) {
    if (m_dwDbbtLastPart != 0 && e.bad_blk > m_dwDbbtLastBlock) break;
    ++n;
  }
  return n;
}

bool ImxBootPartitionModel::BadBlocksReadNotify() {
  // When the base class returns true, that result is passed on and neither maps nor DBBT pages are
  // built.
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  // Must come before the chip-ID check, which looks its block up in the new maps.
  MapBlocks();
  // The chip-ID page cannot be written where its block is bad.
  if (m_dwChipIdProg != 0) {
    for (uint32_t d = 0; d < MAX_SOCKET_NUM; ++d) {
      const uint32_t phys = m_dwBlockMap[d] != nullptr ? m_dwBlockMap[d][m_dwChipIdBlock] : kNoBlock;
      if (phys == kNoBlock || IsListedBad(d, phys))
        FailSocket(d, 0, "CHIP-ID block %d is bad on DUT%d", static_cast<int>(m_dwChipIdBlock),
                   4 - static_cast<int>(d));
    }
  }
  if (m_dwDbbtCreate != 0) {
    // The table's room is judged on each socket's own list: one that cannot be listed
    // whole fails alone rather than boot with bad blocks the ROM is not told of.
    for (uint32_t d = 0; d < MAX_SOCKET_NUM; ++d) {
      const uint32_t n = DbbtCount(d);
      if (n > imxboot::kDbbtMaxEntries)
        FailSocket(d, 0, "Bad block table does not fit on DUT%d: %u bad blocks, room for %u.", 4 - static_cast<int>(d),
                   n, imxboot::kDbbtMaxEntries);
    }
    // Sockets failed above are still built, with their count cut to the table's room, so the local
    // array cannot overrun.
    CreateDBBTPage();
  }
  if (Level(1)) PostPartitionTables(*this, m_num_partitions, true);
  return false;
}

void ImxBootPartitionModel::PrintPartitionTable(int dut, int n) {
  PostPartitionRow(*this, m_policy.texts->tableHead.text(), dut, n, m_dwPartStart, m_dwPartEnd, m_dwPartLength,
                   m_dwPartBadCnt[dut][n]);
}

void ImxBootPartitionModel::PrintMappedBlocks(int dut) {
  const PartitionLineTexts texts{m_policy.texts->tableHead.text(), m_policy.texts->mapped, m_policy.texts->notUsed};
  PostMappedBlocks(*this, texts, dut, m_dwBlockMap[dut], false);
}

// Turns one shared page pointer into a pointer per socket. It must be called before a single
// socket's pointer is changed, since shared mode fills the others from ptr[0]; in per-socket mode
// it changes nothing.
void ImxBootPartitionModel::PerSocket(DATA_MODE_E& mode, uint8_t** ptr) const {
  if (mode == DATA_MODE_PER_SOCKET) return;
  for (uint32_t k = 1; k < MAX_SOCKET_NUM; ++k) ptr[k] = ptr[0];
  mode = DATA_MODE_PER_SOCKET;
}

void ImxBootPartitionModel::FcbCheck(uint32_t blk, uint32_t page, const uint8_t* image) {
  const ImxBootTexts& T = *m_policy.texts;
  if (image == nullptr) return;
  const imxboot::FcbCheck r = imxboot::CheckFcb(image, m_page_sz_bytes);
  // A page whose checksum does not match is passed over without an error, and programming stays as
  // it was.
  if (r.result == imxboot::FcbResult::kChecksumMismatch) return;
  // Set as soon as the checksum matches, before the parity is judged. PageDataGet builds the
  // chip-ID page only once this is set.
  programming = 1;
  const int b = static_cast<int>(blk), p = static_cast<int>(page);
  EventLogF(T.fcbMatched, b, p, m_page_sz_bytes, image[12], image[13], image[14], image[15]);
  if (r.result == imxboot::FcbResult::kParityMismatch) {
    EventLogF(T.fcbMismatch, b, p, m_page_sz_bytes, r.image, r.computed);
    ErrorF(kFile, TC_DEVICE_SETUP, __LINE__, "FCB ECC error in Image!");
    return;
  }
  EventLogF(T.fcbSed, b, p, m_page_sz_bytes);
}

// Builds a separate chip-ID page for each active socket that still has data, from the image page
// and the signature. Sockets whose pointer was cleared for a bad block stay without data.
void ImxBootPartitionModel::ChipIdPages(uint32_t blk, uint32_t page, const uint8_t* image, DATA_MODE_E& mode,
                                        uint8_t** ptr) {
  const ImxBootTexts& T = *m_policy.texts;
  const imxboot::GpmiLayout layout = Layout();
  EventLogF(T.chipId, static_cast<int>(blk), static_cast<int>(m_dwChipIdProg), m_signature[0], m_signature[1],
            m_signature[2]);
  if (image == nullptr) return;
  const uint16_t active = ::ActiveDUTMaskGet();
  PerSocket(mode, ptr);
  for (uint32_t d = 0; d < MAX_SOCKET_NUM; ++d) {
    if ((active & (1u << d)) == 0 || ptr[d] == nullptr) continue;
    uint8_t* pg = m_pPageBuf[d];
    // This choice affects the log line alone; BuildChipIdPage receives both the image and the
    // signature.
    const bool given = !(m_signature[0] == 0xFF && m_signature[1] == 0xFF);
    const uint8_t* id = given ? m_signature : image;
    // When no page can be built, the socket keeps the image page it already had.
    if (!imxboot::BuildChipIdPage(pg, image, m_signature, layout, Encoder())) continue;
    EventLogF(T.relocated, static_cast<int>(blk), static_cast<int>(page), 10, id[0], id[1], id[2], id[3]);
    const uint8_t* c = pg + layout.ParityAt(layout.chunks - 1);
    EventLogF(T.cid, static_cast<int>(blk), static_cast<int>(page), pg[10], pg[11], pg[12], pg[13], pg[14], pg[15],
              pg[16], pg[17], pg[18], pg[19], pg[20], pg[21], c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8],
              c[9], c[10], c[11], c[12]);
    // Swapped after logging, so the lines above show the bytes in image order.
    if (m_dev_word_size == 2) SwapEndianBuff(pg, m_page_sz_bytes);
    // The page lives in m_pPageBuf, which BB_TableAnalyzeResult also uses as its work area, so its
    // content lasts until the next use of either.
    ptr[d] = pg;
  }
}

// Chooses the data for one page in steps: take the image page, replace DBBT pages in the boot
// blocks, then withhold data from sockets whose block is bad. The order matters, because a DBBT
// page set after the withholding would bring back data for a bad block.
void ImxBootPartitionModel::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr,
                                        ImagePageInfo& ipi) {
  const ImxBootTexts& T = *m_policy.texts;
  const bool chipIdBlock = m_dwChipIdProg != 0 && blk == m_dwChipIdBlock;
  mode = DATA_MODE_SHARED;
  if (chipIdBlock) {
    // The host hands the chip-ID block one page of its own.
    const uint64_t bytes =
        ipi.end_data_p != nullptr && ipi.beg_data_p != nullptr ? uint64_t(ipi.end_data_p - ipi.beg_data_p) + 1 : 0;
    // end_data_p points at the last byte, hence the added 1 above; if either pointer is null the
    // size counts as 0.
    if (bytes > m_page_sz_bytes) {
      ErrorF(kFile, TC_ASSERT, __LINE__, "assert failed: img_page_sz <= m_page_sz_bytes");
      return;
    }
    if (ipi.num_sectors != 1) {
      ErrorF(kFile, TC_ASSERT, __LINE__, "assert failed: img_page_info.num_sectors == 1");
      return;
    }
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = ipi.beg_data_p;
  } else {
    BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
  }
  uint8_t* const source = ptr[0];  // the image page, before sockets are left out
  const uint16_t active = ::ActiveDUTMaskGet();
  if (blk < m_dwFwStart) {
    const bool fcb = blk < m_dwFcbCopies;
    // The check uses the image page before any socket is left out, so a bad block in one socket
    // does not prevent it. Without a start page, block 0 alone is checked.
    if (fcb && page == 0 && (m_policy.startPage || blk == 0)) FcbCheck(blk, page, ptr[0]);
    const uint32_t first = m_policy.startPage ? m_dwDbbtStartPage : 0;
    const bool dbbtBlock = m_policy.startPage || !fcb;
    // With the starting values and no start page, blocks 4 to 7 get the header on page 0 and the
    // table on page 4. With a start page, every block below m_dwFwStart gets both, at that page
    // and four pages on.
    if (m_dwDbbtCreate != 0 && dbbtBlock && (page == first || page == first + kTableOffset)) {
      PerSocket(mode, ptr);
      for (uint32_t d = 0; d < MAX_SOCKET_NUM; ++d) ptr[d] = page == first ? m_pDbbtHeader[d] : m_pDbbtTable[d];
    }
    for (uint32_t d = 0; d < MAX_SOCKET_NUM; ++d) {
      // Boot blocks are not remapped: the number is compared directly with the socket's list, and
      // a bad one is left unwritten.
      if (!IsListedBad(d, blk)) continue;
      PerSocket(mode, ptr);
      ptr[d] = nullptr;
      if (Level(0) && page == 0 && (active & (1u << d)) != 0) EventLogF(T.bootBad, 4 - static_cast<int>(d), blk);
    }
    return;
  }
  // A socket whose block for this one is a listed bad block (a block-for-block
  // partition's, the chip-ID block's) or none gets no data.
  for (uint32_t d = 0; d < MAX_SOCKET_NUM; ++d) {
    // Numbers past the device are used as they are, since the maps are filled for m_dev_blocks
    // entries.
    const uint32_t phys = m_dwBlockMap[d] != nullptr && blk < m_dev_blocks ? m_dwBlockMap[d][blk] : blk;
    if (phys != kNoBlock && !IsListedBad(d, phys)) continue;
    PerSocket(mode, ptr);
    ptr[d] = nullptr;
  }
  // Relies on page order: the FCB page must have been requested since the last MapBlocks, or the
  // image's own page is used.
  if (chipIdBlock && page == 0 && programming != 0) ChipIdPages(blk, page, source, mode, ptr);
}

void ImxBootPartitionModel::SwapEndianBuff(uint8_t* buffer, uint32_t bytes) { SwapBytePairs(buffer, bytes); }

void ImxBootPartitionModel::Flexmemcpy(uint8_t* dst, uint8_t* src, uint32_t count, uint8_t width) {
  // Zero for width or count stands for the device's data width and for a whole page with its spare
  // area, counted in words.
  if (width == 0) width = static_cast<uint8_t>(m_data_width_bits);
  if (count == 0) count = m_page_size + m_spare_sz_words;
  if (!bbmcore::ReadItemsCopy(dst, src, count, width))
    ErrorF(kFile, TC_JOB_SETUP, __LINE__, m_policy.texts->flexmemcpy);
}

BadBlockMgr::BBMARK_STYLE_E ImxBootPartitionModel::BB_QueryStyle() { return BBMARK_TABLE; }

int ImxBootPartitionModel::BB_InitialHandleBBMark() {
  // Clears what an earlier read left behind. Marks are ORed into m_pBadInfo, so old bits would
  // otherwise survive into the next result.
  m_nHeadersFound = -1;
  for (uint32_t d = 0; d < MAX_SOCKET_NUM; ++d) {
    m_bHeaderSeen[d] = m_bTableSeen[d] = false;
    m_dwDbbtCount[d] = m_dwDbbtPages[d] = 0;
  }
  if (m_pBadInfo != nullptr) std::memset(m_pBadInfo, 0, m_dev_blocks);
  return 1;
}

int ImxBootPartitionModel::BB_TableGetNumPages() { return static_cast<int>(kTablePages); }

int ImxBootPartitionModel::BB_TableQueryPage(int index, int& blk, int& page) {
  if (index < 0 || index >= static_cast<int>(kTablePages)) return 0;
  // Index 0 gives block 4 page 0, index 4 gives block 5 page 4 and index 5 gives block 5 page 0.
  // BB_TableAnalyzeResult keeps its state per socket, so a header and its table may come from
  // different blocks.
  blk = 4 + index / 4;
  page = index % 5;
  if (Level(m_policy.tableQueryLevel)) EventLogF(m_policy.texts->tableQuery, index, blk, page);
  return 1;
}

// Handles one page read from all sockets. Each socket moves from "no header" to "header seen" and
// then takes its table; pages that do not suit the current stage are passed over.
int ImxBootPartitionModel::BB_TableAnalyzeResult(int index, uint16_t** buffers) {
  const ImxBootTexts& T = *m_policy.texts;
  const uint32_t N = m_dev_blocks;
  if (Level(0) && index == 0) EventLogF(T.searching0, index, static_cast<int>(kTablePages), m_page_size);
  if (Level(2) && index < 10) EventLogF(T.searching, index, N, m_page_size);
  if (index < 0 || index >= static_cast<int>(kTablePages)) return 0;
  const bool imx6 = m_policy.form == imxboot::DbbtForm::kImx6;
  const uint16_t active = ::ActiveDUTMaskGet();
  for (uint32_t d = 0; d < MAX_SOCKET_NUM; ++d) {
    if ((active & (1u << d)) == 0 || buffers[d] == nullptr) continue;
    uint8_t* pg = m_pPageBuf[d];
    // The page is copied before the swap, so the host's buffer keeps its contents.
    Flexmemcpy(pg, reinterpret_cast<uint8_t*>(buffers[d]), 0, 0);
    if (m_dev_word_size == 2) SwapEndianBuff(pg, m_page_sz_bytes);
    const int skt = 4 - static_cast<int>(d);
    if (Level(1)) EventLogF(T.dutLine, skt, index, m_page_size, active, d, 14, pg[14], pg[15], pg[16], pg[17]);
    if (!m_bHeaderSeen[d] && imxboot::HasDbbtFingerprint(pg)) {
      m_bHeaderSeen[d] = true;
      m_dwDbbtCount[d] = imxboot::DbbtHeaderCount(pg);
      m_dwDbbtPages[d] = imxboot::DbbtHeaderPages(pg);
      // Starting from -1, the first header brings this to 0, which is what BB_GetBadBlockInfo
      // takes as "something found".
      ++m_nHeadersFound;
      // The i.MX6 header's count is the image's: the count is its table page's, and a
      // header of no table pages lists none.
      if (imx6 && m_dwDbbtPages[d] == 0) {
        m_dwDbbtCount[d] = 0;
        m_bTableSeen[d] = true;
      }
      // In the other form the header's count is relied on, so the socket counts as having a table
      // from here on; its entries still come from a later page.
      if (!imx6) m_bTableSeen[d] = true;
      continue;
    }
    if (!m_bHeaderSeen[d]) continue;
    uint32_t count = m_dwDbbtCount[d];
    if (imx6) {
      // The first page accepted as a table settles the count. A page that is refused leaves the
      // socket open, so a later copy can still supply it.
      if (m_bTableSeen[d] || !imxboot::Imx6TableCount(pg, m_dwDbbtPages[d], m_mainarea_sz_bytes, &count)) continue;
      m_bTableSeen[d] = true;
      m_dwDbbtCount[d] = count;
    }
    // A page whose own count differs from the expected one is not taken as the table, which also
    // filters out ordinary data pages.
    if (count == 0 || imxboot::DbbtTableCount(pg) != count) continue;
    EventLogF(T.tableFound, skt, index, count);
    for (uint32_t k = 0; k < count; ++k) {
      uint32_t b = 0;
      if (!imxboot::DbbtEntry(pg, m_page_sz_bytes, k, &b)) break;
      // The range test keeps a stray entry from writing past the buffer. Socket 2 sets bit 0x04,
      // and reading the same table again changes nothing.
      if (b < N) m_pBadInfo[b] = static_cast<uint8_t>(m_pBadInfo[b] | (1u << d));
      const uint8_t* e = pg + 18 + 4 * size_t{k};
      if (Level(m_policy.tablesHereLevel)) EventLogF(T.tablesHere, skt, k, count, b, e[0], e[1]);
    }
  }
  return 1;
}

int ImxBootPartitionModel::BB_GetBadBlockInfo(uint8_t* info) {
  // With no header in any socket there is no table to report, and 0 is returned without touching
  // info.
  if (info == nullptr || m_nHeadersFound < 0) return 0;
  const uint16_t active = ::ActiveDUTMaskGet();
  for (uint32_t d = 0; d < MAX_SOCKET_NUM; ++d) {
    if ((active & (1u << d)) == 0 || m_bTableSeen[d]) continue;
    // At least one header was found, so an active socket without a table does not match the rest
    // and is failed on its own.
    FailSocket(d, 0x4242, m_policy.texts->mixed, 4 - static_cast<int>(d), 1u << d, m_nHeadersFound);
  }
  // info must have room for one byte per device block.
  std::memcpy(info, m_pBadInfo, m_dev_blocks);
  return 1;
}
