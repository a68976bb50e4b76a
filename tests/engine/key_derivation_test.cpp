// Key derivation against the published vectors, against OpenSSL over many lengths, and on the edge cases
// the callers rely on (limits of pass phrase and SSID, WEP generators, hex helpers).
#include "KeyDerivation.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/md5.h>
#include <openssl/sha.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Lower-case, two digits per byte, high nibble first, the form the published vectors are written
// in.
std::string Hex(const BYTE* bytes, size_t count) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

// One-shot digest through the engine's own SHA-1, not OpenSSL.
std::string Sha1Hex(const Bytes& data) {
  Sha1Context context;
  Sha1Init(&context);
  Sha1Update(&context, data.data(), UINT(data.size()));
  BYTE digest[SHA1_DIGEST_SIZE];
  Sha1Final(&context, digest);
  return Hex(digest, sizeof digest);
}

std::string Md5Hex(const Bytes& data) {
  CMd5 md5;
  Md5Context context;
  md5.Init(&context);
  md5.Update(&context, data.data(), UINT(data.size()));
  BYTE digest[MD5_DIGEST_SIZE];
  md5.Final(&context, digest);
  return Hex(digest, sizeof digest);
}

// HmacSha1 takes the data before the key, and the helper keeps that order.
std::string HmacHex(const Bytes& data, const Bytes& key) {
  BYTE digest[SHA1_DIGEST_SIZE];
  HmacSha1(data.data(), UINT(data.size()), key.data(), UINT(key.size()), digest);
  return Hex(digest, sizeof digest);
}

// Keeps the low byte of each generator output; the fixed seed of each test makes every failing
// length repeatable.
Bytes RandomBytes(std::mt19937& random, size_t count) {
  Bytes bytes(count);
  for (BYTE& value : bytes) value = BYTE(random());
  return bytes;
}

// Lengths around every place where padding or block handling changes.
const size_t kLengths[] = {0, 1, 3, 19, 20, 21, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 200, 1000, 4097};

// ---- SHA-1 ----

TEST(Sha1, PublishedVectors) {
  struct Case {
    std::string message;
    size_t repeat;
    const char* digest;
  } cases[] = {
      {"", 1, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", 1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"a", 1000000, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {"0123456701234567012345670123456701234567012345670123456701234567", 10,
       "dea356a2cddd90c7a7ecedc5ebb563934f460452"},
  };
  for (const Case& c : cases) {
    std::string message;
    // The million-'a' and 640-byte cases are built by repeating the message, so they run through
    // many blocks.
    for (size_t i = 0; i < c.repeat; ++i) message += c.message;
    EXPECT_EQ(Sha1Hex(ToBytes(message)), c.digest) << c.message << " x" << c.repeat;
  }
}

TEST(Sha1, MatchesOpenSslForAnyLengthAndAnySplit) {
  std::mt19937 random(1);
  for (size_t length : kLengths) {
    const Bytes data = RandomBytes(random, length);
    BYTE expected[SHA1_DIGEST_SIZE];
    SHA1(data.data(), data.size(), expected);
    EXPECT_EQ(Sha1Hex(data), Hex(expected, sizeof expected)) << "length " << length;

    // Byte-wise, in random pieces: the block fast path must leave the schedule as byte-wise shifting does.
    Sha1Context context;
    Sha1Init(&context);
    for (size_t position = 0; position < length;) {
      // Pieces of 0 to 69 bytes: zero-length updates occur, and pieces cross block boundaries at
      // varying offsets.
      const size_t piece = std::min<size_t>(length - position, random() % 70);
      Sha1Update(&context, data.data() + position, UINT(piece));
      position += piece;
    }
    BYTE digest[SHA1_DIGEST_SIZE];
    Sha1Final(&context, digest);
    EXPECT_EQ(Hex(digest, sizeof digest), Hex(expected, sizeof expected)) << "split, length " << length;
  }
}

TEST(Sha1, ContextKeepsPositionAndBitCountAndFinalStartsAgain) {
  Sha1Context context;
  Sha1Init(&context);
  // 130 bytes fill two 64-byte blocks and leave 2 buffered, hence ByteIndex 2 and 1040 bits
  // counted.
  const Bytes data(130, 'x');
  Sha1Update(&context, data.data(), UINT(data.size()));
  EXPECT_EQ(context.ByteIndex, 2u);
  EXPECT_EQ(context.BitCountLow, 130u * 8);
  EXPECT_EQ(context.BitCountHigh, 0u);

  BYTE digest[SHA1_DIGEST_SIZE];
  Sha1Final(&context, digest);
  Sha1Final(&context, digest);  // the context was initialised again: this is the digest of nothing
  EXPECT_EQ(Hex(digest, sizeof digest), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(Sha1, BitCountCarriesIntoTheHighWord) {
  Sha1Context context;
  Sha1Init(&context);
  // Adding the 8 bits of one byte to 0xFFFFFFF8 wraps the low word to 0 and carries 1 into the
  // high word.
  context.BitCountLow = 0xFFFFFFF8u;
  const BYTE one = 'a';
  Sha1Update(&context, &one, 1);
  EXPECT_EQ(context.BitCountHigh, 1u);
  EXPECT_EQ(context.BitCountLow, 0u);
}

TEST(Sha1, TransformLeavesThePreparedBlockInPlace) {
  Sha1Context context;
  Sha1Init(&context);
  // Distinct words stand in for a loaded block; the transform must not overwrite the first 16
  // schedule words.
  for (int i = 0; i < 16; ++i) context.Schedule[i] = DWORD(i * 0x01010101u);
  DWORD before[16];
  std::memcpy(before, context.Schedule, sizeof before);
  Sha1Transform(&context);
  EXPECT_EQ(std::memcmp(before, context.Schedule, sizeof before), 0);
}

// ---- MD5 ----

TEST(Md5, PublishedVectors) {
  struct Case {
    const char* message;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) EXPECT_EQ(Md5Hex(ToBytes(c.message)), c.digest) << c.message;
}

TEST(Md5, MatchesOpenSslForAnyLengthAndAnySplit) {
  std::mt19937 random(2);
  CMd5 md5;
  for (size_t length : kLengths) {
    const Bytes data = RandomBytes(random, length);
    BYTE expected[MD5_DIGEST_SIZE];
    unsigned int expectedLength = 0;
    // OpenSSL's MD5 through EVP_Digest is the reference.
    EVP_Digest(data.data(), data.size(), expected, &expectedLength, EVP_md5(), nullptr);
    EXPECT_EQ(Md5Hex(data), Hex(expected, sizeof expected)) << "length " << length;

    Md5Context context;
    md5.Init(&context);
    for (size_t position = 0; position < length;) {
      const size_t piece = std::min<size_t>(length - position, random() % 70);
      md5.Update(&context, data.data() + position, UINT(piece));
      position += piece;
    }
    BYTE digest[MD5_DIGEST_SIZE];
    md5.Final(&context, digest);
    EXPECT_EQ(Hex(digest, sizeof digest), Hex(expected, sizeof expected)) << "split, length " << length;
  }
}

TEST(Md5, FinalClearsTheContext) {
  CMd5 md5;
  Md5Context context;
  md5.Init(&context);
  md5.Update(&context, reinterpret_cast<const BYTE*>("secret"), 6);
  BYTE digest[MD5_DIGEST_SIZE];
  md5.Final(&context, digest);
  const Md5Context zero = {};
  // Final must leave the whole context zero, including the bytes of "secret" that were still
  // buffered.
  EXPECT_EQ(std::memcmp(&context, &zero, sizeof context), 0);
}

// ---- HMAC-SHA1 ----

TEST(HmacSha1, Rfc2202Vectors) {
  Bytes key4;
  // RFC 2202 test case 4 uses the key bytes 1 to 25.
  for (BYTE i = 1; i <= 25; ++i) key4.push_back(i);
  struct Case {
    Bytes key;
    Bytes data;
    const char* mac;
  } cases[] = {
      {Bytes(20, 0x0b), ToBytes("Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00"},
      {ToBytes("Jefe"), ToBytes("what do ya want for nothing?"), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {Bytes(20, 0xaa), Bytes(50, 0xdd), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {key4, Bytes(50, 0xcd), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
      {Bytes(20, 0x0c), ToBytes("Test With Truncation"), "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
      {Bytes(80, 0xaa), ToBytes("Test Using Larger Than Block-Size Key - Hash Key First"),
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {Bytes(80, 0xaa), ToBytes("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
       "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
  };
  // The key is printed on failure because it tells the cases apart.
  for (const Case& c : cases) EXPECT_EQ(HmacHex(c.data, c.key), c.mac) << Hex(c.key.data(), c.key.size());
}

TEST(HmacSha1, MatchesOpenSslForAnyKeyAndDataLength) {
  std::mt19937 random(3);
  // Key lengths around the 64-byte block: keys longer than 64 are hashed first, shorter ones
  // padded, and 0 is an empty key.
  const size_t keyLengths[] = {0, 1, 20, 55, 56, 63, 64, 65, 100, 200};
  for (size_t keyLength : keyLengths) {
    for (size_t dataLength : kLengths) {
      const Bytes key = RandomBytes(random, keyLength);
      const Bytes data = RandomBytes(random, dataLength);
      BYTE expected[SHA1_DIGEST_SIZE];
      unsigned int expectedLength = 0;
      const BYTE none = 0;  // OpenSSL refuses a null key even of length 0
      // OpenSSL's one-shot HMAC is the reference; a null result would mean OpenSSL itself refused
      // the call.
      ASSERT_NE(HMAC(EVP_sha1(), key.empty() ? &none : key.data(), int(key.size()), data.empty() ? &none : data.data(),
                     data.size(), expected, &expectedLength),
                nullptr);
      EXPECT_EQ(HmacHex(data, key), Hex(expected, sizeof expected)) << "key " << keyLength << " data " << dataLength;
    }
  }
}

// ---- PBKDF2 and the WPA pre-shared key ----

std::string PskHex(const std::string& passphrase, const std::string& ssid) {
  // The output holds WPA_PSK_OUTPUT_SIZE bytes, two 20-byte SHA-1 blocks, but only the first
  // WPA_PSK_LENGTH form the key: the published vectors are 64 hex digits, 32 bytes.
  BYTE output[WPA_PSK_OUTPUT_SIZE];
  EXPECT_TRUE(PassphraseToPsk(passphrase.c_str(), reinterpret_cast<const BYTE*>(ssid.data()), int(ssid.size()), output));
  return Hex(output, WPA_PSK_LENGTH);
}

std::string OpenSslPbkdf2Hex(const Bytes& password, const Bytes& salt, int iterations, size_t length) {
  // OpenSSL's PBKDF2 with HMAC-SHA1 is the reference; it returns 1 on success.
  std::vector<unsigned char> output(length);
  EXPECT_EQ(PKCS5_PBKDF2_HMAC_SHA1(reinterpret_cast<const char*>(password.data()), int(password.size()), salt.data(),
                                   int(salt.size()), iterations, int(length), output.data()),
            1);
  return Hex(output.data(), output.size());
}

TEST(Pbkdf2, Rfc6070Vectors) {
  struct Case {
    const char* password;
    std::string salt;
    int iterations;
    const char* key;  // 20 bytes from block 1, or 25 bytes reaching into block 2
  } cases[] = {
      {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
      {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
      {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
       "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
  };
  for (const Case& c : cases) {
    BYTE blocks[2 * SHA1_DIGEST_SIZE];
    const BYTE* salt = reinterpret_cast<const BYTE*>(c.salt.data());
    // Pbkdf2Block computes the one block named by its index, so the 25-byte key of the last case
    // takes 20 bytes from block 1 and 5 from block 2.
    Pbkdf2Block(c.password, salt, int(c.salt.size()), c.iterations, 1, blocks);
    Pbkdf2Block(c.password, salt, int(c.salt.size()), c.iterations, 2, blocks + SHA1_DIGEST_SIZE);
    const std::string expected = c.key;
    // Only as many bytes as the expected text holds are compared: 20 or 25.
    EXPECT_EQ(Hex(blocks, expected.size() / 2), expected) << c.password << " " << c.iterations;
  }
}

TEST(Pbkdf2, IterationCountBelowOneCountsAsOneAndBadSsidGivesZeros) {
  BYTE once[SHA1_DIGEST_SIZE];
  BYTE none[SHA1_DIGEST_SIZE];
  const BYTE* salt = reinterpret_cast<const BYTE*>("salt");
  Pbkdf2Block("password", salt, 4, 1, 1, once);
  // An iteration count of 0 must give the same block as 1.
  Pbkdf2Block("password", salt, 4, 0, 1, none);
  EXPECT_EQ(Hex(none, sizeof none), Hex(once, sizeof once));

  BYTE block[SHA1_DIGEST_SIZE];
  std::memset(block, 0xAB, sizeof block);
  // A negative salt length, or a null salt with a length, must overwrite the 0xAB marker with
  // zeros rather than leave it.
  Pbkdf2Block("password", salt, -1, 1, 1, block);
  EXPECT_EQ(Hex(block, sizeof block), std::string(40, '0'));
  std::memset(block, 0xAB, sizeof block);
  Pbkdf2Block("password", nullptr, 4, 1, 1, block);
  EXPECT_EQ(Hex(block, sizeof block), std::string(40, '0'));
}

TEST(PassphraseToPsk, Ieee80211iVectors) {
  EXPECT_EQ(PskHex("password", "IEEE"), "f4283b8e6940bc1d97d04814799eeff98ed1b904ac01079fbff2591de6862e91");
  EXPECT_EQ(PskHex("ThisIsAPassword", "ThisIsASSID"), "0dc6e368c20ad8b091d39484626366da2481302443ee8419b473201c1b64a0b6");
  // The third vector puts the SSID at its 32-byte limit with a 32-character phrase.
  EXPECT_EQ(PskHex(std::string(32, 'a'), std::string(32, 'Z')),
            "becb93866bb8c3832cb777c2f559807c8c59afcb6eae734885001300a981cc62");
}

TEST(PassphraseToPsk, MatchesOpenSslOnAllFortyBytes) {
  // Random phrases of every length class (printable and non-ASCII bytes) and SSIDs of any byte, 0 to 32 long.
  std::mt19937 random(4);
  // Phrase lengths include 0, which is accepted, and 63, the longest accepted.
  const size_t phraseLengths[] = {0, 1, 8, 20, 55, 56, 63};
  const int ssidLengths[] = {0, 1, 7, 27, 28, 32};
  for (size_t phraseLength : phraseLengths) {
    for (int ssidLength : ssidLengths) {
      Bytes phrase = RandomBytes(random, phraseLength);
      for (BYTE& value : phrase)
        if (value == 0) value = 0xC3;
      const Bytes ssid = RandomBytes(random, size_t(ssidLength));
      const std::string text(phrase.begin(), phrase.end());
      BYTE output[WPA_PSK_OUTPUT_SIZE];
      ASSERT_TRUE(PassphraseToPsk(text.c_str(), ssid.data(), ssidLength, output));
      // All 40 output bytes must match OpenSSL's 4096-iteration PBKDF2 with the SSID as salt, not
      // only the 32 of the key.
      EXPECT_EQ(Hex(output, sizeof output), OpenSslPbkdf2Hex(phrase, ssid, 4096, WPA_PSK_OUTPUT_SIZE))
          << "phrase " << phraseLength << " ssid " << ssidLength;
    }
  }
}

TEST(PassphraseToPsk, RefusesOutOfRangeInputAndLeavesTheOutputUntouched) {
  const std::string ssid32(32, 'S');
  const BYTE* ssid = reinterpret_cast<const BYTE*>(ssid32.data());
  char unterminated[64];
  std::memset(unterminated, 'p', sizeof unterminated);  // no NUL anywhere: must not be read past its end
  // Boundaries: 63 characters are accepted and 64 refused, an SSID of 32 accepted and 33 refused,
  // and a null SSID only with length 0.
  struct Case {
    const char* what;
    const char* phrase;
    const BYTE* ssid;
    int ssidLength;
    BOOL accepted;
  } cases[] = {
      {"63 characters", "ppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp", ssid, 8, TRUE},
      {"64 characters", "pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp", ssid, 8, FALSE},
      {"unterminated", unterminated, ssid, 8, FALSE},
      {"SSID of 32", "passphrase", ssid, 32, TRUE},
      {"SSID of 33", "passphrase", ssid, 33, FALSE},
      {"negative SSID length", "passphrase", ssid, -1, FALSE},
      {"empty SSID", "passphrase", ssid, 0, TRUE},
      {"no SSID, length 0", "passphrase", nullptr, 0, TRUE},
      {"no SSID, length 4", "passphrase", nullptr, 4, FALSE},
      {"no pass phrase", nullptr, ssid, 8, FALSE},
  };
  for (const Case& c : cases) {
    BYTE output[WPA_PSK_OUTPUT_SIZE];
    std::memset(output, 0xEE, sizeof output);
    EXPECT_EQ(PassphraseToPsk(c.phrase, c.ssid, c.ssidLength, output), c.accepted) << c.what;
    if (!c.accepted) {
      // The 0xEE marker shows that a refused call wrote nothing: 80 'e' digits are the untouched
      // 40 bytes.
      EXPECT_EQ(Hex(output, sizeof output), std::string(80, 'e')) << c.what;
    }
  }
}

TEST(PassphraseToPsk, EmptySsidSaltsWithTheBlockIndexOnly) {
  BYTE output[WPA_PSK_OUTPUT_SIZE];
  // With no SSID the salt is only the 4-byte block index, the same as OpenSSL with an empty salt.
  ASSERT_TRUE(PassphraseToPsk("passphrase", nullptr, 0, output));
  EXPECT_EQ(Hex(output, sizeof output), OpenSslPbkdf2Hex(ToBytes("passphrase"), {}, 4096, WPA_PSK_OUTPUT_SIZE));
}

// ---- WEP keys ----

// The 64-bit generator written out once more, apart from the engine's code: fold the phrase into the seed
// byte by byte, then step the linear congruential generator twenty times.
std::vector<std::string> Reference40BitKeys(const std::string& phrase) {
  // Character i is XORed into seed byte i mod 4: in "abcdE", 'a' and 'E' both land in seed byte 0.
  unsigned char seed[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < phrase.size(); ++i) seed[i % 4] ^= static_cast<unsigned char>(phrase[i]);
  // The four seed bytes form a little-endian 32-bit start value.
  uint64_t x = seed[0] | (uint64_t(seed[1]) << 8) | (uint64_t(seed[2]) << 16) | (uint64_t(seed[3]) << 24);
  std::vector<std::string> keys;
  char text[3];
  // Four keys of five bytes take twenty steps in all, the state carrying over from one key to the
  // next.
  for (int k = 0; k < 4; ++k) {
    std::string key;
    for (int j = 0; j < 5; ++j) {
      x = (x * 0x343FD + 0x269EC3) % 4294967296ull;
      // Each key byte is bits 16 to 23 of the new state, written as two upper-case hex digits.
      snprintf(text, sizeof text, "%02X", unsigned(x >> 16) & 0xFF);
      key += text;
    }
    keys.push_back(key);
  }
  return keys;
}

std::string OpenSslRepeatedMd5Hex(const std::string& phrase, int keyLength) {
  unsigned char repeated[64];
  // The phrase is repeated to exactly 64 bytes ("abc" gives 21 copies and one more 'a'), so it
  // must not be empty; the first keyLength digest bytes are then written as upper-case hex.
  for (size_t i = 0; i < 64; ++i) repeated[i] = static_cast<unsigned char>(phrase[i % phrase.size()]);
  unsigned char digest[16];
  unsigned int length = 0;
  EVP_Digest(repeated, sizeof repeated, digest, &length, EVP_md5(), nullptr);
  std::string text;
  char pair[3];
  for (int i = 0; i < keyLength; ++i) {
    snprintf(pair, sizeof pair, "%02X", digest[i]);
    text += pair;
  }
  return text;
}

// Phrases cover one character, spaces, multi-byte UTF-8 and high bytes, exactly 64 characters and
// more than 64.
const std::string kPhrases[] = {"a", "abc", "secret", "MyWepPassphrase", " spaced out ", "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5",
                                "\xFF\x80\x7F", std::string(64, 'k'), std::string(100, 'z') + "tail"};

TEST(CWepKeyGenerator, FortyBitKeysMatchAnIndependentDerivation) {
  CWepKeyGenerator generator;
  for (const std::string& phrase : kPhrases) {
    std::string keys[4];
    generator.Generate(keys, phrase, WEP_KEY_40_LENGTH);
    const std::vector<std::string> expected = Reference40BitKeys(phrase);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(keys[k], expected[size_t(k)]) << phrase << " key " << k + 1;
  }
}

TEST(CWepKeyGenerator, FortyBitKeysDependOnTheSeedOnly) {
  CWepKeyGenerator generator;
  std::string keys[4];
  std::string swapped[4];
  generator.Generate(keys, "abcdEfghX", WEP_KEY_40_LENGTH);
  generator.Generate(swapped, "bacdEfghX", WEP_KEY_40_LENGTH);  // neighbours exchanged: another seed
  EXPECT_NE(swapped[0], keys[0]);
  generator.Generate(swapped, "EbcdafghX", WEP_KEY_40_LENGTH);  // positions 0 and 4 exchanged
  // Exchanging positions 0 and 4 keeps both characters XORed into seed byte 0, so all four keys
  // stay the same.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(swapped[k], keys[k]);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(keys[k].size(), 10u);
    EXPECT_EQ(keys[k].find_first_not_of("0123456789ABCDEF"), std::string::npos) << keys[k];
    // The four keys of one phrase must all differ.
    for (int other = k + 1; other < 4; ++other) EXPECT_NE(keys[k], keys[other]);
  }
}

TEST(CWepKeyGenerator, Md5KeysMatchOpenSslOfTheRepeatedPhrase) {
  CWepKeyGenerator generator;
  const int lengths[] = {WEP_KEY_104_LENGTH, 1, 4, 6, 16};
  for (const std::string& phrase : kPhrases) {
    for (int length : lengths) {
      std::string keys[4];
      generator.Generate(keys, phrase, length);
      const std::string expected = OpenSslRepeatedMd5Hex(phrase, length);
      // The MD5 way gives the same key in all four slots.
      for (int k = 0; k < 4; ++k) EXPECT_EQ(keys[k], expected) << phrase << " length " << length << " key " << k + 1;
    }
  }
}

TEST(CWepKeyGenerator, Md5KeysUseOnlyTheFirst64Characters) {
  CWepKeyGenerator generator;
  const std::string phrase64 = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_";
  std::string keys[4];
  std::string longer[4];
  generator.Generate(keys, phrase64, WEP_KEY_104_LENGTH);
  generator.Generate(longer, phrase64 + "more text", WEP_KEY_104_LENGTH);
  // 13 bytes as 26 hex digits.
  EXPECT_EQ(keys[0].size(), 26u);
  // Characters past the 64th never reach the digest, since the repeat stops at 64 bytes.
  EXPECT_EQ(longer[0], keys[0]);
}

TEST(CWepKeyGenerator, EmptyPhraseOrUnusableLengthChangesNothing) {
  CWepKeyGenerator generator;
  const struct {
    std::string phrase;
    int length;
  } cases[] = {{"", WEP_KEY_40_LENGTH}, {"", WEP_KEY_104_LENGTH}, {"phrase", 0}, {"phrase", -3}, {"phrase", 17}};
  for (const auto& c : cases) {
    std::string keys[4] = {"one", "two", "three", "four"};
    generator.Generate(keys, c.phrase, c.length);
    EXPECT_EQ(keys[0], "one");
    EXPECT_EQ(keys[1], "two");
    EXPECT_EQ(keys[2], "three");
    EXPECT_EQ(keys[3], "four") << "length " << c.length;
  }
}

TEST(CWepKeyGenerator, PreviousKeyTextIsReplacedNotAppended) {
  CWepKeyGenerator generator;
  std::string keys[4] = {"old", "old", "old", "old"};
  generator.Generate(keys, "phrase", WEP_KEY_40_LENGTH);
  // Key text is replaced: going from 40-bit to 104-bit leaves every key at 26 digits, not 10 plus
  // 26.
  for (const std::string& key : keys) EXPECT_EQ(key.size(), 10u);
  generator.Generate(keys, "phrase", WEP_KEY_104_LENGTH);
  for (const std::string& key : keys) EXPECT_EQ(key.size(), 26u);
}

// ---- Hexadecimal text ----

TEST(HexDigitValue, EveryCharacter) {
  // Every char value, negative ones included since char may be signed; anything that is not a hex
  // digit must give 0xFF.
  for (int c = -128; c < 128; ++c) {
    const char digit = char(c);
    BYTE expected = 0xFF;
    if (c >= '0' && c <= '9') expected = BYTE(c - '0');
    if (c >= 'a' && c <= 'f') expected = BYTE(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') expected = BYTE(c - 'A' + 10);
    EXPECT_EQ(HexDigitValue(digit), expected) << c;
  }
}

TEST(HexToBytes, Cases) {
  struct Case {
    const char* text;
    int count;
    const char* bytes;  // as lower-case hex of what is written; the buffer beyond stays 0xEE
  } cases[] = {
      {"00ff7F80", 4, "00ff7f80"},
      {"AbCdEf", 3, "abcdef"},
      {"0123456789abcdef", 2, "0123"},      // only count bytes are read
      {"G1", 1, "f1"},                      // (0xFF x 16 + 1) mod 256: not validated
      {"1G", 1, "0f"},                      // (1 x 16 + 0xFF) mod 256
      {"ABC", 2, "abc0"},                   // odd length: the missing digit counts as 0
      {"AB", 3, "ab0000"},                  // short text: never read past the NUL
      {"", 2, "0000"},
      {"ABCD", 0, ""},
      {"ABCD", -1, ""},
  };
  for (const Case& c : cases) {
    BYTE output[8];
    std::memset(output, 0xEE, sizeof output);
    HexToBytes(c.text, output, c.count);
    // The expected text is the written bytes followed by 'e' digits for the untouched 0xEE bytes,
    // 16 digits for the 8-byte buffer.
    const std::string expected = std::string(c.bytes) + std::string(16 - std::strlen(c.bytes), 'e');
    EXPECT_EQ(Hex(output, sizeof output), expected) << '"' << c.text << "\" " << c.count;
  }
  BYTE output[2] = {0xEE, 0xEE};
  // A null text writes zeros for all count bytes.
  HexToBytes(nullptr, output, 2);
  EXPECT_EQ(Hex(output, 2), "0000");
}

TEST(HexPairToByte, NonDigitsCountAsZero) {
  struct Case {
    const char* pair;
    BYTE value;
  } cases[] = {{"1G", 0x10}, {"G1", 0x01}, {"ff", 0xFF}, {"A0", 0xA0}, {"zz", 0x00}, {"7", 0x70}};
  for (const Case& c : cases) EXPECT_EQ(HexPairToByte(c.pair), c.value) << c.pair;
  const char lone[1] = {'\0'};  // one character only: the second must not be read
  EXPECT_EQ(HexPairToByte(lone), 0);
}

}  // namespace
