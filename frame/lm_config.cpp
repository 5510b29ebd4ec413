// Load-module configuration block and algorithm signature section.
#include "frame/lm_config.h"

#include "frame/ByteOrder.h"

#include <cstddef>

namespace {

constexpr uint32_t kLmMagic = 0x2BAD4ADAu;
constexpr uint32_t kLmTextSize = sizeof(LmConfigBlock::text);
constexpr char kLmDescription[] = "OSE load module";
static_assert(sizeof(kLmDescription) <= sizeof(LmConfigBlock::description), "description field");

constexpr char kLmText[] =
    "OSE_LM_IDENTITY=6204195Q\n"
    "OSE_LM_STACK_SIZES=64,128,256,512,0x400,0x800,0x1000,0x2000\n"
    "OSE_LM_SIGNAL_SIZES=8,16,32,64,128,0x100,0x400,0x1000\n"
    "OSE_LM_POOL_SIZE=0x8000\n"
    "OSE_LM_SUPERVISOR_MODE=YES\n"
    "OSE_LM_MAIN_NAME=6204195Q\n"
    "OSE_LM_MAIN_STACK_SIZE=0x1000\n"
    "OSE_LM_MAIN_PRIORITY=20\n";
constexpr uint32_t kLmTextUsed = sizeof(kLmText) - 1;
static_assert(kLmTextUsed == 270, "configuration text length");

// The signing tool of a production build overwrites these digits in place
// with its integrity value over the finished module; this build has no
// such tool, so the field carries a fixed all-zero placeholder.
constexpr char kSignaturePlaceholder[] = "0000000000000000000000000000000000000000000000000000000000";
static_assert(sizeof(kSignaturePlaceholder) - 1 == kAlgSignatureDigits, "signature width");

// Writes text into a fixed field, never past its end.
struct Writer {
  uint8_t* dst;
  uint32_t size;
  uint32_t pos;
  constexpr void Put(char c) {
    if (pos < size) dst[pos++] = static_cast<uint8_t>(c);
  }
  constexpr void Put(const char* t) {
    while (*t != '\0') Put(*t++);
  }
  constexpr void Put(const char* t, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) Put(t[i]);
  }
};

constexpr bool Same3(const char* a, const char* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// __DATE__ is "Mmm dd yyyy" (day space-padded), __TIME__ "hh:mm:ss"; the
// banner wants "January 26 2018 09:12:09", the day as two digits.
constexpr void PutBuildDate(Writer& w, const char* date, const char* time) {
  constexpr const char* kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
  constexpr const char* kAbbrev[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int m = 0; m < 12; ++m) {
    if (Same3(date, kAbbrev[m])) w.Put(kMonths[m]);
  }
  w.Put(' ');
  w.Put(date[4] == ' ' ? '0' : date[4]);
  w.Put(date[5]);
  w.Put(' ');
  w.Put(date + 7, 4);
  w.Put(' ');
  w.Put(time, 8);
}

constexpr LmConfigBlock MakeConfig(const LmConfigBlock* self) {
  LmConfigBlock c{};
  PutBE32(c.magic, kLmMagic);
  PutBE32(c.text_size, kLmTextSize);
  PutBE32(c.text_used, kLmTextUsed);
  c.self = self;
  for (uint32_t i = 0; kLmDescription[i] != '\0'; ++i) c.description[i] = kLmDescription[i];
  for (uint32_t i = 0; i < kLmTextUsed; ++i) c.text[i] = kLmText[i];
  return c;
}

constexpr AlgSignatureSection MakeSignature() {
  AlgSignatureSection s{};
  Writer w{s.bytes, kAlgSignatureSize, 0};
  w.Put("Korvalen Corporation Algorithm");
  w.pos = kAlgBannerField;
  w.Put("OS=OSE 4.3.1\n");
  w.Put("Compiler=Diab 4.3F\n");
  w.Put("Builddate=");
  PutBuildDate(w, __DATE__, __TIME__);
  w.Put('\n');
  w.Put("Encryption=1\n");
  w.Put("Signature=");
  w.Put(kSignaturePlaceholder);
  return s;
}

}  // namespace

__attribute__((section(".ose_lm_conf"), used)) constexpr LmConfigBlock lm_config_block = MakeConfig(&lm_config_block);
__attribute__((section(".alg_signature"), used)) constexpr AlgSignatureSection lm_alg_signature = MakeSignature();
