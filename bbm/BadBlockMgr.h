// Base of every bad-block-management scheme, the scheme registry and the
// helpers schemes share. The engine knows a scheme only through this class.
#pragma once
#include <cstddef>
#include <cstdint>

#include "FlashProgAPI.h"
#include "PrintfFormat.h"
#include "bbm/BBSchemeIds.h"

struct ImagePageInfo;

class BadBlockMgr {
 public:
  static constexpr uint32_t MAX_SOCKET_NUM = 4;
  static constexpr int MAX_BB_SCHEMES = 256;
  // A translation's answer for a socket that has no block for this logical block.
  static constexpr uint32_t kNoBlock = 0xFFFFFFFFu;
  // Largest scheme object the aligned heap holds beside the engine and its
  // hardware layer; BBM_REGISTER_CLASS checks every scheme class against it.
  static constexpr size_t kSchemeObjectMax = 13312;

  enum DATA_MODE_E : uint32_t {
    DATA_MODE_SHARED = 0,      // ptr[0] serves every socket; null: page left out on all
    DATA_MODE_PER_SOCKET = 1,  // ptr[i] is DUT i's page; null: DUT i left out for the page
  };

  enum BB_SUPPORT_QUERY_E : uint32_t {
    BBQ_SCHEME_NAME = 0,  // const char* display name
    BBQ_UNIQUE_ID = 1,    // the id itself (u32 in the pointer)
    BBQ_FILE_NAME = 2,    // const char* source file name
    BBQ_SCHEME_CTR = 3,   // BBSchemeCtr
  };

  enum ALIGNED_BUF_E : uint32_t { ALIGNED_BUF_PHAPI = 1 };

  enum BBMARK_STYLE_E : uint32_t {
    BBMARK_DEFAULT = 0,    // the engine reads the factory marks itself
    BBMARK_PAGECHECK = 1,  // the scheme names pages/columns per block and judges them
    BBMARK_TABLE = 2,      // the scheme reads its own on-flash table and returns the map
  };

  // Codes of a SpecialBBmark table, one per spare item (byte on x8, word on
  // x16) from the start of the spare area. Odd codes prove the block good when
  // they match; even codes must match.
  enum BBMARK_CODE_E : int16_t {
    BBMARK_CODE_SKIP = 0,
    BBMARK_CODE_WORD_GOOD = 1,
    BBMARK_CODE_WORD_REQ = 2,
    BBMARK_CODE_LOW_GOOD = 3,
    BBMARK_CODE_LOW_REQ = 4,
    BBMARK_CODE_HIGH_GOOD = 5,
    BBMARK_CODE_HIGH_REQ = 6,
    BBMARK_CODE_END = 15,
  };
  using SpecialBBmark = int16_t;  // element of a code table ended by BBMARK_CODE_END

  struct BadBlkTable {
    uint32_t bad_blk;
    uint32_t repl_blk;  // free for schemes that replace blocks, 0 otherwise
  };

  // Filled by the engine, unpacked in this order by every scheme's Construct.
  struct BB_SCHEME_PARAMS {
    uint32_t dev_blocks;
    uint32_t img_blocks;
    uint32_t pages_per_blk;
    uint32_t blk_bad_max;
    uint32_t page_size;   // main area, words of the data width
    uint32_t spare_size;  // spare area, words of the data width
    FlashProgAPI* flashapi_p;
    uint8_t data_width;  // bits
    uint32_t die_addr_start;
    uint32_t die_data_start;
    uint32_t die_addr_end;
    uint32_t die_data_end;
    uint32_t dev_data_max;
  };

  using BBSchemeCtr = BadBlockMgr* (*)(BB_SCHEME_PARAMS*);
  // A scheme unit's QueryBBScheme: true and *out filled for questions 0-3.
  using BBSchemeQuery = bool (*)(BB_SUPPORT_QUERY_E q, void** out);

  BadBlockMgr(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
              uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t data_width,
              uint32_t die_addr_start, uint32_t die_data_start, uint32_t die_addr_end, uint32_t die_data_end,
              uint32_t dev_data_max, uint32_t bb_mark_offset);
  // The constructor form of every scheme class: the engine's record (mark
  // offset 0) and the unit file its own host errors name, "..\<stem>" as
  // BBM_SRC_FILE gives it. A scheme class declares
  //   explicit BBMgr_X(const BB_SCHEME_PARAMS& p) : Base(p, BBM_SRC_FILE("BBMgr_X")) {}
  //   static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_X>(p); }
  // and a base that others derive from takes the file as a second argument.
  BadBlockMgr(const BB_SCHEME_PARAMS& p, const char* unitFile);
  BadBlockMgr(const BadBlockMgr&) = delete;
  BadBlockMgr& operator=(const BadBlockMgr&) = delete;

  // ---- virtual operations, in slot order ----
  virtual int Initialize();
  virtual void BlockNumTranslate(uint32_t log, uint32_t* phys) = 0;  // phys[MAX_SOCKET_NUM]
  virtual uint32_t NumBlocksProgGet() = 0;
  virtual uint32_t NumBlocksReadGet() = 0;
  virtual uint32_t NumWordsProgPerPageGet(uint32_t blk, uint32_t page);
  virtual uint32_t NumWordsReadPerPageGet(uint32_t blk, uint32_t page);
  virtual void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi);
  virtual void PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& ptr, ImagePageInfo& ipi);
  virtual int ReportBadBlock(uint16_t dutMask, uint32_t blk);
  virtual int ReportBackBadBlock(uint8_t* maskTable);
  virtual void NewDevicesNotify();
  virtual bool BadBlocksReadNotify();
  virtual int NewImageDataNotify();
  virtual uint32_t GetBadBlockMarkOffset();
  virtual void PostBadBlockInfo();
  // count[MAX_SOCKET_NUM], blocks[MAX_SOCKET_NUM]; 0 write marks, 1 count only, 2 nothing.
  virtual int GetBlocksToMarkBad(int* count, uint32_t** blocks, uint8_t* markData, int* pages);
  virtual void CleanUpGetBlocksToMarkBad(int* count, uint32_t** blocks);
  virtual int FillBadBlocksWithZeros();
  virtual int EraseBadBlockBeforeFillWithZeros();
  virtual int HasSpecialBBmark();
  virtual SpecialBBmark* GetSpecialBBmark();
  virtual void ResetVariantBeforeBBScan();
  virtual int GetNumBlocksPreProg();
  // Returns the logical block of entry `index` (-1 none), phys[MAX_SOCKET_NUM] its blocks.
  virtual int GetPreProgBlock(uint32_t index, uint32_t* phys);
  virtual void BlockNumTranslate_Skip(uint32_t log, uint32_t* phys, uint32_t start);
  virtual void BBMgr_SwapEndian(uint8_t* src, uint32_t count, uint8_t* dst, uint8_t width);
  virtual int BBMDisturbBlankCheck();
  // Packs the engine's read-back (16-bit items in host order): width 8 takes
  // each item's low-order byte, width 16 lays the items out big-endian.
  virtual void BBTable_Flexmemcpy(uint8_t* dst, uint8_t* src, uint32_t n, uint8_t width);
  virtual BBMARK_STYLE_E BB_QueryStyle();
  virtual int BB_InitialHandleBBMark();
  virtual int BB_MarkQueryPage(int index, int blk, int& page, uint16_t* expected, uint16_t* masks);
  // High byte: DUTs decided; low byte: DUTs found bad.
  virtual uint16_t BB_MarkAnalyzePageResult(int index, int blk, uint16_t* words);
  virtual int BB_MarkGetNumPages(int blk);
  virtual int BB_TableQueryPage(int index, int& blk, int& page);
  virtual int BB_TableAnalyzeResult(int index, uint16_t** buffers);
  virtual int BB_TableGetNumPages();
  virtual int BB_GetBadBlockInfo(uint8_t* map);
  virtual int GetPIValue(uint32_t* value, uint32_t index);
  virtual int QueryExpOnChipECCState(int blk);
  virtual int NeedBBMStyleErase();
  virtual int ErrorBitsAllowedPerPage(int blk);  // -1: no limit of the scheme's own
  virtual int ErrorBitsAllowedPerSector(int blk);
  virtual int TotallyErrorBitsAllowedInBlock(int blk);
  virtual ~BadBlockMgr();

  // ---- helpers ----
  static uint32_t SocketNumChange(uint32_t n) { return 5 - n; }
  // Keys of the reserved-area settings the pool schemes read.
  static const char* const m_spec_func_RBA_start;  // "RBA area: Start block"
  static const char* const m_spec_func_RBA_size;   // "RBA area: Number of blocks"
  static const char* const m_spec_func_UBA_start;  // "UBA area: Start block"
  // Required setting: 553 "Missing parameter: %s" at the caller's line and file when absent.
  void SFValueGetPrivate(const char* key, uint32_t* value, uint16_t line, const char* file);
  uint32_t UserDataSizeCheck(uint32_t maxBytes);
  uint32_t GetBadBlockTable(uint32_t dut, uint32_t** out);

  // ---- helpers schemes share (every host error below names UnitFile()) ----
  // Texts are formatted printf-style into at most 255 characters. Fields of
  // on-flash tables: GetLE16/PutLE16, GetLE32/PutLE32, GetBE16/PutBE16,
  // GetBE32/PutBE32 in frame/ByteOrder.h, never a cast of a buffer.

  // The `bytes` at image offset `offset` inside the host's window
  // [beg_data_p, end_data_p] (whose image offset is beg_addr_hi:beg_addr),
  // or null when any of them lies outside it.
  static uint8_t* WindowBytes(const ImagePageInfo& ipi, uint64_t offset, uint64_t bytes);

  // The unit file this object's host errors name: the constructed class's.
  const char* UnitFile() const { return m_unit_file; }
  // Raises host error `code` at `line` under UnitFile(); `fmt` null: no text.
  // Does not return.
  void ErrorF(uint32_t code, uint16_t line, const char* fmt, ...) const NANDALG_PRINTF(4, 5);
  // The same under `file`: a shared shape or core file raises under its own
  // name (its "..\<stem>") with its own __LINE__, so the pair points at the
  // raising code whichever scheme runs it.
  void ErrorF(const char* file, uint32_t code, uint16_t line, const char* fmt, ...) const NANDALG_PRINTF(5, 6);
  // Posts one event-log line.
  void EventLogF(const char* fmt, ...) const NANDALG_PRINTF(2, 3);
  // Fails DUT `dut` alone: posts the line (none for a null `fmt`), then
  // MisCompareReport(READ, 1 << dut, addr, 1). Returns the host's answer:
  // nonzero = go on with the other sockets, 0 = stop (BadBlocksReadNotify
  // then returns true).
  uint32_t FailSocket(uint32_t dut, uint32_t addr, const char* fmt, ...) const NANDALG_PRINTF(4, 5);
  // The same three for a text held in a table (see Fmt): its arguments are
  // converted to the types the text declares.
  template <class... A>
  void ErrorF(uint32_t code, uint16_t line, const Fmt<A...>& fmt, FmtArg<A>... args) const {
    ErrorF(code, line, fmt.text(), args...);
  }
  template <class... A>
  void ErrorF(const char* file, uint32_t code, uint16_t line, const Fmt<A...>& fmt, FmtArg<A>... args) const {
    ErrorF(file, code, line, fmt.text(), args...);
  }
  template <class... A>
  void EventLogF(const Fmt<A...>& fmt, FmtArg<A>... args) const {
    if (fmt) EventLogF(fmt.text(), args...);  // a null text is a line not posted
  }
  template <class... A>
  uint32_t FailSocket(uint32_t dut, uint32_t addr, const Fmt<A...>& fmt, FmtArg<A>... args) const {
    return FailSocket(dut, addr, fmt.text(), args...);
  }
  // A table's line to the debug output.
  template <class... A>
  static void DebugF(const Fmt<A...>& fmt, FmtArg<A>... args) {
    if (fmt) DebugOut(fmt.text(), args...);
  }
  static void DebugOut(const char* fmt, ...) NANDALG_PRINTF(1, 2);
  // DUTs off for this device set: off when it began (NewDevicesNotify), or
  // switched off by the host's answer to a FailSocket report.
  uint8_t LeftOut() const { return m_left_out; }
  // DUTs reported failed in this device set, whatever the host answered.
  uint8_t FailedInSet() const { return m_set_failed_duts; }
  // MisCompareReport(op, mask, addr, data) of the sockets a scheme cannot
  // serve, through SocketsFailReport: the form for reports other than
  // FailSocket's.
  uint32_t FailSockets(AlgorithmTypes::DEV_OP_E op, uint8_t mask, uint32_t addr, uint16_t data) const;

  // ---- sockets failed in a device set ----
  // A socket failed while its parts are set up, or by its scheme at any
  // time, is out of the job until the parts power down, whatever the host's
  // policy: a "continue" host keeps it in, and the steps after its failure
  // would write a socket the scheme no longer serves (its list may even be
  // cut short). Each such socket is reported once: the host takes a report
  // naming a socket already off as a fault of the module.
  //
  // Reports `mask` (bits 4-7 count for DUTs 0-3 too) for the sockets that
  // are active and not yet failed in this device set, and switches off
  // those the host kept in when it goes on. Returns the host's answer (0 when no socket is
  // left); with nothing to report, nonzero while a socket is active.
  static uint32_t SocketsFailReport(FlashProgAPI* api, AlgorithmTypes::DEV_OP_E op, uint8_t mask, uint32_t addr,
                                    uint16_t data);
  // A new device set: its sockets may be reported again.
  static void DeviceSetBegin() {
    m_set_failed_duts = 0;
    m_set_dropped_duts = 0;
  }
  // The parts powered down: the sockets SocketsFailReport switched off go
  // back to the state the host left them in.
  static void DroppedSocketsRestore(FlashProgAPI* api);
  // Bit i: DUT i failed in this device set.
  static uint8_t m_set_failed_duts;
  // Of those, the ones the module switched off itself (the host kept them in).
  static uint8_t m_set_dropped_duts;

  // DUT `dut`'s listed bad blocks, ascending (for (const BadBlkTable& e :
  // BadList(dut))); empty before Initialize or for a DUT above 3.
  struct BadListView {
    const BadBlkTable* first;
    uint32_t count;
    const BadBlkTable* begin() const { return first; }
    const BadBlkTable* end() const { return first + count; }
    uint32_t size() const { return count; }
  };
  BadListView BadList(uint32_t dut) const;
  // Whether `blk` is listed bad on DUT `dut`.
  bool IsListedBad(uint32_t dut, uint32_t blk) const;
  // The n-th good block of DUT `dut` counted down from the device's last
  // block (n = 0: the topmost good block), never below `lowest`; kNoBlock
  // when fewer good blocks lie in lowest .. m_dev_blocks - 1.
  uint32_t NthGoodFromTop(uint32_t dut, uint32_t n, uint32_t lowest) const;

  // Per-socket page buffers in host memory: `bytes` each from MemAlloc,
  // filled with `fill`, into pages[0..3] (any buffers held are released
  // first). A refused allocation releases what was taken and raises `code`
  // with `text` at `line` under `file` (null: UnitFile()). Keep the array in
  // the scheme's members so its destructor releases it even when a later
  // check raises.
  void SocketPagesAlloc(uint8_t* (&pages)[MAX_SOCKET_NUM], uint32_t bytes, uint16_t line, uint8_t fill = 0xFF,
                        uint32_t code = TC_JOB_SETUP, const char* text = "Not enough memory for the page buffers",
                        const char* file = nullptr);
  // MemFree of every buffer held, each pointer nulled: releasing twice, or
  // releasing what was never taken, frees nothing.
  void SocketPagesFree(uint8_t* (&pages)[MAX_SOCKET_NUM]);
  // After a page source: a DUT whose map (maps[i], m_dev_blocks entries) holds
  // kNoBlock for `log` gets a null page of its own (a shared page becomes per
  // socket), so no data is handed to a socket without a block. A shared page
  // whose only sockets without a block are off for this device set
  // (LeftOut()) stays shared: the engine writes nothing to a socket that is
  // off, and one such socket must not send every page of the others down the
  // per-socket path. DUTs without a map, and blocks outside the device, are
  // left as they are.
  void NullPagesWithoutBlock(uint32_t* const* maps, uint32_t log, DATA_MODE_E& mode, uint8_t** ptr) const;
  // The DUTs of `mask` get a null page (a shared page becomes per socket).
  static void NullPagesOf(uint32_t mask, DATA_MODE_E& mode, uint8_t** ptr);

  // Places a scheme class in the aligned heap with the record: the body of
  // every scheme's Construct.
  template <class T>
  static BadBlockMgr* New(BB_SCHEME_PARAMS* p) {
    return new (ALIGNED_BUF_PHAPI) T(*p);
  }

  // Scheme objects live in the aligned heap and go only through DeleteObj.
  static void* operator new(size_t size, ALIGNED_BUF_E kind);
  static void operator delete(void* p, ALIGNED_BUF_E kind) noexcept;  // a throwing constructor
  static void operator delete(void* p) noexcept;
  void DeleteObj();

  // ---- registry ----
  static int AddBBScheme(BBSchemeQuery query);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params, const char* key);
  static bool GetBBSchemeCallBack(int id, BBSchemeQuery* out);
  static bool BBSchemeGetName(BBSchemeQuery query, const char** name);
  static bool BBSchemeContruct(BBSchemeQuery query, BB_SCHEME_PARAMS* params, BadBlockMgr** out);
  static int GetAllBBSchemes();

  static BBSchemeQuery BBQ_Ptrs[MAX_BB_SCHEMES];  // zero-initialised before any static initialiser
  static int iNumBBQEntries;
  // Registrations refused because their id was taken (AddBBScheme answered
  // -1); Construct of that id raises 553 naming both units' files.
  static constexpr int kMaxRefused = 16;
  static BBSchemeQuery BBQ_Refused[kMaxRefused];
  static int iNumRefused;

  // ---- data, in order ----
  uint32_t m_dev_blocks;
  uint32_t m_img_blocks;
  uint32_t m_die_addr_start;
  uint32_t m_die_data_start;
  uint32_t m_dev_data_max;
  uint32_t m_die_addr_end;
  uint32_t m_die_data_end;
  uint32_t m_pages_per_blk;
  uint32_t m_page_size;          // main words
  uint32_t m_mainarea_sz_words;  // same; word index where the spare begins
  uint32_t m_spare_sz_words;
  uint32_t m_page_sz_words;
  uint32_t m_mainarea_sz_bytes;
  uint32_t m_spare_sz_bytes;
  uint32_t m_dev_page_sz_bytes;
  uint32_t m_page_sz_bytes;  // image stride of PageDataGet
  uint32_t m_dev_word_size;  // bytes per word
  uint32_t m_data_width_bits;
  uint32_t m_spare_in_page;
  uint32_t m_blk_bad_max;
  uint32_t m_req_good_blk_start;
  uint32_t m_req_good_blk_num;
  uint8_t m_initialized;
  FlashProgAPI* m_flashapi_p;
  BadBlkTable* m_bad_blk_list_p[MAX_SOCKET_NUM];  // m_list_entries each
  uint32_t* m_bad_blk_table_p;                    // m_list_entries, GetBadBlockTable scratch
  uint32_t m_bad_blk_cnt[MAX_SOCKET_NUM];         // listed, at most m_blk_bad_max + 1
  uint32_t m_bad_blk_found[MAX_SOCKET_NUM];       // reported, not limited
  uint32_t m_bb_mark_offset;
  uint32_t m_post_cnt;
  const char* m_unit_file;  // see UnitFile()
  // Entries the lists and the scratch table hold: the limit (at most the
  // device's blocks) + 1 when made; a limit raised later grows them.
  uint32_t m_list_entries;
  mutable uint8_t m_left_out = 0;  // see LeftOut()

 protected:
  // Raises a host error naming the base's own file; does not return.
  void Error(uint32_t code, uint16_t line, const char* text) const;
  // The skip rule on one DUT's list: `log` plus that DUT's listed bad blocks
  // from `start` up to the result (64-bit: never wraps).
  uint64_t SkipTranslate(uint32_t dut, uint32_t log, uint32_t start) const;
  // BadBlocksReadNotify's checks (too many listed bad blocks, a bad block 0
  // when `blockZero`, one in the required-good area), each socket failed with
  // its line; true when the host stops. A scheme that reports block 0 itself
  // runs them without the block-0 check.
  bool ListChecks(bool blockZero);

 private:
  uint32_t ListEntriesNeeded() const;
  // Makes the lists hold ListEntriesNeeded() entries, keeping what they
  // hold; false after raising 553 when memory is short.
  bool ListsFit(uint16_t line);
};

// Source-file argument of host errors and registry answers: "..\<stem>".
#define BBM_SRC_FILE(stem) "..\\" stem

// One scheme unit's registration: its QueryBBScheme answering with the
// display name of `id` from the vocabulary, the id, "..\<stem>" and
// `ctr`, handed to AddBBScheme by a static initialiser.
#define BBM_REGISTER_SCHEME(id, stem, ctr)                                                                  \
  static_assert(BBSchemeDisplayName(id) != nullptr, "id missing from the scheme vocabulary");               \
  namespace {                                                                                               \
  const char* const _BBSchemeName = BBSchemeDisplayName(id);                                                \
  const uint32_t _BBUniqueID = (id);                                                                        \
  const char* const _BBFileName = BBM_SRC_FILE(stem);                                                       \
  const BadBlockMgr::BBSchemeCtr _fpBBSchemeCtr = (ctr);                                                    \
  bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {                                       \
    switch (q) {                                                                                            \
      case BadBlockMgr::BBQ_SCHEME_NAME: *out = const_cast<char*>(_BBSchemeName); return true;              \
      case BadBlockMgr::BBQ_UNIQUE_ID: *out = reinterpret_cast<void*>(uintptr_t{_BBUniqueID}); return true; \
      case BadBlockMgr::BBQ_FILE_NAME: *out = const_cast<char*>(_BBFileName); return true;                  \
      case BadBlockMgr::BBQ_SCHEME_CTR: *out = reinterpret_cast<void*>(_fpBBSchemeCtr); return true;        \
    }                                                                                                       \
    return false;                                                                                           \
  }                                                                                                         \
  const int _BBDummy = BadBlockMgr::AddBBScheme(&QueryBBScheme);                                            \
  }

// The usual registration: scheme class `cls` (its Construct) under `id`,
// with a compile-time check that the class fits the aligned heap. An alias
// unit names the class it builds: BBM_REGISTER_CLASS(299, "BBMgr_SkipWithECC", BBMgr_Skip).
#define BBM_REGISTER_CLASS(id, stem, cls)                                                             \
  static_assert(sizeof(cls) <= BadBlockMgr::kSchemeObjectMax, #cls " does not fit the aligned heap"); \
  BBM_REGISTER_SCHEME(id, stem, cls::Construct)
