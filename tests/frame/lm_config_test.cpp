// Bytes the module declares to the kernel's loader and to the host loader.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

#include "frame/lm_config.h"

namespace {

uint32_t BE32(const uint8_t* b) { return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3]; }

TEST(LmConfig, ConfigurationBlock) {
  const LmConfigBlock& c = lm_config_block;
  EXPECT_EQ(BE32(c.magic), 0x2BAD4ADAu);
  EXPECT_EQ(BE32(c.text_size), 0x1000u);
  EXPECT_EQ(BE32(c.text_used), 270u);
  EXPECT_EQ(c.self, &c);
  EXPECT_EQ(std::string(c.description, sizeof c.description), std::string("OSE load module") + std::string(17, '\0'));
  EXPECT_EQ(std::string(c.text, 270),
            "OSE_LM_IDENTITY=6204195Q\n"
            "OSE_LM_STACK_SIZES=64,128,256,512,0x400,0x800,0x1000,0x2000\n"
            "OSE_LM_SIGNAL_SIZES=8,16,32,64,128,0x100,0x400,0x1000\n"
            "OSE_LM_POOL_SIZE=0x8000\n"
            "OSE_LM_SUPERVISOR_MODE=YES\n"
            "OSE_LM_MAIN_NAME=6204195Q\n"
            "OSE_LM_MAIN_STACK_SIZE=0x1000\n"
            "OSE_LM_MAIN_PRIORITY=20\n");
  for (size_t i = 270; i < sizeof c.text; ++i) ASSERT_EQ(c.text[i], 0) << i;
}

TEST(LmConfig, SignatureSection) {
  const uint8_t* s = lm_alg_signature.bytes;
  static_assert(sizeof lm_alg_signature == 0x41C, "section size");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s), 40),
            std::string("Korvalen Corporation Algorithm") + std::string(10, '\0'));

  const std::string text(reinterpret_cast<const char*>(s + 40));
  const std::regex layout(
      "OS=OSE 4\\.3\\.1\n"
      "Compiler=Diab 4\\.3F\n"
      "Builddate=(January|February|March|April|May|June|July|August|September|October|November|December)"
      " [0-3][0-9] 20[0-9]{2} [0-2][0-9]:[0-5][0-9]:[0-6][0-9]\n"
      "Encryption=1\n"
      "Signature=[0-9A-F]{58}");
  EXPECT_TRUE(std::regex_match(text, layout)) << text;
  for (size_t i = 40 + text.size(); i < 0x41C; ++i) ASSERT_EQ(s[i], 0) << i;
}

}  // namespace
