/*
 * Prints a run's steps, log entries and results to one stream and its progress to another, which
 * may share a terminal with the first. StepBegin resets the progress state, Progress advances it
 * while the step runs, and Event and StepEnd wipe a pending progress line first so that their text
 * does not land on it.
 */
#include "tools/nandjob/Console.h"

namespace nandjob {

void Console::ClearProgress() {
  if (!m_lineShown) return;
  std::fputs("\r\033[K", m_progress);
  std::fflush(m_progress);
  m_lineShown = false;
}

void Console::StepBegin(const std::string& step) {
  m_lastShown = 0;
  m_nextQuarter = 1;
  std::fprintf(m_out, "== %s\n", step.c_str());
  std::fflush(m_out);
}

void Console::Event(const std::string& text) {
  ClearProgress();
  // One post is one log entry; a post that carries several lines keeps them.
  size_t start = 0;
  // The <= lets a text that ends in a newline make one more pass with an empty line, which is
  // dropped below.
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) std::fprintf(m_out, "  log: %s\n", line.c_str());
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  std::fflush(m_out);
}

void Console::Progress(const std::string& step, uint32_t done, uint32_t total) {
  if (total < kProgressMinBlocks) return;
  if (m_terminal) {
    // Redrawing every block would cost more than the block itself.
    if (done != total && done - m_lastShown < 16 && m_lastShown != 0) return;
    m_lastShown = done;
    std::fprintf(m_progress, "\r\033[K  %s: %u/%u blocks", step.c_str(), done, total);
    std::fflush(m_progress);
    m_lineShown = true;
    return;
  }
  // Compares done/total with m_nextQuarter/4 without dividing, in 64 bits so the products cannot
  // wrap. With total 1000, done 250 prints and moves on to quarter 2; a jump from 250 to 800
  // passes two quarters but prints one line.
  if (m_nextQuarter > 4 || done * 4ull < uint64_t{m_nextQuarter} * total) return;
  while (m_nextQuarter <= 4 && done * 4ull >= uint64_t{m_nextQuarter} * total) ++m_nextQuarter;
  std::fprintf(m_progress, "  %s: %u/%u blocks\n", step.c_str(), done, total);
  std::fflush(m_progress);
}

void Console::StepEnd(const StepResult& step) {
  ClearProgress();
  if (step.hostError) {
    std::fprintf(m_out, "   %s ended by %s (%.2f s)\n", step.step.c_str(), step.hostErrorText.c_str(), step.seconds);
  } else if (step.step == "id_check") {
    std::fprintf(m_out, "   %s: %s (%.2f s)\n", step.step.c_str(), step.result == 0 ? "pass" : "fail", step.seconds);
  } else if (step.step != "start" && step.step != "destroy" && step.step != "initialize" && step.step != "power_up" &&
             step.step != "power_down") {
    std::fprintf(m_out, "   %s: result %d (%s) (%.2f s)\n", step.step.c_str(), step.result, ResultName(step.result),
                 step.seconds);
  }
  std::fflush(m_out);
}

}  // namespace nandjob
