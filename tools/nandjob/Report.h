// What a run leaves for people and scripts: the per-socket table, the JSON
// report and the raw dumps of the parts. Files are written to a temporary
// name and renamed, so a reader never sees half of one.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/nandjob/Runner.h"

namespace nandjob {

// A file that could not be written; what() names it.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct DumpFile {
  unsigned socket = 0;
  bool readBack = false;  // a read operation's data rather than the array
  std::string path;
  uint32_t firstBlock = 0;
  uint32_t blocks = 0;
};

// Identification reports name the ID byte: 0 maker, 1 device, this + i extra byte i.
constexpr uint32_t kExtraIdAddress = 0xED00;

// What the block number of a report's address is: program, verify and
// blank-check reports name a logical block, erase reports a physical one.
enum class AddressKind { kLogical, kPhysical, kIdByte, kUnnamed };
AddressKind KindOfAddress(uint32_t op);

// A report's address as the engine forms it for that kind of report:
// "0x00002005 (logical block 2, page 5; physical block 4)" with the
// socket's physical block when given, "0x00002000 (physical block 2)" for
// erase, "0x00000001 (device code)" for identification; a low part beyond
// the pages of a block is shown as an offset.
std::string AddressText(uint32_t op, uint32_t address, const uint32_t* physical = nullptr);

// "step: REPORT at address" or "step: reason".
std::string FailureText(const Failure& f);

// The per-socket table, then the module's warnings ("warning: ...").
std::string SummaryTable(const JobRun& run);
std::string ReportJson(const JobRun& run, const std::vector<DumpFile>& dumps);

void WriteFileAtomic(const std::string& path, const std::string& data);

// Each populated socket's array, blocks `range` (default: block 0 to the
// highest block holding data on any socket), page then spare as in the
// image, to DIR/socket<n>.bin; a read operation's data, logical blocks
// `range` (default: block 0 to the highest block read back holding data),
// to DIR/read-socket<n>.bin. All files or none. Throws OutputError.
std::vector<DumpFile> WriteDumps(JobRun& run, const std::string& dir, const BlockRange* range);

}  // namespace nandjob
