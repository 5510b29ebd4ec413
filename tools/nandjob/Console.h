// The runner's live output for a person: the event log as the module posts
// it, step headers, and a progress line on long operations (rewritten in
// place on a terminal, a line per quarter otherwise).
#pragma once
#include <cstdio>
#include <string>

#include "tools/nandjob/Runner.h"

namespace nandjob {

class Console : public Observer {
 public:
  Console(std::FILE* out, std::FILE* progress, bool progressIsTerminal)
      : m_out(out), m_progress(progress), m_terminal(progressIsTerminal) {}

  void StepBegin(const std::string& step) override;
  void Event(const std::string& text) override;
  void Progress(const std::string& step, uint32_t done, uint32_t total) override;
  void StepEnd(const StepResult& step) override;

  // Operations shorter than this show no progress.
  static constexpr uint32_t kProgressMinBlocks = 256;

 private:
  void ClearProgress();

  std::FILE* m_out;
  std::FILE* m_progress;
  bool m_terminal;
  bool m_lineShown = false;
  uint32_t m_lastShown = 0;
  uint32_t m_nextQuarter = 1;
};

}  // namespace nandjob
