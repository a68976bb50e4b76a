#include "DriverKeyValues.h"

#include <cctype>
#include <climits>
#include <cstring>

#include "Trace.h"

BOOL ReadDriverKeyText(HKEY key, const char* name, DriverKeyText* value) {
  std::memset(value, 0, sizeof *value);
  DWORD size = DRIVER_KEY_VALUE_SIZE;
  if (RegQueryValueExA(key, name, NULL, NULL, reinterpret_cast<BYTE*>(value->Text), &size) != ERROR_SUCCESS) {
    std::memset(value, 0, sizeof *value);
    EngineTrace("RegQueryValueEx '%hs' failed\n", name);
    return FALSE;
  }
  value->Size = size;
  return TRUE;
}

LONG DecimalOf(const char* text) {
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long magnitude = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    magnitude = magnitude * 10 + (*p - '0');
    if (magnitude > static_cast<long long>(INT32_MAX) + 1) magnitude = static_cast<long long>(INT32_MAX) + 1;
  }
  long long result = negative ? -magnitude : magnitude;
  if (result > INT32_MAX) result = INT32_MAX;
  return static_cast<LONG>(result);
}

BOOL ReadDriverKeyDecimal(HKEY key, const char* name, LONG* value) {
  DriverKeyText text;
  if (!ReadDriverKeyText(key, name, &text)) return FALSE;
  *value = DecimalOf(text.Text);
  return TRUE;
}

BOOL ReadDriverKeyDecimal(HKEY key, const char* name, ULONG* value) {
  LONG number = 0;
  if (!ReadDriverKeyDecimal(key, name, &number)) return FALSE;
  *value = static_cast<ULONG>(number);
  return TRUE;
}

BOOL WriteDriverKeyText(HKEY key, const char* name, const char* text) {
  DWORD length = static_cast<DWORD>(std::strlen(text));
  if (RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), length) != ERROR_SUCCESS) {
    EngineTrace("RegSetValueEx '%hs' failed\n", name);
    return FALSE;
  }
  return TRUE;
}
