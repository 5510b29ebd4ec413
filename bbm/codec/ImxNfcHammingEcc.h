// Hamming ECC of the i.MX21/27/31 NAND flash controller, per 528-byte raw chunk
// (512 data bytes, 16 spare bytes): a 24-bit code over the data and a 10-bit code over
// spare bytes 0-2. Every parity starts at 1, so all-0x00 and all-0xFF runs give all
// ones.
//   24-bit: bits 0-15 LP(1,0) LP(1,1) .. LP(8,0) LP(8,1); bits 16-21 CP0-CP5;
//           bit 22 LP(0,0); bit 23 LP(0,1)
//   10-bit: bit 0 LP(1,0); bit 1 LP(1,1); bits 2-7 CP0-CP5; bit 8 LP(0,0); bit 9 LP(0,1)
// LP(k,v): parity of the bytes whose index has bit k = v. CP0-CP5: bit positions
// {0,2,4,6} {1,3,5,7} {0,1,4,5} {2,3,6,7} {0-3} {4-7}. Both codes are layouts of
// bbm/codec/HammingCodes.h.
#ifndef BBM_CODEC_IMXNFCHAMMINGECC_H
#define BBM_CODEC_IMXNFCHAMMINGECC_H

namespace ImxNfcHammingEcc {

constexpr int kChunkBytes = 528;

unsigned long make_ecc_512byte(const unsigned char* data);
unsigned long make_ecc_3byte(const unsigned char* spare);
// out[k] = bit k of value (k = 0 .. 7), out[8] = XOR of the eight bits.
void parity_code(unsigned char value, int out[9]);

// Seals one chunk: the data code low byte first at chunk bytes 518-520, then the code
// of chunk bytes 512-514 low byte first at 521-522. Other spare bytes are untouched.
void SealChunk(unsigned char* chunk);

}  // namespace ImxNfcHammingEcc

#endif  // BBM_CODEC_IMXNFCHAMMINGECC_H
