// ShellExecuteA: the call is recorded, and answered as the shell would, without starting anything.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>

#include "shellapi.h"
#include "win32/paths.h"
#include "win32/process.h"

namespace {

constexpr INT_PTR kOpened = 42;  // any value above 32 means success

// Renders an argument for the log: null becomes (null), and double quotes in the escaped text
// become %22 so the quoted field cannot end early.
std::string Quoted(LPCSTR text) {
  if (!text) return "(null)";
  std::string out = "\"";
  for (char c : zx::process::EscapeLogText(text)) out += c == '"' ? std::string("%22") : std::string(1, c);
  return out + "\"";
}

// "http://...", "mailto:...": a scheme of two or more characters before the colon (one letter and a
// colon is a drive).
bool IsWebAddress(const std::string& file) {
  const std::size_t colon = file.find(':');
  if (colon == std::string::npos || colon < 2 || !std::isalpha(static_cast<unsigned char>(file[0]))) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(file[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// Relative means neither drive-lettered nor starting with a slash or backslash.
bool IsRelative(const std::string& file) {
  return !(file.size() >= 2 && file[1] == ':') && !(!file.empty() && (file[0] == '\\' || file[0] == '/'));
}

bool FileExists(const std::string& file, LPCSTR directory) {
  // Only a relative file is joined to the directory; a path that cannot be mapped to the host
  // counts as missing, and the error_code form keeps exists from throwing.
  const std::string path = directory && *directory && IsRelative(file) ? zx::paths::Join(directory, file) : file;
  const auto host = zx::paths::ToHost(path);
  std::error_code ec;
  return host && std::filesystem::exists(*host, ec);
}

}  // namespace

HINSTANCE WINAPI ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory,
                               INT nShowCmd) {
  // A web address counts as found without any check; a null file gives SE_ERR_FNF.
  const bool found = lpFile && (IsWebAddress(lpFile) || FileExists(lpFile, lpDirectory));
  const INT_PTR result = found ? kOpened : SE_ERR_FNF;
  char window[32];
  std::snprintf(window, sizeof window, "0x%llx",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(hwnd)));
  // Every call is logged with its result before the code is returned cast to HINSTANCE.
  zx::process::AppendMachineLog("shell.log", std::string("ShellExecuteA hwnd=") + window + " verb=" + Quoted(lpOperation) +
                                                 " file=" + Quoted(lpFile) + " params=" + Quoted(lpParameters) +
                                                 " dir=" + Quoted(lpDirectory) + " show=" + std::to_string(nShowCmd) +
                                                 " -> " + std::to_string(result));
  return reinterpret_cast<HINSTANCE>(result);
}
