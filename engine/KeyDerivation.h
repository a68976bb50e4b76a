// Key derivation: WPA pre-shared keys from a pass phrase and the SSID, WEP keys from a WEP pass phrase,
// and hexadecimal text to bytes. SHA-1 and MD5 are here only to serve these derivations; nothing here
// keeps state between calls, and every function is reentrant.
#pragma once

#include <windows.h>

#include <string>

// ---- SHA-1 (FIPS 180-1) ----

#define SHA1_DIGEST_SIZE 20
#define SHA1_BLOCK_SIZE 64

struct Sha1Context {
  DWORD State[5];
  DWORD Schedule[80];  // words 0 to 15 collect the current block big-endian; the rest is scratch
  DWORD ByteIndex;     // position within the current block, 0 to 63
  DWORD BitCountHigh;  // message length in bits, high word
  DWORD BitCountLow;   // message length in bits, low word
};

void Sha1Init(Sha1Context* context);
void Sha1Update(Sha1Context* context, const BYTE* data, UINT length);
// Pads, writes the 20-byte digest and initialises the context again.
void Sha1Final(Sha1Context* context, BYTE digest[SHA1_DIGEST_SIZE]);
// Runs the compression function on the block held in Schedule[0..15]; those 16 words are left as they
// were, so a caller may prepare a block once and change only the words that differ.
void Sha1Transform(Sha1Context* context);

// ---- MD5 (RFC 1321) ----

#define MD5_DIGEST_SIZE 16

struct Md5Context {
  DWORD State[4];
  DWORD Count[2];  // message length in bits, low word first
  BYTE Buffer[64];
};

class CMd5 {
 public:
  virtual ~CMd5();

  void Init(Md5Context* context);
  void Update(Md5Context* context, const BYTE* data, UINT length);
  // Pads, writes the 16-byte digest and clears the whole context to zero.
  void Final(Md5Context* context, BYTE digest[MD5_DIGEST_SIZE]);
  void Transform(DWORD state[4], const BYTE block[64]);
};

// ---- HMAC-SHA1 (RFC 2104) and PBKDF2 (RFC 2898) ----

void HmacSha1(const BYTE* data, UINT dataLength, const BYTE* key, UINT keyLength,
              BYTE output[SHA1_DIGEST_SIZE]);

// One PBKDF2-HMAC-SHA1 block T_blockIndex with the pass phrase (without its NUL) as password and the SSID
// bytes as salt. An iteration count below 1 counts as 1. A negative SSID length, or a missing SSID with a
// positive length, gives a block of zeros.
void Pbkdf2Block(const char* passphrase, const BYTE* ssid, int ssidLength, int iterations, int blockIndex,
                 BYTE output[SHA1_DIGEST_SIZE]);

#define WPA_PASSPHRASE_MAX_LENGTH 63
#define WPA_SSID_MAX_LENGTH 32
#define WPA_PSK_LENGTH 32
#define WPA_PSK_OUTPUT_SIZE 40  // two PBKDF2 blocks; bytes 32 to 39 are a by-product

// The 802.11i pass-phrase mapping: 4096 iterations, SSID as salt. Writes blocks 1 and 2 (40 bytes; the
// first 32 are the key) and returns TRUE; returns FALSE and writes nothing for a pass phrase of more than
// 63 characters, an SSID length outside 0 to 32, or a missing argument.
BOOL PassphraseToPsk(const char* passphrase, const BYTE* ssid, int ssidLength,
                     BYTE (&output)[WPA_PSK_OUTPUT_SIZE]);

// ---- Hexadecimal text ----

// 0 to 15 for '0'-'9', 'A'-'F' and 'a'-'f'; 0xFF for anything else.
BYTE HexDigitValue(char digit);
// TRUE when the text is exactly `length` hex digits.
BOOL IsHexText(const char* text, size_t length);
// Byte i = (value of digit 2i x 16 + value of digit 2i+1) mod 256, for i below count; the text is expected
// to hold 2 x count hex digits. Digits are never read past the text's NUL: a missing digit counts as 0.
void HexToBytes(const char* text, BYTE* output, int count);
// One byte from two characters; a character that is no hex digit counts as 0 ("1G" gives 0x10).
BYTE HexPairToByte(const char* pair);
// Two lower-case hex digits a byte, in order; empty for no bytes.
std::string BytesToHex(const BYTE* bytes, int count);

// ---- WEP keys from a pass phrase ----

#define WEP_KEY_40_LENGTH 5    // 64-bit WEP
#define WEP_KEY_104_LENGTH 13  // 128-bit WEP

class CWepKeyGenerator {
 public:
  virtual ~CWepKeyGenerator();

  // Key length 5: four different keys from the common 64-bit generator. Any other length from 1 to 16:
  // the first keyLength bytes of the MD5 of the phrase repeated to 64 bytes, the same in all four keys.
  // Keys are upper-case hex, two digits a byte. An empty phrase or a length outside 1 to 16 changes nothing.
  void Generate(std::string (&keys)[4], const std::string& passphrase, int keyLength);
};
