#include "KeyDerivation.h"

#include <cstring>
#include <string>

namespace {

// ---- SHA-1 ----

constexpr DWORD kSha1Initial[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};

inline DWORD Rol(DWORD value, int bits) { return (value << bits) | (value >> (32 - bits)); }

inline DWORD LoadBigEndian(const BYTE* p) {
  return (DWORD(p[0]) << 24) | (DWORD(p[1]) << 16) | (DWORD(p[2]) << 8) | DWORD(p[3]);
}

inline void StoreBigEndian(BYTE* p, DWORD value) {
  p[0] = BYTE(value >> 24);
  p[1] = BYTE(value >> 16);
  p[2] = BYTE(value >> 8);
  p[3] = BYTE(value);
}

inline void StoreLittleEndian(BYTE* p, DWORD value) {
  p[0] = BYTE(value);
  p[1] = BYTE(value >> 8);
  p[2] = BYTE(value >> 16);
  p[3] = BYTE(value >> 24);
}

inline DWORD LoadLittleEndian(const BYTE* p) {
  return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
}

struct Choose {
  static constexpr DWORD K = 0x5A827999u;
  static DWORD F(DWORD b, DWORD c, DWORD d) { return d ^ (b & (c ^ d)); }
};
struct Parity1 {
  static constexpr DWORD K = 0x6ED9EBA1u;
  static DWORD F(DWORD b, DWORD c, DWORD d) { return b ^ c ^ d; }
};
struct Majority {
  static constexpr DWORD K = 0x8F1BBCDCu;
  static DWORD F(DWORD b, DWORD c, DWORD d) { return (b & c) | (d & (b | c)); }
};
struct Parity2 {
  static constexpr DWORD K = 0xCA62C1D6u;
  static DWORD F(DWORD b, DWORD c, DWORD d) { return b ^ c ^ d; }
};

// Word i of the message schedule, kept in a rolling window of 16 words (W[i] for i >= 16 is derived from
// the four words 3, 8, 14 and 16 places back, rotated by one bit).
inline DWORD ScheduleWord(DWORD (&w)[16], int i) {
  if (i < 16) return w[i];
  DWORD next = Rol(w[(i + 13) & 15] ^ w[(i + 8) & 15] ^ w[(i + 2) & 15] ^ w[i & 15], 1);
  w[i & 15] = next;
  return next;
}

// Twenty rounds of one kind, five at a time so that the working variables rotate by renaming.
template <class Round>
inline void TwentyRounds(DWORD (&w)[16], int first, DWORD& a, DWORD& b, DWORD& c, DWORD& d, DWORD& e) {
#pragma GCC unroll 4
  for (int i = first; i < first + 20; i += 5) {
    e += Rol(a, 5) + Round::F(b, c, d) + Round::K + ScheduleWord(w, i);
    b = Rol(b, 30);
    d += Rol(e, 5) + Round::F(a, b, c) + Round::K + ScheduleWord(w, i + 1);
    a = Rol(a, 30);
    c += Rol(d, 5) + Round::F(e, a, b) + Round::K + ScheduleWord(w, i + 2);
    e = Rol(e, 30);
    b += Rol(c, 5) + Round::F(d, e, a) + Round::K + ScheduleWord(w, i + 3);
    d = Rol(d, 30);
    a += Rol(b, 5) + Round::F(c, d, e) + Round::K + ScheduleWord(w, i + 4);
    c = Rol(c, 30);
  }
}

void CompressBlock(DWORD (&state)[5], const DWORD* block) {
  DWORD w[16];
  std::memcpy(w, block, sizeof w);
  DWORD a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  TwentyRounds<Choose>(w, 0, a, b, c, d, e);
  TwentyRounds<Parity1>(w, 20, a, b, c, d, e);
  TwentyRounds<Majority>(w, 40, a, b, c, d, e);
  TwentyRounds<Parity2>(w, 60, a, b, c, d, e);
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

void AddBits(Sha1Context* context, UINT byteCount) {
  const DWORD64 bits = (DWORD64(context->BitCountHigh) << 32 | context->BitCountLow) + DWORD64(byteCount) * 8;
  context->BitCountHigh = DWORD(bits >> 32);
  context->BitCountLow = DWORD(bits);
}

void ShiftInByte(Sha1Context* context, BYTE value) {
  DWORD& word = context->Schedule[context->ByteIndex / 4];
  word = (word << 8) | value;
  if (++context->ByteIndex == SHA1_BLOCK_SIZE) {
    Sha1Transform(context);
    context->ByteIndex = 0;
  }
}

// ---- HMAC-SHA1 with its pads hashed once ----

// The chaining values after the inner and the outer pad of one key. Every HMAC with that key starts from
// them, so a PBKDF2 run hashes each pad once instead of 8192 times.
struct HmacSha1Key {
  DWORD Inner[5];
  DWORD Outer[5];
};

void PadState(const BYTE (&key)[SHA1_BLOCK_SIZE], BYTE pad, DWORD (&state)[5]) {
  Sha1Context context;
  Sha1Init(&context);
  for (int i = 0; i < 16; ++i) {
    BYTE word[4];
    for (int j = 0; j < 4; ++j) word[j] = key[4 * i + j] ^ pad;
    context.Schedule[i] = LoadBigEndian(word);
  }
  Sha1Transform(&context);
  std::memcpy(state, context.State, sizeof state);
}

HmacSha1Key PrepareHmacKey(const BYTE* key, UINT keyLength) {
  BYTE block[SHA1_BLOCK_SIZE] = {};
  if (keyLength > SHA1_BLOCK_SIZE) {
    Sha1Context context;
    Sha1Init(&context);
    Sha1Update(&context, key, keyLength);
    Sha1Final(&context, block);
  } else if (keyLength > 0) {
    std::memcpy(block, key, keyLength);
  }
  HmacSha1Key prepared;
  PadState(block, 0x36, prepared.Inner);
  PadState(block, 0x5C, prepared.Outer);
  return prepared;
}

// A context positioned just after one pad block.
void ResumeAfterPad(Sha1Context* context, const DWORD (&state)[5]) {
  Sha1Init(context);
  std::memcpy(context->State, state, sizeof state);
  context->BitCountLow = SHA1_BLOCK_SIZE * 8;
}

void HmacWithPreparedKey(const HmacSha1Key& key, const BYTE* data, UINT dataLength, BYTE (&output)[20]) {
  Sha1Context context;
  ResumeAfterPad(&context, key.Inner);
  if (dataLength > 0) Sha1Update(&context, data, dataLength);
  BYTE innerDigest[SHA1_DIGEST_SIZE];
  Sha1Final(&context, innerDigest);
  ResumeAfterPad(&context, key.Outer);
  Sha1Update(&context, innerDigest, sizeof innerDigest);
  Sha1Final(&context, output);
}

// A block that holds a 20-byte message after one pad block: the five message words, the 0x80 marker,
// zeros, and the length (64 + 20 bytes) in bits. Only words 0 to 4 change between uses.
void PrepareDigestBlock(Sha1Context* context) {
  std::memset(context->Schedule, 0, sizeof context->Schedule);
  context->Schedule[5] = 0x80000000u;
  context->Schedule[15] = (SHA1_BLOCK_SIZE + SHA1_DIGEST_SIZE) * 8;
}

// HMAC of a 20-byte message given as five words, result as five words, on prepared blocks.
inline void HmacOfDigest(const HmacSha1Key& key, Sha1Context* inner, Sha1Context* outer, DWORD (&words)[5]) {
  std::memcpy(inner->Schedule, words, sizeof words);
  std::memcpy(inner->State, key.Inner, sizeof key.Inner);
  Sha1Transform(inner);
  std::memcpy(outer->Schedule, inner->State, sizeof inner->State);
  std::memcpy(outer->State, key.Outer, sizeof key.Outer);
  Sha1Transform(outer);
  std::memcpy(words, outer->State, sizeof words);
}

void Pbkdf2WithPreparedKey(const HmacSha1Key& key, const BYTE* salt, int saltLength, int iterations,
                           int blockIndex, BYTE (&output)[20]) {
  // U1 = HMAC(P, S || INT(blockIndex)), through the byte-wise path since the salt has any length.
  Sha1Context context;
  ResumeAfterPad(&context, key.Inner);
  if (saltLength > 0) Sha1Update(&context, salt, UINT(saltLength));
  BYTE index[4];
  StoreBigEndian(index, DWORD(blockIndex));
  Sha1Update(&context, index, sizeof index);
  BYTE innerDigest[SHA1_DIGEST_SIZE];
  Sha1Final(&context, innerDigest);
  ResumeAfterPad(&context, key.Outer);
  Sha1Update(&context, innerDigest, sizeof innerDigest);
  BYTE u[SHA1_DIGEST_SIZE];
  Sha1Final(&context, u);

  DWORD current[5];
  DWORD block[5];
  for (int i = 0; i < 5; ++i) current[i] = block[i] = LoadBigEndian(u + 4 * i);

  Sha1Context inner;
  Sha1Context outer;
  PrepareDigestBlock(&inner);
  PrepareDigestBlock(&outer);
  for (int i = 2; i <= iterations; ++i) {
    HmacOfDigest(key, &inner, &outer, current);
    for (int j = 0; j < 5; ++j) block[j] ^= current[j];
  }
  for (int i = 0; i < 5; ++i) StoreBigEndian(output + 4 * i, block[i]);
}

// ---- MD5 ----

inline DWORD Md5F(DWORD x, DWORD y, DWORD z) { return z ^ (x & (y ^ z)); }
inline DWORD Md5G(DWORD x, DWORD y, DWORD z) { return y ^ (z & (x ^ y)); }
inline DWORD Md5H(DWORD x, DWORD y, DWORD z) { return x ^ y ^ z; }
inline DWORD Md5I(DWORD x, DWORD y, DWORD z) { return y ^ (x | ~z); }

template <DWORD (*F)(DWORD, DWORD, DWORD)>
inline void Md5Step(DWORD& a, DWORD b, DWORD c, DWORD d, DWORD x, int s, DWORD t) {
  a = b + Rol(a + F(b, c, d) + x + t, s);
}

constexpr BYTE kMd5Padding[64] = {0x80};

// ---- WEP ----

std::string HexOf(const BYTE* bytes, int count, const char (&digits)[17]) {
  std::string text;
  if (bytes == nullptr || count <= 0) return text;
  text.reserve(size_t(2 * count));
  for (int i = 0; i < count; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 0x0F];
  }
  return text;
}

std::string UpperHex(const BYTE* bytes, int count) { return HexOf(bytes, count, "0123456789ABCDEF"); }

// The common 64-bit generator: the phrase folded into a 32-bit seed, then a linear congruential sequence
// whose bits 16 to 23 give the 20 key bytes.
void Generate40BitKeys(std::string (&keys)[4], const std::string& passphrase) {
  DWORD seed = 0;
  for (size_t i = 0; i < passphrase.size(); ++i)
    seed ^= DWORD(static_cast<unsigned char>(passphrase[i])) << (8 * (i % 4));
  for (std::string& key : keys) {
    BYTE bytes[WEP_KEY_40_LENGTH];
    for (BYTE& value : bytes) {
      seed = seed * 214013u + 2531011u;
      value = BYTE((seed >> 16) & 0xFF);
    }
    key = UpperHex(bytes, WEP_KEY_40_LENGTH);
  }
}

// The common 128-bit construction: MD5 of the phrase repeated to 64 bytes; one key, given four times.
void GenerateMd5Keys(std::string (&keys)[4], const std::string& passphrase, int keyLength) {
  BYTE repeated[64];
  for (size_t i = 0; i < sizeof repeated; ++i) repeated[i] = BYTE(passphrase[i % passphrase.size()]);
  CMd5 md5;
  Md5Context context;
  BYTE digest[MD5_DIGEST_SIZE];
  md5.Init(&context);
  md5.Update(&context, repeated, sizeof repeated);
  md5.Final(&context, digest);
  keys[0] = UpperHex(digest, keyLength);
  keys[1] = keys[0];
  keys[2] = keys[0];
  keys[3] = keys[0];
}

}  // namespace

// ---- SHA-1 ----

void Sha1Init(Sha1Context* context) {
  std::memcpy(context->State, kSha1Initial, sizeof kSha1Initial);
  std::memset(context->Schedule, 0, sizeof context->Schedule);
  context->ByteIndex = 0;
  context->BitCountHigh = 0;
  context->BitCountLow = 0;
}

void Sha1Transform(Sha1Context* context) { CompressBlock(context->State, context->Schedule); }

void Sha1Update(Sha1Context* context, const BYTE* data, UINT length) {
  if (data == nullptr || length == 0) return;
  AddBits(context, length);
  UINT position = 0;
  // Bytes up to the next block boundary go in one at a time ...
  while (position < length && context->ByteIndex != 0) ShiftInByte(context, data[position++]);
  // ... whole blocks are loaded a word at a time, which leaves the same words as shifting byte by byte ...
  while (length - position >= SHA1_BLOCK_SIZE) {
    for (int i = 0; i < 16; ++i) context->Schedule[i] = LoadBigEndian(data + position + 4 * i);
    Sha1Transform(context);
    position += SHA1_BLOCK_SIZE;
  }
  // ... and the tail waits in the schedule for the next call or the padding.
  while (position < length) ShiftInByte(context, data[position++]);
}

void Sha1Final(Sha1Context* context, BYTE digest[SHA1_DIGEST_SIZE]) {
  const DWORD high = context->BitCountHigh;
  const DWORD low = context->BitCountLow;
  ShiftInByte(context, 0x80);
  while (context->ByteIndex != 56) ShiftInByte(context, 0x00);
  BYTE count[8];
  StoreBigEndian(count, high);
  StoreBigEndian(count + 4, low);
  for (BYTE value : count) ShiftInByte(context, value);
  for (int i = 0; i < 5; ++i) StoreBigEndian(digest + 4 * i, context->State[i]);
  Sha1Init(context);
}

// ---- MD5 ----

CMd5::~CMd5() = default;

void CMd5::Init(Md5Context* context) {
  context->Count[0] = 0;
  context->Count[1] = 0;
  context->State[0] = 0x67452301u;
  context->State[1] = 0xEFCDAB89u;
  context->State[2] = 0x98BADCFEu;
  context->State[3] = 0x10325476u;
  std::memset(context->Buffer, 0, sizeof context->Buffer);
}

void CMd5::Update(Md5Context* context, const BYTE* data, UINT length) {
  if (data == nullptr || length == 0) return;
  UINT used = (context->Count[0] >> 3) & 0x3F;
  const DWORD64 bits = (DWORD64(context->Count[1]) << 32 | context->Count[0]) + DWORD64(length) * 8;
  context->Count[0] = DWORD(bits);
  context->Count[1] = DWORD(bits >> 32);

  UINT position = 0;
  if (used > 0) {
    const UINT room = 64 - used;
    if (length < room) {
      std::memcpy(context->Buffer + used, data, length);
      return;
    }
    std::memcpy(context->Buffer + used, data, room);
    Transform(context->State, context->Buffer);
    position = room;
  }
  for (; length - position >= 64; position += 64) Transform(context->State, data + position);
  std::memcpy(context->Buffer, data + position, length - position);
}

void CMd5::Final(Md5Context* context, BYTE digest[MD5_DIGEST_SIZE]) {
  BYTE count[8];
  StoreLittleEndian(count, context->Count[0]);
  StoreLittleEndian(count + 4, context->Count[1]);
  const UINT used = (context->Count[0] >> 3) & 0x3F;
  const UINT padLength = used < 56 ? 56 - used : 120 - used;
  Update(context, kMd5Padding, padLength);
  Update(context, count, sizeof count);
  for (int i = 0; i < 4; ++i) StoreLittleEndian(digest + 4 * i, context->State[i]);
  std::memset(context, 0, sizeof *context);
}

void CMd5::Transform(DWORD state[4], const BYTE block[64]) {
  DWORD x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLittleEndian(block + 4 * i);
  DWORD a = state[0], b = state[1], c = state[2], d = state[3];

  Md5Step<Md5F>(a, b, c, d, x[0], 7, 0xD76AA478u);
  Md5Step<Md5F>(d, a, b, c, x[1], 12, 0xE8C7B756u);
  Md5Step<Md5F>(c, d, a, b, x[2], 17, 0x242070DBu);
  Md5Step<Md5F>(b, c, d, a, x[3], 22, 0xC1BDCEEEu);
  Md5Step<Md5F>(a, b, c, d, x[4], 7, 0xF57C0FAFu);
  Md5Step<Md5F>(d, a, b, c, x[5], 12, 0x4787C62Au);
  Md5Step<Md5F>(c, d, a, b, x[6], 17, 0xA8304613u);
  Md5Step<Md5F>(b, c, d, a, x[7], 22, 0xFD469501u);
  Md5Step<Md5F>(a, b, c, d, x[8], 7, 0x698098D8u);
  Md5Step<Md5F>(d, a, b, c, x[9], 12, 0x8B44F7AFu);
  Md5Step<Md5F>(c, d, a, b, x[10], 17, 0xFFFF5BB1u);
  Md5Step<Md5F>(b, c, d, a, x[11], 22, 0x895CD7BEu);
  Md5Step<Md5F>(a, b, c, d, x[12], 7, 0x6B901122u);
  Md5Step<Md5F>(d, a, b, c, x[13], 12, 0xFD987193u);
  Md5Step<Md5F>(c, d, a, b, x[14], 17, 0xA679438Eu);
  Md5Step<Md5F>(b, c, d, a, x[15], 22, 0x49B40821u);

  Md5Step<Md5G>(a, b, c, d, x[1], 5, 0xF61E2562u);
  Md5Step<Md5G>(d, a, b, c, x[6], 9, 0xC040B340u);
  Md5Step<Md5G>(c, d, a, b, x[11], 14, 0x265E5A51u);
  Md5Step<Md5G>(b, c, d, a, x[0], 20, 0xE9B6C7AAu);
  Md5Step<Md5G>(a, b, c, d, x[5], 5, 0xD62F105Du);
  Md5Step<Md5G>(d, a, b, c, x[10], 9, 0x02441453u);
  Md5Step<Md5G>(c, d, a, b, x[15], 14, 0xD8A1E681u);
  Md5Step<Md5G>(b, c, d, a, x[4], 20, 0xE7D3FBC8u);
  Md5Step<Md5G>(a, b, c, d, x[9], 5, 0x21E1CDE6u);
  Md5Step<Md5G>(d, a, b, c, x[14], 9, 0xC33707D6u);
  Md5Step<Md5G>(c, d, a, b, x[3], 14, 0xF4D50D87u);
  Md5Step<Md5G>(b, c, d, a, x[8], 20, 0x455A14EDu);
  Md5Step<Md5G>(a, b, c, d, x[13], 5, 0xA9E3E905u);
  Md5Step<Md5G>(d, a, b, c, x[2], 9, 0xFCEFA3F8u);
  Md5Step<Md5G>(c, d, a, b, x[7], 14, 0x676F02D9u);
  Md5Step<Md5G>(b, c, d, a, x[12], 20, 0x8D2A4C8Au);

  Md5Step<Md5H>(a, b, c, d, x[5], 4, 0xFFFA3942u);
  Md5Step<Md5H>(d, a, b, c, x[8], 11, 0x8771F681u);
  Md5Step<Md5H>(c, d, a, b, x[11], 16, 0x6D9D6122u);
  Md5Step<Md5H>(b, c, d, a, x[14], 23, 0xFDE5380Cu);
  Md5Step<Md5H>(a, b, c, d, x[1], 4, 0xA4BEEA44u);
  Md5Step<Md5H>(d, a, b, c, x[4], 11, 0x4BDECFA9u);
  Md5Step<Md5H>(c, d, a, b, x[7], 16, 0xF6BB4B60u);
  Md5Step<Md5H>(b, c, d, a, x[10], 23, 0xBEBFBC70u);
  Md5Step<Md5H>(a, b, c, d, x[13], 4, 0x289B7EC6u);
  Md5Step<Md5H>(d, a, b, c, x[0], 11, 0xEAA127FAu);
  Md5Step<Md5H>(c, d, a, b, x[3], 16, 0xD4EF3085u);
  Md5Step<Md5H>(b, c, d, a, x[6], 23, 0x04881D05u);
  Md5Step<Md5H>(a, b, c, d, x[9], 4, 0xD9D4D039u);
  Md5Step<Md5H>(d, a, b, c, x[12], 11, 0xE6DB99E5u);
  Md5Step<Md5H>(c, d, a, b, x[15], 16, 0x1FA27CF8u);
  Md5Step<Md5H>(b, c, d, a, x[2], 23, 0xC4AC5665u);

  Md5Step<Md5I>(a, b, c, d, x[0], 6, 0xF4292244u);
  Md5Step<Md5I>(d, a, b, c, x[7], 10, 0x432AFF97u);
  Md5Step<Md5I>(c, d, a, b, x[14], 15, 0xAB9423A7u);
  Md5Step<Md5I>(b, c, d, a, x[5], 21, 0xFC93A039u);
  Md5Step<Md5I>(a, b, c, d, x[12], 6, 0x655B59C3u);
  Md5Step<Md5I>(d, a, b, c, x[3], 10, 0x8F0CCC92u);
  Md5Step<Md5I>(c, d, a, b, x[10], 15, 0xFFEFF47Du);
  Md5Step<Md5I>(b, c, d, a, x[1], 21, 0x85845DD1u);
  Md5Step<Md5I>(a, b, c, d, x[8], 6, 0x6FA87E4Fu);
  Md5Step<Md5I>(d, a, b, c, x[15], 10, 0xFE2CE6E0u);
  Md5Step<Md5I>(c, d, a, b, x[6], 15, 0xA3014314u);
  Md5Step<Md5I>(b, c, d, a, x[13], 21, 0x4E0811A1u);
  Md5Step<Md5I>(a, b, c, d, x[4], 6, 0xF7537E82u);
  Md5Step<Md5I>(d, a, b, c, x[11], 10, 0xBD3AF235u);
  Md5Step<Md5I>(c, d, a, b, x[2], 15, 0x2AD7D2BBu);
  Md5Step<Md5I>(b, c, d, a, x[9], 21, 0xEB86D391u);

  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

// ---- HMAC-SHA1 and PBKDF2 ----

void HmacSha1(const BYTE* data, UINT dataLength, const BYTE* key, UINT keyLength, BYTE output[SHA1_DIGEST_SIZE]) {
  if (key == nullptr) keyLength = 0;
  if (data == nullptr) dataLength = 0;
  BYTE result[SHA1_DIGEST_SIZE];
  HmacWithPreparedKey(PrepareHmacKey(key, keyLength), data, dataLength, result);
  std::memcpy(output, result, sizeof result);
}

void Pbkdf2Block(const char* passphrase, const BYTE* ssid, int ssidLength, int iterations, int blockIndex,
                 BYTE output[SHA1_DIGEST_SIZE]) {
  BYTE result[SHA1_DIGEST_SIZE] = {};
  if (ssidLength >= 0 && (ssid != nullptr || ssidLength == 0)) {
    const UINT passLength = passphrase != nullptr ? UINT(std::strlen(passphrase)) : 0;
    const HmacSha1Key key = PrepareHmacKey(reinterpret_cast<const BYTE*>(passphrase), passLength);
    Pbkdf2WithPreparedKey(key, ssid, ssidLength, iterations, blockIndex, result);
  }
  std::memcpy(output, result, sizeof result);
}

BOOL PassphraseToPsk(const char* passphrase, const BYTE* ssid, int ssidLength, BYTE (&output)[WPA_PSK_OUTPUT_SIZE]) {
  if (passphrase == nullptr) return FALSE;
  // Count at most one character past the limit, so an unterminated phrase is never read beyond that.
  const size_t passLength = strnlen(passphrase, WPA_PASSPHRASE_MAX_LENGTH + 1);
  if (passLength > WPA_PASSPHRASE_MAX_LENGTH) return FALSE;
  if (ssidLength < 0 || ssidLength > WPA_SSID_MAX_LENGTH) return FALSE;
  if (ssid == nullptr && ssidLength > 0) return FALSE;

  const HmacSha1Key key = PrepareHmacKey(reinterpret_cast<const BYTE*>(passphrase), UINT(passLength));
  BYTE first[SHA1_DIGEST_SIZE];
  BYTE second[SHA1_DIGEST_SIZE];
  Pbkdf2WithPreparedKey(key, ssid, ssidLength, 4096, 1, first);
  Pbkdf2WithPreparedKey(key, ssid, ssidLength, 4096, 2, second);
  std::memcpy(output, first, sizeof first);
  std::memcpy(output + SHA1_DIGEST_SIZE, second, sizeof second);
  return TRUE;
}

// ---- Hexadecimal text ----

BYTE HexDigitValue(char digit) {
  if (digit >= '0' && digit <= '9') return BYTE(digit - '0');
  if (digit >= 'A' && digit <= 'F') return BYTE(digit - 'A' + 10);
  if (digit >= 'a' && digit <= 'f') return BYTE(digit - 'a' + 10);
  return 0xFF;
}

BOOL IsHexText(const char* text, size_t length) {
  if (text == nullptr || std::strlen(text) != length) return FALSE;
  for (size_t i = 0; i < length; ++i)
    if (HexDigitValue(text[i]) == 0xFF) return FALSE;
  return TRUE;
}

void HexToBytes(const char* text, BYTE* output, int count) {
  if (output == nullptr || count <= 0) return;
  bool ended = text == nullptr;
  auto nextValue = [&](int position) -> unsigned {
    if (ended || text[position] == '\0') {
      ended = true;
      return 0;
    }
    return HexDigitValue(text[position]);
  };
  for (int i = 0; i < count; ++i) {
    const unsigned high = nextValue(2 * i);
    const unsigned low = nextValue(2 * i + 1);
    output[i] = BYTE((high * 16 + low) & 0xFF);
  }
}

BYTE HexPairToByte(const char* pair) {
  if (pair == nullptr || pair[0] == '\0') return 0;
  auto valueOrZero = [](char digit) -> unsigned {
    const BYTE value = HexDigitValue(digit);
    return value == 0xFF ? 0 : value;
  };
  return BYTE(valueOrZero(pair[0]) * 16 + valueOrZero(pair[1]));
}

std::string BytesToHex(const BYTE* bytes, int count) { return HexOf(bytes, count, "0123456789abcdef"); }

// ---- WEP keys ----

CWepKeyGenerator::~CWepKeyGenerator() = default;

void CWepKeyGenerator::Generate(std::string (&keys)[4], const std::string& passphrase, int keyLength) {
  // The MD5 construction has only 16 bytes to give; other lengths leave the keys as they were.
  if (keyLength <= 0 || keyLength > MD5_DIGEST_SIZE || passphrase.empty()) return;
  if (keyLength == WEP_KEY_40_LENGTH)
    Generate40BitKeys(keys, passphrase);
  else
    GenerateMd5Keys(keys, passphrase, keyLength);
}
