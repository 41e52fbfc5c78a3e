// The encoder's work memory. The caller supplies it (CompressedBlock obtains
// one per operation); at the start of every call Implode clears what it reads
// before writing, so its output depends on its input alone.
#pragma once

#include <cstdint>

#include "codec/codec.h"

namespace exqrv::codec {

struct ImplodeWork {
  static constexpr uint32_t kBatch = 4096;    // input taken per batch
  static constexpr uint32_t kMaxMatch = 516;  // the longest match the encoder sends
  static constexpr uint32_t kMaxDictionary = 4096;
  static constexpr uint32_t kMaxHistory = kMaxDictionary + kMaxMatch;
  // Match comparisons in the last batch may run up to kMaxMatch - 1 bytes past
  // the input, and are done 8 bytes at a time.
  static constexpr uint32_t kWindowSize = kMaxHistory + kBatch + kMaxMatch + 8;
  static constexpr uint32_t kOutputPiece = 2048;  // every write but the last is this long
  static constexpr uint32_t kOutputSlack = 16;    // the bit writer stores 8 bytes at a time

  uint8_t window[kWindowSize];
  // The window's positions chained by a hash of the 3 bytes they start (of
  // how their run ends, for a run; see below): head[h] is the newest position
  // with hash h, previous[q] the one before q, beforePrevious[q] the one
  // before that, 0 for none (no candidate is ever that old). Every candidate
  // that can match 3 bytes or more (more than its run) is on its position's
  // chain. It all moves with the window.
  static constexpr uint32_t kTripleHashCount = 4096;
  struct TripleIndex {
    uint16_t head[kTripleHashCount];
    uint16_t previous[kMaxHistory + kBatch];
    uint16_t beforePrevious[kMaxHistory + kBatch];
    uint16_t ascending[kMaxDictionary];  // a long match's candidates, oldest first
  } triples;
  // Runs of one byte value. Per position, how many bytes from it equal its
  // first (at most kRunCap); a position where 3 or more do is hashed by
  // (byte, that count, the byte after the run) instead of its 3 bytes, so its
  // list holds only the positions whose run ends the same way. The positions
  // of 3 or more form groups, one per run, kept in a ring in position order.
  static constexpr uint32_t kRunCap = 64;
  static constexpr uint32_t kGroupRing = 4096;  // more than the window holds
  uint8_t run[kMaxHistory + kBatch];
  uint16_t group[kMaxHistory + kBatch];  // for a position in a group: its place in the ring
  struct Group {
    int32_t first, last;  // window positions
  } groups[kGroupRing];
  // By byte pair (first byte in the low 8 bits): the window position of its
  // latest occurrence indexed so far, modulo 256. By position: how far back,
  // less 1, the position lastPair held for its pair when it was indexed (see
  // NearestPairMatch).
  uint8_t lastPair[1 << 16];
  uint8_t pairBack[kMaxHistory + kBatch];
  int16_t failure[kMaxMatch + 1];  // the long-match search's failure table, -1 = none
  uint8_t output[kOutputPiece + kOutputSlack];
};

}  // namespace exqrv::codec
