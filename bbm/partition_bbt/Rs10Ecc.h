// Reed-Solomon codes over GF(2^10) (BinaryGaloisField) that table and system-block
// pages carry, on the shared engine (bbm/codec/RsCode.h). Only encoding exists; a
// check encodes again and compares.
//
//   main     8 roots alpha^1 .. alpha^8 over 512 data bytes (codeword 520 symbols);
//            data byte i = the symbol of the same value, byte 0 the coefficient of
//            x^519; parity P0 .. P7 (P_i of x^i) as an 80-bit stream, stream bit
//            10i + b = bit b of P_i, bytes filled bit 0 first: 10 bytes
//   second   6 roots alpha^0 .. alpha^5 over 520 bytes taken with every 4-byte group
//            reversed, each byte's bits reversed over 10 bits (byte bit i = symbol bit
//            9 - i); parity R0 (x^5) .. R5 (x^0), each bits 0..9, after 4 zero bits,
//            filling bytes bit 7 first: 8 bytes
//   sector   the main code's field and roots over one 528-byte sector of the RBA
//            table scheme: 518 symbols, its 512 data bytes and spare bytes 0..5 in the
//            order of byte index XOR 1, the first the coefficient of x^517; parity
//            p0 (x^7) .. p7 (x^0), each bit 9 first, as an 80-bit string cut into five
//            16-bit words stored low byte first at sector bytes 518..527
//   WelkanRsCode            the main code on complemented bytes (shorter messages are
//                           the shortened code), P7 .. P0 in the stream, bytes inverted
//   Compute512_ReedSolomon  the main code of 512 bytes
//   shm_gen_ecc520          the second code into a 528-byte unit
#ifndef BBM_PARTITION_BBT_RS10ECC_H
#define BBM_PARTITION_BBT_RS10ECC_H

#include <cstdint>

#include "bbm/codec/RsCode.h"

class Rs10Ecc {
 public:
  static constexpr std::uint32_t kCodewordLength = 520;  // n
  static constexpr std::uint32_t kDataLength = 512;      // k
  static constexpr std::uint32_t kCorrection = 4;        // t
  static constexpr int kParityBytes = 10;
  static constexpr int kSecondSourceBytes = 520;
  static constexpr int kSecondParityBytes = 8;
  static constexpr int kSecondUnitBytes = kSecondSourceBytes + kSecondParityBytes;

  static const codec::RsCodec& Main();
  static const codec::RsCodec& Second();
  static const codec::RsCodec& Sector();

  // Generator coefficient g_i of the main code (i = 0 .. 8, g_8 = 1).
  static std::uint32_t Generator(int i);

  // data: 512 bytes; parity: 10 bytes out.
  static void Encode(const std::uint8_t* data, std::uint8_t* parity);
  // True when the 10 stored bytes equal the parity of data.
  static bool Check(const std::uint8_t* data, const std::uint8_t* stored);
  // source: 520 bytes; unit: 528 bytes out (the reordered source, then 8 parity bytes).
  // unit may not overlap source.
  static void EncodeSecond(const std::uint8_t* source, std::uint8_t* unit);
  // sector: 528 bytes; reads bytes 0..517, writes the parity into 518..527.
  static void EncodeSector(std::uint8_t* sector);
  static constexpr int kSectorBytes = 528;
  static constexpr int kSectorCoveredBytes = 518;
};

// data: k bytes, k <= 1,015; code: 10 bytes out. Returns false (nothing written) for
// a longer message.
bool WelkanRsCode(const std::uint8_t* data, int k, std::uint8_t* code);
// data: 512 bytes; parity: 10 bytes out.
void Compute512_ReedSolomon(const std::uint8_t* data, std::uint8_t* parity);
// source: 520 bytes; unit: 528 bytes out.
void shm_gen_ecc520(const std::uint8_t* source, std::uint8_t* unit);

#endif  // BBM_PARTITION_BBT_RS10ECC_H
