// The RAR 1.5 and RAR 2.0 decoders; see RarUnpack.h.
//
// Both methods read their input as a stream of bits taken from the most
// significant end of each byte. Symbols are decoded into a sliding window of
// 4 MiB (larger than any window these methods can address), which solid
// members share; the bytes of the member being unpacked are copied out as
// they are made.
//
// RAR 2.0: the stream starts with a table header (unless the member continues
// a solid stream), which gives the Huffman code lengths, coded themselves with
// a 19-symbol code; lengths are stored as changes modulo 16 to the previous
// table unless the header asks for a fresh start. In LZ mode the main code
// has 298 symbols: 256 literals, 256 "repeat the last match", 257-260 "a match
// at one of the last four distances" (its length from a 28-symbol code),
// 261-268 two-byte matches at short distances, 269 "new tables follow" and
// 270-297 match lengths, each followed by a distance from a 48-symbol code.
// In multimedia mode there is one 257-symbol code per channel (up to four):
// 256 means "new tables follow", other symbols are the error of an adaptive
// linear predictor of each channel's next byte.
//
// RAR 1.5: no transmitted tables. Several fixed code shapes are chosen by
// running averages, and symbols are mapped to values through move-towards-
// front lists that adapt as they are used. Flag bytes, themselves coded
// adaptively, say whether the next item is a literal or a match.
#include "resources/RarUnpack.h"

#include "resources/RarFormat.h"

#include <cstdlib>
#include <cstring>

namespace rar {

namespace {

// RAR 2.0 table sizes.
constexpr int NC20 = 298; // main code
constexpr int DC20 = 48;  // distances
constexpr int RC20 = 28;  // lengths after a repeated distance
constexpr int BC20 = 19;  // the code of the code lengths
constexpr int MC20 = 257; // one multimedia channel

// A canonical Huffman code: codes are numbered in order of length, and of
// symbol within a length, and read most significant bit first. decodeLen[n]
// is the first 16-bit left-aligned value beyond the codes of length n.
struct HuffmanTable {
  static constexpr int MaxSymbols = MC20 + 41; // the largest table (NC20 = 298)
  static constexpr int QuickBits = 10;

  uint32_t decodeLen[16] = {};
  uint32_t decodePos[16] = {};
  uint16_t decodeNum[MaxSymbols] = {};
  uint32_t maxNum = 0;
  uint16_t quickSymbol[1 << QuickBits] = {};
  uint8_t quickLength[1 << QuickBits] = {}; // 0: not decidable from the prefix

  void Make(const uint8_t* lengths, int size) {
    uint32_t lenCount[16] = {};
    for (int i = 0; i < size; ++i)
      lenCount[lengths[i] & 0xf]++;
    lenCount[0] = 0;
    uint64_t n = 0;
    decodeLen[0] = decodePos[0] = 0;
    for (int i = 1; i < 16; ++i) {
      n = 2 * (n + lenCount[i]);
      uint64_t m = n << (15 - i);
      decodeLen[i] = m > 0xffff ? 0xffff : uint32_t(m);
      decodePos[i] = decodePos[i - 1] + lenCount[i - 1];
    }
    uint32_t next[16];
    std::memcpy(next, decodePos, sizeof next);
    std::memset(decodeNum, 0, sizeof decodeNum);
    for (int i = 0; i < size; ++i) {
      int len = lengths[i] & 0xf;
      if (len)
        decodeNum[next[len]++] = uint16_t(i);
    }
    maxNum = uint32_t(size);
    for (uint32_t prefix = 0; prefix < (1u << QuickBits); ++prefix) {
      uint32_t lowLength, highLength;
      uint32_t lowSymbol = Lookup(prefix << (16 - QuickBits), lowLength);
      uint32_t highSymbol = Lookup((prefix << (16 - QuickBits)) | 0x3e, highLength);
      if (lowLength == highLength && lowSymbol == highSymbol && lowLength <= QuickBits) {
        quickSymbol[prefix] = uint16_t(lowSymbol);
        quickLength[prefix] = uint8_t(lowLength);
      } else {
        quickLength[prefix] = 0;
      }
    }
  }

  // The symbol of the code that begins the 16-bit value (its lowest bit is
  // never looked at), and the code's length. Values beyond every code give
  // the first symbol, as do lengths that no symbol has.
  uint32_t Lookup(uint32_t bitField, uint32_t& length) const {
    bitField &= 0xfffe;
    uint32_t bits = 15;
    for (uint32_t i = 1; i < 15; ++i) {
      if (bitField < decodeLen[i]) {
        bits = i;
        break;
      }
    }
    length = bits;
    uint32_t n = decodePos[bits] + ((bitField - decodeLen[bits - 1]) >> (16 - bits));
    if (n >= maxNum)
      n = 0;
    return decodeNum[n];
  }
};

// The bits of one member's packed bytes, taken from the most significant end
// of each byte. Reads past the end see zero bits; Overrun tells when a decoder
// has gone beyond them.
struct BitReader {
  const uint8_t* in = nullptr;
  size_t size = 0;
  size_t addr = 0;  // the byte of the next bit
  uint32_t bit = 0; // the next bit within it, from the top

  void Start(const uint8_t* bytes, size_t count) {
    in = bytes;
    size = count;
    addr = 0;
    bit = 0;
  }
  // The next 16 bits, not consumed.
  uint32_t Peek() const {
    uint32_t b;
    if (addr + 3 <= size) {
      b = (uint32_t(in[addr]) << 16) | (uint32_t(in[addr + 1]) << 8) | in[addr + 2];
    } else {
      b = 0;
      for (size_t i = 0; i < 3; ++i)
        b = (b << 8) | (addr + i < size ? in[addr + i] : 0u);
    }
    return (b >> (8 - bit)) & 0xffff;
  }
  void Skip(uint32_t n) {
    n += bit;
    addr += n >> 3;
    bit = n & 7;
  }
  // The next `count` bits (0 to 16) as a number, consumed.
  uint32_t Take(uint32_t count) {
    if (count == 0)
      return 0;
    uint32_t v = Peek() >> (16 - count);
    Skip(count);
    return v;
  }
  // True once more bits were taken than the member holds (corrupt data); a
  // little slack covers nothing real but keeps the test cheap.
  bool Overrun() const { return addr > size + 4; }

  uint32_t Decode(const HuffmanTable& t) {
    uint32_t bitField = Peek();
    uint32_t prefix = bitField >> (16 - HuffmanTable::QuickBits);
    if (t.quickLength[prefix]) {
      Skip(t.quickLength[prefix]);
      return t.quickSymbol[prefix];
    }
    uint32_t length;
    uint32_t symbol = t.Lookup(bitField, length);
    Skip(length);
    return symbol;
  }
};

// The sliding window both methods decode into, which solid members share,
// and the member being unpacked: its bytes are copied out of the window (and
// counted into its CRC-32) in steps, so a member nobody keeps needs no buffer
// of its own.
struct Window {
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  // Allocated zeroed on first use (calloc: untouched pages cost nothing).
  std::unique_ptr<uint8_t[], Free> bytes;
  bool fresh = false; // still as calloc left it
  uint32_t size = Unpacker::MaxWindowSize;
  uint32_t mask = Unpacker::MaxWindowSize - 1;
  uint32_t ptr = 0; // where the next byte goes

  // The member being unpacked.
  uint8_t* out = nullptr; // may be null: the bytes only pass through
  size_t outSize = 0;
  size_t produced = 0; // bytes made so far (a match may run past outSize)
  size_t drained = 0;  // of those, copied out and counted into crc
  uint32_t drainFrom = 0;
  uint32_t crc = 0;

  void Clear() {
    if (!fresh)
      std::memset(bytes.get(), 0, size);
    fresh = false;
    ptr = 0;
  }
  void StartMember(uint8_t* destination, size_t count) {
    out = destination;
    outSize = count;
    produced = drained = 0;
    drainFrom = ptr;
    crc = 0;
  }
  bool Wanted() const { return produced < outSize; }

  void Put(uint8_t b) {
    bytes[ptr] = b;
    ptr = (ptr + 1) & mask;
    ++produced;
  }
  // `length` bytes from `distance` back, byte by byte as the format means it:
  // a match longer than its distance repeats what it has just made.
  void Copy(uint32_t distance, uint32_t length) {
    uint32_t from = (ptr - distance) & mask;
    const uint32_t gap = (ptr - from) & mask;
    if (gap != 0 && from + length <= size && ptr + length <= size) {
      // Neither end wraps round the window: whole runs at once.
      uint8_t* to = bytes.get() + ptr;
      const uint8_t* source = bytes.get() + from;
      if (gap >= length)
        std::memmove(to, source, length);
      else if (gap == 1)
        std::memset(to, *source, length);
      else
        for (uint32_t done = 0; done < length; done += gap)
          std::memcpy(to + done, source + done, length - done < gap ? length - done : gap);
      ptr = (ptr + length) & mask;
      produced += length;
      return;
    }
    while (length--) {
      Put(bytes[from]);
      from = (from + 1) & mask;
    }
  }

  // Copies out what was made since the last drain (up to outSize). Called
  // before the window could come round to bytes not yet drained: each step
  // of a decoder makes at most a few hundred bytes, far less than half the
  // smallest window.
  void DrainIfDue() {
    if (produced - drained >= size / 2)
      Drain();
  }
  void Drain() {
    size_t end = produced < outSize ? produced : outSize;
    while (drained < end) {
      size_t run = end - drained;
      if (run > size - drainFrom)
        run = size - drainFrom;
      const uint8_t* from = bytes.get() + drainFrom;
      if (out)
        std::memcpy(out + drained, from, run);
      crc = Crc32(from, run, crc);
      drained += run;
      drainFrom = uint32_t((drainFrom + run) & mask);
    }
  }
};

// The last four match distances and the last match, which both methods
// repeat on request.
struct MatchHistory {
  uint32_t dist[4] = {};
  uint32_t distPtr = 0;
  uint32_t lastDist = 0;
  uint32_t lastLength = 0;

  // RAR 2.0 lets the position run on.
  void Push20(uint32_t distance) { dist[distPtr++ & 3] = distance; }
  // RAR 1.5 wraps it at once; a solid chain of either kind may find any
  // value there, so both read it masked.
  void Push15(uint32_t distance) {
    dist[distPtr & 3] = distance;
    distPtr = (distPtr + 1) & 3;
  }
};

// The RAR 2.0 Huffman tables, and the code lengths of the last table header,
// to which the next one may give changes.
struct Tables20 {
  HuffmanTable ld, dd, rd, bd;
  HuffmanTable md[4];
  uint8_t oldTable[MC20 * 4] = {};
  bool audioBlock = false;
  bool tablesRead = false; // a solid member with none before reads its own
  int channels = 1;

  void Reset() {
    audioBlock = false;
    tablesRead = false;
    channels = 1;
    std::memset(oldTable, 0, sizeof oldTable);
    ld = HuffmanTable();
    dd = HuffmanTable();
    rd = HuffmanTable();
    for (HuffmanTable& t : md)
      t = HuffmanTable();
  }
};

// The adaptive linear predictor of one multimedia channel: the next byte is
// guessed from the last one and the last four deltas (and the other
// channel's last delta), each with a weight that moves every 32 bytes
// towards whichever input would have guessed best.
struct AudioPredictor {
  static constexpr int Inputs = 5; // four deltas of this channel, one of the other
  int weights[Inputs] = {};
  int deltas[4] = {};
  int lastDelta = 0;
  uint32_t dif[1 + 2 * Inputs] = {}; // errors without, and with each input subtracted, added
  uint32_t byteCount = 0;
  int lastChar = 0;

  // The byte that `delta` (the coded error) stands for; channelDelta is the
  // last delta of any channel, updated here.
  uint8_t Decode(int delta, int& channelDelta) {
    byteCount++;
    deltas[3] = deltas[2];
    deltas[2] = deltas[1];
    deltas[1] = lastDelta - deltas[0];
    deltas[0] = lastDelta;
    const int inputs[Inputs] = {deltas[0], deltas[1], deltas[2], deltas[3], channelDelta};
    int predicted = 8 * lastChar;
    for (int i = 0; i < Inputs; ++i)
      predicted += weights[i] * inputs[i];
    predicted = (predicted >> 3) & 0xff;
    int ch = (predicted - delta) & 0xff;
    int d = int(int8_t(uint8_t(delta))) << 3;
    dif[0] += std::abs(d);
    for (int i = 0; i < Inputs; ++i) {
      dif[1 + 2 * i] += std::abs(d - inputs[i]);
      dif[2 + 2 * i] += std::abs(d + inputs[i]);
    }
    channelDelta = lastDelta = int(int8_t(uint8_t((ch - lastChar) & 0xff)));
    lastChar = ch;
    if ((byteCount & 0x1f) == 0)
      Adapt();
    return uint8_t(ch);
  }

  // The smallest error wins: with an input subtracted its weight goes down,
  // with it added up, within -17 to 16.
  void Adapt() {
    uint32_t minDif = dif[0], numMinDif = 0;
    dif[0] = 0;
    for (uint32_t i = 1; i < 1 + 2 * Inputs; ++i) {
      if (dif[i] < minDif) {
        minDif = dif[i];
        numMinDif = i;
      }
      dif[i] = 0;
    }
    if (numMinDif == 0)
      return;
    int& k = weights[(numMinDif - 1) / 2];
    if (numMinDif % 2 == 1) {
      if (k >= -16)
        k--;
    } else if (k < 16) {
      k++;
    }
  }
};

// The multimedia mode of RAR 2.0: up to four interleaved channels.
struct Audio20 {
  AudioPredictor channel[4];
  int current = 0;
  int channelDelta = 0;

  void Reset() { *this = Audio20(); }
};

// The adaptive state of RAR 1.5: the move-towards-front lists of literals
// (chSet), short distances (chSetA), long distance high bytes (chSetB) and
// flag bytes (chSetC) with their place counters, the running averages that
// choose among the fixed codes, and the flag byte being used up.
struct State15 {
  uint16_t chSet[256] = {}, chSetA[256] = {}, chSetB[256] = {}, chSetC[256] = {};
  uint8_t nToPl[256] = {}, nToPlB[256] = {}, nToPlC[256] = {};
  uint32_t avrPlc = 0, avrPlcB = 0, avrLn1 = 0, avrLn2 = 0, avrLn3 = 0;
  uint32_t numHuf = 0, buf60 = 0, maxDist3 = 0, nhfb = 0, nlzb = 0;
  uint32_t flagBuf = 0;
  int flagsCnt = 0;
  bool stMode = false;
  int lCount = 0;

  // A member that starts afresh.
  void Reset() {
    avrPlcB = avrLn1 = avrLn2 = avrLn3 = numHuf = buf60 = 0;
    avrPlc = 0x3500;
    maxDist3 = 0x2001;
    nhfb = nlzb = 0x80;
    InitHuff();
  }
  // Every member, solid or not.
  void StartMember() {
    flagsCnt = 0;
    flagBuf = 0;
    stMode = false;
    lCount = 0;
  }

  static void CorrHuff(uint16_t* charSet, uint8_t* numToPlace) {
    for (int i = 7; i >= 0; --i)
      for (int j = 0; j < 32; ++j, ++charSet)
        *charSet = uint16_t((*charSet & ~0xff) | i);
    std::memset(numToPlace, 0, 256);
    for (int i = 6; i >= 0; --i)
      numToPlace[i] = uint8_t((7 - i) * 32);
  }

  void InitHuff() {
    for (uint32_t i = 0; i < 256; ++i) {
      chSet[i] = chSetB[i] = uint16_t(i << 8);
      chSetA[i] = uint16_t(i);
      chSetC[i] = uint16_t(((~i + 1) & 0xff) << 8);
    }
    std::memset(nToPl, 0, sizeof nToPl);
    std::memset(nToPlB, 0, sizeof nToPlB);
    std::memset(nToPlC, 0, sizeof nToPlC);
    CorrHuff(chSetB, nToPlB);
  }
};

} // namespace

// The decoder: its parts, and the two methods' decoding steps.
struct Unpacker::State {
  BitReader input;
  Window window;
  MatchHistory history;
  Tables20 tables20;
  Audio20 audio;
  State15 s15;

  // Far matches are longer than their code says: one more from 0x2000, two
  // from 0x40000, and for repeated distances one more already from 0x101.
  static uint32_t LongDistanceBonus(uint32_t distance, bool repeated) {
    return (repeated && distance >= 0x101) + (distance >= 0x2000) + (distance >= 0x40000);
  }

  void ResetCommon() {
    window.Clear();
    history = MatchHistory();
  }

  // --- RAR 2.0 ------------------------------------------------------------

  bool ReadTables20() {
    Tables20& t = tables20;
    uint8_t bitLength[BC20];
    uint8_t table[MC20 * 4];
    uint32_t bitField = input.Peek();
    t.audioBlock = (bitField & 0x8000) != 0;
    if (!(bitField & 0x4000))
      std::memset(t.oldTable, 0, sizeof t.oldTable);
    input.Skip(2);
    int tableSize;
    if (t.audioBlock) {
      t.channels = int((bitField >> 12) & 3) + 1;
      if (audio.current >= t.channels)
        audio.current = 0;
      input.Skip(2);
      tableSize = MC20 * t.channels;
    } else {
      tableSize = NC20 + DC20 + RC20;
    }
    for (int i = 0; i < BC20; ++i) {
      bitLength[i] = uint8_t(input.Peek() >> 12);
      input.Skip(4);
    }
    t.bd.Make(bitLength, BC20);
    std::memcpy(table, t.oldTable, sizeof table);
    for (int i = 0; i < tableSize;) {
      if (input.Overrun())
        return false;
      uint32_t number = input.Decode(t.bd);
      if (number < 16) {
        table[i] = uint8_t((number + t.oldTable[i]) & 0xf);
        ++i;
      } else if (number == 16) {
        uint32_t n = (input.Peek() >> 14) + 3;
        input.Skip(2);
        if (i == 0)
          return false;
        while (n-- > 0 && i < tableSize) {
          table[i] = table[i - 1];
          ++i;
        }
      } else {
        uint32_t n;
        if (number == 17) {
          n = (input.Peek() >> 13) + 3;
          input.Skip(3);
        } else {
          n = (input.Peek() >> 9) + 11;
          input.Skip(7);
        }
        while (n-- > 0 && i < tableSize)
          table[i++] = 0;
      }
    }
    if (input.Overrun())
      return false;
    if (t.audioBlock) {
      for (int c = 0; c < t.channels; ++c)
        t.md[c].Make(table + c * MC20, MC20);
    } else {
      t.ld.Make(table, NC20);
      t.dd.Make(table + NC20, DC20);
      t.rd.Make(table + NC20 + DC20, RC20);
    }
    std::memcpy(t.oldTable, table, sizeof t.oldTable);
    t.tablesRead = true;
    return true;
  }

  void CopyString20(uint32_t length, uint32_t distance) {
    history.Push20(distance);
    history.lastDist = distance;
    history.lastLength = length;
    window.Copy(distance, length);
  }

  bool Unpack20(bool solid) {
    Tables20& t = tables20;
    if (!solid) {
      ResetCommon();
      t.Reset();
      audio.Reset();
    }
    if (window.outSize == 0) {
      // An empty member may come with no packed bytes at all; any tables it
      // does carry serve the solid members after it.
      if (!t.tablesRead && input.size > 0)
        ReadTables20();
      return true;
    }
    if (!t.tablesRead && !ReadTables20())
      return false;
    while (window.Wanted()) {
      if (input.Overrun())
        return false;
      window.DrainIfDue();
      if (t.audioBlock) {
        uint32_t number = input.Decode(t.md[audio.current]);
        if (number == 256) {
          if (!ReadTables20())
            return false;
          continue;
        }
        window.Put(audio.channel[audio.current].Decode(int(number), audio.channelDelta));
        if (++audio.current == t.channels)
          audio.current = 0;
        continue;
      }
      uint32_t number = input.Decode(t.ld);
      if (number < 256) {
        window.Put(uint8_t(number));
        continue;
      }
      if (number > 269) {
        number -= 270;
        uint32_t length = LDecode[number] + 3;
        length += input.Take(LBits[number]);
        uint32_t distNumber = input.Decode(t.dd);
        if (distNumber >= uint32_t(DC20))
          return false;
        uint32_t distance = DDecode[distNumber] + 1;
        distance += input.Take(DBits[distNumber]);
        length += LongDistanceBonus(distance, false);
        CopyString20(length, distance);
        continue;
      }
      if (number == 269) {
        if (!ReadTables20())
          return false;
        continue;
      }
      if (number == 256) {
        CopyString20(history.lastLength, history.lastDist);
        continue;
      }
      if (number < 261) {
        uint32_t distance = history.dist[(history.distPtr - (number - 256)) & 3];
        uint32_t lengthNumber = input.Decode(t.rd);
        if (lengthNumber >= uint32_t(RC20))
          return false;
        uint32_t length = LDecode[lengthNumber] + 2;
        length += input.Take(LBits[lengthNumber]);
        length += LongDistanceBonus(distance, true);
        CopyString20(length, distance);
        continue;
      }
      // 261 - 268: two bytes at a short distance.
      number -= 261;
      uint32_t distance = SDDecode[number] + 1;
      distance += input.Take(SDBits[number]);
      CopyString20(2, distance);
    }
    if (input.Overrun())
      return false;
    // The stream of a solid member may end with the tables of the next one.
    if (input.size >= input.addr + 5) {
      if (t.audioBlock) {
        if (input.Decode(t.md[audio.current]) == 256)
          ReadTables20();
      } else if (input.Decode(t.ld) == 269) {
        ReadTables20();
      }
    }
    return true;
  }

  // --- RAR 1.5 ------------------------------------------------------------

  // A fixed code: decTab[i] is the first left-aligned value whose code is
  // one bit longer than startPos + i; posTab[n] the first value coded with n
  // bits. Values run up to 256.
  uint32_t DecodeNum(uint32_t num, uint32_t startPos, const uint32_t* decTab,
                     const uint32_t* posTab) {
    num &= 0xfff0;
    uint32_t i = 0;
    while (decTab[i] <= num) {
      ++startPos;
      ++i;
    }
    input.Skip(startPos);
    return ((num - (i ? decTab[i - 1] : 0)) >> (16 - startPos)) + posTab[startPos];
  }

  void GetFlagsBuf();
  void ShortLz();
  void LongLz();
  void HuffDecode();
  bool Unpack15(bool solid);
};

namespace {

const uint32_t DecL1[] = {0x8000, 0xa000, 0xc000, 0xd000, 0xe000, 0xea00,
                          0xee00, 0xf000, 0xf200, 0xf200, 0xffff};
const uint32_t PosL1[] = {0, 0, 0, 2, 3, 5, 7, 11, 16, 20, 24, 32, 32};
constexpr uint32_t StartL1 = 2;

const uint32_t DecL2[] = {0xa000, 0xc000, 0xd000, 0xe000, 0xea00,
                          0xee00, 0xf000, 0xf200, 0xf240, 0xffff};
const uint32_t PosL2[] = {0, 0, 0, 0, 5, 7, 9, 13, 18, 22, 26, 34, 36};
constexpr uint32_t StartL2 = 3;

const uint32_t DecHf0[] = {0x8000, 0xc000, 0xe000, 0xf200, 0xf200, 0xf200, 0xf200, 0xf200, 0xffff};
const uint32_t PosHf0[] = {0, 0, 0, 0, 0, 8, 16, 24, 33, 33, 33, 33, 33};
constexpr uint32_t StartHf0 = 4;

const uint32_t DecHf1[] = {0x2000, 0xc000, 0xe000, 0xf000, 0xf200, 0xf200, 0xf7e0, 0xffff};
const uint32_t PosHf1[] = {0, 0, 0, 0, 0, 0, 4, 44, 60, 76, 80, 80, 127};
constexpr uint32_t StartHf1 = 5;

const uint32_t DecHf2[] = {0x1000, 0x2400, 0x8000, 0xc000, 0xfa00, 0xffff, 0xffff, 0xffff};
const uint32_t PosHf2[] = {0, 0, 0, 0, 0, 0, 2, 7, 53, 117, 233, 0, 0};
constexpr uint32_t StartHf2 = 5;

const uint32_t DecHf3[] = {0x0800, 0x2400, 0xee00, 0xfe80, 0xffff, 0xffff, 0xffff};
const uint32_t PosHf3[] = {0, 0, 0, 0, 0, 0, 0, 2, 16, 218, 251, 0, 0};
constexpr uint32_t StartHf3 = 6;

const uint32_t DecHf4[] = {0xff00, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff};
const uint32_t PosHf4[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0};
constexpr uint32_t StartHf4 = 8;

const uint32_t ShortLen1[] = {1, 3, 4, 4, 5, 6, 7, 8, 8, 4, 4, 5, 6, 6, 4, 0};
const uint32_t ShortXor1[] = {0,    0xa0, 0xd0, 0xe0, 0xf0, 0xf8, 0xfc, 0xfe,
                              0xff, 0xc0, 0x80, 0x90, 0x98, 0x9c, 0xb0, 0};
const uint32_t ShortLen2[] = {2, 3, 3, 3, 4, 4, 5, 6, 6, 4, 4, 5, 6, 6, 4, 0};
const uint32_t ShortXor2[] = {0,    0x40, 0x60, 0xa0, 0xd0, 0xe0, 0xf0, 0xf8,
                              0xfc, 0xc0, 0x80, 0x90, 0x98, 0x9c, 0xb0, 0};

} // namespace

void Unpacker::State::GetFlagsBuf() {
  uint32_t flagsPlace = DecodeNum(input.Peek(), StartHf2, DecHf2, PosHf2);
  if (flagsPlace >= 256)
    return; // only corrupt data reaches the 257th value
  for (;;) {
    uint32_t flags = s15.chSetC[flagsPlace];
    s15.flagBuf = flags >> 8;
    uint32_t newFlagsPlace = s15.nToPlC[flags++ & 0xff]++;
    if ((flags & 0xff) != 0) {
      s15.chSetC[flagsPlace] = s15.chSetC[newFlagsPlace];
      s15.chSetC[newFlagsPlace] = uint16_t(flags);
      return;
    }
    State15::CorrHuff(s15.chSetC, s15.nToPlC);
  }
}

void Unpacker::State::ShortLz() {
  s15.numHuf = 0;
  uint32_t bitField = input.Peek();
  if (s15.lCount == 2) {
    input.Skip(1);
    if (bitField >= 0x8000) {
      window.Copy(history.lastDist, history.lastLength);
      return;
    }
    bitField <<= 1;
    s15.lCount = 0;
  }
  bitField >>= 8;

  uint32_t length;
  if (s15.avrLn1 < 37) {
    for (length = 0; length < 15; ++length) {
      uint32_t bits = length == 1 ? s15.buf60 + 3 : ShortLen1[length];
      if (((bitField ^ ShortXor1[length]) & ~(0xffu >> bits) & 0xff) == 0)
        break;
    }
    input.Skip(length == 1 ? s15.buf60 + 3 : ShortLen1[length]);
  } else {
    for (length = 0; length < 15; ++length) {
      uint32_t bits = length == 3 ? s15.buf60 + 3 : ShortLen2[length];
      if (((bitField ^ ShortXor2[length]) & ~(0xffu >> bits) & 0xff) == 0)
        break;
    }
    input.Skip(length == 3 ? s15.buf60 + 3 : ShortLen2[length]);
  }

  if (length >= 9) {
    if (length == 9) {
      s15.lCount++;
      window.Copy(history.lastDist, history.lastLength);
      return;
    }
    if (length == 14) {
      s15.lCount = 0;
      length = DecodeNum(input.Peek(), StartL2, DecL2, PosL2) + 5;
      uint32_t distance = (input.Peek() >> 1) | 0x8000;
      input.Skip(15);
      history.lastLength = length;
      history.lastDist = distance;
      window.Copy(distance, length);
      return;
    }
    s15.lCount = 0;
    uint32_t saveLength = length;
    uint32_t distance = history.dist[(history.distPtr - (length - 9)) & 3];
    length = DecodeNum(input.Peek(), StartL1, DecL1, PosL1) + 2;
    if (length == 0x101 && saveLength == 10) {
      s15.buf60 ^= 1;
      return;
    }
    if (distance > 256)
      length++;
    if (distance >= s15.maxDist3)
      length++;
    history.Push15(distance);
    history.lastLength = length;
    history.lastDist = distance;
    window.Copy(distance, length);
    return;
  }

  s15.lCount = 0;
  s15.avrLn1 += length;
  s15.avrLn1 -= s15.avrLn1 >> 4;

  int distancePlace = int(DecodeNum(input.Peek(), StartHf2, DecHf2, PosHf2) & 0xff);
  uint32_t distance = s15.chSetA[distancePlace];
  if (--distancePlace != -1) {
    uint32_t lastDistance = s15.chSetA[distancePlace];
    s15.chSetA[distancePlace + 1] = uint16_t(lastDistance);
    s15.chSetA[distancePlace] = uint16_t(distance);
  }
  length += 2;
  history.Push15(++distance);
  history.lastLength = length;
  history.lastDist = distance;
  window.Copy(distance, length);
}

void Unpacker::State::LongLz() {
  s15.numHuf = 0;
  s15.nlzb += 16;
  if (s15.nlzb > 0xff) {
    s15.nlzb = 0x90;
    s15.nhfb >>= 1;
  }
  uint32_t oldAvr2 = s15.avrLn2;

  uint32_t length;
  uint32_t bitField = input.Peek();
  if (s15.avrLn2 >= 122) {
    length = DecodeNum(bitField, StartL2, DecL2, PosL2);
  } else if (s15.avrLn2 >= 64) {
    length = DecodeNum(bitField, StartL1, DecL1, PosL1);
  } else if (bitField < 0x100) {
    length = bitField;
    input.Skip(16);
  } else {
    for (length = 0; ((bitField << length) & 0x8000) == 0; ++length) {
    }
    input.Skip(length + 1);
  }
  s15.avrLn2 += length;
  s15.avrLn2 -= s15.avrLn2 >> 5;

  bitField = input.Peek();
  uint32_t distancePlace;
  if (s15.avrPlcB > 0x28ff)
    distancePlace = DecodeNum(bitField, StartHf2, DecHf2, PosHf2);
  else if (s15.avrPlcB > 0x6ff)
    distancePlace = DecodeNum(bitField, StartHf1, DecHf1, PosHf1);
  else
    distancePlace = DecodeNum(bitField, StartHf0, DecHf0, PosHf0);
  s15.avrPlcB += distancePlace;
  s15.avrPlcB -= s15.avrPlcB >> 8;

  uint32_t distance, newDistancePlace;
  for (;;) {
    distance = s15.chSetB[distancePlace & 0xff];
    newDistancePlace = s15.nToPlB[distance++ & 0xff]++;
    if (!(distance & 0xff))
      State15::CorrHuff(s15.chSetB, s15.nToPlB);
    else
      break;
  }
  s15.chSetB[distancePlace & 0xff] = s15.chSetB[newDistancePlace];
  s15.chSetB[newDistancePlace] = uint16_t(distance);

  distance = ((distance & 0xff00) | (input.Peek() >> 8)) >> 1;
  input.Skip(7);

  uint32_t oldAvr3 = s15.avrLn3;
  if (length != 1 && length != 4) {
    if (length == 0 && distance <= s15.maxDist3) {
      s15.avrLn3++;
      s15.avrLn3 -= s15.avrLn3 >> 8;
    } else if (s15.avrLn3 > 0) {
      s15.avrLn3--;
    }
  }
  length += 3;
  if (distance >= s15.maxDist3)
    length++;
  if (distance <= 256)
    length += 8;
  if (oldAvr3 > 0xb0 || (s15.avrPlc >= 0x2a00 && oldAvr2 < 0x40))
    s15.maxDist3 = 0x7f00;
  else
    s15.maxDist3 = 0x2001;
  history.Push15(distance);
  history.lastLength = length;
  history.lastDist = distance;
  window.Copy(distance, length);
}

void Unpacker::State::HuffDecode() {
  uint32_t bitField = input.Peek();
  int bytePlace;
  if (s15.avrPlc > 0x75ff)
    bytePlace = int(DecodeNum(bitField, StartHf4, DecHf4, PosHf4));
  else if (s15.avrPlc > 0x5dff)
    bytePlace = int(DecodeNum(bitField, StartHf3, DecHf3, PosHf3));
  else if (s15.avrPlc > 0x35ff)
    bytePlace = int(DecodeNum(bitField, StartHf2, DecHf2, PosHf2));
  else if (s15.avrPlc > 0x0dff)
    bytePlace = int(DecodeNum(bitField, StartHf1, DecHf1, PosHf1));
  else
    bytePlace = int(DecodeNum(bitField, StartHf0, DecHf0, PosHf0));
  bytePlace &= 0xff;

  if (s15.stMode) {
    if (bytePlace == 0 && bitField > 0xfff)
      bytePlace = 0x100;
    if (--bytePlace == -1) {
      bitField = input.Peek();
      input.Skip(1);
      if (bitField & 0x8000) {
        s15.numHuf = 0;
        s15.stMode = false;
        return;
      }
      uint32_t length = (bitField & 0x4000) ? 4 : 3;
      input.Skip(1);
      uint32_t distance = DecodeNum(input.Peek(), StartHf2, DecHf2, PosHf2);
      distance = (distance << 5) | (input.Peek() >> 11);
      input.Skip(5);
      window.Copy(distance, length);
      return;
    }
  } else if (s15.numHuf++ >= 16 && s15.flagsCnt == 0) {
    s15.stMode = true;
  }
  s15.avrPlc += uint32_t(bytePlace);
  s15.avrPlc -= s15.avrPlc >> 8;
  s15.nhfb += 16;
  if (s15.nhfb > 0xff) {
    s15.nhfb = 0x90;
    s15.nlzb >>= 1;
  }

  window.Put(uint8_t(s15.chSet[bytePlace] >> 8));

  uint32_t curByte, newBytePlace;
  for (;;) {
    curByte = s15.chSet[bytePlace];
    newBytePlace = s15.nToPl[curByte++ & 0xff]++;
    if ((curByte & 0xff) > 0xa1)
      State15::CorrHuff(s15.chSet, s15.nToPl);
    else
      break;
  }
  s15.chSet[bytePlace] = s15.chSet[newBytePlace];
  s15.chSet[newBytePlace] = uint16_t(curByte);
}

bool Unpacker::State::Unpack15(bool solid) {
  if (!solid) {
    ResetCommon();
    s15.Reset();
  }
  s15.StartMember();

  if (window.Wanted()) {
    GetFlagsBuf();
    s15.flagsCnt = 8;
  }
  while (window.Wanted()) {
    if (input.Overrun())
      return false;
    window.DrainIfDue();
    if (s15.stMode) {
      HuffDecode();
      continue;
    }
    if (--s15.flagsCnt < 0) {
      GetFlagsBuf();
      s15.flagsCnt = 7;
    }
    if (s15.flagBuf & 0x80) {
      s15.flagBuf <<= 1;
      if (s15.nlzb > s15.nhfb)
        LongLz();
      else
        HuffDecode();
    } else {
      s15.flagBuf <<= 1;
      if (--s15.flagsCnt < 0) {
        GetFlagsBuf();
        s15.flagsCnt = 7;
      }
      if (s15.flagBuf & 0x80) {
        s15.flagBuf <<= 1;
        if (s15.nlzb > s15.nhfb)
          HuffDecode();
        else
          LongLz();
      } else {
        s15.flagBuf <<= 1;
        ShortLz();
      }
    }
  }
  return !input.Overrun();
}

Unpacker::Unpacker(uint32_t windowSize) : state(new State) {
  uint32_t size = 0x10000;
  while (size < windowSize && size < MaxWindowSize)
    size <<= 1;
  state->window.size = size;
  state->window.mask = size - 1;
}

uint32_t Unpacker::WindowFor(uint64_t unpackedSize) {
  // A match may run a few hundred bytes past the member's end.
  uint64_t size = 0x10000;
  while (size < unpackedSize + 0x1000 && size < MaxWindowSize)
    size <<= 1;
  return uint32_t(size);
}
Unpacker::~Unpacker() = default;

bool Unpacker::Supports(int unpackVersion) {
  return unpackVersion == 15 || unpackVersion == 20 || unpackVersion == 26;
}

uint64_t Unpacker::MaxOutput(uint64_t packedSize) { return (packedSize + 16) * 8 * MaxBytesPerBit; }

bool Unpacker::Unpack(int unpackVersion, const uint8_t* packed, size_t packedSize, bool solid,
                      uint8_t* out, size_t unpackedSize, uint32_t* crc) {
  if (!Supports(unpackVersion))
    return false;
  State& s = *state;
  if (!s.window.bytes) {
    s.window.bytes.reset(static_cast<uint8_t*>(std::calloc(s.window.size, 1)));
    if (!s.window.bytes)
      return false;
    s.window.fresh = true;
    solid = false;
  }
  s.input.Start(packed, packedSize);
  s.window.StartMember(out, unpackedSize);
  bool ok = unpackVersion == 15 ? s.Unpack15(solid) : s.Unpack20(solid);
  ok = ok && s.window.produced >= unpackedSize;
  if (ok)
    s.window.Drain();
  if (crc)
    *crc = s.window.crc;
  s.input.Start(nullptr, 0);
  s.window.out = nullptr;
  return ok;
}

} // namespace rar
