// What the FlashFX Pro 3.3 and Tera schemes (206 and its subclass 208; 263)
// share: the image one to one, a reserve of R top blocks (deselected where
// the image covers them, except the header's logical block), each socket's
// bad blocks replaced from the top down inside the reserve, and the
// "dBBM5.00" header (bbm/format/FlashFxBbmHeader.h) in one of the socket's
// two highest good blocks, on the image's header logical block.
//
// Configured by the reserve rule (R = N x perK / 1024, or "BB: max allowed"
// when below N), the header logical block (image blocks - headerFromEnd) and
// which of the two top good blocks takes the header (the other is recorded).
//
// A replacement never lands below N - R (N - R - 1 and - 2 carry image data);
// a socket that runs out, or finds no good header block inside the reserve,
// fails alone (READ) and gets neither header nor replacements.
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/format/BcmSpareTag.h"

class Fx33Reserve {
 public:
  static constexpr uint32_t kSockets = BadBlockMgr::MAX_SOCKET_NUM;
  static constexpr uint32_t kNoBlock = BadBlockMgr::kNoBlock;

  struct Config {
    uint32_t perK;           // reserve blocks per 1,024 device blocks by default
    uint32_t headerFromEnd;  // the header's logical block: image blocks - this
    bool headerOnTop;        // the header in the highest good block (else the next below)
  };

  uint32_t m_ReservedAreaBlocks = 0;
  uint32_t m_serial_number = 0;
  uint32_t m_header_bytes = 0;
  uint8_t* m_header_buf[kSockets] = {};
  uint8_t* m_page_scratch[kSockets] = {};
  uint32_t m_HeaderPhyBlockNext[kSockets] = {};
  uint32_t m_HeaderPhyBlock[kSockets] = {};
  uint32_t m_reserve = 0;     // R
  uint32_t m_header_log = 0;  // the header's logical block
  Config m_cfg{24, 2, false};

  // Before the framework's Initialize: R into m_blk_bad_max, the serial number.
  void Configure(BadBlockMgr& s, const Config& cfg, uint16_t line);
  // After it: buffers, the lines, the deselection.
  void Setup(BadBlockMgr& s, uint16_t line);
  void Release(BadBlockMgr& s);

  void Translate(const BadBlockMgr& s, uint32_t log, uint32_t* phys) const;
  void PageData(BadBlockMgr& s, uint32_t blk, uint32_t page, BadBlockMgr::DATA_MODE_E& mode, uint8_t** ptr,
                ImagePageInfo& ipi);
  // Whether page `page` of logical block `blk` carries header bytes.
  bool HeaderPage(const BadBlockMgr& s, uint32_t blk, uint32_t page) const {
    return blk == m_header_log && page <= m_header_bytes / s.m_mainarea_sz_bytes;
  }
  // The BcmSpareTag (codes from spare byte `from`) on every socket's header
  // page PageData handed out, stamped in the target's byte order.
  void Tag(BadBlockMgr& s, uint32_t blk, uint32_t page, uint8_t** ptr, uint32_t from, ffx::BcmTagCode code) const;
  // Header blocks and replacements of every socket; true when the host stops.
  bool MapSockets(BadBlockMgr& s);
  // The headers of every socket (nothing for a failed one).
  void BuildHeaders(BadBlockMgr& s, uint16_t line);
  // The two top good blocks: which takes the header, which is recorded.
  uint32_t HeaderBlock(uint32_t dut) const { return m_HeaderPhyBlock[dut]; }
  uint32_t RecordedBlock(uint32_t dut) const { return m_HeaderPhyBlockNext[dut]; }

 private:
  void BuildHeader(BadBlockMgr& s, uint32_t dut, uint16_t line);

  bool m_served[kSockets] = {};
};
