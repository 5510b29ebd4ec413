#include "bbm/ffs/MtkCore.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "frame/ByteOrder.h"

namespace mtk {

namespace {
constexpr const char* kFile = BBM_SRC_FILE("MtkCore");  // host errors raised here name this file
// A line-taking helper raises under its caller's file.
const char* Raiser(const BadBlockMgr& s, const char* file) { return file != nullptr ? file : s.UnitFile(); }
}  // namespace

const char* const kFsLine = "Found too many bad blocks in FS area: %d, on DUT%d, max allowed is %d \n";

Served Fail(const BadBlockMgr& s, uint32_t dut, const char* fmt, ...) {
  char text[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  return s.FailSocket(dut, 0, "%s", text) != 0 ? Served::kFailed : Served::kStop;
}

uint32_t Good(const BadBlockMgr& s, uint32_t dut, uint32_t start, uint32_t n) {
  uint64_t phys = uint64_t{start} + n;
  for (const BadBlockMgr::BadBlkTable& e : s.BadList(dut)) {
    if (e.bad_blk < start) continue;
    if (e.bad_blk > phys) break;
    ++phys;
  }
  return phys < s.m_dev_blocks ? static_cast<uint32_t>(phys) : kNoBlock;
}

uint32_t PackBase(const BadBlockMgr& s, const uint32_t* map, const CodePlan& plan, uint32_t k) {
  const uint32_t p = k - 1;
  if (plan.maxBlocks[p] != 0) {
    const uint32_t first = At(s, map, plan.start[p]);
    return first == kNoBlock ? kNoBlock : first + plan.maxBlocks[p];
  }
  const uint32_t last = At(s, map, uint64_t{plan.start[p]} + plan.size[p] - 1);
  return last == kNoBlock ? kNoBlock : last + 1;
}

void PackFrom(CodePlan& plan, uint32_t from, uint32_t cp) {
  uint32_t m = from;
  while (m < cp && plan.maxBlocks[m] == 0) ++m;
  if (m >= cp) return;
  plan.skipEnd = plan.start[m];
  plan.packFrom = m;
  plan.packEnd = cp;
}

Served MapCode(const BadBlockMgr& s, uint32_t dut, uint32_t* map, const CodePlan& plan) {
  const uint32_t end = plan.skipEnd < s.m_dev_blocks ? plan.skipEnd : s.m_dev_blocks;
  for (uint32_t j = plan.header; j < end; ++j) {
    const uint32_t shift = j >= plan.shiftFrom ? plan.shift : 0;
    map[j] = Good(s, dut, 0, j - plan.header + shift);
  }
  for (uint32_t k = plan.packFrom; k < plan.packEnd; ++k) {
    const uint32_t p = k - 1;
    const uint32_t base = PackBase(s, map, plan, k);
    const uint32_t prevLast = At(s, map, uint64_t{plan.start[p]} + plan.size[p] - 1);
    if (plan.maxBlocks[p] != 0 && (base == kNoBlock || (prevLast != kNoBlock && prevLast >= base)))
      return Fail(s, dut, "Partition %d runs past its Max blocks on DUT%d \n", static_cast<int>(p + plan.firstKey),
                  static_cast<int>(BadBlockMgr::SocketNumChange(dut + 1)));
    for (uint32_t j = 0; j < plan.size[k]; ++j) {
      const uint32_t phys = base == kNoBlock ? kNoBlock : Good(s, dut, base, j);
      if (phys == kNoBlock)
        return Fail(s, dut, "Partition %d runs past the device on DUT%d \n", static_cast<int>(k + plan.firstKey),
                    static_cast<int>(BadBlockMgr::SocketNumChange(dut + 1)));
      map[plan.start[k] + j] = phys;
    }
  }
  return Served::kYes;
}

uint32_t FsBadCount(const BadBlockMgr& s, uint32_t dut, const FsPlan& fs) {
  const uint64_t end = uint64_t{fs.physStart} + uint64_t{kRegionBlocks} * fs.regions;
  uint32_t n = 0;
  for (const BadBlockMgr::BadBlkTable& e : s.BadList(dut))
    if (e.bad_blk >= fs.physStart && e.bad_blk < end) ++n;
  return n;
}

void CheckPlacement(const BadBlockMgr& s, const FsPlan& fs, uint16_t line, const char* file) {
  const uint64_t capacity = uint64_t{kRegionUsable} * fs.regions;
  uint32_t region = 0;
  for (uint32_t l = 0; l < fs.blocks; ++l) {
    const uint32_t v = fs.placement[l];
    if (v >= capacity)
      s.ErrorF(Raiser(s, file), TC_JOB_SETUP, line,
               "Image Error: placement value %u of FS block %u is outside the FS regions", static_cast<unsigned>(v),
               static_cast<unsigned>(l));
    if (v / kRegionUsable < region)
      s.ErrorF(Raiser(s, file), TC_JOB_SETUP, line,
               "Image Error: placement value %u of FS block %u goes back to an earlier region",
               static_cast<unsigned>(v), static_cast<unsigned>(l));
    region = v / kRegionUsable;
  }
}

bool FailCrowdedFs(const BadBlockMgr& s, const FsPlan& fs, bool* failed) {
  bool stop = false;
  for (uint32_t i = 0; i < BadBlockMgr::MAX_SOCKET_NUM; ++i) {
    const uint32_t count = FsBadCount(s, i, fs);
    if (count <= FsAllowed(fs)) continue;
    failed[i] = true;
    if (Fail(s, i, kFsLine, static_cast<int>(count), static_cast<int>(BadBlockMgr::SocketNumChange(i + 1)),
             static_cast<int>(FsAllowed(fs))) == Served::kStop)
      stop = true;
  }
  return stop;
}

Served MapFs(const BadBlockMgr& s, uint32_t dut, uint32_t* map, const FsPlan& fs, uint32_t* bad) {
  const int socket = static_cast<int>(BadBlockMgr::SocketNumChange(dut + 1));
  for (uint32_t r = 0; r < fs.regions; ++r) bad[r] = 0;
  for (const BadBlockMgr::BadBlkTable& e : s.BadList(dut)) {
    if (e.bad_blk < fs.physStart) continue;
    const uint32_t r = (e.bad_blk - fs.physStart) / kRegionBlocks;
    if (r < fs.regions) ++bad[r];
  }
  auto fsFail = [&]() {
    return Fail(s, dut, kFsLine, static_cast<int>(FsBadCount(s, dut, fs)), socket, static_cast<int>(FsAllowed(fs)));
  };
  // Placed blocks per region, the pattern block included, must stay inside it.
  auto place = [&](uint32_t r, uint32_t c) {
    const uint32_t from = fs.physStart + kRegionBlocks * r;
    const uint32_t phys = Good(s, dut, from, c);
    return phys != kNoBlock && phys < from + kRegionBlocks ? phys : kNoBlock;
  };
  for (uint32_t r = 0; r < fs.regions; ++r) {
    const uint32_t phys = place(r, 0);
    if (phys == kNoBlock) return fsFail();
    map[fs.patternLog + r] = phys;
  }
  uint32_t cur = 0;
  uint32_t c = 0;
  for (uint32_t l = 0; l < fs.blocks; ++l) {
    const uint32_t v = fs.placement[l];
    uint32_t r = 0;
    uint64_t capacity = 0;
    for (uint32_t k = 0; k < fs.regions; ++k) {
      capacity += kRegionUsable - (bad[k] < kRegionUsable ? bad[k] : kRegionUsable);
      if (capacity <= v) r = k + 1;
    }
    if (r >= fs.regions || r < cur) return fsFail();
    if (r > cur) c = 0;
    cur = r;
    ++c;
    const uint32_t phys = place(r, c);
    if (phys == kNoBlock) return fsFail();
    map[fs.logStart + l] = phys;
  }
  return Served::kYes;
}

void Fmd5ParseHeader(const uint8_t* h, bool wide, Fmd5Region& g) {
  auto word = [&](uint32_t w) { return PortU32(h + 4 * w, wide); };
  g.mapOffset = word(0);
  g.groups = word(1);
  g.entries = word(2);
  g.data = word(3);
  g.rvdStart = word(5);
  g.tableSize = word(7);
}

void Fmd5CheckHeader(const BadBlockMgr& s, const Fmd5Region& g, uint64_t tableCap, const char* prefix, uint16_t line,
                     const char* file) {
  const unsigned at = static_cast<unsigned>(g.r0);
  const uint64_t blockBytes = uint64_t{s.m_page_sz_bytes} * s.m_pages_per_blk;
  if (g.groups == 0 || g.groups > 8)
    s.ErrorF(Raiser(s, file), TC_JOB_SETUP, line, "%s: region at %u has GroupNum %u", prefix, at,
             static_cast<unsigned>(g.groups));
  if (g.entries > s.m_dev_blocks || g.data > g.entries || kFmd5HeaderBytes + uint64_t{g.entries} * 4 > blockBytes)
    s.ErrorF(Raiser(s, file), TC_JOB_SETUP, line, "%s: region at %u has %u table entries for %u data blocks", prefix,
             at, static_cast<unsigned>(g.entries), static_cast<unsigned>(g.data));
  if (g.tableSize > tableCap || g.tableSize < 2 * uint64_t{g.data} + 16)
    s.ErrorF(Raiser(s, file), TC_JOB_SETUP, line, "%s: region at %u has a mapping table of %u bytes", prefix, at,
             static_cast<unsigned>(g.tableSize));
}

void Fmd5CheckTable(const BadBlockMgr& s, const Fmd5Region& g, const char* prefix, uint16_t line, const char* file) {
  const unsigned at = static_cast<unsigned>(g.r0);
  for (uint32_t e = 0; e < g.entries; ++e) {
    if ((g.table[e] >> 8) >= s.m_dev_blocks)
      s.ErrorF(Raiser(s, file), TC_JOB_SETUP, line, "%s: region at %u names block %u", prefix, at,
               static_cast<unsigned>(g.table[e] >> 8));
    if (e < g.data && (g.table[e] & 0xFFu) >= g.groups)
      s.ErrorF(Raiser(s, file), TC_JOB_SETUP, line, "%s: region at %u: data block %u in group %u", prefix, at,
               static_cast<unsigned>(e), static_cast<unsigned>(g.table[e] & 0xFFu));
  }
}

uint8_t* SnapshotSelection(BadBlockMgr& s, uint32_t end, uint16_t line, const char* file) {
  uint8_t* bits = static_cast<uint8_t*>(Take(s, (uint64_t{end} + 7) / 8 + 1, "the selection", line, file));
  std::memset(bits, 0, (end + 7) / 8 + 1);
  for (uint32_t b = 0; b < end; ++b)
    if (s.m_flashapi_p->SectorSelectedGet(SECTOR_MAP_PROG, b)) bits[b / 8] |= static_cast<uint8_t>(1u << (b % 8));
  return bits;
}

Served CheckCodeBelowFs(const BadBlockMgr& s, uint32_t dut, const uint32_t* map, const uint8_t* selected, uint32_t end,
                        uint32_t fsPhys) {
  uint32_t high = 0;
  bool any = false;
  for (uint32_t j = 0; j < end; ++j) {
    if (!Selected(selected, j) || map[j] == kNoBlock) continue;
    if (!any || map[j] > high) high = map[j];
    any = true;
  }
  if (!any || high < fsPhys) return Served::kYes;
  return Fail(s, dut, "FS Image start after %d, on DUT%d, currently %d \n", static_cast<int>(fsPhys),
              static_cast<int>(BadBlockMgr::SocketNumChange(dut + 1)), static_cast<int>(high));
}

Served CheckDistinct(const BadBlockMgr& s, uint32_t dut, const uint32_t* map, const uint8_t* selected, uint8_t* seen) {
  std::memset(seen, 0, (s.m_dev_blocks + 7) / 8);
  for (uint32_t b = 0; b < s.m_dev_blocks; ++b) {
    const uint32_t phys = map[b];
    if (!Selected(selected, b) || phys == kNoBlock) continue;
    const uint8_t bit = static_cast<uint8_t>(1u << (phys % 8));
    if ((seen[phys / 8] & bit) != 0)
      return Fail(s, dut, "Logical block %d shares block %d on DUT%d \n", static_cast<int>(b), static_cast<int>(phys),
                  static_cast<int>(BadBlockMgr::SocketNumChange(dut + 1)));
    seen[phys / 8] |= bit;
  }
  return Served::kYes;
}

void Translate(const BadBlockMgr& s, const uint32_t* const* maps, uint32_t log, uint32_t* phys) {
  if (log >= s.m_dev_blocks) s.ErrorF(kFile, TC_ADDR_RANGE, __LINE__, nullptr);
  for (uint32_t i = 0; i < BadBlockMgr::MAX_SOCKET_NUM; ++i) phys[i] = At(s, maps[i], log);
}

void* Take(BadBlockMgr& s, uint64_t bytes, const char* what, uint16_t line, const char* file) {
  void* p = bytes <= 0xFFFFFFFFu ? s.m_flashapi_p->MemAlloc(static_cast<uint32_t>(bytes)) : nullptr;
  if (p == nullptr) s.ErrorF(Raiser(s, file), TC_JOB_SETUP, line, "Not enough memory for %s", what);
  return p;
}

void Give(BadBlockMgr& s, void* p) {
  if (p != nullptr) s.m_flashapi_p->MemFree(p);
}

void ImageRead(BadBlockMgr& s, uint64_t offset, void* dst, uint32_t n, const char* what, uint16_t line,
               const char* file) {
  if (offset + n > 0xFFFFFFFFu || s.m_flashapi_p->ImageBufGet(static_cast<uint32_t>(offset), &dst, n) < n)
    s.ErrorF(Raiser(s, file), TC_JOB_SETUP, line, "Image Error: %s is outside the image", what);
}

}  // namespace mtk
