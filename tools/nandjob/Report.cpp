/*
 * Turns a finished job run into what the operator and other tools see: a plain-text summary table,
 * a JSON report and binary dumps of the sockets. The text and JSON sides share one reading of
 * failure addresses, where the operation decides whether an address is a logical block, a physical
 * block or an ID byte. WriteDumps returns the list of files it made, and ReportJson takes such a
 * list, so dumps have to be written before a report that names them. Files are first written under
 * a temporary name beside the target and then renamed, and failures to write surface as
 * OutputError.
 */
#include "tools/nandjob/Report.h"

#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "bbm/BadBlockMgr.h"

namespace nandjob {

using json = nlohmann::ordered_json;

namespace {

// `digits` is a minimum width, not a limit: Hex(0x40, 3) gives "0x040", while a longer value keeps
// all its digits. Eight digits plus the prefix and terminator fit the buffer.
std::string Hex(uint32_t v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof(buf), "0x%0*X", digits, static_cast<unsigned>(v));
  return buf;
}

// "-" means the socket was not scanned, which differs from "0", a scan that found nothing. Blocks
// 5 and 9 give "2: 5, 9"; beyond eight blocks the count stays exact and the list ends in ", ...".
std::string BadBlocksText(const SocketResult& s) {
  if (!s.scanned) return "-";
  std::string t = std::to_string(s.badBlocks.size());
  const size_t shown = std::min<size_t>(s.badBlocks.size(), 8);
  for (size_t i = 0; i < shown; ++i) t += (i == 0 ? ": " : ", ") + std::to_string(s.badBlocks[i]);
  if (shown < s.badBlocks.size()) t += ", ...";
  return t;
}

// Staying in the target's folder keeps the later rename within one file system, and the process ID
// keeps two running processes from sharing a temporary file.
std::string TempName(const std::string& path) { return path + ".tmp." + std::to_string(::getpid()); }

void Remove(const std::vector<std::string>& paths) {
  for (const std::string& p : paths) std::remove(p.c_str());
}

// Writes through `fill`, which returns false on a short write.
template <class F>
void WriteTemp(const std::string& tmp, const std::string& finalPath, F&& fill) {
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (f == nullptr) throw OutputError("cannot write " + finalPath + ": " + std::strerror(errno));
  const bool ok = fill(f);
  // Saved before fclose, which may overwrite the errno left by a short write.
  const int err = errno;
  // Buffered data may reach the disk only at the close, so a failed close counts as a failed write
  // even when `fill` succeeded.
  const bool closed = std::fclose(f) == 0;
  if (!ok || !closed) {
    std::remove(tmp.c_str());
    throw OutputError("cannot write " + finalPath + ": " + std::strerror(ok ? errno : err));
  }
}

}  // namespace

// Decides how the address of a report is read. An operation outside the listed ones yields
// kUnnamed, which callers still split into block and page but without calling the block logical or
// physical.
AddressKind KindOfAddress(uint32_t op) {
  switch (op) {
    case AlgorithmTypes::PROGRAM:
    case AlgorithmTypes::VERIFY:
    case AlgorithmTypes::BLANK_CHECK: return AddressKind::kLogical;
    case AlgorithmTypes::ERASE: return AddressKind::kPhysical;
    case AlgorithmTypes::ID_CHECK: return AddressKind::kIdByte;
  }
  return AddressKind::kUnnamed;
}

// `physical` may be null, which leaves out the physical block. For a program report, 0x00005003
// with physical block 7 becomes "0x00005003 (logical block 5, page 3; physical block 7)".
std::string AddressText(uint32_t op, uint32_t address, const uint32_t* physical) {
  std::string t = Hex(address, 8);
  const AddressKind kind = KindOfAddress(op);
  if (kind == AddressKind::kIdByte) {
    if (address == 0) return t + " (maker code)";
    if (address == 1) return t + " (device code)";
    // Extra ID bytes are counted from 1, so kExtraIdAddress itself is byte 1.
    if (address >= kExtraIdAddress) return t + " (extra ID byte " + std::to_string(address - kExtraIdAddress + 1) + ")";
    return t;
  }
  // The block number sits above the low 12 bits, which hold the page.
  const uint32_t block = address >> 12;
  const uint32_t low = address & 0xFFF;
  const char* name = kind == AddressKind::kLogical    ? "logical block "
                     : kind == AddressKind::kPhysical ? "physical block "
                                                      : "block ";
  t += " (" + std::string(name) + std::to_string(block);
  // A physical address with zero low bits stands for the whole block, so no page is named. Low
  // bits of 64 or more can't be a page of this part and are shown as an offset: 0x040 gives ",
  // +0x040".
  if (kind != AddressKind::kPhysical || low != 0) {
    if (low < kPagesPerBlock)
      t += ", page " + std::to_string(low);
    else
      t += ", +" + Hex(low, 3);
  }
  if (kind == AddressKind::kLogical && physical != nullptr)
    t += *physical == BadBlockMgr::kNoBlock ? "; no block on this socket"
                                            : "; physical block " + std::to_string(*physical);
  return t + ")";
}

// Falls back to the plain reason when the failure came without a report, since there is then no
// address to explain.
std::string FailureText(const Failure& f) {
  std::string t = f.step + ": ";
  if (!f.report.empty())
    t += f.report + " at " + AddressText(f.reportOp, f.address, f.hasPhysical ? &f.physical : nullptr);
  else
    t += f.reason;
  return t;
}

std::string SummaryTable(const JobRun& run) {
  const JobResult& r = run.Result();
  // Built before any row is printed because the column width depends on the longest text. Empty
  // sockets get an entry too, so that col2[i] stays in step with r.sockets[i].
  std::vector<std::string> col2;
  size_t w = std::strlen("First failure");
  for (const SocketResult& s : r.sockets) {
    col2.push_back(s.populated && s.failed ? FailureText(s.first) : (s.populated ? "-" : ""));
    w = std::max(w, col2.back().size());
  }
  std::ostringstream out;
  // The scheme's own pages: how much of what the scheme writes for itself
  // (tables, headers, codes) reached the part, next to the image's pages.
  auto row = [&](const std::string& a, const std::string& b, const std::string& own, const std::string& c,
                 const std::string& d) {
    // Capping the size at one less than the column width leaves at least one space after an
    // overlong cell and keeps the unsigned subtraction from wrapping. "pass" gets four spaces.
    std::string line = a + std::string(8 - std::min<size_t>(a.size(), 7), ' ') + b +
                       std::string(8 - std::min<size_t>(b.size(), 7), ' ') + own +
                       std::string(11 - std::min<size_t>(own.size(), 10), ' ') + c;
    // `w` is at least the length of every third cell passed in, so this subtraction can't wrap.
    if (!d.empty()) line += std::string(w + 2 - c.size(), ' ') + d;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << "\n";
  };
  row("Socket", "Result", "Own pages", "First failure", "Bad blocks");
  row("------", "------", "---------", std::string(w, '-'), "----------");
  for (unsigned i = 0; i < kSockets; ++i) {
    const SocketResult& s = r.sockets[i];
    if (!s.populated) {
      row(std::to_string(s.socket), "empty", "", "", "");
      continue;
    }
    row(std::to_string(s.socket), s.passed ? "pass" : "FAIL", std::to_string(s.ownPages), col2[i], BadBlocksText(s));
  }
  for (const std::string& warning : r.warnings) out << "warning: " << warning << "\n";
  return out.str();
}

// Keys come out in the order they are assigned here, because `json` is the ordered variant. Values
// that don't apply are mostly written as null rather than dropped, so a reader can tell "none"
// from "not known".
std::string ReportJson(const JobRun& run, const std::vector<DumpFile>& dumps) {
  const JobResult& r = run.Result();
  const JobSpec& desc = run.Desc();
  json j;
  j["job"] = desc.path;
  j["passed"] = r.AllPassed();
  j["tool_error"] = r.toolError.empty() ? json(nullptr) : json(r.toolError);
  j["fpga"] = {
      {"class", desc.fpgaName}, {"version", Hex(desc.board.fpgaVersion, 4)}, {"revision", desc.board.fpgaRevision}};
  j["failure_policy"] = PolicyName(desc.policy);
  if (run.ImageBlocks() != 0) {
    // The size counts raw pages including spare bytes: 2112 * 64 = 135168 bytes a block, so 10
    // blocks give 1351680.
    j["image"] = {{"blocks", run.ImageBlocks()}, {"bytes", uint64_t{run.ImageBlocks()} * kBlockBytes}};
  } else {
    j["image"] = nullptr;
  }
  json steps = json::array();
  for (const StepResult& s : r.steps) {
    steps.push_back({{"step", s.step}, {"result", s.result}, {"host_error", s.hostError}, {"seconds", s.seconds}});
  }
  j["steps"] = steps;
  json sockets = json::array();
  for (const SocketResult& s : r.sockets) {
    json e = {{"socket", s.socket}, {"dut", s.dut}, {"populated", s.populated}};
    if (s.populated) {
      e["passed"] = s.passed;
      if (s.failed) {
        json f = {{"step", s.first.step}, {"reason", s.first.reason}};
        f["report"] = s.first.report.empty() ? json(nullptr) : json(s.first.report);
        if (s.first.hasAddress) {
          f["address"] = s.first.address;
          const AddressKind kind = KindOfAddress(s.first.reportOp);
          // An ID byte address has no block or page, so those keys are left out for it.
          if (kind != AddressKind::kIdByte) {
            f["block_kind"] = kind == AddressKind::kLogical    ? json("logical")
                              : kind == AddressKind::kPhysical ? json("physical")
                                                               : json(nullptr);
            f["block"] = s.first.address >> 12;
            f["page"] = s.first.address & 0xFFF;
          }
          if (s.first.hasPhysical)
            f["physical_block"] = s.first.physical == BadBlockMgr::kNoBlock ? json(nullptr) : json(s.first.physical);
        } else {
          f["address"] = nullptr;
        }
        e["first_failure"] = f;
      } else {
        e["first_failure"] = nullptr;
      }
      // Null when the socket was not scanned, an empty array when a scan found no bad block.
      e["bad_blocks"] = s.scanned ? json(s.badBlocks) : json(nullptr);
      e["own_pages"] = s.ownPages;
      e["own_blocks"] = s.ownBlocks;
    }
    sockets.push_back(e);
  }
  j["sockets"] = sockets;
  json reports = json::array();
  for (const FailureReport& f : r.reports) {
    json skts = json::array();
    // Folds the upper four bits of the mask onto the lower four, giving one bit per DUT. A mask of
    // 0x21 becomes 0x3, DUTs 0 and 1, which the loop below lists as sockets 3 and 4.
    const uint8_t duts = static_cast<uint8_t>((f.mask | f.mask >> 4) & 0xF);
    for (unsigned n = 1; n <= kSockets; ++n)
      if (duts & (1u << (kSockets - n))) skts.push_back(n);
    json e = {{"step", f.step},       {"op", DevOpName(f.op)}, {"dut_mask", f.mask}, {"sockets", skts},
              {"address", f.address}, {"data", f.data},        {"answer", f.answer}};
    if (f.hasPhysical) {
      json phys = json::array();  // by socket, null: no block there
      for (unsigned n = 1; n <= kSockets; ++n) {
        // `physical` is indexed by DUT while the output runs by socket, so socket 1 takes entry 3
        // and socket 4 takes entry 0.
        const uint32_t p = f.physical[kSockets - n];
        phys.push_back(p == BadBlockMgr::kNoBlock ? json(nullptr) : json(p));
      }
      e["physical_blocks"] = phys;
    }
    reports.push_back(e);
  }
  j["failure_reports"] = reports;
  json errors = json::array();
  for (const HostErrorInfo& e : r.errors)
    errors.push_back({{"step", e.step}, {"code", e.code}, {"line", e.line}, {"file", e.file}, {"text", e.text}});
  j["host_errors"] = errors;
  j["event_log"] = r.eventLog;
  j["notes"] = r.notes;
  j["warnings"] = r.warnings;
  json unprogrammed = json::array();
  for (const BlockRange& b : r.unprogrammed) unprogrammed.push_back({{"first", b.first}, {"last", b.last}});
  j["unprogrammed_image_blocks"] = unprogrammed;
  json d = json::array();
  for (const DumpFile& f : dumps)
    d.push_back({{"socket", f.socket},
                 {"kind", f.readBack ? "read" : "array"},
                 {"file", f.path},
                 {"first_block", f.firstBlock},
                 {"blocks", f.blocks}});
  j["dumps"] = d;
  // Event texts come from the module; a stray byte must not make the report unreadable.
  return j.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

// The target name changes only once the data is completely written, so a failed write leaves an
// earlier file at `path` as it was.
void WriteFileAtomic(const std::string& path, const std::string& data) {
  const std::string tmp = TempName(path);
  WriteTemp(tmp, path, [&](std::FILE* f) { return std::fwrite(data.data(), 1, data.size(), f) == data.size(); });
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    // Kept because the remove below may change errno.
    const int err = errno;
    std::remove(tmp.c_str());
    throw OutputError("cannot write " + path + ": " + std::strerror(err));
  }
}

// `range` may be null, and the extent is then worked out from the data. A given range is used as
// it stands for the array dumps, so it must lie within the part.
std::vector<DumpFile> WriteDumps(JobRun& run, const std::string& dir, const BlockRange* range) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) throw OutputError("cannot create " + dir + ": " + ec.message());

  // Starts as block 0 alone, so a part with nothing stored still gets a one-block dump. The extent
  // is shared by the populated sockets, which makes their array files equally long.
  BlockRange r{0, 0};
  if (range != nullptr) {
    r = *range;
  } else {
    for (const SocketResult& s : run.Result().sockets) {
      if (!s.populated) continue;
      const sim::SimNand& nand = run.Rig().Nand(s.dut);
      // Searches downward from block 4095 and stops above the highest block found so far, so later
      // sockets can only raise r.last. With r.last at 100, the lowest block tried is 101.
      for (uint32_t b = kBlocks; b-- > r.last + 1;) {
        bool stored = false;
        for (uint32_t p = 0; p < kPagesPerBlock && !stored; ++p) stored = nand.PageStored(b, p);
        if (stored) {
          r.last = b;
          break;
        }
      }
    }
  }

  // Read-backs: the given range, else block 0 to the highest block a read
  // brought back holding data on any socket.
  BlockRange rr{0, 0};
  if (range != nullptr) {
    rr = *range;
  } else {
    for (const SocketResult& s : run.Result().sockets) {
      const ReadData& rb = run.ReadBack(s.socket);
      for (uint32_t b = rb.Blocks(); b-- > rr.last + 1;) {
        if (rb.Block(b) != nullptr) {
          rr.last = b;
          break;
        }
      }
    }
  }

  std::vector<DumpFile> files;
  // Runs parallel to `files`: temps[i] is renamed to files[i].path. The temporary name is added
  // before its write and the file entry after it, so the two match in length once the loop ends
  // normally.
  std::vector<std::string> temps;
  try {
    for (const SocketResult& s : run.Result().sockets) {
      if (!s.populated) continue;
      DumpFile f;
      f.socket = s.socket;
      f.path = dir + "/socket" + std::to_string(s.socket) + ".bin";
      f.firstBlock = r.first;
      f.blocks = r.last - r.first + 1;
      const std::string tmp = TempName(f.path);
      temps.push_back(tmp);
      const sim::SimNand& nand = run.Rig().Nand(s.dut);
      WriteTemp(tmp, f.path, [&](std::FILE* out) {
        std::vector<uint8_t> page(kPageBytes);
        for (uint32_t b = r.first; b <= r.last; ++b) {
          for (uint32_t p = 0; p < kPagesPerBlock; ++p) {
            nand.RawRead(b, p, page.data());
            if (std::fwrite(page.data(), 1, page.size(), out) != page.size()) return false;
          }
        }
        return true;
      });
      files.push_back(f);

      const ReadData& rb = run.ReadBack(s.socket);
      // No read file is made for a socket without read data, or when the wanted range starts past
      // its end. The second test also guarantees that Blocks() - 1 below can't wrap.
      if (rb.Empty() || rr.first >= rb.Blocks()) continue;
      DumpFile g;
      g.socket = s.socket;
      g.readBack = true;
      g.path = dir + "/read-socket" + std::to_string(s.socket) + ".bin";
      g.firstBlock = rr.first;
      // Cuts the range to what this socket's read covers: blocks 10 to 20 against 15 blocks read
      // give last = 14 and a count of 5.
      const uint32_t last = std::min(rr.last, rb.Blocks() - 1);
      g.blocks = last - rr.first + 1;
      const std::string tmp2 = TempName(g.path);
      temps.push_back(tmp2);
      WriteTemp(tmp2, g.path, [&](std::FILE* out) {
        // Stands in for blocks without read data, so that a block's offset in the file stays
        // (block - first) * kBlockBytes.
        const std::vector<uint8_t> erased(static_cast<size_t>(kBlockBytes), 0xFF);
        for (uint32_t b = rr.first; b <= last; ++b) {
          const uint8_t* data = rb.Block(b) != nullptr ? rb.Block(b) : erased.data();
          if (std::fwrite(data, 1, erased.size(), out) != erased.size()) return false;
        }
        return true;
      });
      files.push_back(g);
    }
    // Renaming waits until every dump is written, so an error while writing leaves the final names
    // untouched.
    for (size_t i = 0; i < files.size(); ++i) {
      if (std::rename(temps[i].c_str(), files[i].path.c_str()) != 0)
        throw OutputError("cannot write " + files[i].path + ": " + std::strerror(errno));
    }
  } catch (...) {
    // Temporary files already renamed are no longer found under these names, and the failed remove
    // is ignored.
    Remove(temps);
    throw;
  }
  return files;
}

}  // namespace nandjob
