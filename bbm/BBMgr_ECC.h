// Hamming 3-byte ECC family (24 parity bits per 512 bytes, SmartMedia lineage).
// Reference layout, bit 7 first:
//   byte 0: P1(3) P0(3) P1(2) P0(2) P1(1) P0(1) P1(0) P0(0)
//   byte 1: P1(7) P0(7) P1(6) P0(6) P1(5) P0(5) P1(4) P0(4)
//   byte 2: C1(2) C0(2) C1(1) C0(1) C1(0) C0(0) P1(8) P0(8)
// P1(j)/P0(j): parity of the bytes whose index has bit j set/clear; C1(m)/C0(m): parity
// of the bits whose position has bit m set/clear. The code is linear.
#ifndef BBM_BBMGR_ECC_H
#define BBM_BBMGR_ECC_H

typedef unsigned char u8;

// Receives the code of EccGen3 and make_ecc_512; copy it out before the next call.
extern u8 ecc_gen[3];

// Code of the 512 bytes at data into ecc_gen, reference layout; complement inverts all
// 24 bits (erased flash then carries the code of all-zero data). Returns 0.
int EccGen3(const u8* data, bool complement);

// Reference layout, always complemented, into out[0..2].
void EccGen_S(const u8* data, u8* out);

// Never complemented, into ecc_gen; byte 0 swaps each pair of address bits 0 and 1:
// P1(3) P0(3) P1(2) P0(2) P0(1) P1(1) P0(0) P1(0).
void make_ecc_512(const u8* data);

#endif  // BBM_BBMGR_ECC_H
