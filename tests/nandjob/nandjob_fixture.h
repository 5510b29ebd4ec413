// Helpers of the job-runner tests: scratch folders, files, and where the
// skip scheme puts a logical block on a socket.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tools/nandjob/Job.h"
#include "tools/nandjob/Runner.h"

namespace nandjob_test {

using namespace nandjob;

inline std::string Example(const std::string& name) { return std::string(NANDJOB_EXAMPLES) + "/" + name; }

class TempDir {
 public:
  TempDir() {
    char t[] = "/tmp/nandjob_test.XXXXXX";
    const char* p = ::mkdtemp(t);
    if (p == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = p;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  const std::string& Path() const { return m_path; }
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(m_path)) out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::string m_path;
};

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Physical block of a logical block under the skip scheme.
inline uint32_t SkipPhys(std::vector<uint32_t> bad, uint32_t log) {
  std::sort(bad.begin(), bad.end());
  uint32_t phys = log;
  for (uint32_t b : bad)
    if (b <= phys) ++phys;
  return phys;
}

// The whole image and what a read brought back from a socket, as bytes
// (for the small images of tests).
inline std::vector<uint8_t> ImageBytes(const JobRun& run) {
  std::vector<uint8_t> out(static_cast<size_t>(run.Image().Bytes()));
  run.Image().Read(0, out.data(), out.size());
  return out;
}

// The read-back of the image's blocks (a read reaches the whole part).
inline std::vector<uint8_t> ReadBackBytes(const JobRun& run, unsigned socket) {
  const ReadData& rb = run.ReadBack(socket);
  const uint32_t blocks = std::min(rb.Blocks(), run.ImageBlocks());
  std::vector<uint8_t> out(static_cast<size_t>(uint64_t{blocks} * kBlockBytes), 0xFF);
  for (uint32_t b = 0; b < blocks; ++b)
    if (rb.Block(b) != nullptr)
      std::copy(rb.Block(b), rb.Block(b) + kBlockBytes, out.begin() + static_cast<long>(uint64_t{b} * kBlockBytes));
  return out;
}

// "" when the socket's part holds every image block where the skip scheme
// puts it around its bad blocks (by default the factory's), byte for byte
// (main and spare); else the first difference.
inline std::string SkipMismatch(JobRun& run, unsigned socket, const std::vector<uint32_t>* badBlocks = nullptr) {
  const std::vector<uint32_t>& bad = badBlocks ? *badBlocks : run.Desc().sockets[socket - 1].factoryBad;
  for (uint32_t b = 0; b < run.ImageBlocks(); ++b) {
    const uint32_t phys = SkipPhys(bad, b);
    for (uint32_t p = 0; p < kPagesPerBlock; ++p) {
      if (run.Rig().Nand(kSockets - socket).RawPage(phys, p) != run.Image().Page(b, p))
        return "socket " + std::to_string(socket) + " logical " + std::to_string(b) + " page " + std::to_string(p);
    }
  }
  return "";
}

inline std::unique_ptr<JobRun> RunJson(const std::string& json, Observer* observer = nullptr) {
  std::unique_ptr<JobRun> run(new JobRun(Prepare(ParseJob(json, "")), observer));
  run->Run();
  return run;
}

}  // namespace nandjob_test
