// Scheme 51 "Cordawind2": the handset layout with regions 1-64, 193-448,
// 449-512, 513 .. N-1525 and a tail from N-330, eight windows in 65-192 (the
// last of three blocks), three language groups below the tail, and block 79's
// addresses redirected to window 7's third block (CordawindLayout).
#include "bbm/partition_bbt/CordawindLayout.h"

namespace {

using cordawind::Blk;

constexpr Blk A(int32_t b) { return cordawind::Abs(b); }
constexpr Blk E(int32_t b) { return cordawind::FromEnd(b); }
constexpr cordawind::Slot C(uint8_t s, Blk b) { return cordawind::Const(s, b); }
constexpr auto F = cordawind::FirstGood;
constexpr auto W = cordawind::WindowAt;

constexpr cordawind::Layout kCordawind2{
    BBM_SRC_FILE("BBMgr_Cordawind2"),
    "BBMgr_Cordawind2: dtor\n",
    {{A(1), A(64), "region 1"},
     {A(193), A(448), "region 2"},
     {A(449), A(512), "region 3"},
     {A(513), {Blk::kFromGroups, -1}, "region 4"},
     {E(-330), E(-1), "the tail region"}},
    5,
    65,
    192,
    {2, 2, 2, 2, 2, 2, 2, 3},
    8,
    {F(0, 1),       C(1, A(65)), W(2, 0, 0),    W(3, 0, 2),     W(4, 1, 0),  W(5, 1, 2),    W(6, 2, 0),
     W(7, 2, 2),    W(8, 3, 0),  W(9, 3, 2),    W(10, 4, 0),    W(11, 4, 2), W(12, 5, 0),   W(13, 5, 2),
     W(14, 6, 0),   W(15, 6, 2), W(16, 7, 0),   W(17, 7, 3),    W(18, 7, 3), C(19, A(193)), F(20, 193),
     C(21, A(449)), F(22, 449),  C(23, A(513)), C(24, E(-330)), C(25, E(0))},
    26,
    E(-330),
    3,
    0,
    {{79, 80, 7, 2, 90}},
    1};

}  // namespace

class BBMgr_Cordawind2 : public CordawindLayout {
 public:
  explicit BBMgr_Cordawind2(const BB_SCHEME_PARAMS& p) : CordawindLayout(p, kCordawind2) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Cordawind2>(p); }
};

BBM_REGISTER_CLASS(51, "BBMgr_Cordawind2", BBMgr_Cordawind2)
