// One module session as the programmer's host runs it, on the stand-ins:
// module start-up (the main process and lm_alg_main through the kernel
// stand-in), the signal-3 handshake with the calling thread as the host
// process, direct calls of the algorithm object's operations, destruction
// by signal 4, and the end of the module's processes.
//
// Host errors raised inside an operation propagate to the caller as
// sim::HostError, exactly as the host's ErrorThrow ends a call.
//
// Link `nanddriver` alone: it carries the module's object files (every
// scheme unit's registration included); linking nand_module beside it
// would define the module twice.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "AlgImagePaging.h"
#include "FlashAlg.h"
#include "FlashProgAPI.h"
#include "QZAlgorithm.h"
#include "platform/kernel.h"

class StdNand;
namespace sim {
namespace kernel {
class ProcessScope;
}
}  // namespace sim

namespace nanddrv {

struct SessionOptions {
  // Puts the host-service layer back into its load-time state first, so a
  // process can run several sessions as several loads of the module.
  bool freshLoad = true;
  // Name of the process the calling thread becomes for the handshake.
  const char* hostProcessName = "host";
  uint32_t replyTimeoutMs = 10000;
};

class Session {
 public:
  explicit Session(FlashProgAPI& host, const SessionOptions& options = SessionOptions());
  ~Session();  // destroys the object if still held, then ends the module
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Start-up and handshake. False, with the reason, when the module did not
  // come up or did not answer signal 3 (e.g. the algorithm was not created).
  bool Start(std::string* why = nullptr);
  bool Started() const { return m_algo != nullptr; }

  QZAlgorithm* Algorithm() const { return m_algo; }
  FlashAlg* Flash() const;
  AlgImagePaging* Paging() const;
  StdNand* Engine() const;  // null when the object is not the NAND engine

  // The host's calls (the order is the caller's, as it is the host's).
  void Initialize();
  void PowerUp();
  bool IDCheck();
  int BlankCheck();
  int Erase();
  int Program(ImagePageInfo& window);
  int Verify(ImagePageInfo& window);
  int Read(ImagePageInfo& window);
  int Protect();
  void PowerDown();

  // Signal 4: the module destroys the object and acknowledges with a 4-byte
  // signal 4. False when no acknowledgement came. The object must not be
  // used afterwards.
  bool Destroy();
  // Ends lm_alg_main; the main process then ends the module's block.
  void Stop();

 private:
  bool WaitForProcess(const char* name, platform::kernel::ProcId* pid);
  bool Reply(platform::kernel::SigNo no, uint32_t* size, uint32_t* word1);

  FlashProgAPI& m_host;
  SessionOptions m_options;
  std::unique_ptr<sim::kernel::ProcessScope> m_hostProc;
  platform::kernel::ProcId m_mainPid = 0;
  platform::kernel::ProcId m_algPid = 0;
  QZAlgorithm* m_algo = nullptr;
};

// A window over image bytes held in memory: `data` is the image byte at
// offset `imageOffset`, `bytes` long; the window names logical blocks
// firstBlock .. firstBlock + blocks - 1.
ImagePageInfo MakeWindow(uint8_t* data, uint64_t bytes, uint64_t imageOffset, uint32_t firstBlock, uint32_t blocks);

}  // namespace nanddrv
