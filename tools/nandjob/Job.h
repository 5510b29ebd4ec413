// A job file as the job runner reads it: settings, image, board FPGA class,
// the four sockets with their simulated parts, the operations and the host's
// failure policy. Everything is checked here, before anything runs, so a bad
// file never reaches the module and never leaves output behind.
#pragma once
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/board/SimBoard.h"

namespace nandjob {

// Geometry of the part the module programs (raw pages as the image holds them).
constexpr uint32_t kBlocks = 4096;
constexpr uint32_t kPagesPerBlock = 64;
constexpr uint32_t kMainBytes = 2048;
constexpr uint32_t kSpareBytes = 64;
constexpr uint32_t kPageBytes = kMainBytes + kSpareBytes;
constexpr uint64_t kBlockBytes = uint64_t{kPageBytes} * kPagesPerBlock;
constexpr unsigned kSockets = 4;

// A bad job file or command line: `field` names where (e.g.
// "sockets.2.factory_bad_blocks[1]"), what() is "field: text".
class JobError : public std::runtime_error {
 public:
  JobError(const std::string& field, const std::string& text)
      : std::runtime_error(field.empty() ? text : field + ": " + text), field(field), text(text) {}
  std::string field;
  std::string text;
};

// Inclusive block range.
struct BlockRange {
  uint32_t first = 0;
  uint32_t last = 0;
};

// "A:B" (inclusive) or "A"; false when malformed, reversed or beyond `limit`
// blocks (`why` says which).
bool ParseBlockRange(const std::string& text, uint32_t limit, BlockRange* out, std::string* why);

struct Setting {
  std::string name;
  bool isText = false;
  uint32_t value = 0;
  std::string text;
};

// A part of the image: a pattern over a block range, or a file's raw pages
// from a block on.
struct ImageRegion {
  enum class Kind { kRandom, kFill, kFile };
  Kind kind = Kind::kFill;
  BlockRange blocks;                  // a file's last block comes from its size
  uint32_t seed = 1;                  // kRandom
  uint8_t value = 0xFF;               // kFill
  std::vector<uint32_t> erasedSpare;  // patterns: spare offsets left 0xFF besides byte 0
  std::string path;                   // kFile: resolved against the job file's folder
  std::string field;                  // where the job file gives it, for messages
  std::string fileField;              // kFile: where it names the file
  bool onePage = false;               // kFile: its block is handed over as this one page, in a window of its own
};

// The image: one region from block 0, or (sparse) regions on erased blocks.
struct ImageSpec {
  bool given = false;
  bool sparse = false;
  uint32_t blocks = 0;  // sparse: 0 = up to the end of the last region
  std::vector<ImageRegion> regions;
};

struct ProgramFault {
  uint32_t block = 0;
  int page = -1;  // -1: every page of the block
};

struct FlipFault {
  uint32_t block = 0;
  uint32_t page = 0;
  std::vector<uint32_t> bits;  // byte * 8 + bit within the raw page
};

// Bytes written over what the part holds before the job (marks anywhere,
// tables an earlier program left), on every page of the ranges.
struct RawBytes {
  BlockRange blocks;
  BlockRange pages;
  uint32_t offset = 0;  // in the raw page: 0-2047 main, 2048-2111 spare
  std::vector<uint8_t> bytes;
};

struct SocketSpec {
  bool populated = false;
  std::vector<uint32_t> factoryBad;
  std::vector<ProgramFault> programFail;
  std::vector<uint32_t> eraseFail;
  std::vector<FlipFault> readFlips;
  bool stuckBusy = false;
  bool writeProtect = false;  // WP# held low
  bool idGiven = false;
  std::vector<uint8_t> id;       // replaces the whole ID sequence
  std::vector<uint8_t> extraId;  // bytes after the maker and device codes
  std::string arrayPath;         // raw dump loaded into the part before the job
  uint32_t arrayFirstBlock = 0;
  std::vector<RawBytes> raw;        // written after the array
  std::vector<uint32_t> onChipEcc;  // blocks the part writes with its on-chip ECC
};

// The host's resources for the module.
struct HostSpec {
  bool workSpaceGiven = false;
  uint32_t workSpace = 0;  // bytes of work space (WorkBufGet)
  bool memoryGiven = false;
  uint64_t memory = 0;  // bytes MemAlloc may have live at once
};

enum class Op { kErase, kBlankCheck, kProgram, kVerify, kRead, kIdCheck };
const char* OpName(Op op);  // the job file's spelling

// What a socket is expected to end as; the failure fields are compared only
// when given.
struct SocketExpect {
  bool given = false;
  bool pass = false;
  bool stepGiven = false;
  std::string step;
  bool reportGiven = false;
  std::string report;  // "" = a failure without a report of the module
  bool addressGiven = false;
  uint32_t address = 0;
};

// The outcome a job file promises, checked by `nandjob --check`.
struct ExpectSpec {
  bool given = false;
  int exit = 0;
  uint32_t hostError = 0;          // 0: the run raises no host error
  SocketExpect sockets[kSockets];  // index: operator socket number - 1
};

// The operator's abort, pressed while the first run of `op` works on `block`
// (physical for erase, logical for the others, as their reports name it;
// an erase that leaves the block out brings it at the next one): the module
// stops at its next abort poll.
struct AbortSpec {
  bool given = false;
  Op op = Op::kProgram;
  uint32_t block = 0;
};

enum class Policy { kSwitchOff, kContinue, kStop };
const char* PolicyName(Policy p);

struct JobSpec {
  std::string path;     // as given
  std::string baseDir;  // folder relative paths are resolved against
  std::vector<Setting> settings;
  ImageSpec image;
  std::string fpgaName = "accelerated";
  sim::BoardConfig board{0xF116, 1, 3};
  SocketSpec sockets[kSockets];  // index: operator socket number - 1
  HostSpec host;
  std::vector<Op> ops;
  Policy policy = Policy::kSwitchOff;
  bool programMapGiven = false;
  std::vector<BlockRange> programMap;
  bool eraseMapGiven = false;
  std::vector<BlockRange> eraseMap;
  AbortSpec abort;
  ExpectSpec expect;

  bool Has(Op op) const;
  uint8_t PopulatedDutMask() const;  // bit i = DUT i = socket 4 - i
};

// Parses and checks a job given as JSON text; relative paths are resolved
// against baseDir. Throws JobError.
JobSpec ParseJob(const std::string& jsonText, const std::string& baseDir);
// Reads the file, then ParseJob. Throws JobError.
JobSpec LoadJob(const std::string& path);

// A binary file of at most maxBytes (`room` says where the limit comes from,
// for the message). Throws JobError(field, ...).
std::vector<uint8_t> ReadBinaryFile(const std::string& path, const std::string& field, uint64_t maxBytes,
                                    const std::string& room);

// Checks a socket's array file against the part without reading it whole;
// its size in bytes. Throws JobError.
uint64_t CheckArray(const SocketSpec& socket, unsigned socketNo);
// Hands the array file to `page(block, pageInBlock, bytes)` a raw page at a
// time, erased pages left out. Throws JobError.
void ReadArrayPages(const SocketSpec& socket, unsigned socketNo,
                    const std::function<void(uint32_t block, uint32_t page, const uint8_t* bytes)>& page);

}  // namespace nandjob
