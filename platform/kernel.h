// Real-time kernel services used by the load module.
#pragma once
#include <cstdarg>
#include <cstdint>

namespace platform {
namespace kernel {

using SigNo = uint32_t;
using ProcId = uint32_t;

// Kernel notice that an attached process has ended.
constexpr SigNo kSigAttachedEnded = 252;

// A signal buffer: its first 32-bit word (big-endian) is the signal number,
// payload follows. Buffers are owned by exactly one process at a time.
struct Signal;

// Allocates a buffer of `size` bytes (>= 4) with word 0 = `no`.
Signal* Alloc(uint32_t size, SigNo no);
// Sends and passes ownership; *sig becomes null.
void Send(Signal** sig, ProcId to);
// Waits for the first queued signal whose number is in `selection`
// ({count, numbers...}; count 0 = any). Others stay queued.
Signal* Receive(const SigNo* selection);
ProcId Sender(Signal** sig);
// Frees a buffer the caller owns; *sig becomes null.
void Free(Signal** sig);

uint32_t Size(Signal* const* sig);
uint8_t* Data(Signal** sig);  // the buffer's bytes, word 0 included

// Big-endian words of a buffer.
uint32_t WordGet(Signal* const* sig, uint32_t index);
void WordSet(Signal** sig, uint32_t index, uint32_t value);

// Signal words are 32 bits; pointers travel as words through these
// (identity on the 32-bit target).
uint32_t PtrToWord(void* p);
void* WordToPtr(uint32_t w);

enum ProcType : uint32_t { PROC_PRIORITIZED = 0 };
using ProcEntry = void (*)();
ProcId Create(const char* name, ProcEntry entry, ProcType type, uint32_t stack, uint32_t priority);
void Start(ProcId pid);
// Asks for signal 252 to the caller when `pid` ends.
void Attach(ProcId pid);
// Ends every process of the caller's block.
void KillBlock();
void Kill(ProcId pid);
ProcId Current();

void DelayMs(uint32_t ms);

// Kernel debug console.
void DebugPrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void DebugVPrintf(const char* fmt, va_list ap);

}  // namespace kernel
}  // namespace platform
