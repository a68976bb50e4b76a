// Windows across processes: the records in the machine root, FindWindowA for other processes' windows,
// and the inbox through which their PostMessage and SendMessage reach this process.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

#include "desk.h"
#include "win32/machine.h"
#include "zx/ui/machine_windows.h"

namespace zx::ui::detail {

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kMagic = 0x4249585Au;  // "ZXIB"
enum PacketKind : std::uint32_t { kPost = 1, kSend = 2, kReply = 3 };

struct Packet {
  std::uint32_t magic;
  std::uint32_t kind;
  std::uint64_t hwnd;
  std::uint32_t message;
  std::uint32_t reserved;
  std::uint64_t wparam;
  std::int64_t lparam;
  std::uint64_t seq;
  std::int64_t result;
  char reply[108];  // the sender's reply socket address (sun_path bytes), for kSend
};

bool Travels(UINT msg) {
  switch (msg) {
    case WM_NULL:
    case WM_CLOSE:
    case WM_COMMAND:
    case WM_SYSCOMMAND:
    case WM_POWERBROADCAST: return true;
    default: return msg >= WM_USER && msg < 0xC000;
  }
}

fs::path WindowsDir() { return zx::machine::Root() / "windows"; }
fs::path InboxDir() { return zx::machine::Root() / "inbox"; }

bool Alive(std::uint32_t pid) { return pid && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char n = s[++i];
    out += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
  }
  return out;
}

std::vector<std::string> Split(const std::string& line, size_t max_fields) {
  std::vector<std::string> out;
  size_t start = 0;
  while (out.size() + 1 < max_fields) {
    size_t tab = line.find('\t', start);
    if (tab == std::string::npos) break;
    out.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  out.push_back(line.substr(start));
  return out;
}

void WriteAtomically(const fs::path& file, const std::string& text) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  fs::path tmp = file;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return;
    out << text;
  }
  fs::rename(tmp, file, ec);
}

// A record is written again only when its text changed (or the file went): the programs record their
// windows and icons on every change they make, most of which leave the record as it was.
void RecordIfChanged(const fs::path& file, const std::string& text) {
  static auto* written = new std::map<std::string, std::string>;  // never destroyed: records go at exit
  auto it = written->find(file.string());
  std::error_code ec;
  if (it != written->end() && it->second == text && fs::exists(file, ec)) return;
  WriteAtomically(file, text);
  (*written)[file.string()] = text;
}

std::string Hex(HWND h) {
  std::ostringstream s;
  s << std::hex << reinterpret_cast<std::uint64_t>(h);
  return s.str();
}

HWND FromHex(const std::string& s) {
  try {
    size_t used = 0;
    std::uint64_t v = std::stoull(s, &used, 16);
    if (used != s.size()) return nullptr;
    return reinterpret_cast<HWND>(v);
  } catch (...) {
    return nullptr;
  }
}

// A socket address for a process's inbox (or a reply socket), on a path or, when too long, abstract.
bool AddressOf(const fs::path& path, sockaddr_un* addr, socklen_t* len) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  const std::string p = path.string();
  if (p.size() < sizeof addr->sun_path) {
    std::memcpy(addr->sun_path, p.data(), p.size());
    *len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + p.size() + 1);
    return true;
  }
  const std::string name = "zx-" + std::to_string(std::hash<std::string>{}(p));
  std::memcpy(addr->sun_path + 1, name.data(), name.size());
  *len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return true;
}

fs::path InboxPath(std::uint32_t pid) { return InboxDir() / (std::to_string(pid) + ".sock"); }

struct Inbox {
  int fd = -1;
  fs::path path;
  unsigned wake = 0;
  std::uint64_t next_id = 1;
  struct Pending {
    Packet packet;
  };
  std::map<std::uint64_t, Pending> pending;
};
Inbox& TheInbox() {
  static Inbox* inbox = new Inbox;
  return *inbox;
}

std::once_flag g_cleanup_once;

void Cleanup() {
  std::error_code ec;
  const std::string pid = std::to_string(::getpid());
  fs::remove(WindowsDir() / (pid + ".windows"), ec);
  fs::remove(WindowsDir() / (pid + ".tray"), ec);
  Inbox& in = TheInbox();
  if (in.fd >= 0 && !in.path.empty()) fs::remove(in.path, ec);
}

// The records' paths as the signal handler needs them: fixed, ready-made texts (a handler may only
// unlink, not build paths).
struct RecordPaths {
  char windows[PATH_MAX] = {};
  char tray[PATH_MAX] = {};
  char inbox[PATH_MAX] = {};
};
RecordPaths g_record_paths;

extern "C" void RemoveRecordsAndEnd(int sig) {
  for (const char* path : {g_record_paths.windows, g_record_paths.tray, g_record_paths.inbox})
    if (path[0]) ::unlink(path);
  ::signal(sig, SIG_DFL);
  ::raise(sig);  // delivered when the handler returns: the process ends by the signal as it would have
}

void Copy(char (&out)[PATH_MAX], const fs::path& path) { std::snprintf(out, sizeof out, "%s", path.c_str()); }

// Once a process has records, they go with it: at its normal end, and when Ctrl-C, a hang-up or a
// termination request ends it (unless the program handles or ignores that signal itself). Records that
// processes ended otherwise left behind are swept now, at this process's start on the machine.
void RemoveRecordsAtTheEnd() {
  const auto pid = static_cast<std::uint32_t>(::getpid());
  Copy(g_record_paths.windows, WindowsDir() / (std::to_string(pid) + ".windows"));
  Copy(g_record_paths.tray, WindowsDir() / (std::to_string(pid) + ".tray"));
  Copy(g_record_paths.inbox, InboxPath(pid));
  std::atexit(Cleanup);
  struct sigaction end {};
  end.sa_handler = RemoveRecordsAndEnd;
  sigemptyset(&end.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction was {};
    if (::sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_DFL) ::sigaction(sig, &end, nullptr);
  }
  zx::ui::machine::SweepDeadRecords();
}

void SendReply(const Packet& request, LRESULT result) {
  Packet reply{};
  reply.magic = kMagic;
  reply.kind = kReply;
  reply.seq = request.seq;
  reply.result = result;
  sockaddr_un addr{};
  std::memcpy(addr.sun_path, request.reply, sizeof request.reply);
  addr.sun_family = AF_UNIX;
  socklen_t len = sizeof addr;
  if (addr.sun_path[0] != 0) len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + strnlen(addr.sun_path, sizeof addr.sun_path) + 1);
  else
    len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + strnlen(addr.sun_path + 1, sizeof addr.sun_path - 1));
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  ::sendto(fd, &reply, sizeof reply, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&addr), len);
  ::close(fd);
}

void ReadInbox() {
  Inbox& in = TheInbox();
  for (;;) {
    Packet p{};
    ssize_t n = ::recv(in.fd, &p, sizeof p, MSG_DONTWAIT);
    if (n < 0) return;
    // Only whole packets of our kind, for a window of this process, with numbers for parameters.
    if (n != static_cast<ssize_t>(sizeof p) || p.magic != kMagic || (p.kind != kPost && p.kind != kSend)) continue;
    HWND hwnd = reinterpret_cast<HWND>(p.hwnd);
    if (!FindLive(hwnd) || !Travels(p.message)) {
      if (p.kind == kSend) SendReply(p, 0);
      continue;
    }
    if (p.kind == kPost) {
      PostMessageA(hwnd, p.message, static_cast<WPARAM>(p.wparam), static_cast<LPARAM>(p.lparam));
      continue;
    }
    const std::uint64_t id = in.next_id++;
    in.pending[id] = Inbox::Pending{p};
    if (!PostMessageA(hwnd, kMsgRemoteSend, static_cast<WPARAM>(id), 0)) {
      in.pending.erase(id);
      SendReply(p, 0);
    }
  }
}

bool Deliver(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, bool wait, LRESULT* result) {
  const std::uint32_t pid = ProcessOf(hwnd);
  if (!Alive(pid)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if (!Travels(msg)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  sockaddr_un to{};
  socklen_t to_len = 0;
  AddressOf(InboxPath(pid), &to, &to_len);
  Packet p{};
  p.magic = kMagic;
  p.kind = wait ? kSend : kPost;
  p.hwnd = reinterpret_cast<std::uint64_t>(hwnd);
  p.message = msg;
  p.wparam = wp;
  p.lparam = lp;
  static std::atomic<std::uint64_t> seq{1};
  p.seq = seq++;
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  fs::path reply_path;
  if (wait) {
    std::error_code ec;
    fs::create_directories(InboxDir(), ec);
    reply_path = InboxDir() / (std::to_string(::getpid()) + "-" + std::to_string(p.seq) + ".reply");
    fs::remove(reply_path, ec);
    sockaddr_un me{};
    socklen_t me_len = 0;
    AddressOf(reply_path, &me, &me_len);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&me), me_len) != 0) {
      ::close(fd);
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
    std::memcpy(p.reply, me.sun_path, sizeof p.reply);
  }
  bool ok = ::sendto(fd, &p, sizeof p, 0, reinterpret_cast<sockaddr*>(&to), to_len) == static_cast<ssize_t>(sizeof p);
  if (ok && wait) {
    ok = false;
    // SendMessage waits for the reply, as long as the other process lives.
    for (;;) {
      pollfd pfd{fd, POLLIN, 0};
      int r = ::poll(&pfd, 1, 100);
      if (r > 0) {
        Packet reply{};
        ssize_t n = ::recv(fd, &reply, sizeof reply, 0);
        if (n == static_cast<ssize_t>(sizeof reply) && reply.magic == kMagic && reply.kind == kReply && reply.seq == p.seq) {
          *result = static_cast<LRESULT>(reply.result);
          ok = true;
          break;
        }
        continue;
      }
      if (r < 0 && errno != EINTR) break;
      if (!Alive(pid)) break;
    }
    std::error_code ec;
    fs::remove(reply_path, ec);
  }
  ::close(fd);
  if (!ok) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return ok;
}

}  // namespace

void EnsureInbox() {
  Inbox& in = TheInbox();
  if (in.fd >= 0) return;
  std::error_code ec;
  fs::create_directories(InboxDir(), ec);
  in.path = InboxPath(static_cast<std::uint32_t>(::getpid()));
  fs::remove(in.path, ec);
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  sockaddr_un addr{};
  socklen_t len = 0;
  AddressOf(in.path, &addr, &len);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
    ::close(fd);
    return;
  }
  in.fd = fd;
  in.wake = zx::message::AddWakeSource(fd, ReadInbox);
  std::call_once(g_cleanup_once, RemoveRecordsAtTheEnd);
}

void HandleRemoteSend(WPARAM wp, LPARAM) {
  Inbox& in = TheInbox();
  auto it = in.pending.find(static_cast<std::uint64_t>(wp));
  if (it == in.pending.end()) return;
  Packet p = it->second.packet;
  in.pending.erase(it);
  LRESULT r = Send(reinterpret_cast<HWND>(p.hwnd), p.message, static_cast<WPARAM>(p.wparam), static_cast<LPARAM>(p.lparam));
  SendReply(p, r);
}

BOOL PostRemote(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT unused = 0;
  return Deliver(hwnd, msg, wp, lp, false, &unused) ? TRUE : FALSE;
}

LRESULT SendRemote(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  return Deliver(hwnd, msg, wp, lp, true, &result) ? result : 0;
}

namespace {

// A control's or item's text as a user reads it: no mnemonic marks, no accelerator, no padding.
std::string Plain(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&' && i + 1 < s.size()) ++i;
    if (s[i] == '\t') break;  // an accelerator's text follows
    out += s[i];
  }
  const size_t first = out.find_first_not_of(' '), last = out.find_last_not_of(' ');
  return first == std::string::npos ? std::string() : out.substr(first, last - first + 1);
}

// A message box's buttons, an open menu's items: what a user can choose there.
std::string ChoicesOf(const Window& w) {
  std::vector<std::string> parts;
  if (w.dialog && w.dialog->message_box) {
    for (HWND c : w.children)
      if (Window* b = FindLive(c); b && IsClass(c, "button"))
        parts.push_back(std::to_string(b->id) + ":" + Plain(b->text));
  } else if (w.hwnd == OpenMenuWindow()) {
    for (const MenuItemView& item : OpenMenuItems())
      if (!item.separator && item.enabled) parts.push_back(std::to_string(item.id) + ":" + Plain(item.text));
  }
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "\t") + p;
  return out;
}

}  // namespace

void RecordTopLevelWindows() {
  std::string text;
  for (HWND h : TheDesk().top_levels) {
    Window* w = FindLive(h);
    if (!w || IsClass(h, "combolbox") || (IsClass(h, "#32768") && h != OpenMenuWindow())) continue;
    const bool modal = w->dialog && w->dialog->modal && !w->dialog->ended;
    const std::string box_text = w->dialog && w->dialog->message_box ? w->dialog->box_text : "";
    text += Hex(h) + "\t" + (w->Visible() ? "1" : "0") + "\t" + Escape(w->cls->name) + "\t" + Escape(w->text) + "\t" +
            std::to_string(w->rect.left) + "\t" + std::to_string(w->rect.top) + "\t" +
            std::to_string(w->rect.right - w->rect.left) + "\t" + std::to_string(w->rect.bottom - w->rect.top) + "\t" +
            (modal ? "1" : "0") + "\t" + Escape(box_text) + "\t" + Escape(ChoicesOf(*w)) + "\n";
  }
  if (!text.empty()) EnsureInbox();
  std::call_once(g_cleanup_once, RemoveRecordsAtTheEnd);
  RecordIfChanged(WindowsDir() / (std::to_string(::getpid()) + ".windows"), text);
}

void RecordTray() {
  std::string text;
  for (const TrayIcon& t : TrayIcons())
    text += Hex(t.hwnd) + "\t" + std::to_string(t.id) + "\t" + std::to_string(t.callback) + "\t" +
            std::to_string(zx::gdi::IconResourceId(t.icon)) + "\t" + Escape(t.tip) + "\n";
  std::call_once(g_cleanup_once, RemoveRecordsAtTheEnd);
  RecordIfChanged(WindowsDir() / (std::to_string(::getpid()) + ".tray"), text);
}

}  // namespace zx::ui::detail

using namespace zx::ui::detail;

namespace zx::ui::machine {

namespace {

template <class F>
void ForEachRecordFile(const char* suffix, F f) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(WindowsDir(), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() <= std::strlen(suffix) || name.compare(name.size() - std::strlen(suffix), std::string::npos, suffix) != 0)
      continue;
    std::uint32_t pid = 0;
    try {
      size_t used = 0;
      pid = static_cast<std::uint32_t>(std::stoul(name, &used));
      if (used != name.size() - std::strlen(suffix)) continue;
    } catch (...) {
      continue;
    }
    if (!Alive(pid)) continue;
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) f(pid, line);
  }
}

}  // namespace

void SweepDeadRecords() {
  for (const auto& [dir, suffixes] : {std::pair{WindowsDir(), std::vector<std::string>{".windows", ".tray"}},
                                      std::pair{InboxDir(), std::vector<std::string>{".sock"}}}) {
    std::error_code ec;
    std::vector<fs::path> dead;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
      const std::string name = entry.path().filename().string();
      for (const std::string& suffix : suffixes) {
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
        const std::string digits = name.substr(0, name.size() - suffix.size());
        if (digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const unsigned long long pid = std::stoull(digits);
        if (pid <= 0xFFFFFFFFull && !Alive(static_cast<std::uint32_t>(pid))) dead.push_back(entry.path());
      }
    }
    for (const fs::path& file : dead) fs::remove(file, ec);
  }
}

std::vector<WindowRecord> Windows() {
  std::vector<WindowRecord> out;
  ForEachRecordFile(".windows", [&](std::uint32_t pid, const std::string& line) {
    std::vector<std::string> f = Split(line, 11);
    if (f.size() != 11) return;
    HWND h = FromHex(f[0]);
    if (!h || ProcessOf(h) != pid) return;
    WindowRecord r;
    r.pid = pid;
    r.hwnd = h;
    r.visible = f[1] == "1";
    r.class_name = Unescape(f[2]);
    r.title = Unescape(f[3]);
    try {
      r.rect.left = std::stoi(f[4]);
      r.rect.top = std::stoi(f[5]);
      r.rect.right = r.rect.left + std::stoi(f[6]);
      r.rect.bottom = r.rect.top + std::stoi(f[7]);
    } catch (...) {
      return;
    }
    r.modal = f[8] == "1";
    r.text = Unescape(f[9]);
    for (const std::string& part : Split(Unescape(f[10]), 1000)) {
      const size_t colon = part.find(':');
      if (colon == std::string::npos) continue;
      try {
        r.choices.push_back(Choice{std::stoi(part.substr(0, colon)), part.substr(colon + 1)});
      } catch (...) {
      }
    }
    out.push_back(std::move(r));
  });
  return out;
}

std::vector<TrayRecord> TrayIcons() {
  std::vector<TrayRecord> out;
  ForEachRecordFile(".tray", [&](std::uint32_t pid, const std::string& line) {
    std::vector<std::string> f = Split(line, 5);
    if (f.size() != 5) return;
    HWND h = FromHex(f[0]);
    if (!h) return;
    try {
      out.push_back(TrayRecord{pid, h, static_cast<UINT>(std::stoul(f[1])), static_cast<UINT>(std::stoul(f[2])),
                               std::stoi(f[3]), Unescape(f[4])});
    } catch (...) {
    }
  });
  return out;
}

int BroadcastPower(WPARAM event) {
  int n = 0;
  for (const WindowRecord& r : Windows())
    if (PostMessageA(r.hwnd, WM_POWERBROADCAST, event, 0)) ++n;
  return n;
}

}  // namespace zx::ui::machine

HWND WINAPI FindWindowA(LPCSTR cls, LPCSTR title) {
  if (HWND local = FindWindowExA(nullptr, nullptr, cls, title)) return local;
  const std::string want_cls = cls && !IS_INTRESOURCE(cls) ? Lower(cls) : "";
  for (const zx::ui::machine::WindowRecord& r : zx::ui::machine::Windows()) {
    if (r.pid == static_cast<std::uint32_t>(::getpid())) continue;
    if (cls && Lower(r.class_name) != want_cls) continue;
    if (title && r.title != title) continue;
    return r.hwnd;
  }
  return nullptr;
}
