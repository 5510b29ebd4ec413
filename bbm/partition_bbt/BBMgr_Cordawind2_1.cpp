// Scheme 65 "Cordawind2" (later layout): regions 1-64, 129-384, 385-448 and
// 449 up to the groups, ten windows in 65-128, "Cordawind2 - language cnt"
// (4 or 5) language groups up to the device end, and blocks 80 and 84
// redirected to the third blocks of windows 8 and 9 (CordawindLayout).
#include "bbm/partition_bbt/CordawindLayout.h"

namespace {

using cordawind::Blk;

constexpr Blk A(int32_t b) { return cordawind::Abs(b); }
constexpr cordawind::Slot C(uint8_t s, int32_t b) { return cordawind::Const(s, A(b)); }
constexpr auto F = cordawind::FirstGood;
constexpr auto W = cordawind::WindowAt;

constexpr cordawind::Layout kCordawind2_1{
    BBM_SRC_FILE("BBMgr_Cordawind2_1_27"),
    "BBMgr_Cordawind2_1: dtor\n",
    {{A(1), A(64), "region 1"},
     {A(129), A(384), "region 2"},
     {A(385), A(448), "region 3"},
     {A(449), {Blk::kFromGroups, -1}, "region 4"}},
    4,
    65,
    128,
    {1, 2, 2, 2, 2, 2, 2, 2, 4, 4},
    10,
    {F(0, 1),     C(1, 65),    W(2, 0, 0),  W(3, 1, 0),  W(4, 1, 2),  W(5, 2, 0),  W(6, 2, 2),
     W(7, 3, 0),  W(8, 3, 2),  W(9, 4, 0),  W(10, 4, 2), W(11, 5, 0), W(12, 5, 2), W(13, 6, 0),
     W(14, 6, 2), W(15, 7, 0), W(16, 7, 2), W(17, 8, 0), W(18, 8, 4), W(19, 9, 0), W(20, 9, 4),
     W(21, 9, 4), C(22, 129),  F(23, 129),  C(24, 385),  F(25, 385),  C(26, 449)},
    27,
    {Blk::kFromEnd, 0},
    0,  // "Cordawind2 - language cnt"
    20,
    {{80, 81, 8, 2, 0}, {84, 85, 9, 2, 10}},
    2};

}  // namespace

class BBMgr_Cordawind2_1 : public CordawindLayout {
 public:
  explicit BBMgr_Cordawind2_1(const BB_SCHEME_PARAMS& p) : CordawindLayout(p, kCordawind2_1) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Cordawind2_1>(p); }
};

BBM_REGISTER_CLASS(65, "BBMgr_Cordawind2_1_27", BBMgr_Cordawind2_1)
