// The host calls the algorithm object through its virtual tables, by slot:
// a declaration moved, added or removed in these classes would make it call
// the wrong operation. Both builds follow the Itanium C++ ABI, where a
// pointer to a virtual member holds 1 + the slot's byte offset in the table
// of the class it names, so the slots are read without calling anything.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Alg64.h"
#include "AlgImagePaging.h"
#include "FlashAlg.h"
#include "FlashAlg64.h"
#include "QZAlgorithm.h"

namespace {

struct MemberPtr {
  std::uintptr_t ptr;
  std::ptrdiff_t adj;
};

// Slot of a virtual member in the table of the class the pointer names; -1
// when the member is not virtual.
template <class F>
long Slot(F member) {
  static_assert(sizeof(F) == sizeof(MemberPtr), "member pointers are two words");
  MemberPtr m;
  std::memcpy(&m, &member, sizeof m);
  if ((m.ptr & 1u) == 0) return -1;
  return static_cast<long>((m.ptr - 1) / sizeof(void*));
}

struct Pin {
  const char* name;
  long slot;
  long expected;
};

void Check(const Pin* pins, size_t n) {
  for (size_t i = 0; i < n; ++i) EXPECT_EQ(pins[i].slot, pins[i].expected) << pins[i].name;
}

TEST(AlgSlotOrder, QZAlgorithmAndFlashAlgShareOneTableInDeclaredOrder) {
  // QZAlgorithm has no destructor slot: its table starts with ProgApiPtrSet.
  const Pin pins[] = {
      {"ProgApiPtrSet", Slot(&QZAlgorithm::ProgApiPtrSet), 0},
      {"Initialize", Slot(&QZAlgorithm::Initialize), 1},
      {"GetDevParms", Slot(&QZAlgorithm::GetDevParms), 2},
      {"GetDevPins", Slot(&QZAlgorithm::GetDevPins), 3},
      {"AlgoTypeGet", Slot(&QZAlgorithm::AlgoTypeGet), 4},
      {"APITypeGet", Slot(&QZAlgorithm::APITypeGet), 5},
      {"PowerUp", Slot(&QZAlgorithm::PowerUp), 6},
      {"PowerDown", Slot(&QZAlgorithm::PowerDown), 7},
      // FlashAlg continues the same table.
      {"FlashAlg::ProgApiPtrSet", Slot(&FlashAlg::ProgApiPtrSet), 0},
      {"FlashAlg::PowerDown", Slot(&FlashAlg::PowerDown), 7},
      {"IDCheck", Slot(&FlashAlg::IDCheck), 8},
      {"BlankCheck", Slot(&FlashAlg::BlankCheck), 9},
      {"Erase", Slot(&FlashAlg::Erase), 10},
      {"Program", Slot(static_cast<int (FlashAlg::*)()>(&FlashAlg::Program)), 11},
      {"Protect", Slot(&FlashAlg::Protect), 12},
      {"Verify", Slot(static_cast<int (FlashAlg::*)()>(&FlashAlg::Verify)), 13},
      {"GetDevSectors", Slot(&FlashAlg::GetDevSectors), 14},
      {"GetNumSectors", Slot(&FlashAlg::GetNumSectors), 15},
      {"Read", Slot(static_cast<int (FlashAlg::*)()>(&FlashAlg::Read)), 16},
      {"Function1", Slot(&FlashAlg::Function1), 17},
      {"Function2", Slot(&FlashAlg::Function2), 18},
      {"Function3", Slot(&FlashAlg::Function3), 19},
      {"Op1", Slot(&FlashAlg::Op1), 20},
      {"Op2", Slot(&FlashAlg::Op2), 21},
      {"Op3", Slot(&FlashAlg::Op3), 22},
      {"EraseBlock", Slot(&FlashAlg::EraseBlock), 23},
      {"ProgramBlock", Slot(&FlashAlg::ProgramBlock), 24},
      {"ProtectBlock", Slot(&FlashAlg::ProtectBlock), 25},
  };
  Check(pins, sizeof pins / sizeof pins[0]);
}

TEST(AlgSlotOrder, ImagePagingTableStartsWithTheDestructorAndFlashAlg64AppendsReadSecProt) {
  // Slots 0 and 1: the destructor's two entries.
  const Pin pins[] = {
      {"Program", Slot(&AlgImagePaging::Program), 2},
      {"Verify", Slot(&AlgImagePaging::Verify), 3},
      {"VerifySecProt", Slot(&AlgImagePaging::VerifySecProt), 4},
      {"Read", Slot(&AlgImagePaging::Read), 5},
      {"IsSupported", Slot(&AlgImagePaging::IsSupported), 6},
      // FlashAlg64's main table is AlgImagePaging's, its own operation after it.
      {"FlashAlg64::Program", Slot(static_cast<int (FlashAlg64::*)(ImagePageInfo&)>(&FlashAlg64::Program)), 2},
      {"FlashAlg64::IsSupported", Slot(&FlashAlg64::IsSupported), 6},
      {"ReadSecProt", Slot(&FlashAlg64::ReadSecProt), 7},
  };
  Check(pins, sizeof pins / sizeof pins[0]);
  // The AlgImagePaging part comes first, so the host's pointer to the object
  // is the pointer to that table.
  FlashAlg64 whole(nullptr, nullptr, nullptr, AlgorithmTypes::ALGO_NAND, PROG_API_FLASH);
  EXPECT_EQ(static_cast<void*>(static_cast<AlgImagePaging*>(&whole)), static_cast<void*>(&whole));
}

TEST(AlgSlotOrder, Alg64HasItsTwoRecordsBeforeTheDestructor) {
  const Pin pins[] = {
      {"GetDevSectorGroups", Slot(&Alg64::GetDevSectorGroups), 0},
      {"GetDevParms64", Slot(&Alg64::GetDevParms64), 1},
  };
  Check(pins, sizeof pins / sizeof pins[0]);
}

}  // namespace
