// The build stamp of platform/build.h, with the stand-in's override.
#include <mutex>
#include <string>

#include "platform/build.h"
#include "sim/kernel/SimKernel.h"

namespace {

std::mutex g_mutex;
bool g_fixed = false;
std::string g_date;
std::string g_time;

}  // namespace

namespace platform {

const char* BuildDate() {
  std::lock_guard<std::mutex> lk(g_mutex);
  return g_fixed ? g_date.c_str() : __DATE__;
}

const char* BuildTime() {
  std::lock_guard<std::mutex> lk(g_mutex);
  return g_fixed ? g_time.c_str() : __TIME__;
}

}  // namespace platform

namespace sim {
namespace kernel {

void BuildStampSet(const std::string& date, const std::string& time) {
  std::lock_guard<std::mutex> lk(g_mutex);
  g_fixed = true;
  g_date = date;
  g_time = time;
}

void BuildStampReset() {
  std::lock_guard<std::mutex> lk(g_mutex);
  g_fixed = false;
}

}  // namespace kernel
}  // namespace sim
