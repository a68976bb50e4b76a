// Several real processes on one registry: concurrent writers, a writer killed at any moment, and what
// one process sees of another's changes.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <set>
#include <vector>

#include "registry_fixture.h"

namespace zx::registry::testing {
namespace {

using RegistryProcesses = RegistryTest;

// Runs `body` in a child process; its exit status is 0 when body returned true.
pid_t Spawn(const std::function<bool()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(body() ? 0 : 1);
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool WriteText(const char* path, const std::string& name, const std::string& text) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  LONG r = RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                          static_cast<DWORD>(text.size()));
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

std::optional<std::string> ReadText(const char* path, const std::string& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  char data[512];
  DWORD size = sizeof data;
  LONG r = RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS || size == 0) return std::nullopt;
  return std::string(data, size - 1);
}

TEST_F(RegistryProcesses, ConcurrentWritersLoseNothing) {
  constexpr int kProcesses = 6, kWrites = 40;
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    children.push_back(Spawn([&, p] {
      ::close(gate[1]);
      char c;
      (void)!::read(gate[0], &c, 1);  // every writer starts when the gate closes
      bool ok = true;
      for (int i = 0; i < kWrites; ++i) {
        std::string name = std::string("p").append(std::to_string(p)).append("-").append(std::to_string(i));
        ok &= WriteText("Software\\Shared", name, "text of " + name);
        std::string own = "Software\\Proc" + std::to_string(p) + "\\Sub" + std::to_string(i % 4);
        ok &= WriteText(own.c_str(), name, name);
        if (i % 10 == 9) {
          zx::registry::Batch batch;
          for (int j = 0; j < 5; ++j) batch.SetText("HKLM\\Software\\Batches", name + "." + std::to_string(j), "b");
          try {
            batch.Commit();
          } catch (const zx::registry::Error&) {
            ok = false;
          }
        }
      }
      return ok;
    }));
  }
  ::close(gate[0]);
  ::close(gate[1]);
  for (pid_t pid : children) EXPECT_EQ(Wait(pid), 0) << "a writer failed";

  EXPECT_EQ(zx::registry::LoadError(), std::nullopt);
  for (int p = 0; p < kProcesses; ++p) {
    for (int i = 0; i < kWrites; ++i) {
      std::string name = std::string("p").append(std::to_string(p)).append("-").append(std::to_string(i));
      EXPECT_EQ(ReadText("Software\\Shared", name), "text of " + name);
      std::string own = "Software\\Proc" + std::to_string(p) + "\\Sub" + std::to_string(i % 4);
      EXPECT_EQ(ReadText(own.c_str(), name), name);
      if (i % 10 == 9) {
        EXPECT_EQ(ReadText("Software\\Batches", name + ".4"), "b");
      }
    }
  }
  HKEY shared = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Shared", 0, KEY_READ, &shared), ERROR_SUCCESS);
  char name[32];
  DWORD chars = sizeof name;
  EXPECT_EQ(RegEnumValueA(shared, kProcesses * kWrites - 1, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  chars = sizeof name;
  EXPECT_EQ(RegEnumValueA(shared, kProcesses * kWrites, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(shared);
}

// A writer killed at any moment loses only what it had not finished.
TEST_F(RegistryProcesses, KilledWriterLosesOnlyUnfinished) {
  std::mt19937 random(static_cast<unsigned>(::testing::UnitTest::GetInstance()->random_seed()));
  std::set<int> completed;
  const std::string payload(64, 'p');
  for (int round = 0; round < 25; ++round) {
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    pid_t pid = Spawn([&] {
      ::close(report[0]);
      for (int i = round * 100000;; ++i) {
        std::string key = "Software\\Killed\\Group" + std::to_string(i % 7);
        if (!WriteText(key.c_str(), std::string("v").append(std::to_string(i)), payload + std::to_string(i))) return false;
        if (::write(report[1], &i, sizeof i) != sizeof i) return false;  // done: the write returned
      }
    });
    ::close(report[1]);
    // Kill only once the writer is under way, so a loaded machine still kills it mid-work.
    int first = 0;
    ASSERT_EQ(::read(report[0], &first, sizeof first), static_cast<ssize_t>(sizeof first));
    completed.insert(first);
    ::usleep(500 + random() % 15000);
    ::kill(pid, SIGKILL);
    EXPECT_EQ(Wait(pid), 128 + SIGKILL) << "the writer failed before it was killed";
    int done = 0;
    while (::read(report[0], &done, sizeof done) == sizeof done) completed.insert(done);
    ::close(report[0]);

    ASSERT_EQ(zx::registry::LoadError(), std::nullopt) << "round " << round;
    for (int i : completed) {
      std::string key = "Software\\Killed\\Group" + std::to_string(i % 7);
      ASSERT_EQ(ReadText(key.c_str(), std::string("v").append(std::to_string(i))), payload + std::to_string(i)) << "round " << round;
    }
  }
  EXPECT_GE(completed.size(), 25u) << "every writer got some work done";
  EXPECT_TRUE(WriteText("Software\\Killed", "after", "x")) << "no lock is left behind";
}

// A profile save (55 values into one key, one call each) killed half way: every value whose call
// returned before the kill is there, and the registry reads.
TEST_F(RegistryProcesses, AProfileSaveKilledHalfWayKeepsEveryAcknowledgedValue) {
  constexpr int kValues = 55;
  std::mt19937 random(static_cast<unsigned>(::testing::UnitTest::GetInstance()->random_seed()));
  std::vector<int> acknowledged(kValues, -1);  // the last save whose value returned, per value
  for (int round = 0; round < 20; ++round) {
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    pid_t pid = Spawn([&] {
      ::close(report[0]);
      for (int save = round * 100000;; ++save) {
        for (int v = 0; v < kValues; ++v) {
          if (!WriteText("Software\\Driver\\Profile\\Station\\Office", std::string("V").append(std::to_string(v)),
                         std::to_string(save)))
            return false;
          int done[2] = {v, save};
          if (::write(report[1], done, sizeof done) != sizeof done) return false;
        }
      }
    });
    ::close(report[1]);
    int done[2] = {0, 0};
    ASSERT_EQ(::read(report[0], done, sizeof done), static_cast<ssize_t>(sizeof done));
    acknowledged[done[0]] = done[1];
    ::usleep(200 + random() % 5000);
    ::kill(pid, SIGKILL);
    EXPECT_EQ(Wait(pid), 128 + SIGKILL) << "the writer failed before it was killed";
    while (::read(report[0], done, sizeof done) == sizeof done) acknowledged[done[0]] = done[1];
    ::close(report[0]);

    ASSERT_EQ(zx::registry::LoadError(), std::nullopt) << "round " << round;
    for (int v = 0; v < kValues; ++v) {
      if (acknowledged[v] < 0) continue;
      std::optional<std::string> stored =
          ReadText("Software\\Driver\\Profile\\Station\\Office", std::string("V").append(std::to_string(v)));
      ASSERT_TRUE(stored) << "round " << round << " value " << v;
      // The kill may come after the write and before its report: the stored save is never older.
      EXPECT_GE(std::stoi(*stored), acknowledged[v]) << "round " << round << " value " << v;
    }
  }
}

TEST_F(RegistryProcesses, AnOpenHandleSeesAnotherProcessesChangesAndDeletion) {
  ASSERT_TRUE(WriteText("Software\\Driver\\Profile", "Channel", "1"));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Driver\\Profile", 0, KEY_READ, &key), ERROR_SUCCESS);
  auto channel = [&key]() -> std::string {
    char data[16];
    DWORD size = sizeof data;
    LONG r = RegQueryValueExA(key, "Channel", nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
    return r == ERROR_SUCCESS ? std::string(data) : "error " + std::to_string(r);
  };
  EXPECT_EQ(channel(), "1");
  EXPECT_EQ(Wait(Spawn([] { return WriteText("Software\\Driver\\Profile", "Channel", "11"); })), 0);
  EXPECT_EQ(channel(), "11");
  EXPECT_EQ(Wait(Spawn([] { return SHDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Driver") == ERROR_SUCCESS; })), 0);
  EXPECT_EQ(channel(), "error " + std::to_string(ERROR_KEY_DELETED));
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

}  // namespace
}  // namespace zx::registry::testing
