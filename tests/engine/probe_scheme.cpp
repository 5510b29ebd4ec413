/*
 * Registers a skip scheme under the probe id, through which tests watch and steer the engine.
 * Tests and scheme share one ProbeConfig: a test fills in the answers, the hooks read them and
 * append what they were asked to a call list in order. Most notifications are passed on to
 * BBMgr_Skip after being noted, so the skipping itself stays real. For the page-check and table
 * styles the analyse hooks gather verdicts in styleBad, which BB_GetBadBlockInfo then hands over
 * as the bad-block map.
 */
#include "probe_scheme.h"

#include <cstring>

namespace enginetest {

// A function-local static is built at its first use, so it is ready whichever file's
// initialization or test reaches it first. Every probe scheme object works on this same instance.
ProbeConfig& Probe() {
  static ProbeConfig cfg;
  return cfg;
}
// Swaps in a fresh default, which drops the call list and the collected verdicts too. Pointers the
// scheme handed out from the old vectors are no longer good afterwards.
void ProbeReset() { Probe() = ProbeConfig(); }

namespace {

void Note(const std::string& s) { Probe().calls.push_back(s); }

class ProbeScheme : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<ProbeScheme>(p); }
  using BBMgr_Skip::BlockNumTranslate;

  // The base fills in all DUTs first and one entry is then overwritten; the other way round the
  // base would undo it. With 4096 blocks, logical 0 becomes 4096. The default 0xFF is no DUT index
  // and leaves the translation alone.
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override {
    BBMgr_Skip::BlockNumTranslate(log, phys);
    if (Probe().outOfDeviceDut < 4) phys[Probe().outOfDeviceDut] = m_dev_blocks + log;
  }
  void ResetVariantBeforeBBScan() override { Note("ResetVariantBeforeBBScan"); }
  // Hands out pointers into the configuration, so markBad must not be changed while the caller
  // uses them. A DUT without blocks gets count 0 and a null pointer. The lists are filled in
  // whatever the return value is.
  int GetBlocksToMarkBad(int* count, uint32_t** blocks, uint8_t*, int* pages) override {
    Note("GetBlocksToMarkBad");
    for (int i = 0; i < 4; ++i) {
      count[i] = static_cast<int>(Probe().markBad[i].size());
      blocks[i] = Probe().markBad[i].empty() ? nullptr : Probe().markBad[i].data();
    }
    *pages = 1;
    return Probe().getBlocksToMarkBad;
  }
  void NewDevicesNotify() override {
    Note("NewDevicesNotify");
    BBMgr_Skip::NewDevicesNotify();
  }
  int ReportBadBlock(uint16_t mask, uint32_t blk) override {
    // Mask in hex and block in decimal: mask 3 and block 7 give "ReportBadBlock 0x3 7", the text
    // the tests compare.
    Note("ReportBadBlock 0x" + ToHex(mask) + " " + std::to_string(blk));
    return BBMgr_Skip::ReportBadBlock(mask, blk);
  }
  int ReportBackBadBlock(uint8_t*) override {
    Note("ReportBackBadBlock");
    return 0;
  }
  void PostBadBlockInfo() override {
    Note("PostBadBlockInfo");
    BBMgr_Skip::PostBadBlockInfo();
  }
  bool BadBlocksReadNotify() override {
    Note("BadBlocksReadNotify");
    return BBMgr_Skip::BadBlocksReadNotify();
  }
  int HasSpecialBBmark() override { return Probe().specialMarks.empty() ? 0 : 1; }
  SpecialBBmark* GetSpecialBBmark() override {
    return Probe().specialMarks.empty() ? nullptr : Probe().specialMarks.data();
  }
  int NeedBBMStyleErase() override { return Probe().needBBMStyleErase; }
  BBMARK_STYLE_E BB_QueryStyle() override { return Probe().style; }

  // Page-check style.
  int BB_MarkGetNumPages(int) override { return 2; }
  // Masks every word out and then opens one, so the single-word write has to follow the loop. Set
  // mask bits are ignored: 0xFF00 at index m_page_size leaves only the low byte of the first spare
  // word to be compared with 0xFF.
  int BB_MarkQueryPage(int index, int, int& page, uint16_t* expected, uint16_t* masks) override {
    page = index;
    for (uint32_t k = 0; k < m_page_sz_words; ++k) {
      expected[k] = 0xFFFF;
      masks[k] = 0xFFFF;  // ignored
    }
    masks[m_page_size] = 0xFF00;  // spare byte 0
    return 1;
  }
  // The low four bits of the spare word are taken as one verdict per DUT. The answer carries the
  // DUTs that end the page checks in the high byte and the bad ones in the low byte: a good page
  // of the stop block with stopDuts 0x2 gives 0x0200.
  uint16_t BB_MarkAnalyzePageResult(int index, int blk, uint16_t* words) override {
    Note("Analyze " + std::to_string(blk) + " page " + std::to_string(index));
    const uint8_t bad = static_cast<uint8_t>(words[m_page_size] & 0xF);
    // Verdicts are only added, so a clean second page cannot clear a mark found on the first.
    Bad(static_cast<uint32_t>(blk)) |= bad;
    const uint16_t stop = static_cast<uint32_t>(blk) == Probe().stopBlock ? Probe().stopDuts : 0;
    return static_cast<uint16_t>(stop << 8 | bad);
  }
  // Table style.
  int BB_TableGetNumPages() override { return 1; }
  int BB_TableQueryPage(int, int& blk, int& page) override {
    blk = static_cast<int>(Probe().tableBlock);
    page = 0;
    return 1;
  }
  int BB_TableAnalyzeResult(int, uint16_t** buffers) override {
    Note("TableAnalyze");
    // One page has one byte per block, so the loop ends at the page size as well as at the device
    // size. A byte 7 of 0x00 from DUT 2 sets bit 0x4 for block 7.
    for (uint32_t b = 0; b < m_dev_blocks && b < m_page_size; ++b)
      for (unsigned i = 0; i < 4; ++i)
        if ((buffers[i][b] & 0xFF) != 0xFF) Bad(b) |= static_cast<uint8_t>(1u << i);
    return 1;
  }
  int BB_GetBadBlockInfo(uint8_t* map) override {
    // Answers 0 without touching the map, which is how a test plays a style that cannot deliver.
    if (!Probe().styleFillsTable) return 0;
    for (uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = b < Probe().styleBad.size() ? Probe().styleBad[b] : 0;
    return 1;
  }
  ~ProbeScheme() override = default;

 private:
  uint8_t& Bad(uint32_t blk) {
    // The table is sized at its first use, when the device size is known; later calls keep the
    // verdicts gathered so far.
    if (Probe().styleBad.size() < m_dev_blocks) Probe().styleBad.resize(m_dev_blocks, 0);
    return Probe().styleBad[blk];
  }
  static std::string ToHex(unsigned v) {
    char b[16];
    std::snprintf(b, sizeof b, "%X", v);
    return b;
  }
};

bool QueryProbe(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
  switch (q) {
    case BadBlockMgr::BBQ_SCHEME_NAME: *out = const_cast<char*>("Probe scheme"); return true;
    // The id travels as a pointer value, not as the address of something, so the receiver must
    // convert it back and not follow it.
    case BadBlockMgr::BBQ_UNIQUE_ID: *out = reinterpret_cast<void*>(uintptr_t{kProbeSchemeId}); return true;
    case BadBlockMgr::BBQ_FILE_NAME: *out = const_cast<char*>("..\\probe_scheme.cpp"); return true;
    case BadBlockMgr::BBQ_SCHEME_CTR:
      *out = reinterpret_cast<void*>(static_cast<BadBlockMgr::BBSchemeCtr>(&ProbeScheme::Construct));
      return true;
  }
  return false;
}

// The initializer runs during static initialization, which puts the scheme on the list before a
// test asks for it by id.
const int kRegistered = BadBlockMgr::AddBBScheme(&QueryProbe);

}  // namespace
}  // namespace enginetest
