// Scheme-level fixture of the skip tests: the bbm rig with translation and
// registry helpers.
#pragma once
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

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
