// Scheme-level fixture of the skip tests: the bbm rig with translation and
// registry helpers.
#pragma once
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "AlgImagePaging.h"
#include "tests/bbm/bbm_rig.h"

namespace skiptest {

using bbmtest::HostErrorOf;
using Phys = std::array<uint32_t, 4>;
using BadLists = std::vector<std::vector<uint32_t>>;  // per DUT index

class SkipRig : public bbmtest::Rig {
 protected:
  // Built, scanned with `bad` and notified, as a set-up leaves it.
  BadBlockMgr* Scanned(uint32_t id, const BadLists& bad) {
    BadBlockMgr* s = Build(id);
    if (s == nullptr) return nullptr;
    Report(s, bad);
    s->BadBlocksReadNotify();
    return s;
  }
  static Phys Translate(BadBlockMgr* s, uint32_t log) {
    Phys p{};
    s->BlockNumTranslate(log, p.data());
    return p;
  }
  // A window over all of `image` (raw pages), starting at image block 0.
  static ImagePageInfo Window(std::vector<uint8_t>& image) {
    ImagePageInfo w{};
    w.beg_data_p = image.data();
    w.end_data_p = image.data() + image.size() - 1;
    w.num_sectors = static_cast<uint32_t>(image.size() / (2112u * 64u));
    return w;
  }
  // The four page pointers PageDataGet hands out, as offsets into `image`
  // (-1 for null), and the mode.
  static std::pair<BadBlockMgr::DATA_MODE_E, std::array<long, 4>> Pages(BadBlockMgr* s, std::vector<uint8_t>& image,
                                                                        uint32_t blk, uint32_t page) {
    ImagePageInfo w = Window(image);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    uint8_t* ptr[4] = {};
    s->PageDataGet(blk, page, mode, ptr, w);
    std::array<long, 4> at{};
    for (unsigned i = 0; i < 4; ++i) at[i] = ptr[i] == nullptr ? -1 : static_cast<long>(ptr[i] - image.data());
    return {mode, at};
  }
  static long ReadPage(BadBlockMgr* s, std::vector<uint8_t>& image, uint32_t blk, uint32_t page) {
    ImagePageInfo w = Window(image);
    uint8_t* p = nullptr;
    s->PageDataGetRead(blk, page, p, w);
    return p == nullptr ? -1 : static_cast<long>(p - image.data());
  }
  static long At(uint32_t blk, uint32_t page) { return static_cast<long>((blk * 64u + page) * 2112u); }

  // Constructs `id` from `params`, runs Initialize and releases the object:
  // a null `text` expects Initialize to accept, otherwise the host error
  // with `code` and `text` under the unit's own file, or under `file` for a
  // check a shared file raises. No host memory may stay behind either way.
  void ExpectInitialize(uint32_t id, const char* text, uint32_t code = 553, const char* file = nullptr) {
    host.SettingSet("Bad block handling type", id);
    BadBlockMgr* s = BadBlockMgr::Construct(&params, nullptr);
    ASSERT_NE(s, nullptr);
    if (text == nullptr) {
      EXPECT_EQ(s->Initialize(), 0);
    } else {
      const sim::HostError e = HostErrorOf([&] { s->Initialize(); });
      EXPECT_EQ(e.code, code);
      EXPECT_EQ(e.text, text);
      EXPECT_EQ(e.file, file != nullptr ? std::string(file) : FileOf(id));
    }
    s->DeleteObj();
    EXPECT_EQ(host.MemLiveCount(), 0u);
  }

  // The registry's file name of `id`.
  static std::string FileOf(uint32_t id) {
    BadBlockMgr::BBSchemeQuery q = nullptr;
    if (!BadBlockMgr::GetBBSchemeCallBack(static_cast<int>(id), &q)) return "";
    void* v = nullptr;
    if (!q(BadBlockMgr::BBQ_FILE_NAME, &v)) return "";
    return static_cast<const char*>(v);
  }
};

}  // namespace skiptest
