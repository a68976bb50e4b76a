// The animation window and its MCI devices: a movie per open device, played on the layer's clock.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <utility>

#include "win32/errors.h"
#include "win32/kernel.h"
#include "win32/paths.h"
#include "zx/mci/animation.h"

namespace zx::mci {

namespace {

constexpr UINT_PTR kFrameTimer = 0x4D43;  // "MC"
constexpr std::uintmax_t kMaxFile = 256u * 1024 * 1024;

struct Animation {
  HWND hwnd = nullptr;
  DWORD style = 0;
  std::string file;
  MCIDEVICEID device = 0;
  std::shared_ptr<const Movie> movie;  // the open movie's size and period; its frames are in `bitmaps`
  long frame_count = 0;
  // The file, held until its frames are first drawn: a movie in a window never shown is not decoded.
  std::vector<unsigned char> undecoded;
  std::vector<HBITMAP> bitmaps;  // one a frame, for drawing
  int mode = MCI_MODE_NOT_READY;
  bool repeat = false;           // MCIWNDM_SETREPEAT: plain MCI_PLAY repeats too
  bool playing_repeat = false;
  long frame = 0;
  long to = 0;                   // the last frame to show while playing (inclusive)
  long loops = 0;
  long play_from = 0;
  std::uint64_t play_start_ms = 0;
  HWND notify = nullptr;
  MCIERROR last_error = 0;
  bool dozing = false;  // playing in a hidden window: no frame timer until it paints again
};

struct Registry {
  std::map<HWND, std::unique_ptr<Animation>> windows;
  std::map<MCIDEVICEID, HWND> devices;
  MCIDEVICEID next_device = 1;
};

Registry& TheRegistry() {
  static auto* registry = new Registry;
  return *registry;
}

Animation* Find(HWND hwnd) {
  auto& w = TheRegistry().windows;
  auto it = w.find(hwnd);
  return it == w.end() ? nullptr : it->second.get();
}

Animation* FindDevice(MCIDEVICEID id) {
  auto& d = TheRegistry().devices;
  auto it = d.find(id);
  return it == d.end() ? nullptr : Find(it->second);
}

long Frames(const Animation& a) { return a.movie ? a.frame_count : 0; }

// The frames as bitmaps, decoded from the file at the first call (the file was checked when opened).
void DecodeFrames(Animation& a) {
  if (a.undecoded.empty()) return;
  Movie movie;
  std::string error;
  const bool read = ReadAvi(a.undecoded, &movie, &error);
  a.undecoded = {};
  if (!read) return;
  for (zx::gdi::Surface& f : movie.frames) a.bitmaps.push_back(zx::gdi::CreateBitmapFromSurface(std::move(f)));
}

void Notify(Animation& a, UINT code) {
  HWND target = std::exchange(a.notify, nullptr);
  // A callback that names no window of this process (a handle cut to 16 bits, say) is dropped.
  if (target && IsWindow(target) && GetWindowThreadProcessId(target, nullptr))
    PostMessageA(target, MM_MCINOTIFY, code, static_cast<LPARAM>(a.device));
}

// Brings the frame up to the clock while playing.
void Advance(Animation& a) {
  if (a.mode != MCI_MODE_PLAY || !a.movie) return;
  const std::uint64_t elapsed_us = (zx::clock::Now() - a.play_start_ms) * 1000;
  const long steps = static_cast<long>(elapsed_us / a.movie->frame_period_us);
  const long span = a.to - a.play_from + 1;
  long frame = a.play_from + steps;
  if (a.playing_repeat && span > 0) {
    // Repeats run from the first frame to the last.
    const long first_pass = a.to - a.play_from + 1;
    if (steps >= first_pass) {
      const long again = steps - first_pass;
      a.loops = 1 + again / (a.to + 1);
      frame = again % (a.to + 1);
    } else {
      a.loops = 0;
    }
  } else if (frame >= a.to) {
    frame = a.to;
    a.mode = MCI_MODE_STOP;
    KillTimer(a.hwnd, kFrameTimer);
    Notify(a, MCI_NOTIFY_SUCCESSFUL);
  }
  if (frame != a.frame) {
    a.frame = frame;
    InvalidateRect(a.hwnd, nullptr, FALSE);
  }
}

void Halt(Animation& a, int mode) {
  Advance(a);
  if (a.mode == MCI_MODE_PLAY) Notify(a, MCI_NOTIFY_ABORTED);
  KillTimer(a.hwnd, kFrameTimer);
  a.mode = mode;
  a.dozing = false;
}

UINT FramePeriodMs(const Animation& a) { return std::max<UINT>(1, a.movie->frame_period_us / 1000); }

// A movie playing where nobody sees it draws nothing: the frame follows the clock anyway (Advance), so
// the timer waits for the window to paint again. A play that ends keeps one timer for its end, which
// its caller may wait to hear of.
void Doze(Animation& a) {
  a.dozing = true;
  if (a.playing_repeat) {
    KillTimer(a.hwnd, kFrameTimer);
    return;
  }
  const std::uint64_t end_ms = a.play_start_ms + (static_cast<std::uint64_t>(a.to - a.play_from) * a.movie->frame_period_us) / 1000;
  const std::uint64_t now = zx::clock::Now();
  SetTimer(a.hwnd, kFrameTimer, static_cast<UINT>(std::max<std::uint64_t>(FramePeriodMs(a), end_ms > now ? end_ms - now : 0)), nullptr);
}

void WakeUp(Animation& a) {
  if (!a.dozing || !IsWindowVisible(a.hwnd)) return;  // the frame's own change may paint it while hidden
  a.dozing = false;
  if (a.mode == MCI_MODE_PLAY) SetTimer(a.hwnd, kFrameTimer, FramePeriodMs(a), nullptr);
}

void Close(Animation& a) {
  if (!a.device) return;
  Halt(a, MCI_MODE_NOT_READY);
  for (HBITMAP b : a.bitmaps) DeleteObject(b);
  a.bitmaps.clear();
  a.undecoded = {};
  a.frame_count = 0;
  TheRegistry().devices.erase(a.device);
  a.device = 0;
  a.movie.reset();
  a.file.clear();
  a.frame = a.loops = 0;
  a.mode = MCI_MODE_NOT_READY;
  InvalidateRect(a.hwnd, nullptr, TRUE);
}

MCIERROR Open(Animation& a, LPCSTR path) {
  Close(a);
  if (!path || !*path) return MCIERR_FILE_NOT_FOUND;
  auto host = zx::paths::ToHost(path);
  std::error_code ec;
  if (!host || !std::filesystem::is_regular_file(*host, ec)) return MCIERR_FILE_NOT_FOUND;
  const std::uintmax_t size = std::filesystem::file_size(*host, ec);
  if (ec || size > kMaxFile) return MCIERR_INVALID_FILE;
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  std::ifstream in(*host, std::ios::binary);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (in.gcount() != static_cast<std::streamsize>(bytes.size())) return MCIERR_INVALID_FILE;
  auto movie = std::make_shared<Movie>();
  std::string error;
  if (!ScanAvi(bytes, movie.get(), &a.frame_count, &error)) return MCIERR_INVALID_FILE;
  a.movie = std::move(movie);
  a.undecoded = std::move(bytes);
  a.file = path;
  Registry& r = TheRegistry();
  a.device = r.next_device++;
  r.devices[a.device] = a.hwnd;
  a.mode = MCI_MODE_STOP;
  a.frame = 0;
  if (!(a.style & MCIWNDF_NOAUTOSIZEWINDOW)) {
    RECT want{0, 0, a.movie->width, a.movie->height};
    AdjustWindowRectEx(&want, static_cast<DWORD>(GetWindowLongA(a.hwnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(a.hwnd, GWL_EXSTYLE)));
    SetWindowPos(a.hwnd, nullptr, 0, 0, want.right - want.left, want.bottom - want.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  InvalidateRect(a.hwnd, nullptr, TRUE);
  return 0;
}

long Clamp(const Animation& a, long frame) { return std::clamp(frame, 0L, std::max(0L, Frames(a) - 1)); }

MCIERROR Play(Animation& a, DWORD flags, const MCI_PLAY_PARMS* p) {
  if (!a.device) return MCIERR_DEVICE_NOT_READY;
  Advance(a);
  if (a.mode == MCI_MODE_PLAY) Notify(a, MCI_NOTIFY_SUPERSEDED);
  const long last = Frames(a) - 1;
  long from = a.frame >= last && !(flags & MCI_DGV_PLAY_REPEAT) && !a.repeat ? 0 : a.frame;
  long to = last;
  if (p && (flags & MCI_FROM)) from = static_cast<long>(p->dwFrom);
  if (p && (flags & MCI_TO)) to = static_cast<long>(p->dwTo);
  if (from < 0 || from > last || to < 0 || to > last || from > to) return MCIERR_OUTOFRANGE;
  a.play_from = a.frame = from;
  a.to = to;
  a.loops = 0;
  a.playing_repeat = (flags & MCI_DGV_PLAY_REPEAT) || a.repeat;
  a.play_start_ms = zx::clock::Now();
  a.mode = MCI_MODE_PLAY;
  a.notify = (flags & MCI_NOTIFY) && p ? reinterpret_cast<HWND>(p->dwCallback) : nullptr;
  a.dozing = false;
  SetTimer(a.hwnd, kFrameTimer, FramePeriodMs(a), nullptr);
  InvalidateRect(a.hwnd, nullptr, FALSE);
  return 0;
}

MCIERROR Seek(Animation& a, long to) {
  if (!a.device) return MCIERR_DEVICE_NOT_READY;
  Halt(a, MCI_MODE_STOP);
  a.frame = to == MCIWND_END ? Frames(a) - 1 : to == MCIWND_START ? 0 : Clamp(a, to);
  InvalidateRect(a.hwnd, nullptr, FALSE);
  return 0;
}

MCIERROR Command(Animation& a, UINT msg, DWORD_PTR flags, DWORD_PTR param) {
  switch (msg) {
    case MCI_PLAY: return Play(a, static_cast<DWORD>(flags), reinterpret_cast<const MCI_PLAY_PARMS*>(param));
    case MCI_STOP:
      if (!a.device) return MCIERR_DEVICE_NOT_READY;
      Halt(a, MCI_MODE_STOP);
      return 0;
    case MCI_PAUSE:
      if (!a.device) return MCIERR_DEVICE_NOT_READY;
      Halt(a, MCI_MODE_PAUSE);
      return 0;
    case MCI_RESUME:
      if (!a.device) return MCIERR_DEVICE_NOT_READY;
      return a.mode == MCI_MODE_PAUSE ? Play(a, a.playing_repeat ? MCI_DGV_PLAY_REPEAT : 0, nullptr) : 0;
    case MCI_SEEK: {
      const auto* p = reinterpret_cast<const MCI_SEEK_PARMS*>(param);
      if (flags & MCI_SEEK_TO_START) return Seek(a, MCIWND_START);
      if (flags & MCI_SEEK_TO_END) return Seek(a, MCIWND_END);
      return p ? Seek(a, static_cast<long>(p->dwTo)) : MCIERR_FLAGS_NOT_COMPATIBLE;
    }
    case MCI_CLOSE:
      if (!a.device) return MCIERR_DEVICE_NOT_READY;
      Close(a);
      return 0;
    case MCI_STATUS: {
      auto* p = reinterpret_cast<MCI_STATUS_PARMS*>(param);
      if (!p || !(flags & MCI_STATUS_ITEM)) return MCIERR_FLAGS_NOT_COMPATIBLE;
      Advance(a);
      switch (p->dwItem) {
        case MCI_STATUS_LENGTH: p->dwReturn = static_cast<DWORD_PTR>(Frames(a)); return 0;
        case MCI_STATUS_POSITION: p->dwReturn = static_cast<DWORD_PTR>(a.frame); return 0;
        case MCI_STATUS_MODE: p->dwReturn = static_cast<DWORD_PTR>(a.mode); return 0;
        default: return MCIERR_UNSUPPORTED_FUNCTION;
      }
    }
    default: return MCIERR_UNRECOGNIZED_COMMAND;
  }
}

void CopyText(const std::string& text, WPARAM size, LPARAM buffer) {
  char* out = reinterpret_cast<char*>(buffer);
  if (!out || size == 0) return;
  const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

const char* ModeName(int mode) {
  switch (mode) {
    case MCI_MODE_STOP: return "stopped";
    case MCI_MODE_PLAY: return "playing";
    case MCI_MODE_PAUSE: return "paused";
    default: return "not ready";
  }
}

void Paint(Animation& a) {
  WakeUp(a);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(a.hwnd, &ps);
  RECT client{};
  GetClientRect(a.hwnd, &client);
  if (a.movie) DecodeFrames(a);
  if (a.movie && a.frame >= 0 && a.frame < static_cast<long>(a.bitmaps.size())) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, a.bitmaps[static_cast<std::size_t>(a.frame)]);
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, a.movie->width, a.movie->height, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
  } else {
    FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
  }
  EndPaint(a.hwnd, &ps);
}

LRESULT CALLBACK AnimationProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto a = std::make_unique<Animation>();
    a->hwnd = hwnd;
    a->style = reinterpret_cast<CREATESTRUCTA*>(lp)->style;
    TheRegistry().windows[hwnd] = std::move(a);
    return DefWindowProcA(hwnd, msg, wp, lp);
  }
  Animation* a = Find(hwnd);
  if (!a) return DefWindowProcA(hwnd, msg, wp, lp);
  auto error = [&](MCIERROR e) {
    a->last_error = e;
    return static_cast<LRESULT>(e);
  };
  switch (msg) {
    case WM_NCDESTROY: {
      Close(*a);
      TheRegistry().windows.erase(hwnd);
      return DefWindowProcA(hwnd, msg, wp, lp);
    }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(*a); return 0;
    case WM_TIMER:
      if (wp == kFrameTimer) {
        Advance(*a);
        if (a->mode == MCI_MODE_PLAY && !IsWindowVisible(hwnd)) Doze(*a);
        return 0;
      }
      break;
    case MCIWNDM_GETDEVICEID: return static_cast<LRESULT>(a->device);
    case MCIWNDM_GETPOSITIONA: Advance(*a); return a->device ? a->frame : 0;
    case MCIWNDM_GETSTART: return 0;
    case MCIWNDM_GETLENGTH: return Frames(*a);
    case MCIWNDM_GETEND: return Frames(*a);
    case MCIWNDM_GETMODEA:
      Advance(*a);
      CopyText(ModeName(a->mode), wp, lp);
      return a->mode;
    case MCIWNDM_SETREPEAT: a->repeat = lp != 0; return 0;
    case MCIWNDM_GETREPEAT: return a->repeat ? TRUE : FALSE;
    case MCIWNDM_CAN_PLAY: return a->device ? TRUE : FALSE;
    case MCIWNDM_GETFILENAMEA: CopyText(a->file, wp, lp); return a->device ? 0 : MCIERR_DEVICE_NOT_READY;
    case MCIWNDM_GETERRORA: {
      const std::string text = a->last_error ? "MCI error " + std::to_string(a->last_error) : "";
      CopyText(text, wp, lp);
      return static_cast<LRESULT>(a->last_error);
    }
    case MCIWNDM_GETSTYLES: return static_cast<LRESULT>(a->style & 0xFFFF);
    case MCIWNDM_CHANGESTYLES: a->style = (a->style & ~static_cast<DWORD>(wp)) | (static_cast<DWORD>(lp) & static_cast<DWORD>(wp)); return 0;
    case MCIWNDM_OPENA: return error(Open(*a, reinterpret_cast<LPCSTR>(lp)));
    case MCIWNDM_PLAYFROM: {
      MCI_PLAY_PARMS p{0, static_cast<DWORD>(lp), 0};
      return error(Play(*a, MCI_FROM, &p));
    }
    case MCIWNDM_PLAYTO: {
      MCI_PLAY_PARMS p{0, 0, static_cast<DWORD>(lp)};
      return error(Play(*a, MCI_TO, &p));
    }
    case MCI_PLAY: return error(Play(*a, 0, nullptr));
    case MCI_STOP:
    case MCI_PAUSE:
    case MCI_RESUME:
    case MCI_CLOSE: return error(Command(*a, msg, 0, 0));
    case MCI_SEEK: return error(Seek(*a, static_cast<long>(lp)));
    default: break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

std::optional<AnimationState> StateOf(HWND hwnd) {
  Animation* a = Find(hwnd);
  if (!a) return std::nullopt;
  Advance(*a);
  return AnimationState{a->file, a->device, a->mode, a->playing_repeat || a->repeat, a->frame, Frames(*a), a->loops};
}

}  // namespace zx::mci

using namespace zx::mci;

BOOL WINAPI MCIWndRegisterClass() {
  WNDCLASSA wc{};
  if (GetClassInfoA(nullptr, MCIWND_WINDOW_CLASS, &wc)) return TRUE;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = AnimationProc;
  wc.lpszClassName = MCIWND_WINDOW_CLASS;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  return RegisterClassA(&wc) != 0 ? TRUE : FALSE;
}

HWND WINAPI MCIWndCreateA(HWND hwndParent, HINSTANCE hInstance, DWORD dwStyle, LPCSTR szFile) {
  if (!MCIWndRegisterClass()) return nullptr;
  if (!(dwStyle & (WS_CHILD | WS_POPUP))) dwStyle |= WS_OVERLAPPEDWINDOW;
  HWND hwnd = CreateWindowExA(0, MCIWND_WINDOW_CLASS, "", dwStyle, 0, 0, 100, 100, hwndParent, nullptr, hInstance, nullptr);
  if (!hwnd) return nullptr;
  if (szFile && *szFile && SendMessageA(hwnd, MCIWNDM_OPENA, 0, reinterpret_cast<LPARAM>(szFile)) != 0) {
    DestroyWindow(hwnd);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return hwnd;
}

MCIERROR WINAPI mciSendCommandA(MCIDEVICEID IDDevice, UINT uMsg, DWORD_PTR fdwCommand, DWORD_PTR dwParam) {
  if (uMsg == MCI_OPEN) return MCIERR_UNSUPPORTED_FUNCTION;
  Animation* a = FindDevice(IDDevice);
  if (!a) return MCIERR_INVALID_DEVICE_ID;
  const MCIERROR result = Command(*a, uMsg, fdwCommand, dwParam);
  a = FindDevice(IDDevice);
  if (a) a->last_error = result;
  return result;
}
