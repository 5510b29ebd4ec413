#include "bbm/controller/NfcHammingBbtModel.h"

#include <cstring>

#include "AlgImagePaging.h"
#include "AlgorithmTypes.h"
#include "bbm/codec/ImxNfcHammingEcc.h"
#include "bbm/controller/PartitionLines.h"
#include "frame/LM_Phapi.h"

namespace {
constexpr const char* kFile = BBM_SRC_FILE("NfcHammingBbtModel");  // host errors raised here name this file
}  // namespace

NfcBbtPolicy NfcHammingBbtModel::Policy(const Texts& t, Form form) {
  const bool image = form == Form::kImagePlaceholder;
  NfcBbtPolicy p{
      {
          nullptr,
          nullptr,
          nullptr,  // its own searching line (index, main words) is posted by BB_TableAnalyzeResult
          nullptr,
          "BB-Signature found in device: %d  block: %d  index: %d",
          "BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.",
          nullptr,
          image ? "Mapped socket: %d  BB/PP-table blocks to: %d " : nullptr,
          "Too many bad (%d) blocks in partition %d on DUT%d",
      },
      t.builtLine,
      t.dtorLine,
      true,  // lines in the event log
      image ? NfcBbtPolicy::Placement::kLengthFromEnd : NfcBbtPolicy::Placement::kReservedFour,
      NfcBbtPolicy::Marks::kTrio,
      true,  // table blocks pre-programmed
      true,  // partition tables posted (with a level)
      image,
      false,  // x16: swapped before the codes
      "Partition length exceeds partition size.",
      "Not enough blocks in partition %d on DUT%d \n",
      "device data width specified nither 16 nor 8!?",
      "assert failed: endPart<m_dev_blocks",
      512,  // contiguous map
      512,
      1,
      0,  // pattern at Q
      6,
      3,
      nullptr,  // the Hamming codes are written by CompleteTablePage
      nullptr,
      nullptr,
      0,  // room for 4Q blocks
  };
  p.levelLate = true;
  p.quarterMap = true;
  p.lengthFillsLast = image;
  p.mappedLineAlways = true;
  return p;
}

NfcHammingBbtModel::NfcHammingBbtModel(const BB_SCHEME_PARAMS& p, const char* unitFile, const NfcBbtPolicy& policy,
                                       Form form)
    : NfcBbtPartitionModel(p, unitFile, policy),
      max_partitions(m_num_partitions),
      alg_debug(m_dwDebugLevel),
      m_form(form) {}

void NfcHammingBbtModel::NewDevicesNotify() {
  BadBlockMgr::NewDevicesNotify();
  if (m_form == Form::kReservedPair) {
    for (uint32_t& b : m_dwTableBlock) b = 0;
  }
}

bool NfcHammingBbtModel::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  MapBlocks();
  LevelRead();
  if (alg_debug != 0) PostPartitionTables(*this, max_partitions, m_form == Form::kImagePlaceholder);
  return false;
}

int NfcHammingBbtModel::GetNumBlocksPreProg() { return m_form == Form::kReservedPair ? 2 : 1; }

int NfcHammingBbtModel::GetPreProgBlock(uint32_t index, uint32_t* phys) {
  const uint32_t blk = m_dev_blocks - 1 - (m_form == Form::kReservedPair && index == 1 ? 1 : 0);
  BlockNumTranslate(blk, phys);
  EventLogF("GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # %d ", static_cast<int>(blk));
  return static_cast<int>(blk);
}

void NfcHammingBbtModel::CompleteTablePage(uint32_t d, uint8_t* pg, const uint8_t* pattern) const {
  const uint32_t q = m_page_size / 4;
  std::memset(pg, 0xFF, q);
  std::memcpy(pg + q, pattern, 4);
  pg[q + 4] = 0x01;
  pg[q + 5] = 0xFF;
  for (const BadBlkTable& e : BadList(d)) {
    const uint32_t b = e.bad_blk;
    if (b >= m_dev_blocks || b >= 4 * q) continue;
    pg[b / 4] = static_cast<uint8_t>(pg[b / 4] & ~(3u << (2 * (b % 4))));
  }
  if (m_dev_word_size == 2) SwapEndianBuff(pg, m_page_sz_bytes);
  const unsigned long data = ImxNfcHammingEcc::make_ecc_512byte(pg);
  const unsigned long head = ImxNfcHammingEcc::make_ecc_3byte(pg + q);
  pg[q + 6] = static_cast<uint8_t>(data);
  pg[q + 7] = static_cast<uint8_t>(data >> 8);
  pg[q + 8] = static_cast<uint8_t>(data >> 16);
  pg[q + 9] = static_cast<uint8_t>(head);
  pg[q + 10] = static_cast<uint8_t>(head >> 8);
}

void NfcHammingBbtModel::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr,
                                     ImagePageInfo& ipi) {
  const uint32_t N = m_dev_blocks;
  BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
  const bool reserved = m_form == Form::kReservedPair;
  const bool tableBlock = blk == N - 1 || (reserved && blk == N - 2);
  if (tableBlock && page != 0 && reserved) {
    // Only page 0 of a table block carries anything.
    mode = DATA_MODE_SHARED;
    for (uint32_t d = 0; d < MAX_SOCKET_NUM; ++d) ptr[d] = nullptr;
    return;
  }
  if (tableBlock && page == 0) {
    const uint8_t* image = ptr[0];
    if (!reserved) {
      if (image == nullptr || std::memcmp(image, kMainPattern, 4) != 0 || image[4] != 0x01 || image[5] != 0xFF) {
        EventLogF("BB-TABLE not found in image.bin - %d", static_cast<int>(page));
        ErrorF(kFile, TC_DEVICE_SETUP, __LINE__, "Bbt0 Signature not found in image.bin");
        return;
      }
    }
    mode = DATA_MODE_PER_SOCKET;
    for (uint32_t d = 0; d < MAX_SOCKET_NUM; ++d) {
      uint8_t* pg = m_pTablePage[d];
      if (reserved)
        std::memset(pg, 0xFF, m_page_sz_bytes);
      else
        std::memcpy(pg, image, m_page_sz_bytes);
      CompleteTablePage(d, pg, blk == N - 1 ? kMainPattern : kMirrorPattern);
      ptr[d] = pg;
    }
  }
  NullPagesWithoutBlock(m_dwBlockMap, blk, mode, ptr);
}

int NfcHammingBbtModel::BB_TableAnalyzeResult(int index, uint16_t** buffers) {
  const uint32_t N = m_dev_blocks;
  if (index == 0) EventLogF("GMPF_NFC_IMX_ECC- Searching BBTABLE pageindex:#%d %x", index, m_page_size);
  LevelRead();
  if (index >= static_cast<int>(kTablePages) || index < 0) return 0;
  const uint32_t blk = N - kTablePages + static_cast<uint32_t>(index);
  const uint32_t q = m_page_size / 4;
  const bool reserved = m_form == Form::kReservedPair;
  const uint16_t active = ::ActiveDUTMaskGet();
  for (uint32_t d = 0; d < MAX_SOCKET_NUM; ++d) {
    if ((active & (1u << d)) == 0 || buffers[d] == nullptr) continue;
    uint8_t* pg = m_pTablePage[d];
    Flexmemcpy(pg, reinterpret_cast<uint8_t*>(buffers[d]), 0, 0);
    const uint8_t* at = pg + q;
    // A mirror counts only for a socket without a table yet.
    const bool main = std::memcmp(at, kMainPattern, 4) == 0;
    const bool mirror = reserved && m_dwTableBlock[d] == 0 && std::memcmp(at, kMirrorPattern, 4) == 0;
    if ((!main && !mirror) || at[4] != 0x01 || at[5] != 0xFF) continue;
    if (Level(2)) EventLogF(m_policy.texts.signature, 4 - static_cast<int>(d), static_cast<int>(blk), index);
    MergeTablePage(d, pg, blk, index);
    m_dwTableBlock[d] = blk;
    m_nTableFoundPage = index;
  }
  if (!reserved) return 1;
  for (uint32_t d = 0; d < MAX_SOCKET_NUM; ++d) {
    if ((active & (1u << d)) != 0 && m_dwTableBlock[d] == 0) return 1;
  }
  return 0;
}
