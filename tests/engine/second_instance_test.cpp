// A second TAVELIX on a machine where one already runs: the running one is a real process of the built
// program, holding the mutex; the second shows the notice and ends without touching the adapter. Asked
// for the tabbed window, a second start (a real process) passes the request to the running one (here, in
// lock-step with the test) and ends.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ZePropSheet.h"
#include "main_frame_fixture.h"

extern char** environ;

namespace frame_testing {
namespace {

// Every device request of this process, where the second instance runs; the first instance's
// requests, in a process of their own, never pass here.
class CRecordingDeviceIo : public CDeviceIo {
 public:
  HANDLE Open(const char* path) override {
    opened.push_back(path);
    return CDeviceIo::Open(path);
  }
  std::vector<std::string> opened;
};

class SecondInstanceTest : public MainFrameTest {
 protected:
  void TearDown() override {
    if (first_ > 0) {
      ::kill(first_, SIGTERM);
      ::waitpid(first_, nullptr, 0);
    }
    MainFrameTest::TearDown();
  }
  pid_t first_ = 0;
};

// Shows already running and ends while another process holds the mutex.
TEST_F(SecondInstanceTest, ShowsAlreadyRunning) {
  MakeMachine(StreetScenario());
  ::setenv(zx::machine::kRootVariable, root_.c_str(), 1);
  std::string exe = TAVELIX_EXE;
  char* args[] = {exe.data(), nullptr};
  ASSERT_EQ(posix_spawn(&first_, exe.c_str(), nullptr, nullptr, args, environ), 0);
  HANDLE held = nullptr;
  for (int i = 0; i < 1000 && held == nullptr; ++i) {
    held = OpenMutexA(SYNCHRONIZE, FALSE, INSTANCE_MUTEX_NAME);
    if (held == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(held, nullptr) << "the first instance did not start";
  CloseHandle(held);

  CRecordingDeviceIo recording;
  CDeviceIo* previous = SetDeviceIo(&recording);
  StartProgram();
  auto box = Ui().MessageBox();
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->text, "Marvono Configuration is already running");
  EXPECT_EQ(box->flags & MB_TYPEMASK, MB_OK);
  Ui().AnswerBox(IDOK);
  EXPECT_FALSE(Ui().Running());
  EXPECT_TRUE(Ui().TrayIcons().empty());
  EXPECT_EQ(app_.m_hInstanceMutex, nullptr);
  // The first instance still holds the mutex, and the second sent the driver nothing.
  held = OpenMutexA(SYNCHRONIZE, FALSE, INSTANCE_MUTEX_NAME);
  EXPECT_NE(held, nullptr);
  if (held) CloseHandle(held);
  EXPECT_EQ(::waitpid(first_, nullptr, WNOHANG), 0);
  SetDeviceIo(previous);
  EXPECT_TRUE(recording.opened.empty()) << "the second instance opened " << recording.opened.front();
}

// Runs TAVELIX.exe with `argument` on this machine until it ends; its exit code.
int RunSecondStart(const std::filesystem::path& root, const char* argument) {
  ::setenv(zx::machine::kRootVariable, root.c_str(), 1);
  std::string exe = TAVELIX_EXE;
  std::string word = argument;
  char* args[] = {exe.data(), word.data(), nullptr};
  pid_t second = 0;
  if (posix_spawn(&second, exe.c_str(), nullptr, nullptr, args, environ) != 0) return -1;
  int status = 0;
  ::waitpid(second, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The running program takes the request from its inbox at its next wait.
bool SheetOpens(zx::ui::test::Driver& ui) {
  for (int i = 0; i < 200; ++i) {
    ui.Idle();
    CZePropSheet* sheet = MainFrame->m_pPropSheet;
    if (sheet != nullptr && ::IsWindowVisible(sheet->m_hWnd)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_F(SecondInstanceTest, ConfigSwitchOpensTheRunningOnesSheet) {
  MakeMachine(StreetScenario());
  StartProgram();
  Ui().Advance(2000);
  const size_t requests = LogSize();
  ASSERT_EQ(MainFrame->m_pPropSheet, nullptr);

  EXPECT_EQ(RunSecondStart(root_, "/config"), 0);
  ASSERT_TRUE(SheetOpens(Ui()));
  CZePropSheet* sheet = MainFrame->m_pPropSheet;
  EXPECT_FALSE(Ui().MessageBox().has_value());
  // The second start ended at once; it sent the driver nothing and left the mutex with its owner.
  EXPECT_EQ(LogSize(), requests);
  EXPECT_NE(app_.m_hInstanceMutex, nullptr);

  // Asked again, the running program brings the window it has to the front.
  Ui().RunOnProgram([] { MainFrame->m_pMonitorDlg->SetForegroundWindow(); });
  ASSERT_NE(::GetForegroundWindow(), sheet->m_hWnd);
  EXPECT_EQ(RunSecondStart(root_, "-Config"), 0);
  ASSERT_TRUE(SheetOpens(Ui()));
  for (int i = 0; i < 200 && ::GetForegroundWindow() != sheet->m_hWnd; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Ui().Idle();
  }
  EXPECT_EQ(MainFrame->m_pPropSheet, sheet);
  EXPECT_EQ(::GetForegroundWindow(), sheet->m_hWnd);
}

}  // namespace
}  // namespace frame_testing
