// 6-byte Hamming ECC of the PXA3xx boot ROM and NAND controller: row and column
// parities of the even and odd bit planes of a 512-byte sector read as 256 16-bit
// words, interleaved bit 0 first (even plane on even code bits); bits 44-47 are 0.
#ifndef BBM_CODEC_HAMMINGECC6BYTE_H
#define BBM_CODEC_HAMMINGECC6BYTE_H

// data: 512 bytes (unchanged); ecc: 6 bytes out. width 2: 16-bit bus, word i is
// byte 2i (high) and byte 2i+1 (low); any other width: 8-bit bus, byte 2i is the low
// half.
void ECC_Monahans_6BYTE(const unsigned char* data, unsigned char* ecc, unsigned char width);

#endif  // BBM_CODEC_HAMMINGECC6BYTE_H
