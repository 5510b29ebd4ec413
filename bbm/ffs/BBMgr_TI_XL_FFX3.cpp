#include "bbm/ffs/BBMgr_TI_XL_FFX3.h"

#include "bbm/core/ReservePool.h"
#include "frame/LM_Phapi.h"

BBMgr_TI_XL_FFX3::~BBMgr_TI_XL_FFX3() {
  m_area.Release(*this);
  SocketPagesFree(m_xl_map);
}

int BBMgr_TI_XL_FFX3::Initialize() {
  if (BadBlockMgr::Initialize() != 0) return 1;
  m_img1_start = 0;
  m_img2_start = 53;
  m_fs_start = 165;
  m_img1_size = 52;
  m_img2_size = 56;
  uint32_t v = 0;
  if (m_flashapi_p->SFValueGet("TI Parition: 1st Image Start Block", &v)) m_img1_start = v;
  if (m_flashapi_p->SFValueGet("TI Partition: 2nd Image Start Block", &v)) m_img2_start = v;
  if (m_flashapi_p->SFValueGet("TI Partition: FS Image Start Block", &v)) m_fs_start = v;
  if (m_flashapi_p->SFValueGet("TI Partition: 1st Image Code Size (blocks)", &v)) m_img1_size = v;
  if (m_flashapi_p->SFValueGet("TI Partition: 2nd Image Code Size (blocks)", &v)) m_img2_size = v;
  EventLogF("1st ptn, start at blk #%d, total #%d blks\n", static_cast<int>(m_img1_start),
            static_cast<int>(m_img1_size));
  EventLogF("2nd ptn, start at blk #%d, total #%d blks\n", static_cast<int>(m_img2_start),
            static_cast<int>(m_img2_size));
  EventLogF("FFX ptn, start at blk #%d\n", static_cast<int>(m_fs_start));
  if (!(m_img1_start < m_img2_start && m_img2_start < m_fs_start))
    ErrorF(TC_JOB_SETUP, __LINE__, "Image 1 followed by 2 then File System");
  // Each code must fit before the next start; the paddings would wrap.
  if (uint64_t{m_img1_start} + m_img1_size > m_img2_start || uint64_t{m_img2_start} + m_img2_size > m_fs_start)
    ErrorF(TC_JOB_SETUP, __LINE__, "Image code size passes the next image's start block");
  m_img1_pad = m_img2_start - m_img1_start - m_img1_size;
  m_img2_pad = m_fs_start - m_img2_start - m_img2_size;
  if (m_xl_map[0] == nullptr)
    SocketPagesAlloc(m_xl_map, 4 * m_dev_blocks, __LINE__, 0x00, TC_JOB_SETUP, "Malloc is not successful.");
  for (uint32_t b = m_img1_start + m_img1_size; b < m_img2_start; ++b)
    m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  for (uint32_t b = m_img2_start + m_img2_size; b < m_fs_start; ++b)
    m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  m_area.Setup(*this, __LINE__, false);
  if (m_fs_start >= m_area.m_bmp_log_blk)
    ErrorF(TC_JOB_SETUP, __LINE__, "File System start block %u is not below the BMP blocks", m_fs_start);
  return 0;
}

void BBMgr_TI_XL_FFX3::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  if (log >= m_fs_start) {
    m_area.Translate(*this, log, phys);
    return;
  }
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = reinterpret_cast<uint32_t*>(m_xl_map[i])[log];
}

bool BBMgr_TI_XL_FFX3::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool stop = false;
  m_failed = 0;
  const uint16_t active = ::ActiveDUTMaskGet();
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    const bbmcore::BadSet bad = bbmcore::BadSet::OfDut(*this, i);
    const uint32_t n1 = bad.CountIn(0, m_img2_start), n2 = bad.CountIn(m_img2_start, m_fs_start);
    // A bad block before image 1 pushes that area into image 1's range.
    const bool pushed = bad.CountIn(0, m_img1_start) != 0;
    static constexpr FmtInts<2> kImage1 =
        "There are too many bad blocks in Image 1 on the device need:%d blocks of padding on DUT%d \n";
    static constexpr FmtInts<2> kImage2 =
        "There are too many bad blocks in Image 2 on the device need:%d blocks of padding on DUT%d \n";
    const FmtInts<2>* line = nullptr;
    uint32_t need = 0;
    if (n1 > m_img1_pad || pushed) {
      line = &kImage1;
      need = n1;
    } else if (n2 > m_img2_pad) {
      line = &kImage2;
      need = n2;
    }
    if (line == nullptr) continue;
    m_failed = static_cast<uint8_t>(m_failed | (1u << i));
    if ((active & (1u << i)) &&
        FailSocket(i, 0, *line, static_cast<int>(need), static_cast<int>(SocketNumChange(i + 1))) == 0)
      stop = true;
  }
  if (stop) return true;
  MapBlocks();
  return BMPBufferGenerate();
}

void BBMgr_TI_XL_FFX3::MapBlocks() {
  const struct {
    uint32_t from, count, limit;  // logical from, blocks, physical end of the area
  } areas[] = {{0, m_img1_start, m_img1_start},
               {m_img1_start, m_img1_size, m_img2_start},
               {m_img2_start, m_img2_size, m_fs_start}};
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    uint32_t* map = reinterpret_cast<uint32_t*>(m_xl_map[i]);
    for (uint32_t b = 0; b < m_fs_start; ++b) map[b] = 0;  // padding
    const bbmcore::BadSet bad = bbmcore::BadSet::OfDut(*this, i);
    for (const auto& a : areas) {
      uint32_t p = a.from;
      for (uint32_t n = 0; n < a.count; ++n, ++p) {
        while (p < a.limit && bad.Has(p)) ++p;
        // Only a failed socket runs out of its area.
        map[a.from + n] = (p < a.limit && !(m_failed & (1u << i))) ? p : kNoBlock;
      }
    }
  }
}

bool BBMgr_TI_XL_FFX3::BMPBufferGenerate() {
  const uint32_t fsBlocks = m_dev_blocks - m_fs_start, fsReserve = fsBlocks * 3 / 128;
  const ffx::BmpFields fields{fsBlocks - fsReserve, static_cast<uint16_t>(m_page_size * m_pages_per_blk),
                              static_cast<uint16_t>(fsReserve), m_mainarea_sz_bytes};
  return m_area.EachSocket(
      *this, fields, m_failed,
      [this](uint32_t i) {
        return m_area.TopWalk(*this, i, {m_fs_start, true});
      },
      [](uint32_t) {});
}

BBM_REGISTER_CLASS(141, "BBMgr_TI_XL_FFX3", BBMgr_TI_XL_FFX3)
