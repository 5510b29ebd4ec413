// The one walk over the logical blocks of a pass: abort poll, the host's
// map selection, translation through the scheme, the sockets the scheme
// has no block for, and the dies that hold the block.
#pragma once
#include <cstdint>

#include "engine/stdnand.h"

class BlockWalk {
 public:
  enum Flags : unsigned {
    kNoMap = 0,          // every block (read)
    kProgMap = 1,        // blocks the host's program map selects
    kEraseMap = 2,       // blocks the host's erase map selects
    kAbortFirst = 4,     // the abort poll comes before the selection
    kShowUnselected = 8  // unselected blocks are handed out too, untranslated
  };

  BlockWalk(StdNand& e, uint32_t first, uint32_t end, unsigned flags);
  // Sockets left out of the last block are switched back on.
  ~BlockWalk();
  BlockWalk(const BlockWalk&) = delete;
  BlockWalk& operator=(const BlockWalk&) = delete;

  // The next block: false at the end, or when the host aborted (*result set
  // to OP_ABORTED) or the page still pending before a change of sockets
  // failed (*result set).
  bool Next(int* result);
  // The next die of the block that holds it on some socket, switched to.
  bool NextDie();
  // Sockets left out are switched back on (once the last page's status is in).
  void Finish();

  uint32_t blk = 0;
  bool selected = false;
  uint32_t phys[StdNand::MAX_SOCKET_NUM] = {0, 0, 0, 0};
  uint32_t dieBlocks[StdNand::MAX_SOCKET_NUM] = {0, 0, 0, 0};
  uint32_t dieOfDut[StdNand::MAX_SOCKET_NUM] = {0, 0, 0, 0};

 private:
  bool Selected(uint32_t b) const;
  // Switches the sockets without a block off for this block; 0 or a failure.
  int SocketsFor();

  StdNand& m_e;
  uint32_t m_next;
  uint32_t m_end;
  unsigned m_flags;
  uint32_t m_die = 0;
  uint32_t m_dies;
};
