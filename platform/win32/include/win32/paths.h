// Windows paths of the simulated machine and where they live on the host.
//
// Each drive is a folder of the machine root: "X:\a\b" is <root>/drive_x/a/b. Backslashes and forward
// slashes both separate; doubled separators read as one; "." and ".." are resolved within the drive and
// never climb above its folder. Every component is matched without regard to case against what exists;
// components that do not exist yet keep the spelling given (so a file created as "Res\Logo.BMP" is
// stored under that name). A path without a drive ("res\x.bmp", "\x") is taken relative to the program
// folder, or to the root of its drive.
//
// "\\.\NAME" is the device namespace: such paths are not files (see IsDevicePath and files.h).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "win32/types.h"

namespace zx::paths {

// The host folder of a drive letter ('C' or 'c'): <root>/drive_c. Whether it exists is not checked.
std::filesystem::path DriveFolder(char letter);

// The host path of a Windows path on this process's machine, or nullopt when the path cannot name a
// file: empty, a device or UNC path, a bad drive, or a character Windows forbids in names
// (< > : " | ? * and control characters). *error (when given) gets the Windows error for that:
// ERROR_PATH_NOT_FOUND, ERROR_BAD_PATHNAME or ERROR_INVALID_NAME.
std::optional<std::filesystem::path> ToHost(std::string_view windows_path, DWORD* error = nullptr);

// The canonical Windows form of a path: drive letter in upper case, backslashes, no "." / ".." /
// doubled separators, with the spelling of the components that exist. Same failures as ToHost.
std::optional<std::string> Canonical(std::string_view windows_path, DWORD* error = nullptr);

// True for "\\.\NAME" (either slash); *name (when given) gets NAME as written.
bool IsDevicePath(std::string_view windows_path, std::string* name = nullptr);

// folder + "\" + name, without doubling a separator already at the end of folder.
std::string Join(std::string_view folder, std::string_view name);

// The machine's folders as Windows paths, without a trailing backslash.
std::string ProgramFolder();  // setting program_dir, default "C:\Program Files\Marvono\TAVELIX"
std::string SystemFolder();   // the OS profile's system folder, e.g. "C:\WINDOWS\system32"
std::string WindowsFolder();  // the system folder's parent, e.g. "C:\WINDOWS"

// The image name of this process: the base name of /proc/self/exe (e.g. "TAVELIX.exe").
std::string ImageName();
// Where this process is installed on its machine: ProgramFolder() + "\" + ImageName().
std::string ModulePath();

}  // namespace zx::paths
