// Stand-by definitions of engine operations whose units are not in the
// build yet. Each is weak: the real definition replaces it at link time.
// Remove an entry once its unit is built everywhere.
#include "engine/stdnand.h"

namespace {
const char kFile[] = "..\\stdnand";
}

#define NAND_PENDING __attribute__((weak))

NAND_PENDING int StdNand::BlankCheckOTP() { Throw(TC_NOT_IMPLEMENTED, __LINE__, kFile, nullptr); return OP_BLANK_FAIL; }
NAND_PENDING int StdNand::ProgramOTP(ImagePageInfo&) { Throw(TC_NOT_IMPLEMENTED, __LINE__, kFile, nullptr); return OP_PROGRAM_FAIL; }
NAND_PENDING int StdNand::VerifyOTP(ImagePageInfo&) { Throw(TC_NOT_IMPLEMENTED, __LINE__, kFile, nullptr); return OP_VERIFY_FAIL; }
NAND_PENDING int StdNand::ReadOTP(ImagePageInfo&) { Throw(TC_NOT_IMPLEMENTED, __LINE__, kFile, nullptr); return OP_READ_FAIL; }
