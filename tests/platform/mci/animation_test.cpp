// The animation window on the skin's movies and on small movies of the test's own: opening, looping
// on the virtual clock, stopping, closing, notifications, and files that must not open.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "../ui/ui_fixture.h"
#include "win32/mci.h"
#include "zx/mci/animation.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

void Put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void Fourcc(Bytes& b, const char* f) { b.insert(b.end(), f, f + 4); }
std::size_t Begin(Bytes& b, const char* id) {
  Fourcc(b, id);
  Put32(b, 0);
  return b.size();
}
void End(Bytes& b, std::size_t at) {
  const auto size = static_cast<std::uint32_t>(b.size() - at);
  for (std::size_t i = 0; i < 4; ++i) b.at(at - 4 + i) = static_cast<unsigned char>(size >> (8 * i));
  if (size & 1) b.push_back(0);
}

// A 4 x 2 movie of `frames` 8-bit frames, frame i all of palette colour i, at 10 frames a second; the
// frames inside `records` nested "rec " lists.
Bytes SmallMovie(int frames, int records = 0) {
  Bytes b;
  const std::size_t riff = Begin(b, "RIFF");
  Fourcc(b, "AVI ");
  const std::size_t hdrl = Begin(b, "LIST");
  Fourcc(b, "hdrl");
  const std::size_t avih = Begin(b, "avih");
  Put32(b, 100000);
  for (int i = 0; i < 3; ++i) Put32(b, 0);
  Put32(b, static_cast<std::uint32_t>(frames));
  Put32(b, 0);
  Put32(b, 1);
  Put32(b, 8);
  Put32(b, 4);
  Put32(b, 2);
  for (int i = 0; i < 4; ++i) Put32(b, 0);
  End(b, avih);
  const std::size_t strl = Begin(b, "LIST");
  Fourcc(b, "strl");
  const std::size_t strh = Begin(b, "strh");
  Fourcc(b, "vids");
  Fourcc(b, "DIB ");
  for (int i = 0; i < 3; ++i) Put32(b, 0);
  Put32(b, 1);   // scale
  Put32(b, 10);  // rate
  for (int i = 0; i < 7; ++i) Put32(b, 0);
  End(b, strh);
  const std::size_t strf = Begin(b, "strf");
  Put32(b, 40);
  Put32(b, 4);
  Put32(b, static_cast<std::uint32_t>(-2));  // top-down
  b.push_back(1), b.push_back(0), b.push_back(8), b.push_back(0);
  Put32(b, BI_RGB);
  Put32(b, 8);
  for (int i = 0; i < 2; ++i) Put32(b, 0);
  Put32(b, 16);
  Put32(b, 0);
  for (int i = 0; i < 16; ++i) Put32(b, static_cast<std::uint32_t>(i * 0x101010));
  End(b, strf);
  End(b, strl);
  End(b, hdrl);
  const std::size_t movi = Begin(b, "LIST");
  Fourcc(b, "movi");
  std::vector<std::size_t> lists;
  for (int level = 0; level < records; ++level) {
    lists.push_back(Begin(b, "LIST"));
    Fourcc(b, "rec ");
  }
  for (int f = 0; f < frames; ++f) {
    const std::size_t chunk = Begin(b, "00db");
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<unsigned char>(f));
    End(b, chunk);
  }
  for (auto list = lists.rbegin(); list != lists.rend(); ++list) End(b, *list);
  End(b, movi);
  End(b, riff);
  return b;
}

class AnimationTest : public zx::ui::testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    folder_ = root_ / "drive_c" / "prog" / "res" / "English" / "AVI";
    fs::create_directories(folder_);
    parent_ = Track(CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 10, 10, 400, 300, nullptr, nullptr, nullptr, nullptr));
  }
  void Write(const std::string& name, const Bytes& bytes) {
    std::ofstream(folder_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  HWND Create(const std::string& name) {
    // The skin loader's path: the language folder, then the name with its own leading separator.
    const std::string path = "C:\\prog\\res\\English\\\\AVI\\" + name;
    return MCIWndCreateA(parent_, nullptr, WS_CHILD | WS_VISIBLE | MCIWNDF_NOPLAYBAR, path.c_str());
  }
  // What the looping helper sends: play from where the movie stands, repeating, the window's
  // handle cut to 16 bits as callback.
  static MCIERROR PlayLoop(HWND avi) {
    const auto device = static_cast<MCIDEVICEID>(SendMessageA(avi, MCIWNDM_GETDEVICEID, 0, 0));
    const auto position = static_cast<DWORD>(SendMessageA(avi, MCIWNDM_GETPOSITION, 0, 0));
    MCI_PLAY_PARMS play{reinterpret_cast<DWORD_PTR>(avi) & 0xFFFF, position, 0};
    return mciSendCommandA(device, MCI_PLAY, MCI_NOTIFY | MCI_DGV_PLAY_REPEAT, reinterpret_cast<DWORD_PTR>(&play));
  }
  fs::path folder_;
  HWND parent_ = nullptr;
};

TEST_F(AnimationTest, SkinMovieLoopsOnTheClockStopsAndCloses) {
  const fs::path skin = fs::path(ZX_SKIN_FOLDER) / "AVI" / "Step2_Infra.avi";
  if (!fs::exists(skin)) GTEST_SKIP() << "the skin was not generated";
  fs::copy_file(skin, folder_ / "Step2_Infra.avi");
  HWND avi = Create("Step2_Infra.avi");
  ASSERT_NE(avi, nullptr);
  auto state = zx::mci::StateOf(avi);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->mode, MCI_MODE_STOP);
  const long frames = state->frames;
  ASSERT_GT(frames, 1);
  EXPECT_EQ(GetParent(avi), parent_);

  ASSERT_EQ(PlayLoop(avi), 0u);
  // Read the period off the clock: one frame later the movie stands on frame 1.
  int period = 0;
  while (zx::mci::StateOf(avi)->frame == 0 && period < 2000) {
    Advance(1);
    ++period;
  }
  ASSERT_LT(period, 2000);
  Advance(static_cast<std::uint64_t>(period) * static_cast<std::uint64_t>(frames) + 1);  // round once more
  state = zx::mci::StateOf(avi);
  EXPECT_EQ(state->mode, MCI_MODE_PLAY);
  EXPECT_TRUE(state->repeat);
  EXPECT_EQ(state->loops, 1);
  EXPECT_EQ(state->frame, 1);
  // The frame shown is on the screen.
  RECT r{};
  GetWindowRect(avi, &r);
  Pump();
  EXPECT_NE(zx::ui::screen::Compose().At(r.left + 2, r.top + 2), zx::gdi::PixelFromColor(GetSysColor(COLOR_3DFACE)));

  EXPECT_EQ(SendMessageA(avi, MCI_STOP, 0, 0), 0);
  const long stopped_at = zx::mci::StateOf(avi)->frame;
  Advance(static_cast<std::uint64_t>(period) * 3);
  EXPECT_EQ(zx::mci::StateOf(avi)->frame, stopped_at);
  EXPECT_EQ(zx::mci::StateOf(avi)->mode, MCI_MODE_STOP);
  // Playing on resumes where it stopped.
  ASSERT_EQ(PlayLoop(avi), 0u);
  Advance(static_cast<std::uint64_t>(period));
  EXPECT_EQ(zx::mci::StateOf(avi)->frame, (stopped_at + 1) % frames);

  const auto device = static_cast<MCIDEVICEID>(SendMessageA(avi, MCIWNDM_GETDEVICEID, 0, 0));
  EXPECT_EQ(SendMessageA(avi, MCI_CLOSE, 0, 0), 0);
  EXPECT_EQ(zx::mci::StateOf(avi)->device, 0u);
  EXPECT_EQ(zx::mci::StateOf(avi)->mode, MCI_MODE_NOT_READY);
  EXPECT_EQ(mciSendCommandA(device, MCI_STOP, 0, 0), static_cast<MCIERROR>(MCIERR_INVALID_DEVICE_ID));
  SendMessageA(avi, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(avi));
  EXPECT_FALSE(zx::mci::StateOf(avi));
}

TEST_F(AnimationTest, PlayingOnceNotifiesTheCallbackAtTheEnd) {
  Write("small.avi", SmallMovie(3));
  HWND avi = Create("small.avi");
  ASSERT_NE(avi, nullptr);
  RECT client{};
  GetClientRect(avi, &client);
  EXPECT_EQ(client.right, 4);  // sized to the movie
  EXPECT_EQ(client.bottom, 2);
  const auto device = static_cast<MCIDEVICEID>(SendMessageA(avi, MCIWNDM_GETDEVICEID, 0, 0));
  MCI_PLAY_PARMS play{reinterpret_cast<DWORD_PTR>(parent_), 0, 0};
  ASSERT_EQ(mciSendCommandA(device, MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play)), 0u);
  Advance(150);
  EXPECT_EQ(zx::mci::StateOf(avi)->frame, 1);
  Advance(200);
  EXPECT_EQ(zx::mci::StateOf(avi)->frame, 2);
  EXPECT_EQ(zx::mci::StateOf(avi)->mode, MCI_MODE_STOP);
  char mode[16] = {};
  EXPECT_EQ(SendMessageA(avi, MCIWNDM_GETMODEA, sizeof mode, reinterpret_cast<LPARAM>(mode)), MCI_MODE_STOP);
  EXPECT_STREQ(mode, "stopped");
  EXPECT_EQ(SendMessageA(avi, MCIWNDM_GETLENGTH, 0, 0), 3);
  // Frames are drawn scaled to the window: frame 2 is grey 0x202020.
  MoveWindow(avi, 0, 0, 40, 20, TRUE);
  Pump();
  RECT r{};
  GetWindowRect(avi, &r);
  EXPECT_EQ(zx::ui::screen::Compose().At(r.left + 30, r.top + 15), 0x202020u);
  DestroyWindow(avi);
}

TEST_F(AnimationTest, NotificationsReachTheCallbackWindow) {
  Write("small.avi", SmallMovie(2));
  HWND avi = Create("small.avi");
  ASSERT_NE(avi, nullptr);
  static std::vector<WPARAM> codes;
  codes.clear();
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == MM_MCINOTIFY) codes.push_back(w);
    return DefWindowProcA(h, m, w, l);
  };
  wc.lpszClassName = "McNotify";
  RegisterClassA(&wc);
  HWND sink = Track(CreateWindowExA(0, "McNotify", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
  const auto device = static_cast<MCIDEVICEID>(SendMessageA(avi, MCIWNDM_GETDEVICEID, 0, 0));
  MCI_PLAY_PARMS play{reinterpret_cast<DWORD_PTR>(sink), 0, 0};
  ASSERT_EQ(mciSendCommandA(device, MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play)), 0u);
  Advance(300);
  ASSERT_EQ(mciSendCommandA(device, MCI_PLAY, MCI_NOTIFY | MCI_DGV_PLAY_REPEAT, reinterpret_cast<DWORD_PTR>(&play)), 0u);
  ASSERT_EQ(mciSendCommandA(device, MCI_STOP, 0, 0), 0u);
  Pump();
  EXPECT_EQ(codes, (std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL, MCI_NOTIFY_ABORTED}));
  DestroyWindow(avi);
}

// Hidden, a movie takes no frame timer (a position asked for still follows the clock), and it plays on
// once its window is shown again. A play that ends while hidden still tells its caller at the end.
TEST_F(AnimationTest, AHiddenMovieTakesNoFramesAndPlaysOnWhenShown) {
  Write("small.avi", SmallMovie(10));
  HWND avi = Create("small.avi");
  ASSERT_NE(avi, nullptr);
  static int ticks = 0;
  static WNDPROC animation = nullptr;
  animation = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(avi, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(
      +[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_TIMER) ++ticks;
        return CallWindowProcA(animation, h, m, w, l);
      })));
  ASSERT_EQ(PlayLoop(avi), 0u);
  Advance(150);
  EXPECT_GT(ticks, 0);
  ShowWindow(parent_, SW_HIDE);
  Advance(100);  // the first tick in the dark puts the timer to sleep
  ticks = 0;
  Advance(500);
  EXPECT_EQ(ticks, 0) << "a hidden movie kept its frame timer";
  EXPECT_EQ(SendMessageA(avi, MCIWNDM_GETPOSITION, 0, 0), 7);  // 750 ms at 10 frames a second
  ShowWindow(parent_, SW_SHOW);
  Pump();
  Advance(200);
  EXPECT_GT(ticks, 0) << "shown again, the movie did not play on";
  EXPECT_EQ(zx::mci::StateOf(avi)->frame, 9);

  static std::vector<WPARAM> codes;
  codes.clear();
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == MM_MCINOTIFY) codes.push_back(w);
    return DefWindowProcA(h, m, w, l);
  };
  wc.lpszClassName = "McHiddenNotify";
  RegisterClassA(&wc);
  HWND sink = Track(CreateWindowExA(0, "McHiddenNotify", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
  ShowWindow(parent_, SW_HIDE);
  const auto device = static_cast<MCIDEVICEID>(SendMessageA(avi, MCIWNDM_GETDEVICEID, 0, 0));
  MCI_PLAY_PARMS play{reinterpret_cast<DWORD_PTR>(sink), 0, 0};
  ASSERT_EQ(mciSendCommandA(device, MCI_PLAY, MCI_NOTIFY | MCI_FROM, reinterpret_cast<DWORD_PTR>(&play)), 0u);
  Advance(1100);
  Pump();
  EXPECT_EQ(codes, std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});
  EXPECT_EQ(zx::mci::StateOf(avi)->mode, MCI_MODE_STOP);
  DestroyWindow(avi);
}

TEST_F(AnimationTest, AMovieIsDecodedWhenFirstDrawnNotWhenOpened) {
  const Bytes file = SmallMovie(5, 1);
  zx::mci::Movie header;
  long frames = 0;
  std::string error;
  ASSERT_TRUE(zx::mci::ScanAvi(file, &header, &frames, &error)) << error;
  EXPECT_EQ(frames, 5);
  EXPECT_TRUE(header.frames.empty());
  EXPECT_EQ(header.width, 4);
  EXPECT_EQ(header.frame_period_us, 100000u);

  Write("small.avi", file);
  ShowWindow(parent_, SW_HIDE);
  const std::size_t before = zx::gdi::LiveObjectCount();
  HWND avi = Create("small.avi");
  ASSERT_NE(avi, nullptr);
  ASSERT_EQ(PlayLoop(avi), 0u);
  Advance(250);
  EXPECT_EQ(zx::mci::StateOf(avi)->frames, 5);
  EXPECT_EQ(zx::gdi::LiveObjectCount(), before) << "a movie nobody saw was decoded";
  ShowWindow(parent_, SW_SHOW);
  UpdateWindow(parent_);
  Pump();
  EXPECT_EQ(zx::gdi::LiveObjectCount(), before + 5);  // a bitmap a frame, once drawn
  DestroyWindow(avi);
  EXPECT_EQ(zx::gdi::LiveObjectCount(), before);
}

TEST_F(AnimationTest, MissingAndDamagedFilesGiveNoWindow) {
  const Bytes good = SmallMovie(2);
  auto patched = [&](std::size_t at, std::uint32_t v) {
    Bytes b = good;
    for (std::size_t i = 0; i < 4; ++i) b.at(at + i) = static_cast<unsigned char>(v >> (8 * i));
    return b;
  };
  auto cut = [&](std::size_t n) { return Bytes(good.begin(), good.begin() + static_cast<long>(n)); };
  const std::pair<const char*, Bytes> kBad[] = {
      {"riff_size.avi", patched(4, static_cast<std::uint32_t>(good.size()))},
      {"hdrl_size.avi", patched(16, 0x7FFFFFF0)},
      {"truncated.avi", cut(good.size() - 3)},
      {"header_only.avi", cut(200)},
      {"empty.avi", Bytes{}},
      {"not_riff.avi", patched(0, 0x46464952 + 1)},
      {"deep_records.avi", SmallMovie(1, 50000)},  // a stack frame a level would overflow
  };
  for (const auto& [name, bytes] : kBad) {
    SCOPED_TRACE(name);
    Write(name, bytes);
    EXPECT_EQ(Create(name), nullptr);
  }
  EXPECT_EQ(Create("absent.avi"), nullptr);
  EXPECT_TRUE(IsWindow(parent_));
  // Every prefix of a good file fails cleanly (the sanitizers watch the reads).
  for (std::size_t n = 0; n < good.size(); n += 7) {
    zx::mci::Movie movie;
    std::string error;
    EXPECT_FALSE(zx::mci::ReadAvi(std::span(good.data(), n), &movie, &error)) << n;
  }
  zx::mci::Movie movie;
  std::string error;
  ASSERT_TRUE(zx::mci::ReadAvi(good, &movie, &error)) << error;
  EXPECT_EQ(movie.frames.size(), 2u);
  EXPECT_EQ(movie.frame_period_us, 100000u);
  // Frames in record lists, as some writers store them, read as well.
  ASSERT_TRUE(zx::mci::ReadAvi(SmallMovie(2, 2), &movie, &error)) << error;
  EXPECT_EQ(movie.frames.size(), 2u);
  EXPECT_FALSE(zx::mci::ReadAvi(SmallMovie(2, 50000), &movie, &error));
  EXPECT_EQ(error, "record lists nested too deep");
}

}  // namespace
