// The i.MX21/27/31 members of the NFC-table family, whose controller leaves the ECC to
// software: a Linux MTD map in the first quarter Q (main words / 4) of page 0, 2 bits
// per block from byte 0 (11 good, 00 bad), "Bbt0" or "1tbB", version 01 and 0xFF at Q,
// and the controller's Hamming codes of the page's first 528-byte unit: the data code
// of bytes 0 .. 511 at Q + 6 .. Q + 8 and the code of bytes Q .. Q + 2 at Q + 9 and
// Q + 10, each low byte first. The map holds 4Q blocks.
//
// Nothing is read at set-up: the table is always on, and the debug level is 0 until
// "Debug Messages in Eventlog" is read at the start of the mapping, after it and at
// each read-back call. A table that lists the block it was read from re-selects
// N - 1 whatever the level.
#pragma once
#include "bbm/controller/NfcBbtPartitionModel.h"

class NfcHammingBbtModel : public NfcBbtPartitionModel {
 public:
  enum class Form : uint8_t {
    // Page 0 of block N - 1 is the image's, which must begin with "Bbt0" 01 FF, with
    // each socket's map and codes; the last used partition runs to N - 1 and its
    // logical blocks take its good blocks from End down.
    kImagePlaceholder,
    // Main (N - 1) and mirror (N - 2) tables of 0xFF pages on the two highest good of
    // the four blocks reserved above the partitions; their other pages are not
    // programmed, and read-back stops once every socket has a table.
    kReservedPair,
  };
  // What the members differ in besides the form.
  struct Texts {
    const char* builtLine;  // build date and time
    const char* dtorLine;
  };
  static NfcBbtPolicy Policy(const Texts& texts, Form form);

  NfcHammingBbtModel(const BB_SCHEME_PARAMS& p, const char* unitFile, const NfcBbtPolicy& policy, Form form);

  void NewDevicesNotify() override;
  bool BadBlocksReadNotify() override;
  int GetNumBlocksPreProg() override;
  int GetPreProgBlock(uint32_t index, uint32_t* phys) override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  int BB_TableAnalyzeResult(int index, uint16_t** buffers) override;

  // Turns page into DUT d's table (main or mirror pattern) as described above; the
  // other bytes are left as they are.
  void CompleteTablePage(uint32_t d, uint8_t* page, const uint8_t* pattern) const;

  // The unit's partition count and debug level under their own names.
  uint32_t& max_partitions;
  uint32_t& alg_debug;

 private:
  const Form m_form;
};
