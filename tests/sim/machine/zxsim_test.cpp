// zxsim end to end: the built executable, run as a person or a script runs it.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sim/machine_setup.h"
#include "win32/machine.h"

namespace {

struct Result {
  int code = -1;
  std::string out;  // stdout and stderr together
};

class ZxsimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("zx-zxsim-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    machine_ = dir_ / "machine";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Runs zxsim with ZX_MACHINE pointing at this test's machine.
  Result Zxsim(const std::string& args) const {
    std::string command = "ZX_MACHINE='" + machine_.string() + "' '" ZX_ZXSIM "' " + args + " 2>&1";
    Result r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
    int status = ::pclose(pipe);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }

  void Write(const std::filesystem::path& file, const std::string& text, bool executable = false) const {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    if (executable) std::filesystem::permissions(file, std::filesystem::perms::owner_all);
  }

  std::filesystem::path dir_;
  std::filesystem::path machine_;
};

TEST_F(ZxsimTest, InitShowAndRoot) {
  Result root = Zxsim("root");
  EXPECT_EQ(root.code, 0);
  EXPECT_EQ(root.out, machine_.string() + "\n");

  Result init = Zxsim("init");
  ASSERT_EQ(init.code, 0) << init.out;
  EXPECT_NE(init.out.find("(xp, administrator)"), std::string::npos) << init.out;
  Result show = Zxsim("show");
  ASSERT_EQ(show.code, 0) << show.out;
  for (const char* part : {"windows: xp (5.1.2600", "user: administrator", "Marvono ZX3100 Wireless LAN Card - running",
                           "NetCfgInstanceId \"{6A3C1F52-8E0B-4C7D-9F21-1B2C3D4E5F60}\"",
                           "connection \"Wireless Network Connection\", Zero Configuration ControlFlags 0x00008003",
                           "registry: "})
    EXPECT_NE(show.out.find(part), std::string::npos) << part << "\n" << show.out;

  // Into another folder, from a scenario file, as a user on 98 SE.
  Write(dir_ / "mine.ini", "[adapter.stick]\nbus = usb\n");
  std::filesystem::path other = dir_ / "other";
  Result again = Zxsim("init '" + other.string() + "' --scenario '" + (dir_ / "mine.ini").string() + "' --os '98 SE' --user user");
  ASSERT_EQ(again.code, 0) << again.out;
  EXPECT_NE(again.out.find("(98se, administrator)"), std::string::npos) << again.out;  // 9x: everybody is
  std::ifstream settings(other / "machine.ini");
  std::stringstream text;
  text << settings.rdbuf();
  EXPECT_NE(text.str().find("admin = \"no\""), std::string::npos);
}

TEST_F(ZxsimTest, DeviceCommandsCountDriverStarts) {
  ASSERT_EQ(Zxsim("init").code, 0);
  EXPECT_EQ(Zxsim("disable card").out, "card: disabled, started 1 time(s)\n");
  EXPECT_EQ(Zxsim("enable card").out, "card: running, started 2 time(s)\n");
  EXPECT_EQ(Zxsim("unplug card").out, "card: unplugged, started 2 time(s)\n");
  EXPECT_NE(Zxsim("show").out.find("- unplugged, started 2 time(s)"), std::string::npos);
  EXPECT_EQ(Zxsim("replug card").out, "card: running, started 3 time(s)\n");
  Result missing = Zxsim("disable nothing");
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.out,
            "zxsim: no adapter or device 'nothing' on this machine (adapters: card; or a device's instance id, see "
            "zxsim show)\n");
  EXPECT_EQ(Zxsim("admin no").code, 0);
  EXPECT_NE(Zxsim("show").out.find("user: user (not an administrator)"), std::string::npos);
}

TEST_F(ZxsimTest, RegistryExportAndImport) {
  ASSERT_EQ(Zxsim("init").code, 0);
  const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\WZCSVC\\Parameters\\Interfaces";
  Result out = Zxsim("reg export '" + key + "'");
  ASSERT_EQ(out.code, 0) << out.out;
  EXPECT_EQ(out.out.rfind("REGEDIT4", 0), 0u) << out.out;
  EXPECT_NE(out.out.find("\"ControlFlags\"=dword:00008003"), std::string::npos) << out.out;

  Write(dir_ / "change.reg",
        "REGEDIT4\n\n[" + key + "\\{6A3C1F52-8E0B-4C7D-9F21-1B2C3D4E5F60}]\n\"ControlFlags\"=dword:00000003\n");
  ASSERT_EQ(Zxsim("reg import '" + (dir_ / "change.reg").string() + "'").code, 0);
  ASSERT_EQ(Zxsim("reg export '" + key + "' '" + (dir_ / "out.reg").string() + "'").code, 0);
  std::ifstream in(dir_ / "out.reg");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("dword:00000003"), std::string::npos) << text.str();

  Write(dir_ / "bad.reg", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\X]\n\"v\"=dword:nothex\n");
  Result bad = Zxsim("reg import '" + (dir_ / "bad.reg").string() + "'");
  EXPECT_EQ(bad.code, 1);
  EXPECT_NE(bad.out.find("bad.reg:4"), std::string::npos) << bad.out;
}

TEST_F(ZxsimTest, InstallAndRunPrograms) {
  ASSERT_EQ(Zxsim("init").code, 0);
  std::filesystem::path bin = dir_ / "bin";
  Write(bin / "Probe.exe", "#!/bin/sh\necho \"machine=$ZX_MACHINE args=$*\"\nexit 3\n", true);
  Write(bin / "helper", "not a program\n", true);
  Write(bin / "res" / "English" / "Logo.bmp", "BM");
  Result install = Zxsim("install '" + bin.string() + "'");
  ASSERT_EQ(install.code, 0) << install.out;
  EXPECT_EQ(install.out, "installed into C:\\Program Files\\Marvono\\TAVELIX: Probe.exe res\n");
  std::filesystem::path folder = machine_ / "drive_c" / "Program Files" / "Marvono" / "TAVELIX";
  EXPECT_TRUE(std::filesystem::exists(folder / "res" / "English" / "Logo.bmp"));
  EXPECT_FALSE(std::filesystem::exists(folder / "helper"));

  Result run = Zxsim("run probe.exe one 'two words'");
  EXPECT_EQ(run.code, 3);  // the program's own exit code
  EXPECT_EQ(run.out, "machine=" + machine_.string() + " args=one two words\n");
  Result missing = Zxsim("run TAVELIX.exe");
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.out.find("TAVELIX.exe is not installed"), std::string::npos);
}

TEST_F(ZxsimTest, BadUseIsRefusedClearly) {
  struct Case {
    const char* args;
    int code;
    const char* message;  // the first line of the output
  };
  Write(dir_ / "bad.ini", "[machine]\nos = xp\n[ap.cafe]\nssid = \"cafe\"\nbssid = 00-11-22-33-44-77\nchannel = 15\n");
  const std::string bad_ini = "init --scenario '" + (dir_ / "bad.ini").string() + "'";
  const Case cases[] = {
      {"", 2, "zxsim: a command is missing"},
      {"dance", 1, "zxsim: no machine in " },
      {"init --os os2", 1, "zxsim: 'os2' is not a Windows version"},
      {"init --user root", 2, "zxsim: --user is admin or user"},
      {"init --scenario", 2, "zxsim: --scenario needs a value"},
      {bad_ini.c_str(), 1, "zxsim: bad.ini:6: ap.cafe: channel 15 is not a channel"},
      {"show", 1, "zxsim: no machine in "},
  };
  for (const Case& c : cases) {
    Result r = Zxsim(c.args);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
    EXPECT_EQ(r.out.rfind(c.message, 0), 0u) << c.args << "\n" << r.out;
  }
  EXPECT_FALSE(std::filesystem::exists(machine_));  // nothing was created by the failures
  ASSERT_EQ(Zxsim("init").code, 0);
  EXPECT_EQ(Zxsim("dance").code, 2);
  EXPECT_EQ(Zxsim("run ../../bin/sh").code, 2);
  EXPECT_EQ(Zxsim("reg export").code, 2);
  EXPECT_EQ(Zxsim("reg export 'HKEY_LOCAL_MACHINE\\NoSuchKey'").code, 1);
}

// What a new user types, on a machine with one card and an installed program: each command's exit
// code and the first line it prints.
TEST_F(ZxsimTest, WhatANewUserTypes) {
  ASSERT_EQ(Zxsim("init").code, 0);
  Write(dir_ / "bin" / "Probe.exe", "#!/bin/sh\necho \"probe $*\"\n", true);
  ASSERT_EQ(Zxsim("install '" + (dir_ / "bin").string() + "'").code, 0);
  Write(machine_ / "drive_c" / "marker", "kept");
  const std::string missing = (dir_ / "missing.ini").string();
  struct Case {
    std::string args;
    int code;
    std::string line;
  };
  const Case cases[] = {
      {"run Probe one", 0, "probe one"},
      {"run probe.exe two", 0, "probe two"},
      {"run Probe.bat", 1, "zxsim: Probe.bat is not installed in C:\\Program Files\\Marvono\\TAVELIX (zxsim install BINDIR)"},
      {"unplug foo", 1,
       "zxsim: no adapter or device 'foo' on this machine (adapters: card; or a device's instance id, see zxsim show)"},
      {"os", 0, "os = xp; one of: unknown, 95, 98, 98se, me, nt4, 2000, xp, 2003, vista"},
      {"check '" + missing + "'", 1, "zxsim: " + missing + ": no such file"},
      {"init", 1,
       "zxsim: a machine is in " + machine_.string() +
           " already; init would wipe its programs and settings (zxsim init --force replaces it)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = Zxsim(c.args);
    EXPECT_EQ(r.code, c.code) << r.out;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.line);
  }
  EXPECT_TRUE(std::filesystem::exists(machine_ / "drive_c" / "marker")) << "the refused init kept the machine";
  const Result forced = Zxsim("init --force");
  EXPECT_EQ(forced.code, 0) << forced.out;
  EXPECT_FALSE(std::filesystem::exists(machine_ / "drive_c" / "marker"));

  // ZX_MACHINE naming a file: every command says so alike.
  machine_ = dir_ / "a-file";
  Write(machine_, "not a machine");
  for (const char* args : {"show", "init", "os xp"}) {
    SCOPED_TRACE(args);
    const Result r = Zxsim(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "zxsim: " + machine_.string() +
                         " is a file, not a machine folder (ZX_MACHINE or init DIR names the folder)\n");
  }
}

std::string TextOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The machine folder's files whose names hold `part` (temporary files of writers).
std::vector<std::string> FilesNamed(const std::filesystem::path& folder, const std::string& part) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.find(part) != std::string::npos) found.push_back(name);
  }
  return found;
}

std::set<std::string> KeysOf(const std::filesystem::path& file) {
  const zx::machine::Settings settings = zx::machine::Settings::Load(file);
  std::set<std::string> keys;
  for (const auto& entry : settings.All()) keys.insert(entry.first);
  return keys;
}

TEST_F(ZxsimTest, ConcurrentSettingWritersKeepEveryKey) {
  ASSERT_EQ(Zxsim("init").code, 0);
  const std::set<std::string> keys = KeysOf(machine_ / "machine.ini");
  ASSERT_GT(keys.size(), 10u);
  // Six writers at once, each changing its key again and again; any failed run prints FAILED.
  std::string script;
  for (const char* args : {"os 2000", "os xp", "admin yes", "admin no", "os 98", "admin yes"})
    script += "(for i in $(seq 12); do ZX_MACHINE='" + machine_.string() + "' '" ZX_ZXSIM "' " + args +
              " >/dev/null 2>&1 || echo FAILED; done) & ";
  script += "wait";
  FILE* pipe = ::popen(script.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buf[256];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  EXPECT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(KeysOf(machine_ / "machine.ini"), keys);
  EXPECT_EQ(FilesNamed(machine_, "machine.ini."), std::vector<std::string>{"machine.ini.lock"});
}

TEST_F(ZxsimTest, ADamagedRegistryOrInputThatIsNoFileFailsTheCommand) {
  ASSERT_EQ(Zxsim("init").code, 0);
  Result refused = Zxsim("reg import /dev/zero");
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.out, "zxsim: /dev/zero is not a regular file\n");
  std::ofstream(machine_ / "registry.reg", std::ios::app) << "garbage\n";
  const std::string registry = TextOf(machine_ / "registry.reg");
  for (const char* command : {"show", "suspend", "resume"}) {
    Result r = Zxsim(command);
    EXPECT_EQ(r.code, 1) << command << "\n" << r.out;
    EXPECT_NE(r.out.find("zxsim: registry.reg:"), std::string::npos) << command << "\n" << r.out;
    EXPECT_NE(r.out.find(": unrecognised line"), std::string::npos) << command << "\n" << r.out;
  }
  EXPECT_EQ(TextOf(machine_ / "registry.reg"), registry);
}

// A machine on a small disk of its own (a tmpfs in a mount namespace of this test process), filled up.
TEST_F(ZxsimTest, AFullDiskGivesClearErrorsAndLosesNothing) {
  if (::unshare(CLONE_NEWNS) != 0) GTEST_SKIP() << "no mount namespace for a small disk (needs root)";
  ASSERT_EQ(::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
  const std::filesystem::path disk = dir_ / "disk";
  std::filesystem::create_directories(disk);
  ASSERT_EQ(::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
  machine_ = disk / "machine";
  ASSERT_EQ(Zxsim("init").code, 0);
  std::filesystem::remove(machine_ / "clock");  // made anew on the full disk by the next program
  const std::string settings = TextOf(machine_ / "machine.ini"),
                    registry = TextOf(machine_ / "registry.reg") + TextOf(machine_ / "registry.journal");
  Write(dir_ / "change.reg", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Grown]\n\"v\"=\"" + std::string(4000, 'x') + "\"\n");
  {
    std::ofstream fill(disk / "fill", std::ios::binary);
    const std::string block(4096, '\0');
    while (fill.write(block.data(), static_cast<std::streamsize>(block.size())) && fill.flush()) {
    }
  }
  struct Case {
    std::string args;
    int code;
    const char* says;  // "" when it succeeds
  };
  const Case cases[] = {
      {"show", 0, ""},
      {"os 2000", 1, "o space left on device"},
      {"reg import '" + (dir_ / "change.reg").string() + "'", 1, "cannot import change.reg: no space left on device"},
      {"cert add MY '" ZX_TEST_CERTIFICATE "'", 1, "o space left on device"},
      {"init --force", 1, "o space left on device"},
      {"init '" + (disk / "second").string() + "'", 1, "o space left on device"},
  };
  for (const Case& c : cases) {
    const Result r = Zxsim(c.args);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;  // -1: ended by a signal
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
  }
  EXPECT_EQ(TextOf(machine_ / "machine.ini"), settings);
  EXPECT_EQ(TextOf(machine_ / "registry.reg") + TextOf(machine_ / "registry.journal"), registry);
  EXPECT_EQ(FilesNamed(machine_, ".tmp"), std::vector<std::string>{});
  EXPECT_EQ(FilesNamed(machine_, "machine.ini."), std::vector<std::string>{"machine.ini.lock"});
  EXPECT_EQ(FilesNamed(disk, "."), std::vector<std::string>{});  // no machine half-made or set aside
  EXPECT_FALSE(std::filesystem::exists(disk / "second"));
  std::filesystem::remove(disk / "fill");
  EXPECT_EQ(Zxsim("os 2000").code, 0);
  EXPECT_EQ(Zxsim("reg import '" + (dir_ / "change.reg").string() + "'").code, 0);
  ::umount(disk.c_str());
}

}  // namespace

// A resume or suspend made through zxsim reaches the running programs' top-level windows as the system's
// power broadcast: automatic resume first, then the user's on the NT family; only the latter on 9x.
TEST_F(ZxsimTest, PowerEventsReachTheWindowsOfRunningPrograms) {
  struct Case {
    const char* os;
    const char* command;
    const char* heard;
  } cases[] = {
      {"xp", "resume", "power 18\npower 7\n"},
      {"98se", "resume", "power 7\n"},
      {"xp", "suspend", "power 4\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.os) + " " + c.command);
    std::filesystem::remove_all(machine_);
    ASSERT_EQ(Zxsim(std::string("init --os ") + c.os).code, 0);
    std::string helper = (std::filesystem::path(ZX_ZXSIM).parent_path() / "ui_remote_window_helper").string();
    std::string title = "Power listener";
    char* argv[] = {helper.data(), title.data(), nullptr};
    std::string env_root = "ZX_MACHINE=" + machine_.string();
    char* envp[] = {env_root.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, helper.c_str(), nullptr, nullptr, argv, envp), 0);
    for (int i = 0; i < 1000 && !std::filesystem::exists(machine_ / "helper.ready"); ++i) ::usleep(10000);
    ASSERT_TRUE(std::filesystem::exists(machine_ / "helper.ready"));

    Result r = Zxsim(c.command);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("WM_POWERBROADCAST sent to 1 window(s)"), std::string::npos) << r.out;
    std::string heard;
    for (int i = 0; i < 500 && heard != c.heard; ++i) {
      ::usleep(10000);
      std::ifstream in(machine_ / "helper.log");
      std::ostringstream text;
      text << in.rdbuf();
      heard = text.str();
    }
    EXPECT_EQ(heard, c.heard);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
}

namespace {

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(SecretMask, Lines) {
  struct Case {
    const char* line;
    const char* masked;  // nullptr: the line stays as it is
  };
  const Case cases[] = {
      {"\"WPAPSK\"=\"psk-\\\"quoted\\\\\"", "; \"WPAPSK\" (12 characters) left out: a secret"},
      {"\"wepkey2\"=\"0a0b0c0d0e\"", "; \"wepkey2\" (10 characters) left out: a secret"},
      {"\"Password\"=hex(1):61,62,00", "; \"Password\" (2 characters) left out: a secret"},
      {"\"TunnelPassword\"=\"\"", "; \"TunnelPassword\" (0 characters) left out: a secret"},
      {"\"WEPKey1Type\"=\"1\"", nullptr},
      {"\"WEPKeyUse\"=\"1\"", nullptr},
      {"\"PasswordHint\"=\"WPAPSK\"", nullptr},
      {"\"ID\"=\"Password\"", nullptr},
      {"[HKEY_LOCAL_MACHINE\\Password]", nullptr},
      {"; \"WPAPSK\"=\"not a value\"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string text = std::string("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\K]\n") + c.line + "\n\n";
    const std::string expected = std::string("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\K]\n") + (c.masked ? c.masked : c.line) + "\n\n";
    EXPECT_EQ(zx::sim::MaskSecrets(text), expected);
  }
  // A hex form over several lines goes whole; the next value stays.
  EXPECT_EQ(zx::sim::MaskSecrets("\"LeapPassword\"=hex(1):61,62,\\\n  63,64,\\\n  65,00\n\"SSID\"=\"x\"\n"),
            "; \"LeapPassword\" (5 characters) left out: a secret\n\"SSID\"=\"x\"\n");
}

TEST_F(ZxsimTest, RegistryExportLeavesSecretsOut) {
  ASSERT_EQ(Zxsim("init").code, 0);
  const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\SecretTest";
  const std::vector<std::pair<std::string, std::string>> secrets = {
      {"WPAPSK", "psk-one-secret"},         {"PassPhraseKey", "phrase-two-secret"}, {"WEPKey1", "3132333435"},
      {"InputKey4", "key-four-secret"},     {"LeapPassword", "leap-five-secret"},   {"Password", "six-secret"},
      {"TunnelPassword", "tunnel-seven-secret"}};
  std::string reg = "REGEDIT4\n\n[" + key + "\\Profile\\Station\\home]\n\"SSID\"=\"home\"\n";
  for (const auto& [name, value] : secrets) reg += "\"" + name + "\"=\"" + value + "\"\n";
  Write(dir_ / "secrets.reg", reg);
  ASSERT_EQ(Zxsim("reg import '" + (dir_ / "secrets.reg").string() + "'").code, 0);
  EXPECT_EQ(std::filesystem::status(machine_ / "registry.reg").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  Result masked = Zxsim("reg export '" + key + "'");
  Result whole = Zxsim("reg export --secrets '" + key + "'");
  Result shown = Zxsim("show");
  ASSERT_EQ(masked.code, 0) << masked.out;
  ASSERT_EQ(whole.code, 0) << whole.out;
  EXPECT_NE(masked.out.find("\"SSID\"=\"home\""), std::string::npos) << masked.out;
  for (const auto& [name, value] : secrets) {
    EXPECT_EQ(masked.out.find(value), std::string::npos) << name;
    EXPECT_EQ(shown.out.find(value), std::string::npos) << name;
    EXPECT_NE(masked.out.find("; \"" + name + "\" (" + std::to_string(value.size()) + " characters)"), std::string::npos)
        << name;
    EXPECT_NE(whole.out.find("\"" + name + "\"=\"" + value + "\""), std::string::npos) << name;
  }

  // Importing the masked text again changes nothing: the values left out keep their data.
  auto registry = [&] { return ReadText(machine_ / "registry.reg") + ReadText(machine_ / "registry.journal"); };
  const std::string before = registry();
  ASSERT_EQ(Zxsim("reg export '" + key + "' '" + (dir_ / "masked.reg").string() + "'").code, 0);
  ASSERT_EQ(Zxsim("reg import '" + (dir_ / "masked.reg").string() + "'").code, 0);
  EXPECT_EQ(Zxsim("reg export --secrets '" + key + "'").out, whole.out);
  EXPECT_EQ(registry(), before);
}

}  // namespace
