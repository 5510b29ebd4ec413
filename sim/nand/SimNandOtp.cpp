// OTP area of the NAND-part stand-in: a mode entered by the part's own
// command bytes, with pages of its own beside the array.
#include <cstring>
#include <map>

#include "sim/nand/SimNand.h"

namespace sim {

// State behind the OTP commands, held by m_otp. `pages` has entries just for rows that were
// programmed.
struct SimNand::Otp {
  std::vector<uint8_t> entry;
  size_t matched = 0;                              // entry bytes seen so far
  std::map<uint32_t, std::vector<uint8_t>> pages;  // by row
  uint32_t programs = 0;
};

void SimNand::OtpDeleter::operator()(Otp* otp) const { delete otp; }

// An empty sequence drops the area with its pages and program count; a non-empty one keeps both
// and restarts matching.
void SimNand::OtpEntrySet(const std::vector<uint8_t>& commands) {
  m_otpMode = false;
  if (commands.empty()) {
    m_otp.reset();
    return;
  }
  if (!m_otp) m_otp.reset(new Otp());
  m_otp->entry = commands;
  m_otp->matched = 0;
}

// Needs m_otp set. Returns true when cmd was taken as an entry byte.
bool SimNand::OtpCommand(uint8_t cmd) {
  Otp& otp = *m_otp;
  if (cmd == 0xFF) {
    m_otpMode = false;
    otp.matched = 0;
    return false;
  }
  if (otp.matched < otp.entry.size() && otp.entry[otp.matched] == cmd) {
    if (++otp.matched == otp.entry.size()) {
      otp.matched = 0;
      m_otpMode = true;
      m_mode = Mode::kIdle;
    }
    return true;
  }
  otp.matched = 0;
  return false;
}

void SimNand::OtpPageLoad(uint32_t row) {
  auto it = m_otp->pages.find(row);
  // A row without an entry leaves the register as RegErase() left it.
  RegErase();
  if (it != m_otp->pages.end()) std::memcpy(m_reg, it->second.data(), kPageBytes);
  BusyStart(0);
}

void SimNand::OtpPageProgram(uint32_t row) {
  std::vector<uint8_t>& page = m_otp->pages[row];
  // operator[] made an empty vector for a new row, so the first program starts from 0xFF.
  if (page.empty()) page.assign(kPageBytes, 0xFF);
  RegOwn();
  // Programming can only clear bits: 0xF0 in the page and 0x3C in the register leave 0x30.
  for (uint32_t i = 0; i < kPageBytes; ++i) page[i] &= m_reg[i];
  ++m_otp->programs;
  BusyStart(0);
}

std::vector<uint8_t> SimNand::OtpRawPage(uint32_t block, uint32_t page) const {
  std::vector<uint8_t> v(kPageBytes, 0xFF);
  if (!m_otp) return v;
  auto it = m_otp->pages.find(block * kPagesPerBlock + page);
  if (it != m_otp->pages.end()) v = it->second;
  return v;
}

uint32_t SimNand::OtpPrograms() const { return m_otp ? m_otp->programs : 0; }

}  // namespace sim
