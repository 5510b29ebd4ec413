// Scheme 118 "Strellan Bad Block Management": three fixed areas (boot and
// DMSS code from block 0, data 1 from 384, data 2 and the file system from
// 1024) each filled by skipping from its own start, the blocks between an
// area's used size and the next area left out, and per socket the handset
// system block (bbm/format/StrellanSystemBlock.h) in pages 0 .. 7 of block 0
// listing the bad blocks each area passed over.
#include <algorithm>
#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "bbm/format/StrellanSystemBlock.h"
#include "bbm/controller/NfcBbtPartitionModel.h"
#include "platform/kernel.h"

class BBMgr_StrellanK4_Skip : public BadBlockMgr {
 public:
  explicit BBMgr_StrellanK4_Skip(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p, BBM_SRC_FILE("BBMgr_StrellanK4_Skip")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_StrellanK4_Skip>(p); }

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  uint32_t NumBlocksProgGet() override { return std::min(m_img_blocks, m_dev_blocks - m_blk_bad_max); }
  uint32_t NumBlocksReadGet() override { return std::min(m_img_blocks, m_dev_blocks - m_blk_bad_max); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;
  ~BBMgr_StrellanK4_Skip() override;

  // False when the DUT's areas did not fit (its socket is failed by the caller).
  bool MapBlocks(int dut);
  void init_system_block(int dut);
  void fill_k4_system_parameters(int dut);
  void gen_nand_system_block_image(int dut);
  int BMPBufferGenerate();
  bool add_bad_block(int area, int block);
  static int getLogicalPartion(int block) { return block > 1024 ? 2 : block > 384 ? 1 : 0; }

  uint32_t m_dwData1Start = 0;
  uint32_t m_dwData2Start = 0;
  uint32_t m_dwFsStart = 0;
  uint32_t m_dwBootSize = 0;
  uint32_t m_dwData1Size = 0;
  uint32_t m_dwData2Size = 0;
  uint32_t* m_block_map_p[MAX_SOCKET_NUM] = {};
  uint8_t* m_sys_area_p[MAX_SOCKET_NUM] = {};
  uint8_t* m_sys_image_p[MAX_SOCKET_NUM] = {};
  uint8_t* m_cur_area_p = nullptr;
  // Why MapBlocks failed a DUT, for its event-log line.
  const char* m_map_fault = nullptr;
};

BBMgr_StrellanK4_Skip::~BBMgr_StrellanK4_Skip() {
  platform::kernel::DebugPrintf("BBMgr_StrellanK4_Skip: dtor\n");
  SocketPagesFree(m_sys_area_p);
  SocketPagesFree(m_sys_image_p);
  for (uint32_t*& map : m_block_map_p) {
    if (map != nullptr) m_flashapi_p->MemFree(map);
    map = nullptr;
  }
}

int BBMgr_StrellanK4_Skip::Initialize() {
  // A missing size stays 0, the area then holding nothing.
  m_flashapi_p->SFValueGet("Strellan_Skip: Boot and DMSS Size (in blocks)", &m_dwBootSize);
  m_flashapi_p->SFValueGet("Strellan_Skip: Data 1 Size (in blocks)", &m_dwData1Size);
  m_flashapi_p->SFValueGet("Strellan_Skip: Data 2 Size (in blocks)", &m_dwData2Size);
  if (m_dwBootSize > 384) ErrorF(TC_JOB_SETUP, __LINE__, "Too many bytes in Boot and DMSS Code");
  if (m_dwData1Size > 640) ErrorF(TC_JOB_SETUP, __LINE__, "Data 1 Size too large");
  if (m_dwData2Size > 1023) ErrorF(TC_JOB_SETUP, __LINE__, "Data 2 Size too large");
  // The system block's pages are 2,112-byte pages 0 .. 7, and the areas'
  // fixed starts need the file-system start inside the part.
  if (m_page_sz_bytes != bbmformat::kStrellanPageBytes || m_pages_per_blk < bbmformat::kStrellanPages ||
      m_dev_blocks <= 2047) {
    ErrorF(TC_JOB_SETUP, __LINE__, "The system block needs 2,112-byte pages, 8 pages a block and 2,048 blocks.");
  }
  m_dwData1Start = 384;
  m_dwData2Start = 1024;
  m_dwFsStart = 2047;
  for (uint32_t*& map : m_block_map_p) {
    if (map == nullptr) map = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(m_dev_blocks * 4));
    if (map == nullptr) ErrorF(TC_JOB_SETUP, __LINE__, "Not enough memory for the block maps");
    for (uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = kNoBlock;
  }
  auto deselect = [this](uint32_t from, uint32_t to) {
    for (uint32_t b = from; b < to; ++b) m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  };
  deselect(m_dwBootSize, 384);
  deselect(384 + m_dwData1Size, 1024);
  deselect(1024 + m_dwData2Size, 2047);
  m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, 0, 1);
  m_flashapi_p->SectorMapCommit();
  const int r = BadBlockMgr::Initialize();
  platform::kernel::DebugPrintf("Initialize Function Out\n");
  return r;
}

// Padding blocks have no block: a read asks for every block, so they answer
// kNoBlock on every socket instead of ending the job.
void BBMgr_StrellanK4_Skip::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    phys[i] = (log < m_dev_blocks && m_block_map_p[i] != nullptr) ? m_block_map_p[i][log] : kNoBlock;
  }
}

void BBMgr_StrellanK4_Skip::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr,
                                        ImagePageInfo& ipi) {
  BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
  platform::kernel::DebugPrintf("PageDataGet Function Out BlockNum = %d, PageNum = %d\n", blk, page);
  if (blk == 0 && page < bbmformat::kStrellanPages) {
    mode = DATA_MODE_PER_SOCKET;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      const bool served = m_sys_image_p[i] != nullptr && m_block_map_p[i] != nullptr && m_block_map_p[i][0] != kNoBlock;
      ptr[i] = served ? m_sys_image_p[i] + page * bbmformat::kStrellanPageBytes : nullptr;
    }
    return;
  }
  NullPagesWithoutBlock(m_block_map_p, blk, mode, ptr);
}

bool BBMgr_StrellanK4_Skip::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (m_bad_blk_cnt[i] <= m_blk_bad_max) continue;
    if (FailSocket(i, 0, "Reserved block array too small, need:%d blocks on DUT%d \n", m_bad_blk_cnt[i],
                   SocketNumChange(i + 1)) == 0) {
      return true;
    }
  }
  return BMPBufferGenerate() != 0;
}

int BBMgr_StrellanK4_Skip::BMPBufferGenerate() {
  for (int i = 0; i < static_cast<int>(MAX_SOCKET_NUM); ++i) {
    init_system_block(i);
    fill_k4_system_parameters(i);
    if (!MapBlocks(i)) {
      // That socket alone: its map is left empty, the others program.
      for (uint32_t b = 0; b < m_dev_blocks; ++b) m_block_map_p[i][b] = kNoBlock;
      if (FailSocket(static_cast<uint32_t>(i), 0, "%s", m_map_fault) == 0) return 1;
      continue;
    }
    gen_nand_system_block_image(i);
  }
  return 0;
}

void BBMgr_StrellanK4_Skip::init_system_block(int dut) {
  if (m_sys_area_p[dut] == nullptr && m_sys_image_p[dut] == nullptr) {
    m_sys_area_p[dut] = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(bbmformat::kStrellanAreaBytes));
    m_sys_image_p[dut] = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(bbmformat::kStrellanImageBytes));
  }
  if (m_sys_area_p[dut] == nullptr || m_sys_image_p[dut] == nullptr) {
    ErrorF(TC_JOB_SETUP, __LINE__, "Not enough memory for the system block");
  }
  std::memset(m_sys_area_p[dut], 0xFF, bbmformat::kStrellanAreaBytes);
  std::memset(m_sys_image_p[dut], 0xFF, bbmformat::kStrellanImageBytes);
}

void BBMgr_StrellanK4_Skip::fill_k4_system_parameters(int dut) {
  m_cur_area_p = m_sys_area_p[dut];
  bbmformat::StrellanAreaInit(m_cur_area_p);
}

bool BBMgr_StrellanK4_Skip::add_bad_block(int area, int block) {
  platform::kernel::DebugPrintf("add_bad_block drive = %d, bad_block = %d\n", area, block);
  return bbmformat::StrellanAddBadBlock(m_cur_area_p, static_cast<uint32_t>(area), static_cast<uint32_t>(block));
}

bool BBMgr_StrellanK4_Skip::MapBlocks(int dut) {
  platform::kernel::DebugPrintf("MapBlocks Function In Socket Count = %d\n", dut);
  uint32_t* map = m_block_map_p[dut];
  for (uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = kNoBlock;
  const BadListView list = BadList(static_cast<uint32_t>(dut));
  const BadBlkTable* next = list.begin();
  struct Area {
    uint32_t start, end;  // logical blocks start .. end - 1
    uint32_t limit;       // the cursor may not pass it; 0: no limit
  };
  const Area areas[] = {{0, m_dwBootSize, 384},
                        {m_dwData1Start, m_dwData1Start + m_dwData1Size, 1024},
                        {m_dwData2Start, NumBlocksProgGet(), 0}};
  for (const Area& a : areas) {
    while (next != list.end() && next->bad_blk < a.start) ++next;  // padding blocks: not recorded
    uint32_t p = a.start;
    for (uint32_t log = a.start; log < a.end; ++log) {
      while (next != list.end() && next->bad_blk == p) {
        if (!add_bad_block(getLogicalPartion(static_cast<int>(p)), static_cast<int>(p))) {
          m_map_fault = "Too many bad blocks for the system block's list\n";
          return false;
        }
        ++next;
        ++p;
      }
      if (p >= m_dev_blocks) {
        m_map_fault = "Device Block in block map exceeds device size.\n";
        return false;
      }
      map[log] = p++;
    }
    if (a.limit != 0 && p > a.limit) {
      m_map_fault = "Device Block in block map exceeds device FS start.";
      return false;
    }
  }
  return true;
}

void BBMgr_StrellanK4_Skip::gen_nand_system_block_image(int dut) {
  bbmformat::StrellanImageBuild(m_sys_area_p[dut], m_sys_image_p[dut]);
}

BBM_REGISTER_CLASS(118, "BBMgr_StrellanK4_Skip", BBMgr_StrellanK4_Skip)
