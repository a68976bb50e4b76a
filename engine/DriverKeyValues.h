// Reading and writing the text values of the driver key and its subkeys, as the engine's builders and
// checks do: every value is read into a zero-filled buffer of DRIVER_KEY_VALUE_SIZE bytes, and a value
// that is missing or does not fit is "not read" (the caller leaves its field as it was).
#pragma once

#include <windows.h>

#define DRIVER_KEY_VALUE_SIZE 128

struct DriverKeyText {
  char Text[DRIVER_KEY_VALUE_SIZE + 1];  // always NUL-terminated, also for data without its NUL
  DWORD Size;                            // bytes the registry reported, its terminating NUL counted
};

// TRUE when the value could be read into DRIVER_KEY_VALUE_SIZE bytes; otherwise traces the failure and
// leaves *value zero-filled.
BOOL ReadDriverKeyText(HKEY key, const char* name, DriverKeyText* value);

// A C-style decimal integer: optional blanks and sign, then digits up to the first other character; no
// digits give 0. Values beyond the 32-bit range are clamped to it.
LONG DecimalOf(const char* text);

// TRUE and the decimal value of a text value that could be read; FALSE and *value untouched otherwise.
BOOL ReadDriverKeyDecimal(HKEY key, const char* name, LONG* value);
// The same for the unsigned fields of the records (a negative text gives its two's complement).
BOOL ReadDriverKeyDecimal(HKEY key, const char* name, ULONG* value);

// Writes a REG_SZ of the text's length (no NUL); traces a failure. TRUE on success.
BOOL WriteDriverKeyText(HKEY key, const char* name, const char* text);
