// Runs one job on the simulated programmer as the host firmware would:
// module start-up and handshake, Initialize, PowerUp, the job's operations,
// PowerDown and destruction by signal 4, with every failure the module
// reports attributed to its socket.
//
// A socket passes only when it holds a part, the module reported no failure
// on it and every operation ran to completion with result 0. An operation
// that ends early (a nonzero result, a host error, an abort) fails every
// socket not failed yet, because none of them got the whole job.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/rig/Rig.h"
#include "tools/nandjob/Image.h"
#include "tools/nandjob/Job.h"

class BadBlockMgr;
namespace nanddrv {
class Session;
}

namespace nandjob {

// The first thing that went wrong on a socket.
struct Failure {
  std::string step;       // "initialize", "power_up", an operation's name, "power_down"
  std::string report;     // kind of the module's failure report ("PROGRAM"); "" when none
  uint32_t reportOp = 0;  // its DEV_OP_E
  bool hasAddress = false;
  uint32_t address = 0;  // block << 12 | page (+ word offset for some reports)
  // Program, verify and blank-check reports name a logical block: the
  // physical block the scheme put it on for this socket (BadBlockMgr::kNoBlock:
  // none).
  bool hasPhysical = false;
  uint32_t physical = 0;
  std::string reason;
};

// One MisCompareReport as the host received it.
struct FailureReport {
  std::string step;
  uint32_t op = 0;  // AlgorithmTypes::DEV_OP_E
  uint8_t mask = 0;
  uint32_t address = 0;
  uint16_t data = 0;
  uint32_t answer = 0;
  bool hasPhysical = false;
  uint32_t physical[kSockets] = {};  // by DUT, as for Failure
};

struct HostErrorInfo {
  std::string step;
  uint32_t code = 0;
  uint16_t line = 0;
  std::string file;
  std::string text;
};

struct SocketResult {
  unsigned socket = 0;  // operator's number, 1-4
  unsigned dut = 0;     // 4 - socket
  bool populated = false;
  bool passed = false;
  bool failed = false;
  Failure first;
  bool scanned = false;  // the set-up scan ran
  std::vector<uint32_t> badBlocks;
  // Pages the program passes took from the scheme's own buffers (pages it
  // made, shared or per socket, rather than the host's image window), and
  // the physical blocks they went to, ascending.
  uint32_t ownPages = 0;
  std::vector<uint32_t> ownBlocks;
};

struct StepResult {
  std::string step;
  bool ran = false;
  int result = 0;             // operation result (id_check: 0 pass, 1 fail)
  bool hostError = false;     // ended by the host's ErrorThrow
  std::string hostErrorText;  // HostErrorText of it
  double seconds = 0;
};

struct JobResult {
  std::string toolError;  // the run itself could not be carried out
  std::vector<StepResult> steps;
  SocketResult sockets[kSockets];  // index: socket - 1
  std::vector<FailureReport> reports;
  std::vector<HostErrorInfo> errors;
  std::vector<std::string> eventLog;  // as posted
  std::vector<std::string> notes;     // what the stand-ins flagged, leaks
  // Event-log lines in which the module warns of something it will not do
  // or check (on the streamed class: the image's bad-block marks).
  std::vector<std::string> warnings;
  // Image blocks that hold data (pages not all erased) but were programmed
  // on no socket: neither the program map nor the scheme selected them.
  std::vector<BlockRange> unprogrammed;
  // Every populated socket passed, the run was carried out and the
  // stand-ins flagged nothing of the module's conduct.
  bool AllPassed() const;
};

// Live view of a run (the console uses it; tests may).
class Observer {
 public:
  virtual ~Observer() = default;
  virtual void StepBegin(const std::string& step) {}
  virtual void Event(const std::string& text) {}  // one EventLogPost, as posted
  virtual void Progress(const std::string& step, uint32_t done, uint32_t total) {}
  virtual void StepEnd(const StepResult& step) {}
};

// A checked job with its image loaded; socket arrays are checked here and
// read a page at a time when the run sets the parts up.
struct PreparedJob {
  JobSpec desc;
  ImageData image;
};

// What a read brought back from one socket, by block; erased blocks take no
// room.
class ReadData {
 public:
  uint32_t Blocks() const { return static_cast<uint32_t>(m_blocks.size()); }
  bool Empty() const { return m_blocks.empty(); }
  const uint8_t* Block(uint32_t block) const;  // nullptr: erased
  std::vector<uint8_t> Page(uint32_t block, uint32_t page) const;
  void Reset(uint32_t blocks);
  void Store(uint32_t block, const uint8_t* bytes);

 private:
  std::vector<std::vector<uint8_t>> m_blocks;  // empty: erased
};
// Throws JobError.
PreparedJob Prepare(JobSpec desc);
PreparedJob Prepare(const std::string& jobFile);

// "host error 553 (..\\BadBlockMgr, line 526): text", on one line.
std::string HostErrorText(const HostErrorInfo& e);

// Name of a DEV_OP_E as reports show it.
const char* DevOpName(uint32_t op);
const char* ResultName(int result);

class JobRun {
 public:
  explicit JobRun(PreparedJob job, Observer* observer = nullptr);
  ~JobRun();
  JobRun(const JobRun&) = delete;
  JobRun& operator=(const JobRun&) = delete;

  // Runs the job once; the rig keeps the parts' arrays until destruction.
  const JobResult& Run();
  const JobResult& Result() const { return m_result; }
  const JobSpec& Desc() const { return m_job.desc; }
  sim::Rig& Rig() { return *m_rig; }
  const ImageData& Image() const { return m_job.image; }
  // The blocks the job's image regions span (the data the host was given).
  uint32_t ImageBlocks() const { return m_imageBlocks; }
  // The host's image: the part's whole image (the device record's image
  // blocks), the job's data at its blocks and erased bytes elsewhere; 0 for
  // a job without an image.
  uint32_t HostBlocks() const;
  bool Streamed() const { return m_stream; }
  // What a read operation brought back from the socket (empty: none).
  const ReadData& ReadBack(unsigned socket) const { return m_readBack[socket - 1]; }

 private:
  class Host;
  friend class Host;
  class ProgramLog;
  friend class ProgramLog;

  void SetUpRig();
  void SetUpMaps();
  bool ProgramSelected(uint32_t block) const;
  bool EraseSelected(uint32_t block) const;
  uint32_t MainHostOp() const;
  bool AnyLeft() const;
  void FailRemaining(const std::string& step, const std::string& reason);
  void FailSocket(unsigned socket, const Failure& f);
  void OnReport(FailureReport r);
  void OnEvent(const char* text);
  void OnAbortCheck();
  template <class F>
  bool Step(const std::string& name, uint32_t total, F&& body);
  int Windows(Op op);
  int ReadSockets();
  uint32_t ProgressTotal(Op op);
  void CollectBadBlocks();
  void OnPageProgrammed(uint32_t logBlock, const uint32_t* phys, uint8_t duts, bool own);
  void FindUnprogrammed();
  void FailSwitchedOff(const std::string& step);
  bool Physical(uint32_t logical, uint32_t* phys);
  void ArmAbort(Op op);
  bool AbortNow();

  PreparedJob m_job;
  Observer* m_observer;
  std::unique_ptr<sim::Rig> m_rig;
  std::unique_ptr<Host> m_host;
  nanddrv::Session* m_session = nullptr;  // during Run
  BadBlockMgr* Scheme() const;
  uint32_t m_imageBlocks = 0;
  bool m_stream = false;  // program and verify windows come as a host stream
  ReadData m_readBack[kSockets];
  std::unique_ptr<ProgramLog> m_programLog;
  std::vector<bool> m_programmed;  // by logical block: a page of it programmed on some socket
  bool m_programRan = false;       // a program operation ran to its end
  JobResult m_result;
  bool m_ran = false;
  std::string m_step;
  uint32_t m_progressDone = 0;
  uint32_t m_progressTotal = 0;
  // The job's abort, during the step it comes in.
  bool m_abortArmed = false;
  bool m_abortFired = false;
  bool m_abortUsed = false;                // it comes in the operation's first run only
  uint32_t m_abortBlock[kSockets] = {};    // by DUT: the physical block that brings it
  uint32_t m_abortFromRow[kSockets] = {};  // by DUT: the part's last row before the step
};

}  // namespace nandjob
