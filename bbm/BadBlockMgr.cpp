// Scheme base: geometry, per-socket bad-block lists and their checks, the
// default page source, shared helpers and the aligned-heap placement.
#include "bbm/BadBlockMgr.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "AlgImagePaging.h"
#include "bbm/core/SkipRule.h"
#include "frame/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/kernel.h"

namespace {

const char* const kFile = BBM_SRC_FILE("BadBlockMgr");

// The engine object and its hardware layer take under 1 KB of the heap on
// either build; the registry test checks every scheme beside the real ones.
static_assert(BadBlockMgr::kSchemeObjectMax + 1024 <= LM_Phapi::PS_HEAP_SIZE, "scheme bound leaves the engine no room");

// Lines of PostBadBlockInfo are posted before they would pass this length.
constexpr size_t kBBInfoLineMax = 85;

// Host errors do not return; should one ever come back, callers still leave
// without touching data.
void Raise(FlashProgAPI* api, uint32_t code, uint16_t line, const char* file, const char* text) {
  if (api != nullptr) {
    api->ErrorThrow(code, line, file, text);
  } else {
    ExcErrorMsg(code, line, file, text);
  }
}

uint16_t ActiveDuts() { return ::ActiveDUTMaskGet(); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether `text` is one or more decimal digits and nothing else.
bool IsDecimal(const char* text) {
  if (text == nullptr || *text == '\0') return false;
  for (const char* p = text; *p != '\0'; ++p) {
    if (!IsDigit(*p)) return false;
  }
  return true;
}

// Decimal text of the host to a number; saturates rather than wraps so that
// an oversized image can never pass a size check.
uint32_t DecimalGet(const char* text) {
  uint64_t v = 0;
  if (text == nullptr) return 0;
  for (const char* p = text; IsDigit(*p); ++p) {
    v = v * 10 + static_cast<uint64_t>(*p - '0');
    if (v > 0xFFFFFFFFull) return 0xFFFFFFFFu;
  }
  return static_cast<uint32_t>(v);
}

}  // namespace

const char* const BadBlockMgr::m_spec_func_RBA_start = "RBA area: Start block";
const char* const BadBlockMgr::m_spec_func_RBA_size = "RBA area: Number of blocks";
const char* const BadBlockMgr::m_spec_func_UBA_start = "UBA area: Start block";

BadBlockMgr::BBSchemeQuery BadBlockMgr::BBQ_Ptrs[BadBlockMgr::MAX_BB_SCHEMES];
int BadBlockMgr::iNumBBQEntries = 0;
BadBlockMgr::BBSchemeQuery BadBlockMgr::BBQ_Refused[BadBlockMgr::kMaxRefused];
int BadBlockMgr::iNumRefused = 0;

BadBlockMgr::BadBlockMgr(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                         uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t data_width,
                         uint32_t die_addr_start, uint32_t die_data_start, uint32_t die_addr_end, uint32_t die_data_end,
                         uint32_t dev_data_max, uint32_t bb_mark_offset)
    : m_dev_blocks(dev_blocks),
      m_img_blocks(img_blocks),
      m_die_addr_start(die_addr_start),
      m_die_data_start(die_data_start),
      m_dev_data_max(dev_data_max),
      m_die_addr_end(die_addr_end),
      m_die_data_end(die_data_end),
      m_pages_per_blk(pages_per_blk),
      m_page_size(page_size),
      m_mainarea_sz_words(page_size),
      m_spare_sz_words(spare_size),
      m_page_sz_words(page_size + spare_size),
      m_mainarea_sz_bytes(page_size * data_width / 8),
      m_spare_sz_bytes(spare_size * data_width / 8),
      m_dev_page_sz_bytes((page_size + spare_size) * data_width / 8),
      m_page_sz_bytes((page_size + spare_size) * data_width / 8),
      m_dev_word_size(data_width / 8u),
      m_data_width_bits(data_width),
      m_spare_in_page(0),
      m_blk_bad_max(blk_bad_max),
      m_req_good_blk_start(0),
      m_req_good_blk_num(0),
      m_initialized(0),
      m_flashapi_p(flashapi_p),
      m_bad_blk_list_p{},
      m_bad_blk_table_p(nullptr),
      m_bad_blk_cnt{},
      m_bad_blk_found{},
      m_bb_mark_offset(bb_mark_offset),
      m_post_cnt(0),
      m_unit_file(kFile),
      m_list_entries(0) {
  // A scheme is built for a new job: no socket has failed in it yet.
  DeviceSetBegin();
}

BadBlockMgr::BadBlockMgr(const BB_SCHEME_PARAMS& p, const char* unitFile)
    : BadBlockMgr(p.dev_blocks, p.img_blocks, p.pages_per_blk, p.blk_bad_max, p.page_size, p.spare_size, p.flashapi_p,
                  p.data_width, p.die_addr_start, p.die_data_start, p.die_addr_end, p.die_data_end, p.dev_data_max, 0) {
  if (unitFile != nullptr) m_unit_file = unitFile;
}

BadBlockMgr::~BadBlockMgr() {
  platform::kernel::DebugPrintf("BadBlockMgr: dtor\n");
  for (BadBlkTable*& list : m_bad_blk_list_p) {
    delete[] list;
    list = nullptr;
  }
  delete[] m_bad_blk_table_p;
  m_bad_blk_table_p = nullptr;
}

void BadBlockMgr::Error(uint32_t code, uint16_t line, const char* text) const {
  Raise(m_flashapi_p, code, line, kFile, text);
}

// ---- helpers schemes share ----

namespace {
constexpr size_t kHelperTextMax = 256;
}

namespace {
// Formats `fmt` (null: no text) and raises it under `file`.
void RaiseV(FlashProgAPI* api, uint32_t code, uint16_t line, const char* file, const char* fmt, va_list ap) {
  char text[kHelperTextMax];
  if (fmt != nullptr) std::vsnprintf(text, sizeof(text), fmt, ap);
  Raise(api, code, line, file, fmt != nullptr ? text : nullptr);
}
}  // namespace

void BadBlockMgr::ErrorF(uint32_t code, uint16_t line, const char* fmt, ...) const {
  va_list ap;
  va_start(ap, fmt);
  RaiseV(m_flashapi_p, code, line, m_unit_file, fmt, ap);
  va_end(ap);
}

void BadBlockMgr::ErrorF(const char* file, uint32_t code, uint16_t line, const char* fmt, ...) const {
  va_list ap;
  va_start(ap, fmt);
  RaiseV(m_flashapi_p, code, line, file, fmt, ap);
  va_end(ap);
}

void BadBlockMgr::EventLogF(const char* fmt, ...) const {
  char text[kHelperTextMax];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof(text), fmt, ap);
  va_end(ap);
  m_flashapi_p->EventLogPost(text);
}

void BadBlockMgr::DebugOut(const char* fmt, ...) {
  char text[kHelperTextMax];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof(text), fmt, ap);
  va_end(ap);
  platform::kernel::DebugPrintf("%s", text);
}

uint32_t BadBlockMgr::FailSocket(uint32_t dut, uint32_t addr, const char* fmt, ...) const {
  if (dut >= MAX_SOCKET_NUM) {
    Raise(m_flashapi_p, TC_ASSERT, __LINE__, kFile, "assert failed: nDUT < MAX_SOCKET_NUM");
    return 0;
  }
  // A socket already out of the device set gets neither line nor report.
  if ((ActiveDuts() & ~m_set_failed_duts & (1u << dut)) == 0) return (ActiveDuts() & 0xF) != 0 ? 1u : 0u;
  if (fmt != nullptr) {
    char text[kHelperTextMax];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    m_flashapi_p->EventLogPost(text);
  }
  const uint32_t answer =
      SocketsFailReport(m_flashapi_p, AlgorithmTypes::READ, static_cast<uint8_t>(1u << dut), addr, 1);
  if ((ActiveDuts() & (1u << dut)) == 0) m_left_out = static_cast<uint8_t>(m_left_out | 1u << dut);
  return answer;
}

uint32_t BadBlockMgr::FailSockets(AlgorithmTypes::DEV_OP_E op, uint8_t mask, uint32_t addr, uint16_t data) const {
  return SocketsFailReport(m_flashapi_p, op, mask, addr, data);
}

uint8_t BadBlockMgr::m_set_failed_duts = 0;
uint8_t BadBlockMgr::m_set_dropped_duts = 0;

uint32_t BadBlockMgr::SocketsFailReport(FlashProgAPI* api, AlgorithmTypes::DEV_OP_E op, uint8_t mask, uint32_t addr,
                                        uint16_t data) {
  const uint8_t named = static_cast<uint8_t>((mask | (mask >> 4)) & 0xF);
  const uint8_t fresh = static_cast<uint8_t>(named & ActiveDuts() & ~m_set_failed_duts);
  if (fresh == 0) return (ActiveDuts() & 0xF) != 0 ? 1u : 0u;
  m_set_failed_duts = static_cast<uint8_t>(m_set_failed_duts | fresh);
  const uint8_t report = static_cast<uint8_t>(mask & (fresh | fresh << 4));
  const uint32_t answer = api->MisCompareReport(op, report, addr, data);
  // A host that stops ends the set-up itself; one that goes on leaves the
  // socket to the module.
  const uint16_t kept = answer != 0 ? static_cast<uint16_t>(ActiveDuts() & fresh) : 0;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if ((kept & (1u << i)) == 0) continue;
    api->SocketStateSet(SOCKET_OFF, static_cast<uint16_t>(SocketNumChange(i + 1)));
    m_set_dropped_duts = static_cast<uint8_t>(m_set_dropped_duts | (1u << i));
  }
  return (ActiveDuts() & 0xF) != 0 ? answer : 0u;
}

void BadBlockMgr::DroppedSocketsRestore(FlashProgAPI* api) {
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if ((m_set_dropped_duts & (1u << i)) == 0) continue;
    api->SocketStateSet(SOCKET_ACTIVE, static_cast<uint16_t>(SocketNumChange(i + 1)));
  }
  m_set_dropped_duts = 0;
}

BadBlockMgr::BadListView BadBlockMgr::BadList(uint32_t dut) const {
  if (dut >= MAX_SOCKET_NUM || m_bad_blk_list_p[dut] == nullptr) return BadListView{nullptr, 0};
  // The count may stand one past the limit until BadBlocksReadNotify clips it;
  // the list holds that entry too.
  const uint32_t cnt = m_bad_blk_cnt[dut] < m_list_entries ? m_bad_blk_cnt[dut] : m_list_entries;
  return BadListView{m_bad_blk_list_p[dut], cnt};
}

bool BadBlockMgr::IsListedBad(uint32_t dut, uint32_t blk) const {
  for (const BadBlkTable& e : BadList(dut)) {
    if (e.bad_blk == blk) return true;
  }
  return false;
}

uint32_t BadBlockMgr::NthGoodFromTop(uint32_t dut, uint32_t n, uint32_t lowest) const {
  uint32_t seen = 0;
  for (uint32_t b = m_dev_blocks; b > lowest;) {
    --b;
    if (IsListedBad(dut, b)) continue;
    if (seen == n) return b;
    ++seen;
  }
  return kNoBlock;
}

void BadBlockMgr::SocketPagesAlloc(uint8_t* (&pages)[MAX_SOCKET_NUM], uint32_t bytes, uint16_t line, uint8_t fill,
                                   uint32_t code, const char* text, const char* file) {
  SocketPagesFree(pages);
  for (uint8_t*& page : pages) {
    page = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(bytes));
    if (page == nullptr) {
      SocketPagesFree(pages);
      Raise(m_flashapi_p, code, line, file != nullptr ? file : m_unit_file, text);
      return;
    }
    std::memset(page, fill, bytes);
  }
}

void BadBlockMgr::SocketPagesFree(uint8_t* (&pages)[MAX_SOCKET_NUM]) {
  for (uint8_t*& page : pages) {
    if (page != nullptr) m_flashapi_p->MemFree(page);
    page = nullptr;
  }
}

void BadBlockMgr::NullPagesWithoutBlock(uint32_t* const* maps, uint32_t log, DATA_MODE_E& mode, uint8_t** ptr) const {
  if (log >= m_dev_blocks) return;
  uint32_t mask = 0;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (maps[i] != nullptr && maps[i][log] == kNoBlock) mask |= 1u << i;
  }
  // A shared page stays shared when the only sockets without a block are off
  // for this device set: they are left out of the operation anyway.
  if (mode == DATA_MODE_SHARED && (mask & ~uint32_t{m_left_out}) == 0) return;
  NullPagesOf(mask, mode, ptr);
}

void BadBlockMgr::NullPagesOf(uint32_t mask, DATA_MODE_E& mode, uint8_t** ptr) {
  if ((mask & ((1u << MAX_SOCKET_NUM) - 1)) == 0) return;
  if (mode == DATA_MODE_SHARED) {
    for (uint32_t k = 1; k < MAX_SOCKET_NUM; ++k) ptr[k] = ptr[0];
    mode = DATA_MODE_PER_SOCKET;
  }
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if ((mask >> i) & 1u) ptr[i] = nullptr;
  }
}

uint32_t BadBlockMgr::ListEntriesNeeded() const {
  // One entry past the limit marks an overflow; a device never reports more
  // bad blocks than it has, so a larger limit needs no longer lists.
  const uint32_t limit = m_blk_bad_max < m_dev_blocks ? m_blk_bad_max : m_dev_blocks;
  return limit < 0xFFFFFFFFu ? limit + 1u : limit;
}

bool BadBlockMgr::ListsFit(uint16_t line) {
  const uint32_t need = ListEntriesNeeded();
  if (need <= m_list_entries && m_bad_blk_table_p != nullptr) return true;
  // A limit raised after the lists were made: grow them, keeping the entries.
  BadBlkTable* lists[MAX_SOCKET_NUM] = {};
  const bool sizable = need <= SIZE_MAX / sizeof(BadBlkTable);  // a 32-bit size_t must not wrap
  uint32_t* table = sizable ? new (std::nothrow) uint32_t[need]() : nullptr;
  bool ok = table != nullptr;
  for (BadBlkTable*& list : lists) {
    if (ok) list = new (std::nothrow) BadBlkTable[need]();
    ok = ok && list != nullptr;
  }
  if (!ok) {
    for (BadBlkTable* list : lists) delete[] list;
    delete[] table;
    Error(TC_JOB_SETUP, line, "Malloc is not successful.");
    return false;
  }
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (m_bad_blk_list_p[i] != nullptr) {
      std::memcpy(lists[i], m_bad_blk_list_p[i], size_t{m_list_entries} * sizeof(BadBlkTable));
    }
    delete[] m_bad_blk_list_p[i];
    m_bad_blk_list_p[i] = lists[i];
  }
  delete[] m_bad_blk_table_p;
  m_bad_blk_table_p = table;
  m_list_entries = need;
  return true;
}

int BadBlockMgr::Initialize() {
  m_flashapi_p->SFValueGet("Required good block area: Start block", &m_req_good_blk_start);
  m_flashapi_p->SFValueGet("Required good block area: Number of blocks", &m_req_good_blk_num);
  if (uint64_t{m_req_good_blk_start} + m_req_good_blk_num > m_dev_blocks) {
    Error(TC_JOB_SETUP, __LINE__, "NeededGoodBlock area exceeds device size.");
    return 1;
  }

  m_spare_in_page = 1;

  uint32_t spare = 0;
  if (m_flashapi_p->SFValueGet("Spare area", &spare)) {
    static const char* const kLabels[] = {"unused", "enabled", "ecc", "ecc linux", "update ecc field", "ecc imx31"};
    char text[64];
    std::snprintf(text, sizeof(text), "Spare Area settings = %s",
                  spare < sizeof(kLabels) / sizeof(kLabels[0]) ? kLabels[spare] : "unkonw option");
    m_flashapi_p->EventLogPost(text);
    platform::kernel::DebugPrintf(
        "Please note spare area will normally programmed even set as DISABLED unless BBM has other handling\n");
  }
  platform::kernel::DebugPrintf("BadBlockMgr: _BB_DEBUG defined, parameterchecks are enabled\n");

  if (!ListsFit(__LINE__)) return 1;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    std::memset(m_bad_blk_list_p[i], 0, size_t{m_list_entries} * sizeof(BadBlkTable));
    m_bad_blk_cnt[i] = 0;
    m_bad_blk_found[i] = 0;
  }
  m_post_cnt = 0;
  m_initialized = 1;
  if (!theLM_Phapi.m_initialized) theLM_Phapi.Initialize();
  LM_Phapi::m_BBMgr_p = this;
  return 0;
}

uint32_t BadBlockMgr::NumWordsProgPerPageGet(uint32_t, uint32_t) {
  return m_page_size + (m_spare_in_page ? m_spare_sz_words : 0);
}

uint32_t BadBlockMgr::NumWordsReadPerPageGet(uint32_t blk, uint32_t page) { return NumWordsProgPerPageGet(blk, page); }

void BadBlockMgr::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  mode = DATA_MODE_SHARED;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = nullptr;

  const uint64_t pageBytes = m_page_sz_bytes;
  const uint64_t offset = (uint64_t{blk} * m_pages_per_blk + page) * pageBytes;
  const uint64_t imageBytes = uint64_t{m_img_blocks} * m_pages_per_blk * pageBytes;
  if (offset >= imageBytes || (blk >= NumBlocksProgGet() && blk >= NumBlocksReadGet()) || page >= m_pages_per_blk) {
    Error(TC_ADDR_RANGE, __LINE__, nullptr);
    return;
  }

  uint8_t* const p = WindowBytes(ipi, offset, pageBytes);
  if (p == nullptr) {
    Error(TC_ADDR_RANGE, __LINE__, nullptr);
    return;
  }
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = p;
}

uint8_t* BadBlockMgr::WindowBytes(const ImagePageInfo& ipi, uint64_t offset, uint64_t bytes) {
  // Checked on offsets so that no pointer outside the window is ever formed.
  const uintptr_t beg = reinterpret_cast<uintptr_t>(ipi.beg_data_p);
  const uintptr_t end = reinterpret_cast<uintptr_t>(ipi.end_data_p);
  // The window's image offset is 64-bit: beg_addr_hi carries its high word.
  const uint64_t windowOffset = (uint64_t{ipi.beg_addr_hi} << 32) | ipi.beg_addr;
  if (ipi.beg_data_p == nullptr || end < beg || offset < windowOffset) return nullptr;
  const uint64_t rel = offset - windowOffset;
  if (rel + bytes > uint64_t{end - beg} + 1) return nullptr;
  return ipi.beg_data_p + static_cast<size_t>(rel);
}

void BadBlockMgr::PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& ptr, ImagePageInfo& ipi) {
  DATA_MODE_E mode = DATA_MODE_SHARED;
  uint8_t* ptrs[MAX_SOCKET_NUM] = {};
  BadBlockMgr::PageDataGet(blk, page, mode, ptrs, ipi);
  ptr = ptrs[0];
}

int BadBlockMgr::ReportBadBlock(uint16_t dutMask, uint32_t blk) {
  if (!m_initialized) {
    Error(TC_ASSERT, __LINE__, "not intialized");
    return 1;
  }
  if (!ListsFit(__LINE__)) return 1;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if ((dutMask & (1u << i)) == 0) continue;
    // One entry past the limit is kept to mark the overflow.
    if (m_bad_blk_cnt[i] <= m_blk_bad_max && m_bad_blk_cnt[i] < m_list_entries) {
      m_bad_blk_list_p[i][m_bad_blk_cnt[i]].bad_blk = blk;
      m_bad_blk_list_p[i][m_bad_blk_cnt[i]].repl_blk = 0;
      ++m_bad_blk_cnt[i];
    }
    ++m_bad_blk_found[i];
  }
  return 0;
}

int BadBlockMgr::ReportBackBadBlock(uint8_t*) { return 0; }

void BadBlockMgr::NewDevicesNotify() {
  if (!m_initialized) {
    Error(TC_ASSERT, __LINE__, "not intialized");
    return;
  }
  if (!ListsFit(__LINE__)) return;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    std::memset(m_bad_blk_list_p[i], 0, size_t{m_list_entries} * sizeof(BadBlkTable));
    m_bad_blk_cnt[i] = 0;
    m_bad_blk_found[i] = 0;
  }
  // No block walk runs yet, so the DUT register shows the sockets that are off.
  m_left_out = static_cast<uint8_t>(~ActiveDuts() & 0xF);
}

bool BadBlockMgr::BadBlocksReadNotify() { return ListChecks(true); }

bool BadBlockMgr::ListChecks(bool blockZero) {
  bool stop = false;
  const uint64_t reqStart = m_req_good_blk_start;
  const uint64_t reqEnd = reqStart + m_req_good_blk_num;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    const uint32_t skt = SocketNumChange(i + 1);
    char msg[96];
    msg[0] = '\0';
    if (m_bad_blk_cnt[i] > m_blk_bad_max) {
      std::snprintf(msg, sizeof(msg), "To many bad blocks on Skt%u, need:%u blocks", skt, m_bad_blk_found[i]);
      m_bad_blk_cnt[i] = m_blk_bad_max;
    } else {
      for (uint32_t j = 0; j < m_bad_blk_cnt[i]; ++j) {
        const uint32_t b = m_bad_blk_list_p[i][j].bad_blk;
        if (b == 0 && blockZero) {
          std::snprintf(msg, sizeof(msg), "Block 0 is bad on Skt%u", skt);
          break;
        }
        if (b >= reqStart && b < reqEnd) {
          std::snprintf(msg, sizeof(msg), "Bad block in Required good block area on Skt%u", skt);
          break;
        }
      }
    }
    if (msg[0] == '\0') continue;
    if (FailSocket(i, 0, "%s", msg) == 0) stop = true;
  }
  return stop;
}

int BadBlockMgr::NewImageDataNotify() { return 0; }

uint32_t BadBlockMgr::GetBadBlockMarkOffset() { return m_bb_mark_offset; }

void BadBlockMgr::PostBadBlockInfo() {
  ++m_post_cnt;
  const uint16_t active = ActiveDuts();
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    char line[kBBInfoLineMax + 1];
    char piece[48];
    int len = std::snprintf(line, sizeof(line), "Skt%u bad blocks= ", SocketNumChange(i + 1));
    if (active & (1u << i)) {
      len += std::snprintf(line + len, sizeof(line) - len, "<%2u>", m_bad_blk_found[i]);
      if (m_bad_blk_cnt[i] < m_bad_blk_found[i]) {
        len += std::snprintf(line + len, sizeof(line) - len, " found(only %2u listed)", m_bad_blk_cnt[i]);
      }
    } else {
      len += std::snprintf(line + len, sizeof(line) - len, "<disabled> ");
    }
    for (uint32_t j = 0; j < m_bad_blk_cnt[i]; ++j) {
      const int n = std::snprintf(piece, sizeof(piece), " %u,", m_bad_blk_list_p[i][j].bad_blk);
      if (static_cast<size_t>(len + n) > kBBInfoLineMax) {
        m_flashapi_p->EventLogPost(line);
        len = 0;
      }
      std::memcpy(line + len, piece, static_cast<size_t>(n) + 1);
      len += n;
    }
    m_flashapi_p->EventLogPost(line);
  }
}

int BadBlockMgr::GetBlocksToMarkBad(int*, uint32_t**, uint8_t*, int*) { return 2; }
void BadBlockMgr::CleanUpGetBlocksToMarkBad(int*, uint32_t**) {}
int BadBlockMgr::FillBadBlocksWithZeros() { return 0; }
int BadBlockMgr::EraseBadBlockBeforeFillWithZeros() { return 0; }
int BadBlockMgr::HasSpecialBBmark() { return 0; }
BadBlockMgr::SpecialBBmark* BadBlockMgr::GetSpecialBBmark() { return nullptr; }
void BadBlockMgr::ResetVariantBeforeBBScan() {}
int BadBlockMgr::GetNumBlocksPreProg() { return 0; }
int BadBlockMgr::GetPreProgBlock(uint32_t, uint32_t*) { return -1; }

uint64_t BadBlockMgr::SkipTranslate(uint32_t dut, uint32_t log, uint32_t start) const {
  return bbmcore::SkipWalk(m_bad_blk_list_p[dut], m_bad_blk_cnt[dut], log, start);
}

void BadBlockMgr::BlockNumTranslate_Skip(uint32_t log, uint32_t* phys, uint32_t start) {
  const uint16_t active = ActiveDuts();
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    const uint64_t p = SkipTranslate(i, log, start);
    phys[i] = static_cast<uint32_t>(p);
    if (p >= m_dev_blocks && (active & (1u << i))) {
      Error(TC_ADDR_RANGE, __LINE__, nullptr);
      return;
    }
  }
}

void BadBlockMgr::BBMgr_SwapEndian(uint8_t* src, uint32_t count, uint8_t* dst, uint8_t width) {
  if (src == nullptr) {
    Error(TC_JOB_SETUP, __LINE__, "wrong parameters 1\n");
    return;
  }
  if (dst == nullptr) dst = src;
  if (width == 0) width = static_cast<uint8_t>(m_dev_word_size * 8);
  if (count == 0) count = m_page_sz_bytes;
  switch (width) {
    case 8:
      if (dst != src) std::memmove(dst, src, count);
      return;
    case 16:
      if (count % 2 != 0) break;
      for (uint32_t k = 0; k < count; k += 2) {
        const uint8_t b0 = src[k];
        const uint8_t b1 = src[k + 1];
        dst[k] = b1;
        dst[k + 1] = b0;
      }
      return;
    case 32:
      if (count % 4 != 0) break;
      for (uint32_t k = 0; k < count; k += 4) {
        const uint8_t b0 = src[k], b1 = src[k + 1], b2 = src[k + 2], b3 = src[k + 3];
        dst[k] = b3;
        dst[k + 1] = b2;
        dst[k + 2] = b1;
        dst[k + 3] = b0;
      }
      return;
    default: Error(TC_JOB_SETUP, __LINE__, "wrong parameters 2\n"); return;
  }
  Error(TC_JOB_SETUP, __LINE__, "wrong parameters A\n");
}

int BadBlockMgr::BBMDisturbBlankCheck() { return 0; }

void BadBlockMgr::BBTable_Flexmemcpy(uint8_t* dst, uint8_t* src, uint32_t n, uint8_t width) {
  if (width == 0) width = static_cast<uint8_t>(m_dev_word_size * 8);
  if (n == 0) n = m_page_size + m_spare_sz_words;
  if (width != 8 && width != 16) {
    Error(TC_JOB_SETUP, __LINE__, "BBTable_Flexmemcpy Error\n");
    return;
  }
  // The source is the engine's read-back: one 16-bit item per bus cycle, in
  // the host's own order. The bytes come from the items' values, so a table
  // reads the same on every host; items are read with memcpy because the
  // buffer need not be aligned for uint16_t.
  for (uint32_t k = 0; k < n; ++k) {
    uint16_t item;
    std::memcpy(&item, src + 2 * size_t{k}, sizeof item);
    if (width == 8) {
      dst[k] = static_cast<uint8_t>(item);
    } else {
      PutBE16(dst + 2 * size_t{k}, item);
    }
  }
}

BadBlockMgr::BBMARK_STYLE_E BadBlockMgr::BB_QueryStyle() { return BBMARK_DEFAULT; }
int BadBlockMgr::BB_InitialHandleBBMark() { return 1; }
int BadBlockMgr::BB_MarkQueryPage(int, int, int&, uint16_t*, uint16_t*) { return 0; }
uint16_t BadBlockMgr::BB_MarkAnalyzePageResult(int, int, uint16_t*) { return 0xFF00; }
int BadBlockMgr::BB_MarkGetNumPages(int) { return 0; }
int BadBlockMgr::BB_TableQueryPage(int, int&, int&) { return 0; }
int BadBlockMgr::BB_TableAnalyzeResult(int, uint16_t**) { return 0; }
int BadBlockMgr::BB_TableGetNumPages() { return 0; }
int BadBlockMgr::BB_GetBadBlockInfo(uint8_t*) { return 0; }
int BadBlockMgr::GetPIValue(uint32_t*, uint32_t) { return 0; }
int BadBlockMgr::QueryExpOnChipECCState(int) { return 0; }
int BadBlockMgr::NeedBBMStyleErase() { return 0; }
int BadBlockMgr::ErrorBitsAllowedPerPage(int) { return -1; }
int BadBlockMgr::ErrorBitsAllowedPerSector(int blk) { return ErrorBitsAllowedPerPage(blk); }
int BadBlockMgr::TotallyErrorBitsAllowedInBlock(int) { return -1; }

void BadBlockMgr::SFValueGetPrivate(const char* key, uint32_t* value, uint16_t line, const char* file) {
  if (m_flashapi_p->SFValueGet(key, value)) return;
  char text[160];
  std::snprintf(text, sizeof(text), "Missing parameter: %s", key);
  Raise(m_flashapi_p, TC_JOB_SETUP, line, file, text);
}

uint32_t BadBlockMgr::UserDataSizeCheck(uint32_t maxBytes) {
  const char* sizeText = m_flashapi_p->JobInfoStringGet(JOBINFO_IMAGE_SIZE);
  // Anything but a plain decimal number would be read as its leading digits
  // (or 0) and could pass every check below whatever the image holds.
  if (!IsDecimal(sizeText)) {
    char text[96];
    std::snprintf(text, sizeof(text), "Image size \"%.40s\" is not a decimal number", sizeText ? sizeText : "");
    Error(TC_USER_DATA_SIZE, __LINE__, text);
    return 0;
  }
  const uint32_t size = DecimalGet(sizeText);
  const char* reason = nullptr;
  uint32_t have = 0;
  uint32_t max = 0;
  if (m_dev_data_max == 0) {
    if (size > maxBytes) {
      reason = "User data image size exceeds maximum available size";
      have = size;
      max = maxBytes;
    }
  } else if (size > m_dev_data_max) {
    reason = "Whole user data image size exceeds whole maximum available size on the devic";
    have = size;
    max = m_dev_data_max;
  } else if (m_die_data_end - m_die_data_start > m_die_addr_end - m_die_addr_start) {
    reason = "User data image size for the Die exceeds maximum available size on the Die";
    have = m_die_data_end - m_die_data_start;
    max = m_die_addr_end - m_die_addr_start;
  } else if (m_die_addr_end - m_die_addr_start > maxBytes) {
    reason = "User data image size exceeds maximum available size on the Die for the requirement of the BadBlockScheme";
    have = m_die_addr_end - m_die_addr_start;
    max = maxBytes;
  }
  if (reason != nullptr) {
    char text[200];
    std::snprintf(text, sizeof(text), "%s (%d bytes provided, %d bytes max)", reason, static_cast<int>(have),
                  static_cast<int>(max));
    Error(TC_USER_DATA_SIZE, __LINE__, text);
  }
  return size;
}

uint32_t BadBlockMgr::GetBadBlockTable(uint32_t dut, uint32_t** out) {
  if (out == nullptr) {
    Error(TC_ASSERT, __LINE__, "assert failed: pBBTable != NULL");
    return 0;
  }
  if (dut >= MAX_SOCKET_NUM) {
    Error(TC_ASSERT, __LINE__, "assert failed: nDUT < MAX_SOCKET_NUM");
    return 0;
  }
  if (m_bad_blk_table_p == nullptr || m_bad_blk_list_p[dut] == nullptr) {
    *out = m_bad_blk_table_p;
    return 0;
  }
  if (!ListsFit(__LINE__)) return 0;
  *out = m_bad_blk_table_p;
  const uint32_t cnt = m_bad_blk_cnt[dut] < m_list_entries ? m_bad_blk_cnt[dut] : m_list_entries;
  for (uint32_t j = 0; j < cnt; ++j) m_bad_blk_table_p[j] = m_bad_blk_list_p[dut][j].bad_blk;
  return cnt;
}

void* BadBlockMgr::operator new(size_t size, ALIGNED_BUF_E) {
  void* p = theLM_Phapi.AlignedBufGet(static_cast<uint32_t>(size));
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void BadBlockMgr::operator delete(void* p, ALIGNED_BUF_E) noexcept {
  if (p != nullptr) theLM_Phapi.AlignedBufFree(p);
}

void BadBlockMgr::operator delete(void* p) noexcept {
  if (p != nullptr) theLM_Phapi.AlignedBufFree(p);
}

void BadBlockMgr::DeleteObj() {
  void* block = this;
  this->~BadBlockMgr();
  theLM_Phapi.AlignedBufFree(block);
}

// ---- registry ----

namespace {

bool Ask(BadBlockMgr::BBSchemeQuery query, BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
  return query != nullptr && query(q, out);
}

bool AskId(BadBlockMgr::BBSchemeQuery query, uint32_t* id) {
  void* v = nullptr;
  if (!Ask(query, BadBlockMgr::BBQ_UNIQUE_ID, &v)) return false;
  *id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(v));
  return true;
}

BadBlockMgr::BBSchemeQuery FindById(uint32_t id) {
  for (int i = 0; i < BadBlockMgr::iNumBBQEntries; ++i) {
    uint32_t got = 0;
    if (AskId(BadBlockMgr::BBQ_Ptrs[i], &got) && got == id) return BadBlockMgr::BBQ_Ptrs[i];
  }
  return nullptr;
}

const char* FileOf(BadBlockMgr::BBSchemeQuery query) {
  void* v = nullptr;
  return Ask(query, BadBlockMgr::BBQ_FILE_NAME, &v) && v != nullptr ? static_cast<const char*>(v) : "?";
}

}  // namespace

int BadBlockMgr::AddBBScheme(BBSchemeQuery query) {
  // A second unit under a taken id would never be reached, and a job naming
  // that id could not tell which scheme it gets: refuse it, and keep it so
  // that selecting the id names both units.
  uint32_t id = 0;
  if (AskId(query, &id) && FindById(id) != nullptr) {
    platform::kernel::DebugPrintf("BadBlockMgr::AddBBScheme ID=0x%2X registered twice: %s and %s\n", id,
                                  FileOf(FindById(id)), FileOf(query));
    if (iNumRefused < kMaxRefused) BBQ_Refused[iNumRefused++] = query;
    return -1;
  }
  if (iNumBBQEntries >= MAX_BB_SCHEMES) {
    platform::kernel::DebugPrintf("BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #%d\n", iNumBBQEntries);
    return -1;
  }
  BBQ_Ptrs[iNumBBQEntries++] = query;
  return iNumBBQEntries;
}

BadBlockMgr* BadBlockMgr::Construct(BB_SCHEME_PARAMS* params, const char* key) {
  FlashProgAPI* api = params != nullptr ? params->flashapi_p : nullptr;
  if (api == nullptr) {
    Raise(nullptr, TC_ASSERT, __LINE__, kFile, "assert failed: params->flashapi_p != NULL");
    return nullptr;
  }
  char name[101];
  std::snprintf(name, sizeof(name), "%s", key != nullptr ? key : "Bad block handling type");

  char text[200];
  uint32_t id = 0;
  if (!api->SFValueGet(name, &id)) {
    std::snprintf(text, sizeof(text), "Missing parameter: %s", name);
    Raise(api, TC_JOB_SETUP, __LINE__, kFile, text);
    return nullptr;
  }
  BBSchemeQuery query = FindById(id);
  if (query == nullptr) {
    std::snprintf(text, sizeof(text), "Unsupported %s ID=0x%2X", name, id);
    Raise(api, TC_JOB_SETUP, __LINE__, kFile, text);
    return nullptr;
  }
  for (int i = 0; i < iNumRefused; ++i) {
    uint32_t other = 0;
    if (AskId(BBQ_Refused[i], &other) && other == id) {
      std::snprintf(text, sizeof(text), "%s ID=0x%2X registered twice: %s and %s", name, id, FileOf(query),
                    FileOf(BBQ_Refused[i]));
      Raise(api, TC_JOB_SETUP, __LINE__, kFile, text);
      return nullptr;
    }
  }
  void* schemeName = nullptr;
  if (!query(BBQ_SCHEME_NAME, &schemeName) || schemeName == nullptr) {
    Raise(api, TC_JOB_SETUP, __LINE__, kFile, "Error querying BadBlocking Scheme");
    return nullptr;
  }
  std::snprintf(text, sizeof(text), "Bad blocking scheme = %s", static_cast<const char*>(schemeName));
  api->EventLogPost(text);

  void* ctr = nullptr;
  if (!query(BBQ_SCHEME_CTR, &ctr) || ctr == nullptr) {
    Raise(api, TC_JOB_SETUP, __LINE__, kFile, "Error constructing BadBlocking Scheme");
    return nullptr;
  }
  return reinterpret_cast<BBSchemeCtr>(ctr)(params);
}

bool BadBlockMgr::GetBBSchemeCallBack(int id, BBSchemeQuery* out) {
  *out = FindById(static_cast<uint32_t>(id));
  return *out != nullptr;
}

bool BadBlockMgr::BBSchemeGetName(BBSchemeQuery query, const char** name) {
  *name = nullptr;
  void* v = nullptr;
  if (!Ask(query, BBQ_SCHEME_NAME, &v) || v == nullptr) return false;
  *name = static_cast<const char*>(v);
  return true;
}

bool BadBlockMgr::BBSchemeContruct(BBSchemeQuery query, BB_SCHEME_PARAMS* params, BadBlockMgr** out) {
  void* ctr = nullptr;
  if (!Ask(query, BBQ_SCHEME_CTR, &ctr) || ctr == nullptr) return false;
  *out = reinterpret_cast<BBSchemeCtr>(ctr)(params);
  return true;
}

int BadBlockMgr::GetAllBBSchemes() {
  constexpr size_t kBufBytes = 2048;
  constexpr size_t kFlushAt = 1024;
  char buf[kBufBytes];
  size_t len = static_cast<size_t>(std::snprintf(buf, kBufBytes, "Registered Bad Blocking schemes are:\n"));
  for (int i = 0; i < iNumBBQEntries; ++i) {
    BBSchemeQuery query = BBQ_Ptrs[i];
    if (query == nullptr) {
      ExcErrorMsg(TC_ASSERT, __LINE__, kFile, "assert failed: fpQuery!=NULL");
      continue;
    }
    void* name = nullptr;
    void* id = nullptr;
    void* file = nullptr;
    void* ctr = nullptr;
    int n;
    if (query(BBQ_SCHEME_NAME, &name) && query(BBQ_UNIQUE_ID, &id) && query(BBQ_FILE_NAME, &file) &&
        query(BBQ_SCHEME_CTR, &ctr)) {
      n = std::snprintf(buf + len, kBufBytes - len, "    %-30s\tID=0x%2X  FileName=%-20s\n",
                        name != nullptr ? static_cast<const char*>(name) : "",
                        static_cast<unsigned>(reinterpret_cast<uintptr_t>(id)),
                        file != nullptr ? static_cast<const char*>(file) : "");
    } else {
      n = std::snprintf(buf + len, kBufBytes - len, "Error querying BadBlocking Scheme\n");
    }
    if (n > 0) len += static_cast<size_t>(n);
    if (len >= kBufBytes) len = kBufBytes - 1;  // a truncated line; the buffer stays terminated
    if (len >= kFlushAt) {
      platform::kernel::DebugPrintf("%s", buf);
      len = 0;
      buf[0] = '\0';
    }
  }
  if (len > 0) platform::kernel::DebugPrintf("%s", buf);
  return iNumBBQEntries;
}
