// A second TAVELIX on a machine where one already runs: the running one is a real process of the built
// program, holding the mutex; the second shows the notice and ends without touching the adapter.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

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

}  // namespace
}  // namespace frame_testing
