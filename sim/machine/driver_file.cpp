#include "driver_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "win32/machine.h"
#include "win32/paths.h"
#include "zx/rc/pe_image.h"
#include "zx/rc/version_block.h"

namespace zx::sim {
namespace {

constexpr std::uint32_t kVosNtWindows32 = 0x00040004, kVosDosWindows32 = 0x00010004;
constexpr std::uint32_t kVftDriver = 3, kVft2DriverNetwork = 6;
constexpr std::uint16_t kResourceTypeString = 6;

// The four parts of "a.b.c.d" (the scenario checked the form).
void VersionParts(const std::string& text, std::uint32_t out[2]) {
  unsigned p[4] = {0, 0, 0, 0};
  std::sscanf(text.c_str(), "%5u.%5u.%5u.%5u", &p[0], &p[1], &p[2], &p[3]);
  out[0] = p[0] << 16 | (p[1] & 0xFFFF);
  out[1] = p[2] << 16 | (p[3] & 0xFFFF);
}

std::string CommaVersion(const std::string& dotted) {
  std::string out;
  for (char c : dotted) out += c == '.' ? std::string(", ") : std::string(1, c);
  return out;
}

const zx::machine::OsProfile& Profile(const std::string& os) {
  const auto* p = zx::machine::FindOsProfile(os);
  if (!p) throw std::runtime_error("'" + os + "' is not a Windows version");
  return *p;
}

// Noon of the driver's date on the host clock, so the local date is the same in every time zone.
timespec DriverTime() {
  std::tm t{};
  t.tm_year = kDriverYear - 1900;
  t.tm_mon = kDriverMonth - 1;
  t.tm_mday = kDriverDay;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  return timespec{std::mktime(&t), 0};
}

}  // namespace

std::string DriverDateText() {
  return std::to_string(kDriverMonth) + "-" + std::to_string(kDriverDay) + "-" + std::to_string(kDriverYear);
}

std::string DriverFilePath(const std::string& os) {
  const auto& p = Profile(os);
  return std::string(p.system_dir) + (p.NtFamily() ? "\\drivers\\zx3100.sys" : "\\zx31009x.sys");
}

std::optional<std::vector<unsigned char>> DriverFileImage(const scenario::Scenario& s) {
  if (s.adapters.empty() || s.machine.driver_file == scenario::DriverFile::kAbsent) return std::nullopt;
  if (s.machine.driver_file == scenario::DriverFile::kNoVersion) {
    const std::vector<unsigned char> empty_strings(32, 0);  // a string table of 16 empty strings, its only resource
    return zx::rc::WriteResourceImage(kResourceTypeString, 1, 1033, empty_strings);
  }
  const scenario::Adapter& a = s.adapters.front();
  const bool nt = Profile(s.machine.os).NtFamily();
  zx::rc::VersionFields f;
  VersionParts(a.driver_file_version, f.file_version);
  VersionParts(a.driver_file_version, f.product_version);
  f.file_flags_mask = 0x3F;
  f.file_os = nt ? kVosNtWindows32 : kVosDosWindows32;
  f.file_type = kVftDriver;
  f.file_subtype = kVft2DriverNetwork;
  const std::string name = nt ? "zx3100.sys" : "zx31009x.sys";
  f.tables.push_back({"040904B0",
                      {{"CompanyName", a.manufacturer},
                       {"FileDescription", a.description + " Driver"},
                       {"FileVersion", CommaVersion(a.driver_file_version)},
                       {"InternalName", name},
                       {"LegalCopyright", "Copyright (C) " + a.manufacturer},
                       {"OriginalFilename", name},
                       {"ProductVersion", CommaVersion(a.driver_file_version)}}});
  f.translations.push_back({0x409, 1200});
  auto block = zx::rc::BuildVersionBlock(f);
  if (!block) throw std::runtime_error("the driver file's version information is too long");
  return zx::rc::WriteVersionImage(*block);
}

void WriteDriverFile(const scenario::Scenario& s) {
  auto host = zx::paths::ToHost(DriverFilePath(s.machine.os));
  if (!host) throw std::runtime_error("the machine has no system folder");
  std::error_code ec;
  std::filesystem::remove(*host, ec);
  const auto image = DriverFileImage(s);
  if (!image) return;
  std::filesystem::create_directories(host->parent_path());
  {
    std::ofstream out(*host, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image->data()), static_cast<std::streamsize>(image->size()));
    out.flush();
    if (!out) throw std::runtime_error("cannot write " + host->string());
  }
  const timespec times[2] = {DriverTime(), DriverTime()};
  if (::utimensat(AT_FDCWD, host->c_str(), times, 0) != 0) throw std::runtime_error("cannot date " + host->string());
}

}  // namespace zx::sim
