/*
 * Registers a skip scheme whose answers tests bend through one static settings object. The
 * engine's manager gets its id and constructor from Query, and each override reads the settings at
 * the moment of the call, leaving Skip's answer where nothing is set. For a page listed as per
 * socket, PageDataGet first treats the window as `pseudo` says, then hands out marked pages from
 * its own buffer. The settings outlive any scheme object, so a test must reset them between jobs.
 */
#include "stream_scheme.h"

#include <cstring>
#include <vector>

#include "AlgImagePaging.h"
#include "bbm/BBMgr_Skip.h"

namespace streamtest {

StreamSchemeConfig& StreamScheme() {
  static StreamSchemeConfig cfg;
  return cfg;
}
void StreamSchemeReset() { StreamScheme() = StreamSchemeConfig(); }

namespace {

class TestScheme : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<TestScheme>(p); }

  uint32_t NumBlocksProgGet() override {
    const uint32_t limit = StreamScheme().progBlocks;
    return limit != 0 ? limit : BBMgr_Skip::NumBlocksProgGet();
  }
  using BBMgr_Skip::BlockNumTranslate;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override {
    BBMgr_Skip::BlockNumTranslate(log, phys);
    for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) {
      const auto it = StreamScheme().physOf.find({log, i});
      if (it != StreamScheme().physOf.end()) phys[i] = it->second;
    }
  }
  // Reading ends at the same block as programming, so a shortened scheme is not verified past what
  // it programmed.
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  uint32_t NumWordsProgPerPageGet(uint32_t blk, uint32_t page) override {
    const uint32_t w = StreamScheme().words;
    return w != 0 ? w : BBMgr_Skip::NumWordsProgPerPageGet(blk, page);
  }

  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override {
    BBMgr_Skip::PageDataGet(blk, page, mode, ptr, ipi);
    // The copy holds the same bytes at another address, so only the pointer tells the engine that
    // the page is not in its window.
    if (StreamScheme().sharedCopy && ptr[0] != nullptr) {
      m_copy.assign(ptr[0], ptr[0] + m_page_sz_bytes);
      ptr[0] = m_copy.data();
    }
    if (StreamScheme().perSocket.count({blk, page}) == 0) return;
    mode = DATA_MODE_PER_SOCKET;
    // The stream's window holds no page data: the engine asks again through
    // a window of its own.
    if (ipi.xfer_mode == ImagePageInfo::XFER_MODE_STREAM) return;
    uint8_t* win = ptr[0];
    const uint32_t bytes = m_page_sz_bytes;
    // With 64 pages per block, block 1 page 5 is image page 69.
    const uint32_t offset = (blk * m_pages_per_blk + page) * bytes;
    if (m_buf.size() != 4 * bytes) m_buf.assign(4 * bytes, 0xFF);
    switch (StreamScheme().pseudo) {
      case PseudoUse::kFill: {
        void* dst = win;
        m_flashapi_p->ImageBufGet(offset, &dst, bytes);
        break;
      }
      case PseudoUse::kLeaveHead: {
        const uint32_t skip = StreamScheme().leaveBytes;
        void* dst = win + skip;
        m_flashapi_p->ImageBufGet(offset + skip, &dst, bytes - skip);
        break;
      }
      case PseudoUse::kLeave: break;
    }
    for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) {
      uint8_t* own = m_buf.data() + i * bytes;
      // The untouched window holds no image data in this mode, so each socket's page is read from
      // the image directly.
      if (StreamScheme().pseudo == PseudoUse::kLeave) {
        void* dst = own;
        m_flashapi_p->ImageBufGet(offset, &dst, bytes);
      } else {
        std::memcpy(own, win, bytes);
      }
      own[bytes - 1] = SocketMark(i);
      ptr[i] = own;
      // A null pointer withholds the page from a DUT without a block; `handToNoBlock` keeps the
      // pointer to provoke the range error.
      const auto it = StreamScheme().physOf.find({blk, i});
      if (it != StreamScheme().physOf.end() && it->second == kNoBlock && !StreamScheme().handToNoBlock)
        ptr[i] = nullptr;
    }
  }

 private:
  std::vector<uint8_t> m_buf;
  std::vector<uint8_t> m_copy;
};

bool Query(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
  switch (q) {
    case BadBlockMgr::BBQ_SCHEME_NAME: *out = const_cast<char*>("Stream test scheme"); return true;
    case BadBlockMgr::BBQ_UNIQUE_ID: *out = reinterpret_cast<void*>(uintptr_t{kStreamSchemeId}); return true;
    case BadBlockMgr::BBQ_FILE_NAME: *out = const_cast<char*>("..\\stream_scheme.cpp"); return true;
    case BadBlockMgr::BBQ_SCHEME_CTR:
      *out = reinterpret_cast<void*>(static_cast<BadBlockMgr::BBSchemeCtr>(&TestScheme::Construct));
      return true;
  }
  return false;
}

const int kRegistered = BadBlockMgr::AddBBScheme(&Query);

}  // namespace
}  // namespace streamtest
