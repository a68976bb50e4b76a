// The about frame: the program's version and date, the driver file's on each Windows family (or the
// labels when the file is missing or unversioned), the EEPROM version and the MAC address, all whole.
#include <sys/time.h>

#include <fstream>

#include "SkinAboutDlg.h"
#include "monitor_fixture.h"
#include "win32/paths.h"
#include "win32/version.h"
#include "zx/rc/pe_image.h"
#include "zx/rc/version_block.h"

namespace frame_testing {
namespace {

const std::time_t kJuly4th2004 = 1088942400;     // 2004-07-04 12:00 UTC
const std::time_t kMarch9th2005 = 1110369600;    // 2005-03-09 12:00 UTC

// A file of the machine (a Windows path) with a version block of that version, or plain bytes (no
// version information), its modification time set.
void WriteFile(const std::string& windowsPath, const std::optional<std::array<std::uint16_t, 4>>& version,
               std::time_t modified) {
  auto host = zx::paths::ToHost(windowsPath);
  ASSERT_TRUE(host.has_value()) << windowsPath;
  std::filesystem::create_directories(host->parent_path());
  std::vector<unsigned char> bytes = {'n', 'o', 'n', 'e'};
  if (version) {
    zx::rc::VersionFields fields;
    const auto& v = *version;
    fields.file_version[0] = (std::uint32_t{v[0]} << 16) | v[1];
    fields.file_version[1] = (std::uint32_t{v[2]} << 16) | v[3];
    fields.file_type = VFT_DRV;
    fields.translations = {{0x409, 1200}};
    bytes = zx::rc::WriteVersionImage(*zx::rc::BuildVersionBlock(fields));
  }
  std::ofstream(*host, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                                 static_cast<std::streamsize>(bytes.size()));
  const timeval times[2] = {{modified, 0}, {modified, 0}};
  ASSERT_EQ(::utimes(host->c_str(), times), 0);
}

std::string DriverPath(bool nt) {
  return zx::paths::SystemFolder() + (nt ? "\\drivers\\zx3100.sys" : "\\zx31009x.sys");
}

class AboutTest : public MonitorTest {
 protected:
  std::vector<std::string> Values() {
    std::vector<std::string> out;
    for (int id : {IDC_ABOUT_UTILITY_VERSION, IDC_ABOUT_UTILITY_DATE, IDC_ABOUT_DRIVER_VERSION, IDC_ABOUT_DRIVER_DATE,
                   IDC_ABOUT_FIRMWARE, IDC_ABOUT_MAC})
      out.push_back(Ui().Text(Ui().Control(GlobalAboutDlg.GetSafeHwnd(), id)));
    return out;
  }
};

TEST_F(AboutTest, VersionsDatesFirmwareAndAddress) {
  using Version = std::optional<std::array<std::uint16_t, 4>>;
  struct Case {
    const char* what;
    std::string os;
    std::string eeprom;
    bool file;        // a driver file where the Windows version keeps it
    Version version;  // its version block, none: a file without one
    std::vector<std::string> driver;  // the driver rows
    std::string firmware;
  };
  const Case cases[] = {
      {"XP", "xp", "2.1", true, std::array<std::uint16_t, 4>{1, 0, 2, 1}, {"1.0.2.1", "07-04-2004"}, "2.1"},
      {"two-digit parts", "xp", "12.3", true, std::array<std::uint16_t, 4>{1, 10, 2, 1}, {"1.10.2.1", "07-04-2004"},
       "12.3"},
      {"98 SE", "98se", "2.1", true, std::array<std::uint16_t, 4>{1, 0, 2, 1}, {"1.0.2.1", "07-04-2004"}, "2.1"},
      {"no driver file", "xp", "2.1", false, std::nullopt, {"Driver Version", "Driver Date"}, "2.1"},
      {"no version information", "2000", "2.1", true, std::nullopt, {"Driver Version", "Driver Date"}, "2.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = Replace(StreetScenario("eeprom_version = " + c.eeprom + "\n"), "os = xp\n", "os = " + c.os + "\n");
    MakeMachine(text);
    InstallSkin();
    const bool nt = c.os != "98se";
    auto driver = zx::paths::ToHost(DriverPath(nt));
    ASSERT_TRUE(driver.has_value());
    std::filesystem::remove(*driver);
    if (c.file) WriteFile(DriverPath(nt), c.version, kJuly4th2004);
    WriteFile(zx::paths::ModulePath(), std::nullopt, kMarch9th2005);  // the program file: its block is compiled in
    StartProgram();
    std::vector<std::string> expected = {"2.1.0.3", "03-09-2005"};
    expected.insert(expected.end(), c.driver.begin(), c.driver.end());
    expected.push_back(c.firmware);
    expected.push_back("00-1A-2B-3C-4D-5E");
    EXPECT_EQ(Values(), expected);
    driver_.reset();
  }
}

}  // namespace
}  // namespace frame_testing
