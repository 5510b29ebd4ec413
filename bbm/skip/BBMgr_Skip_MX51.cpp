#include "bbm/skip/BBMgr_Skip_MX51.h"

#include <cstring>

#include "bbm/codec/Bch4M13.h"
#include "bbm/core/MarkOffsetSetting.h"
#include "bbm/core/MarkTable.h"
#include "frame/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/kernel.h"

namespace {
const char* const kFile = BBM_SRC_FILE("BBMgr_Skip_MX51");
constexpr uint32_t kMainBytes = 4096;
constexpr uint32_t kSpareBytes = 224;
constexpr uint32_t kSealedChunks = 2;
constexpr uint32_t kCodeAt = 524;  // in a chunk: the code of bytes 0-523
constexpr uint8_t kBadt[4] = {'B', 'A', 'D', 'T'};
constexpr uint32_t kListAt = 8;
constexpr uint32_t kListMax = (kCodeAt - kListAt) / 4;  // entries bytes 8-523 hold
constexpr bbmcore::MarkOffsetChoice kMarkOffsets[] = {{0, 0}, {2, 96}, {3, 183}};
}  // namespace

BBMgr_Skip_MX51::BBMgr_Skip_MX51(const BB_SCHEME_PARAMS& p) : ConfigImageSkip(p, kFile, kConfigPages, kChunkBytes) {
  platform::kernel::DebugPrintf("page pattern: %d + %d\n", static_cast<int>(m_mainarea_sz_bytes),
                                static_cast<int>(m_spare_sz_bytes));
  bbmcore::MarkOffsetFromChoices(*this, 4096, kMarkOffsets, 3);
}

BBMgr_Skip_MX51::~BBMgr_Skip_MX51() {
  platform::kernel::DebugPrintf("BBMgr_Skip_MX51: dtor\n");
  SocketPagesFree(m_pPage);
  bbmcore::MarkTableFree(m_flashapi_p, m_pSpecialBBmark);
}

int BBMgr_Skip_MX51::Initialize() {
  const int result = BBMgr_Skip::Initialize();
  if (m_mainarea_sz_bytes != kMainBytes || m_spare_sz_bytes != kSpareBytes) {
    platform::kernel::DebugPrintf("BBM Skip_MX51 only support device with 4096 + 224 bytes page size.\n");
    ErrorF(TC_ADDR_RANGE, __LINE__, nullptr);
    return 1;
  }
  ConfigMapsTake();
  // This controller's reserve starts one above the block the image is told:
  // logical N - max - 4 keeps its image data.
  ConfigReserveOff(false, kTopBlocks - 1);
  const uint32_t magic = ConfigLoad();
  if (magic == kConfigNotLoaded) return 1;
  if (magic < 4) {
    EventLogF("Wrong QVB Signature in data file");
    platform::kernel::DebugPrintf("Wrong QVB Signature.\n");
    ErrorF(TC_ADDR_RANGE, __LINE__, nullptr);
    return 1;
  }
  // The bad-block page goes to the block of the last entry followed by a
  // zero block number.
  m_bbt_block = kNoBlock;
  for (uint32_t j = bbmformat::kConfigEntries - 1; j >= 1; --j) {
    if (m_entry[j].block == 0 && m_entry[j - 1].block != 0) {
      m_bbt_block = m_entry[j - 1].block;
      break;
    }
  }

  uint32_t special = 0, offset = 0;
  m_flashapi_p->SFValueGet("Special BB Mark Valid", &special);
  m_flashapi_p->SFValueGet("Bad Block Marker Offset", &offset);
  if (m_data_width_bits != 8 && m_data_width_bits != 16) {
    ErrorF(TC_JOB_SETUP, __LINE__, "device data width specified neither 16 nor 8!?");
    return 1;
  }
  const bool wide = m_data_width_bits == 16;
  const int16_t good = wide ? BBMARK_CODE_WORD_GOOD : BBMARK_CODE_LOW_GOOD;
  bbmcore::MarkTableFree(m_flashapi_p, m_pSpecialBBmark);
  m_pSpecialBBmark = bbmcore::MarkTableNew(m_flashapi_p, kMarkCodes, kMarkCodes - 1);
  bbmcore::MarkTablePut(m_flashapi_p, m_pSpecialBBmark, kMarkCodes - 1, 0, good);
  if (m_page_size == (wide ? 256u : 512u))
    bbmcore::MarkTablePut(m_flashapi_p, m_pSpecialBBmark, kMarkCodes - 1, 5, good);
  // An offset of 199 or more names no entry before the end code: 553.
  if (special != 0) bbmcore::MarkTablePut(m_flashapi_p, m_pSpecialBBmark, kMarkCodes - 1, offset, good);

  if (m_pPage[0] == nullptr)
    SocketPagesAlloc(m_pPage, m_page_sz_bytes, __LINE__, 0xFF, TC_JOB_SETUP, "No Enough memory allocated\n");
  return result;
}

bool BBMgr_Skip_MX51::BadBlocksReadNotify() {
  if (BBMgr_Skip::BadBlocksReadNotify()) return true;
  if (m_pWorkSpace == nullptr) return false;
  ConfigMapsBuild();
  for (uint32_t dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    uint8_t* copy = Copy(dut);
    ConfigPatch(dut);
    PutLE32(copy + 40, 0xCB000002u);  // bytes 02 00 00 CB
    PutLE32(copy + 56, 1);
    PutLE32(copy + 60, 1);
    for (uint32_t c = 0; c < kSealedChunks; ++c) {
      uint8_t* chunk = copy + c * kChunkBytes;
      Bch4M13::ECC_Skip_MX51_14BYTE(chunk, chunk + kCodeAt);
    }
  }
  // A list longer than the bad-block page holds would run over its code.
  if (m_bbt_block != kNoBlock) {
    for (uint32_t dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
      if (m_bad_blk_cnt[dut] <= kListMax || ((::ActiveDUTMaskGet() >> dut) & 1) == 0) continue;
      if (FailSocket(dut, 0, "Bad block list of SKT%d does not fit in the BBT page", static_cast<int>(4 - dut)) == 0)
        return true;
    }
  }
  return false;
}

void BBMgr_Skip_MX51::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  ConfigImageSkip::PageDataGet(blk, page, mode, ptr, ipi);
  if (mode == DATA_MODE_PER_SOCKET || blk != m_bbt_block || page != 0 || ptr[0] == nullptr || m_pPage[0] == nullptr)
    return;
  const uint8_t* image = ptr[0];
  for (uint32_t dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    uint8_t* buf = m_pPage[dut];
    std::memcpy(buf, image, m_page_sz_bytes);
    const uint32_t count = m_bad_blk_cnt[dut];
    if (count == 0) continue;
    for (uint32_t k = 0; k < 4; ++k) {
      if (buf[k] == kBadt[k]) continue;
      if (FailSocket(dut, 0, "BBT Signature is not correct in SKT%d", static_cast<int>(4 - dut)) == 0) return;
    }
    PutLE32(buf + 4, count);
    uint32_t at = kListAt;
    for (const BadBlkTable& e : BadList(dut)) {
      if (at + 4 > kCodeAt) break;
      PutLE32(buf + at, e.bad_blk);
      at += 4;
    }
    Bch4M13::ECC_Skip_MX51_14BYTE(buf, buf + kCodeAt);
  }
  mode = DATA_MODE_PER_SOCKET;
  for (uint32_t dut = 0; dut < MAX_SOCKET_NUM; ++dut) ptr[dut] = m_pPage[dut];
}

BBM_REGISTER_CLASS(177, "BBMgr_Skip_MX51", BBMgr_Skip_MX51)
