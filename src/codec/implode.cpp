// The implode-format encoder.
//
// Input comes in batches of 4096 bytes placed behind the history in one
// window. The format's rules walk the earlier positions with the same byte
// pair hash; what they choose is the longest match, the nearest of equally
// long ones, and the oldest of those that reach 516 bytes. Each position is
// chained to the previous one with the same hash of the 3 bytes it starts,
// so the candidates that can match 3 bytes or more are one short chain,
// walked from the nearest back to the dictionary's edge. A simple scan takes
// the best of them; once many candidates are longer than 64 bytes, the
// candidates are searched in position order with a failure table, as in
// Knuth-Morris-Pratt, so long runs and long repeated phrases do not cost a
// full comparison per candidate. When no candidate matches 3 bytes, the
// nearest position with the same pair, from a table, gives the 2-byte match.
// The output is exactly that of the rules.
//
// Runs of one byte (the zeros of machine code, above all) would make one chain
// hold most of the window. A position that starts a run of 3 or more is
// chained by how its run ends instead, so its chain holds only the candidates
// that can be longer than the run; how far the others reach follows from
// their runs' lengths, which the encoder looks up run by run.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "codec/code_tables.h"
#include "codec/implode.h"
#include "platform/little_endian.h"

namespace exqrv::codec {
namespace {

constexpr uint32_t kBatch = ImplodeWork::kBatch;
constexpr uint32_t kMaxMatch = ImplodeWork::kMaxMatch;
constexpr uint32_t kOutputPiece = ImplodeWork::kOutputPiece;
constexpr uint32_t kTripleMatch = 3;
// Where more than kLongCandidatesCompared candidates are longer than
// kSimpleScanLimit, the failure-table search takes over. Where the switch
// happens does not change the choice (both searches keep the longest, the
// nearest of equals, and the oldest of those that reach 516 bytes), only its
// cost: building the table costs more than a few comparisons to the end, and
// less than many, as in long runs and long repeated phrases.
constexpr uint32_t kSimpleScanLimit = 64;
constexpr uint32_t kLongCandidatesCompared = 8;
constexpr uint32_t kOldestFirst = 0xFFFF;  // ranks 516-byte matches, oldest highest
constexpr uint32_t kFarShortMatch = 257;  // a 2-byte match this far away costs more than 2 literals
constexpr uint32_t kSendAtOnceLength = 8;    // matches this long are not probed against p + 1
constexpr uint32_t kFarProbeDistance = 130;  // from here a 1-byte longer match at p + 1 wins
constexpr uint32_t kSecondBatchHistory = kBatch - kMaxMatch;  // indexed in batch 2 with 4096

// Output codes by match length (2 to 519; 519 is the end marker): the flag
// bit, the length code, then the extra bits.
constexpr std::array<tables::Code, tables::kEndMarkerLength + 1> kLengthOutput = [] {
  std::array<tables::Code, tables::kEndMarkerLength + 1> codes{};
  for (int row = 0; row < tables::kLengthCodeCount; ++row) {
    const tables::Code code = tables::kLengthCodes[row];
    const uint32_t extraBits = tables::kLengthExtraBits[row];
    for (uint32_t extra = 0; extra < (1u << extraBits); ++extra) {
      const uint32_t value = 1u | (uint32_t{code.value} << 1) | (extra << (code.bits + 1));
      codes[tables::kLengthBase[row] + extra] = tables::Code{
          static_cast<uint16_t>(value), static_cast<uint8_t>(1 + code.bits + extraBits)};
    }
  }
  return codes;
}();

// How far a and b agree, counted on from `from`, at most `max`.
inline uint32_t MatchLength(const uint8_t* a, const uint8_t* b, uint32_t from, uint32_t max) {
  uint32_t length = from;
  while (length + 8 <= max) {
    const uint64_t difference = LoadLe64(a + length) ^ LoadLe64(b + length);
    if (difference != 0) return length + static_cast<uint32_t>(__builtin_ctzll(difference) >> 3);
    length += 8;
  }
  while (length < max && a[length] == b[length]) ++length;
  return length;
}

struct Match {
  uint32_t length = 0;  // 0: none
  uint32_t distance = 0;
};

class Encoder {
 public:
  Encoder(ReadCallback read, WriteCallback write, ImplodeWork& work, void* context,
          uint32_t literalCoding, uint32_t dictionaryBits)
      : read_(read),
        write_(write),
        work_(work),
        context_(context),
        ascii_(literalCoding == Ascii),
        dictionaryBits_(dictionaryBits),
        dictionarySize_(1u << (dictionaryBits + 6)),
        history_(dictionarySize_ + kMaxMatch) {}

  void Run(uint32_t literalCoding);

 private:
  uint32_t FillBatch(bool* last);
  uint32_t Pair(uint32_t position) const {
    return work_.window[position] | work_.window[position + 1] << 8;
  }
  static uint16_t Hash(uint32_t key) {
    return static_cast<uint16_t>((key * 2654435761u) >>
                                 (32 - std::countr_zero(ImplodeWork::kTripleHashCount)));
  }
  uint16_t HashPosition(uint32_t position);
  void IndexWindow(uint32_t limit);
  void SlideIndex();
  void JoinGroup(uint32_t position);
  void SlideGroups();

  // The oldest position a match at p may start from: inside the dictionary
  // and indexed in this batch.
  uint32_t OldestCandidate(uint32_t p) const {
    return std::max(p + 1 - dictionarySize_, indexStart_);
  }
  Match FindMatch(uint32_t p);
  Match LongMatch(uint32_t p, uint32_t first, uint32_t oldest);
  Match RunMatch(uint32_t p, uint32_t run);
  Match NearestPairMatch(uint32_t p);
  Match SearchLongMatch(uint32_t p, uint32_t next, uint32_t end, uint32_t length, uint32_t best);
  void ExtendFailureTable(const uint8_t* pattern, uint32_t upTo);

  uint32_t EncodeRange(uint32_t p, uint32_t limit, bool last);
  uint32_t SendItemAt(uint32_t p, Match match, uint32_t limit, bool last);

  void SendLiteral(uint8_t byte);
  void SendMatch(uint32_t length, uint32_t distance);
  void PutBits(uint32_t value, uint32_t count) {
    bits_ |= uint64_t{value} << bitCount_;
    bitCount_ += count;
  }
  // Moves whole bytes from the bit accumulator to the output buffer, after
  // every item, so it is written here to be inlined; a full 2048-byte piece
  // is passed on.
  void TakeCompleteBytes() {
    uint8_t* const output = work_.output;
    StoreLe64(output + outputCount_, bits_);
    const uint32_t whole = bitCount_ >> 3;
    outputCount_ += whole;
    bits_ = whole == 0 ? bits_ : bits_ >> (8 * whole);
    bitCount_ -= 8 * whole;
    if (outputCount_ >= kOutputPiece) PassPiece();
  }
  void PassPiece();
  void Finish();

  ReadCallback read_;
  WriteCallback write_;
  ImplodeWork& work_;
  void* context_;
  const bool ascii_;
  const uint32_t dictionaryBits_;
  const uint32_t dictionarySize_;
  const uint32_t history_;  // window bytes kept between batches; new input starts here

  uint32_t indexStart_ = 0;    // the oldest position this batch's candidates may hold
  uint32_t hashedUpTo_ = 0;    // positions before this one have their hash and run
  uint32_t failureKnown_ = 0;  // failure entries computed for the current position
  uint32_t groupsFirst_ = 0;   // the oldest group in the ring still in the window, counted on
  uint32_t groupsEnd_ = 0;     // one past the newest

  uint64_t bits_ = 0;  // output bits not yet in whole bytes
  uint32_t bitCount_ = 0;
  uint32_t outputCount_ = 0;
};

void Encoder::Run(uint32_t literalCoding) {
  work_.output[0] = static_cast<uint8_t>(literalCoding);
  work_.output[1] = static_cast<uint8_t>(dictionaryBits_);
  outputCount_ = 2;

  uint32_t p = history_;
  hashedUpTo_ = history_;
  for (int batch = 1;; ++batch) {
    bool last = false;
    const uint32_t got = FillBatch(&last);
    if (batch == 1 && got == 0) break;
    const uint32_t limit = last ? history_ + got : history_ + kBatch - kMaxMatch;
    // The first batch has no history; in the second, with the largest
    // dictionary, the window's start still holds no input.
    uint32_t indexStart = p - dictionarySize_;
    if (batch == 1) indexStart = history_;
    else if (batch == 2 && dictionarySize_ == ImplodeWork::kMaxDictionary)
      indexStart = p - kSecondBatchHistory;
    indexStart_ = indexStart;
    IndexWindow(limit);
    p = EncodeRange(p, limit, last);
    if (last) break;
    std::memmove(work_.window, work_.window + kBatch, history_);
    p -= kBatch;
    SlideIndex();
    SlideGroups();
    hashedUpTo_ -= kBatch;
  }
  Finish();
}

uint32_t Encoder::FillBatch(bool* last) {
  uint8_t* const batch = work_.window + history_;
  uint32_t got = 0;
  while (got < kBatch) {
    const uint32_t delivered = read_(batch + got, kBatch - got, context_);
    if (delivered == 0) {
      *last = true;
      break;
    }
    got += std::min(delivered, kBatch - got);
  }
  return got;
}

// A position that starts a run of 3 or more is hashed by the run's byte,
// length and the byte after it; any other by its 3 bytes. Records the run's
// length (0 for none), read up to kRunCap bytes on, as a comparison would.
uint16_t Encoder::HashPosition(uint32_t position) {
  const uint8_t* const bytes = work_.window + position;
  const uint32_t triple = ReadLe32(bytes) & 0xFFFFFF;
  if (((triple ^ triple >> 8) & 0xFFFF) != 0) {  // not three equal bytes
    work_.run[position] = 0;
    return Hash(triple);
  }
  const uint64_t difference = LoadLe64(bytes) ^ (bytes[0] * 0x0101010101010101ull);
  const uint32_t run = difference != 0
                           ? static_cast<uint32_t>(__builtin_ctzll(difference) >> 3)
                           : MatchLength(bytes, bytes + 1, 7, ImplodeWork::kRunCap - 1) + 1;
  work_.run[position] = static_cast<uint8_t>(run);
  const uint32_t after = run < ImplodeWork::kRunCap ? bytes[run] : bytes[0];
  return Hash(bytes[0] | run << 8 | after << 16 | 1u << 24);
}

// Chains the positions up to limit - 1 that are not chained yet.
void Encoder::IndexWindow(uint32_t limit) {
  ImplodeWork::TripleIndex& index = work_.triples;
  for (; hashedUpTo_ < limit; ++hashedUpTo_) {
    uint8_t& pairAt = work_.lastPair[Pair(hashedUpTo_)];
    work_.pairBack[hashedUpTo_] = static_cast<uint8_t>(hashedUpTo_ - pairAt - 1);
    pairAt = static_cast<uint8_t>(hashedUpTo_);
    const uint16_t hash = HashPosition(hashedUpTo_);
    index.previous[hashedUpTo_] = index.head[hash];
    index.beforePrevious[hashedUpTo_] = index.previous[index.head[hash]];
    index.head[hash] = static_cast<uint16_t>(hashedUpTo_);
    if (work_.run[hashedUpTo_] >= kTripleMatch) JoinGroup(hashedUpTo_);
  }
}

// Moves the chains with the window; links to positions that leave it become
// 0, which ends a chain.
void Encoder::SlideIndex() {
  ImplodeWork::TripleIndex& index = work_.triples;
  auto slide = [](uint16_t position) {
    return static_cast<uint16_t>(position >= kBatch ? position - kBatch : 0);
  };
  for (uint32_t q = 0; q < history_; ++q) index.previous[q] = slide(index.previous[q + kBatch]);
  for (uint16_t& head : index.head) head = slide(head);
  for (uint32_t q = 0; q < history_; ++q) {
    index.beforePrevious[q] = slide(index.beforePrevious[q + kBatch]);
  }
  index.previous[0] = 0;  // see Implode
}

// Adds a position that starts a run of 3 or more to its run's group, which
// is the newest group if that ends just before it (the positions of a run
// that start 3 or more are consecutive), else a new one.
void Encoder::JoinGroup(uint32_t position) {
  constexpr uint32_t kMask = ImplodeWork::kGroupRing - 1;
  ImplodeWork::Group* const ring = work_.groups;
  const auto at = static_cast<int32_t>(position);
  if (groupsEnd_ != groupsFirst_ && ring[(groupsEnd_ - 1) & kMask].last + 1 == at) {
    ring[(groupsEnd_ - 1) & kMask].last = at;
  } else {
    ring[groupsEnd_ & kMask] = ImplodeWork::Group{at, at};
    ++groupsEnd_;
  }
  work_.group[position] = static_cast<uint16_t>((groupsEnd_ - 1) & kMask);
}

// Forgets the groups that leave the window and moves the rest with it.
void Encoder::SlideGroups() {
  constexpr uint32_t kMask = ImplodeWork::kGroupRing - 1;
  constexpr auto kShift = static_cast<int32_t>(kBatch);
  ImplodeWork::Group* const ring = work_.groups;
  while (groupsFirst_ != groupsEnd_ && ring[groupsFirst_ & kMask].last < kShift) ++groupsFirst_;
  for (uint32_t g = groupsFirst_; g != groupsEnd_; ++g) {
    ring[g & kMask].first -= kShift;
    ring[g & kMask].last -= kShift;
  }
  std::memmove(work_.run, work_.run + kBatch, history_);
  std::memmove(work_.pairBack, work_.pairBack + kBatch, history_);
  std::memmove(work_.group, work_.group + kBatch, history_ * sizeof(uint16_t));
}

// How far the candidate at q agrees with p (whose first 8 bytes are
// `hereWord`), up to kMaxMatch; the first 8 bytes are compared at once.
inline uint32_t Agreement(const uint8_t* window, uint32_t q, uint32_t p, uint64_t hereWord) {
  const uint64_t difference = LoadLe64(window + q) ^ hereWord;
  if (difference != 0) return static_cast<uint32_t>(__builtin_ctzll(difference) >> 3);
  return MatchLength(window + q, window + p, 8, kMaxMatch);
}

// The rules below (the simple scan, the long-match search after it) choose,
// among the earlier positions whose byte pair has p's pair hash, at distances
// 2 to dictionary size - 1, the longest match, the nearest among equally long
// ones, except that a 516-byte match comes from the oldest candidate that has
// it. (The long-match search skips only candidates that cannot reach the
// best length, and compares every other one to its end.) Only a candidate
// that agrees in 3 bytes can be longer than 2, and all of those share p's
// chain in the triple index, so both searches walk that much shorter chain; the
// 2-byte match, if no longer one exists, is the nearest position with p's
// pair, which one table lookup gives. Where p starts a run, its chain holds
// the candidates longer than the run, and RunMatch finds the others.
// Inlined where it is called, as is NearestPairMatch: it runs for most
// items, and a call there costs more than the copy of the code.
[[gnu::always_inline]] inline Match Encoder::FindMatch(uint32_t p) {
  const uint16_t* const previous = work_.triples.previous;
  const uint32_t oldest = OldestCandidate(p);
  // p is on its own chain: the candidates are the positions it leads to,
  // less p - 1, back to the oldest inside the dictionary.
  uint32_t first = previous[p];
  if (first == p - 1) first = previous[first];

  // The longest candidate, the later one among equals, walking from the
  // nearest back, so that the walk ends at the dictionary's edge. Keeping
  // (length, position) as one maximum needs no branch per candidate. A
  // candidate of this chain that agrees in fewer than 3 bytes (a hash
  // collision) only wins the maximum when no candidate agrees in 3, and then
  // does not count: the nearest 2-byte match may lie outside the chain.
  const uint8_t* const window = work_.window;
  const uint64_t hereWord = LoadLe64(window + p);
  uint32_t bestKey = 0;  // length << 16 | position
  uint32_t longCandidates = 0;
  // Takes in candidate q; true when the failure-table search should take over.
  auto handsOver = [&](uint32_t q) {
    uint32_t length;
    const uint64_t difference = LoadLe64(window + q) ^ hereWord;
    if (difference != 0) {
      length = static_cast<uint32_t>(__builtin_ctzll(difference) >> 3);
    } else {
      // A candidate that differs within the 8 bytes that end with byte `best`
      // cannot be longer than the best so far, so it cannot win (an equally
      // long one loses to the nearer best, except at kMaxMatch): it is passed
      // over without being compared to its end.
      const uint32_t best = bestKey >> 16;
      if (best > 8 && best < kMaxMatch &&
          LoadLe64(window + q + best - 7) != LoadLe64(window + p + best - 7)) {
        return false;
      }
      length = MatchLength(window + q, window + p, 8, kMaxMatch);
    }
    if (length <= kSimpleScanLimit) {
      bestKey = std::max(bestKey, (length << 16) | q);
      return false;
    }
    // Of 516-byte matches the oldest wins, so its key grows as q falls.
    const uint32_t rank = length == kMaxMatch ? kOldestFirst - q : q;
    bestKey = std::max(bestKey, (length << 16) | rank);
    return ++longCandidates > kLongCandidatesCompared;
  };
  // Two candidates per step: the step's load of the one after them does not
  // wait for the load of its second.
  const uint16_t* const beforePrevious = work_.triples.beforePrevious;
  for (uint32_t q = first; q >= oldest; q = beforePrevious[q]) {
    if (handsOver(q)) return LongMatch(p, first, oldest);
    const uint32_t next = previous[q];
    if (next < oldest) break;
    if (handsOver(next)) return LongMatch(p, first, oldest);
  }
  const uint32_t best = bestKey >> 16;
  const uint32_t at = best == kMaxMatch ? kOldestFirst - (bestKey & 0xFFFF) : bestKey & 0xFFFF;
  const uint32_t run = work_.run[p];
  if (run >= kTripleMatch) {
    // p's chain held the candidates that start the same run and the same byte
    // after it: only they can be longer than the run.
    if (best >= std::min(run + 1, ImplodeWork::kRunCap)) return Match{best, p - at};
    return RunMatch(p, run);
  }
  if (best >= kTripleMatch) return Match{best, p - at};
  return NearestPairMatch(p);
}

// Where many candidates are longer than 64 bytes: the oldest such one, found by
// walking the candidates in position order, hands over to the long-match
// search, which goes on from it. The shorter ones before it cannot win.
Match Encoder::LongMatch(uint32_t p, uint32_t first, uint32_t oldest) {
  const uint16_t* const previous = work_.triples.previous;
  uint16_t* const ascending = work_.triples.ascending;
  uint32_t count = 0;
  for (uint32_t q = first; q >= oldest; q = previous[q])
    ascending[count++] = static_cast<uint16_t>(q);
  std::reverse(ascending, ascending + count);
  const uint8_t* const window = work_.window;
  const uint64_t hereWord = LoadLe64(window + p);
  for (uint32_t next = 0;; ++next) {
    const uint32_t q = ascending[next];
    const uint32_t length = Agreement(window, q, p, hereWord);
    if (length > kSimpleScanLimit) return SearchLongMatch(p, next + 1, count, length, q);
  }
}

// The best match for p, which starts a run, when no candidate is longer than
// the run: the nearest candidate whose run is at least as long as p's, else
// the longest of the shorter runs (the nearest of equals), else the nearest
// pair. Walks the runs of the window from p's own back, not their positions.
Match Encoder::RunMatch(uint32_t p, uint32_t run) {
  constexpr uint32_t kMask = ImplodeWork::kGroupRing - 1;
  const ImplodeWork::Group* const ring = work_.groups;
  const uint8_t* const window = work_.window;
  const uint8_t* const runs = work_.run;
  const auto oldest = static_cast<int32_t>(OldestCandidate(p));
  const auto nearest = static_cast<int32_t>(p - 2);  // p - 1 is never a candidate
  uint32_t g = work_.group[p];
  uint32_t longest = 0;
  int32_t longestAt = 0;
  for (uint32_t count = ((g - groupsFirst_) & kMask) + 1; count-- > 0; g = (g - 1) & kMask) {
    const ImplodeWork::Group& group = ring[g];
    if (group.last < oldest) break;
    if (window[group.last] != window[p]) continue;
    const int32_t first = std::max(group.first, oldest);
    const int32_t last = std::min(group.last, nearest);
    if (last < first) continue;
    // For a run of kRunCap or more, p's chain held every candidate that
    // reaches kRunCap.
    if (run < ImplodeWork::kRunCap) {
      if (runs[last] >= run) return Match{run, p - static_cast<uint32_t>(last)};
      const int32_t reaching = last + runs[last] - static_cast<int32_t>(run);  // run exactly p's
      if (reaching >= first) return Match{run, p - static_cast<uint32_t>(reaching)};
    }
    if (runs[first] > longest) {
      longest = runs[first];
      longestAt = first;
    }
  }
  if (longest >= kTripleMatch) return Match{longest, p - static_cast<uint32_t>(longestAt)};
  return NearestPairMatch(p);
}

// The nearest earlier position with p's byte pair other than p - 1, if the
// batch's index reaches it (in the second batch the index starts after the
// first input) and it is at most 256 bytes back. A 2-byte match any farther
// is never sent and never wins over another match, so it comes out as none.
// When a position is indexed, lastPair holds the latest position of its pair
// before it, modulo 256 (the window moves by whole multiples of 256), which
// names one position in reach; that is the latest if it holds the pair, for a
// later one would have replaced it. If it does not, the latest is farther
// back, or there is none, and whatever the table held before does no harm.
// pairBack keeps the distance it names.
static_assert(ImplodeWork::kBatch % 256 == 0 && kFarShortMatch == 256 + 1);
[[gnu::always_inline]] inline Match Encoder::NearestPairMatch(uint32_t p) {
  const uint32_t reach = p - OldestCandidate(p);
  const uint32_t pair = Pair(p);
  uint32_t distance = work_.pairBack[p] + 1u;
  if (distance == 1) {
    // p - 1 is never a candidate. If it holds the pair, its own entry names
    // the occurrence before it; if not, the latest is not in reach, and no
    // position the entry names can pass the check below.
    if (reach < 2) return Match{};
    distance += work_.pairBack[p - 1] + 1u;
  }
  if (distance >= kFarShortMatch || distance > reach || Pair(p - distance) != pair) return Match{};
  return Match{tables::kMinMatch, distance};
}

// Walks the remaining candidates in position order. After a candidate that
// agreed for m bytes, the failure entry of m says how many bytes the next
// alignment is known to agree, so candidates that would start inside that
// stretch are skipped and the comparison resumes where the last one stopped.
Match Encoder::SearchLongMatch(uint32_t p, uint32_t next, uint32_t end, uint32_t length,
                               uint32_t best) {
  const uint16_t* const positions = work_.triples.ascending;
  const uint8_t* const window = work_.window;
  const uint8_t* const pattern = window + p;
  auto remains = [&](uint32_t index) { return index < end; };

  if (length == kMaxMatch || !remains(next)) return Match{length, p - best};
  failureKnown_ = 0;
  ExtendFailureTable(pattern, length);

  uint32_t agreed = length;             // bytes the previous candidate agreed
  uint32_t stretchEnd = best + length;  // where its comparison stopped
  for (;; ++next) {
    const int16_t failure = work_.failure[agreed];
    agreed = failure < 0 ? 0 : static_cast<uint32_t>(failure);
    while (remains(next) && positions[next] + agreed < stretchEnd) ++next;
    if (!remains(next)) break;
    uint32_t q = positions[next];
    if (window[q + length - 2] == pattern[length - 2]) {
      if (q + agreed != stretchEnd) agreed = 0;
    } else {
      do {
        ++next;
      } while (remains(next) && !(window[positions[next] + length - 2] == pattern[length - 2] &&
                                  window[positions[next]] == pattern[0] &&
                                  window[positions[next] + 1] == pattern[1]));
      if (!remains(next)) break;
      q = positions[next];
      agreed = 2;
    }
    agreed = MatchLength(window + q, pattern, agreed, kMaxMatch);
    stretchEnd = q + agreed;
    if (agreed < length) continue;
    best = q;
    if (agreed > length) {
      length = agreed;
      if (length == kMaxMatch) break;
      ExtendFailureTable(pattern, length);
    }
  }
  return Match{length, p - best};
}

// failure[k] is the length of the longest proper prefix of pattern[0..k) that
// is also its suffix; failure[0] is none.
void Encoder::ExtendFailureTable(const uint8_t* pattern, uint32_t upTo) {
  int16_t* const failure = work_.failure;
  if (failureKnown_ == 0) {
    failure[0] = -1;
    failure[1] = 0;
    failureKnown_ = 1;
  }
  for (uint32_t k = failureKnown_ + 1; k <= upTo; ++k) {
    int32_t j = failure[k - 1];
    while (j >= 0 && pattern[j] != pattern[k - 1]) j = failure[j];
    failure[k] = static_cast<int16_t>(j + 1);
  }
  failureKnown_ = std::max(failureKnown_, upTo);
}

uint32_t Encoder::EncodeRange(uint32_t p, uint32_t limit, bool last) {
  while (p < limit) {
    p = SendItemAt(p, FindMatch(p), limit, last);
    TakeCompleteBytes();
  }
  return p;
}

// Sends a literal or a match at p and returns the position after it. A short
// match is probed against the match at p + 1, which wins if it is clearly
// longer; the probing can repeat.
uint32_t Encoder::SendItemAt(uint32_t p, Match match, uint32_t limit, bool last) {
  for (;;) {
    if (match.length == 0 || (match.length == 2 && match.distance >= kFarShortMatch)) {
      SendLiteral(work_.window[p]);
      return p + 1;
    }
    if (last && p + match.length > limit) {
      const uint32_t cut = limit - p;
      if (cut < tables::kMinMatch || (cut == 2 && match.distance >= kFarShortMatch)) {
        SendLiteral(work_.window[p]);
        return p + 1;
      }
      SendMatch(cut, match.distance);
      return p + cut;
    }
    if (match.length >= kSendAtOnceLength || p + 1 == limit) {
      SendMatch(match.length, match.distance);
      return p + match.length;
    }
    const Match probe = FindMatch(p + 1);
    const bool probeWins =
        probe.length >= match.length + 2 ||
        (probe.length == match.length + 1 && match.distance >= kFarProbeDistance);
    if (!probeWins) {
      SendMatch(match.length, match.distance);
      return p + match.length;
    }
    SendLiteral(work_.window[p]);
    ++p;
    match = probe;
    TakeCompleteBytes();
  }
}

void Encoder::SendLiteral(uint8_t byte) {
  if (ascii_) {
    const tables::Code code = tables::kLiteralCodes[byte];
    PutBits(uint32_t{code.value} << 1, code.bits + 1u);
  } else {
    PutBits(uint32_t{byte} << 1, 9);
  }
}

void Encoder::SendMatch(uint32_t length, uint32_t distance) {
  const tables::Code lengthCode = kLengthOutput[length];
  PutBits(lengthCode.value, lengthCode.bits);
  const uint32_t lowBits =
      length == tables::kMinMatch ? tables::kShortMatchLowBits : dictionaryBits_;
  const uint32_t stored = distance - 1;
  const tables::Code high = tables::kDistanceCodes[stored >> lowBits];
  PutBits(high.value, high.bits);
  PutBits(stored & ((1u << lowBits) - 1), lowBits);
}

void Encoder::PassPiece() {
  uint8_t* const output = work_.output;
  write_(output, kOutputPiece, context_);
  outputCount_ -= kOutputPiece;
  std::memmove(output, output + kOutputPiece, outputCount_);
}

void Encoder::Finish() {
  const tables::Code endMarker = kLengthOutput[tables::kEndMarkerLength];
  PutBits(endMarker.value, endMarker.bits);
  TakeCompleteBytes();
  if (bitCount_ > 0) work_.output[outputCount_++] = static_cast<uint8_t>(bits_);
  write_(work_.output, outputCount_, context_);
}

uint32_t DictionaryBits(uint32_t dictionarySize) {
  switch (dictionarySize) {
    case 1024: return 4;
    case 2048: return 5;
    case 4096: return 6;
    default: return 0;
  }
}

}  // namespace

BlockResult Implode(ReadCallback read, WriteCallback write, ImplodeWork& work, void* context,
                    const uint32_t& literalCoding, const uint32_t& dictionarySize) {
  const uint32_t dictionaryBits = DictionaryBits(dictionarySize);
  if (dictionaryBits == 0) return BlockResult::BadDictionarySize;
  if (literalCoding != Binary && literalCoding != Ascii) return BlockResult::BadLiteralCoding;
  // Only what is read before it is written: the window, whose bytes past the
  // input take part in comparisons, the chains' heads and the table of
  // latest pairs.
  std::memset(work.window, 0, sizeof work.window);
  std::memset(work.lastPair, 0, sizeof work.lastPair);
  std::memset(work.triples.head, 0, sizeof work.triples.head);
  // Position 0 is never a candidate, so a link to it ends a chain; the walk
  // also reads the link after it, through beforePrevious, which must end the
  // chain as well.
  work.triples.previous[0] = 0;
  Encoder encoder(read, write, work, context, literalCoding, dictionaryBits);
  encoder.Run(literalCoding);
  return BlockResult::Ok;
}

}  // namespace exqrv::codec
