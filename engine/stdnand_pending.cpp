// Stand-by definitions of engine operations whose units are not in the
// build yet. Each is weak: the real definition replaces it at link time.
// Remove an entry once its unit is built everywhere.
#include <cstring>

#include "engine/stdnand.h"

namespace {
const char kFile[] = "..\\stdnand_pending.cpp";
}

#define NAND_PENDING __attribute__((weak))

NAND_PENDING int StdNand::Program(ImagePageInfo&) { Throw(TC_NOT_IMPLEMENTED, __LINE__, kFile, nullptr); return OP_NOT_SUPPORTED; }
NAND_PENDING int StdNand::Verify(ImagePageInfo&) { Throw(TC_NOT_IMPLEMENTED, __LINE__, kFile, nullptr); return OP_NOT_SUPPORTED; }
NAND_PENDING int StdNand::Read(ImagePageInfo&) { Throw(TC_NOT_IMPLEMENTED, __LINE__, kFile, nullptr); return OP_NOT_SUPPORTED; }
NAND_PENDING int StdNand::BlankCheck() { Throw(TC_NOT_IMPLEMENTED, __LINE__, kFile, nullptr); return OP_NOT_SUPPORTED; }
NAND_PENDING int StdNand::ProgStatusCheck() { Throw(TC_NOT_IMPLEMENTED, __LINE__, kFile, nullptr); return OP_PROGRAM_FAIL; }
NAND_PENDING int StdNand::GetProgResult(uint32_t, uint32_t*, uint32_t) { Throw(TC_NOT_IMPLEMENTED, __LINE__, kFile, nullptr); return OP_PROGRAM_FAIL; }
NAND_PENDING int StdNand::ProgramBlock_Std(ImagePageInfo&, uint32_t, uint32_t*) { Throw(TC_NOT_IMPLEMENTED, __LINE__, kFile, nullptr); return OP_PROGRAM_FAIL; }
NAND_PENDING int StdNand::ProgramBlock_SM(ImagePageInfo&, uint32_t, uint32_t*) { Throw(TC_NOT_IMPLEMENTED, __LINE__, kFile, nullptr); return OP_PROGRAM_FAIL; }
NAND_PENDING int StdNand::VerifyBlock_Std(ImagePageInfo&, uint32_t, uint32_t*) { Throw(TC_NOT_IMPLEMENTED, __LINE__, kFile, nullptr); return OP_VERIFY_FAIL; }
NAND_PENDING int StdNand::VerifyBlock_SM(ImagePageInfo&, uint32_t, uint32_t*) { Throw(TC_NOT_IMPLEMENTED, __LINE__, kFile, nullptr); return OP_VERIFY_FAIL; }
NAND_PENDING int StdNand::PreProgVeriBlocks() { Throw(TC_NOT_IMPLEMENTED, __LINE__, kFile, nullptr); return OP_PROGRAM_FAIL; }
NAND_PENDING int StdNand::BlankCheckOTP() { Throw(TC_NOT_IMPLEMENTED, __LINE__, kFile, nullptr); return OP_BLANK_FAIL; }
NAND_PENDING int StdNand::ProgramOTP(ImagePageInfo&) { Throw(TC_NOT_IMPLEMENTED, __LINE__, kFile, nullptr); return OP_PROGRAM_FAIL; }
NAND_PENDING int StdNand::VerifyOTP(ImagePageInfo&) { Throw(TC_NOT_IMPLEMENTED, __LINE__, kFile, nullptr); return OP_VERIFY_FAIL; }
NAND_PENDING int StdNand::ReadOTP(ImagePageInfo&) { Throw(TC_NOT_IMPLEMENTED, __LINE__, kFile, nullptr); return OP_READ_FAIL; }
NAND_PENDING int StdNand::PageProgramDut(int, uint32_t, uint32_t*, uint32_t, const uint8_t*, uint32_t) { Throw(TC_NOT_IMPLEMENTED, __LINE__, kFile, nullptr); return 2; }
NAND_PENDING int StdNand::PV_RG(ImagePageInfo&, DEV_OP_E) { Throw(TC_NOT_IMPLEMENTED, __LINE__, kFile, nullptr); return OP_NOT_SUPPORTED; }

NAND_PENDING void StdNand::AddNewBadBlocksToTable(uint8_t* table) {
  const uint16_t active = ActiveMask();
  for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (!(active & (1u << i)) || m_pMarkBadBlks[i] == nullptr) continue;
    for (int k = 0; k < m_pMarkBadCnt[i]; ++k) {
      const uint32_t b = m_pMarkBadBlks[i][k];
      if (b < m_DevBlocks) table[b] |= static_cast<uint8_t>(1u << i);
    }
  }
}

NAND_PENDING int StdNand::PreProgVeriBlocksFlagRestore() {
  const int n = m_bb_mgr_p->GetNumBlocksPreProg();
  if (n > 0) Throw(TC_NOT_IMPLEMENTED, __LINE__, kFile, nullptr);
  return n;
}
