// The version API: a file's version block.
//
// The program's own module (the path GetModuleFileNameA(NULL) gives, compared without regard to case)
// answers from the version block its resource script compiled. Any other file of the machine's drives
// is read as an executable image carrying a version resource (type 16, id 1), every offset checked
// against the file:
//   a missing file            ERROR_FILE_NOT_FOUND
//   no image, damaged headers ERROR_BAD_EXE_FORMAT
//   no version resource       ERROR_RESOURCE_TYPE_NOT_FOUND (ERROR_RESOURCE_NAME_NOT_FOUND: not id 1)
//   a damaged block           ERROR_INVALID_DATA (running past its resource, a child past its parent,
//                             an unterminated key, no VS_FIXEDFILEINFO signature)
// The size GetFileVersionInfoSizeA reports holds the block and room after it for its texts in the ANSI
// code page (UTF-8): VerQueryValueA converts a text value into that room, so every pointer it hands out
// points into the caller's buffer. The block is handed out only whole: a buffer below that size fails.
#pragma once

#include <cstdint>

#include "win32/errors.h"
#include "win32/types.h"

typedef UINT* PUINT;

#define VS_FFI_SIGNATURE 0xFEEF04BDu
#define VS_FFI_STRUCVERSION 0x00010000u
#define VS_FF_DEBUG 0x00000001u
#define VOS__WINDOWS32 0x00000004u
#define VOS_NT_WINDOWS32 0x00040004u
#define VFT_APP 0x00000001u
#define VFT_DRV 0x00000003u
#define VFT2_DRV_NETWORK 0x00000006u

struct VS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52, "VS_FIXEDFILEINFO layout");

// The size of the buffer GetFileVersionInfoA needs, 0 on failure (GetLastError says why). *lpdwHandle
// (when given) is set to 0.
DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle);
// Copies the block into lpData (dwHandle is ignored). FALSE with ERROR_INSUFFICIENT_BUFFER, and
// nothing written, when dwLen is below the size GetFileVersionInfoSizeA reports.
BOOL WINAPI GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
// A value of a block from GetFileVersionInfoA: "\" the VS_FIXEDFILEINFO (*puLen 52),
// "\VarFileInfo\Translation" its words (*puLen in bytes), "\StringFileInfo\<block>\<name>" a text
// (*puLen its bytes with the NUL). Names match without regard to case. A path the block lacks, or a
// node that lies outside its parent, gives FALSE and *puLen 0.
BOOL WINAPI VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen);

#define GetFileVersionInfoSize GetFileVersionInfoSizeA
#define GetFileVersionInfo GetFileVersionInfoA
#define VerQueryValue VerQueryValueA
