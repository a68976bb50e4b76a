// Notification-area icons on an X display: the system tray protocol with XEmbed, and the small window
// of icons while no tray manager runs.
#include "x11_tray.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace zx::present::x11 {

namespace {

constexpr int kSlot = 22;  // one icon's place in the small window
// Pictures in the small window are drawn at this size and centred in a kSlot square, with (22 -
// 16) / 2 = 3 pixels of face on each side.
constexpr int kIcon = 16;
// The frame around the small window's row of slots adds 2 * 2 = 4 pixels to each dimension, so
// three icons give a window of 3 * 22 + 4 = 70 by 26.
constexpr int kFallbackBorder = 2;
constexpr const char* kFallbackClass = "zx-notification-area";
constexpr gdi::Pixel kFace = 0xD4D0C8;
// This opcode goes in data.l[1] of the tray-opcode client message that asks the manager to embed a
// window; see Dock.
constexpr long kSystemTrayRequestDock = 0;
// This is the flag bit in the XEmbed info property that asks the embedder to map the window.
constexpr long kXembedMapped = 1;
// Icon windows and the small window both listen for these: repaints, size, reparent and destroy
// changes through StructureNotifyMask, and the pointer events that Handle forwards to the sink.
constexpr long kIconEvents = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                             PointerMotionMask | LeaveWindowMask;

// Source-over of a straight-alpha ARGB pixel onto an opaque pixel, channel by channel, rounding to
// nearest by adding 127 before dividing by 255. The result has no alpha byte. Example: alpha 128,
// top 255, bottom 0 gives (255 * 128 + 127) / 255 = 128.
gdi::Pixel Blend(std::uint32_t argb, gdi::Pixel under) {
  const unsigned a = argb >> 24;
  auto mix = [&](int shift) {
    const unsigned top = (argb >> shift) & 0xFF, bottom = (under >> shift) & 0xFF;
    return ((top * a + bottom * (255 - a) + 127) / 255) << shift;
  };
  return mix(16) | mix(8) | mix(0);
}

// Sends a surface to a drawable through a plain image (icons are small).
std::uint64_t PutSurface(Display* display, Visual* visual, int depth, Drawable to, GC gc, const gdi::Surface& s) {
  Image image(display, visual, depth, false);
  image.Take(s, s.Bounds());
  image.Put(to, gc, s.Bounds());
  // The reported count is width * height * 4 whatever the depth, e.g. 22 * 22 * 4 = 1936 for a
  // docked icon; callers add it to bytes_.
  return static_cast<std::uint64_t>(s.Width()) * static_cast<std::uint64_t>(s.Height()) * 4;
}

}  // namespace

// The picture is centred on a face-filled surface of at least 1x1. A picture larger than the
// surface gets a negative offset, so its edges fall outside the surface.
gdi::Surface IconOn(const Picture& picture, int width, int height, gdi::Pixel face) {
  gdi::Surface out(std::max(1, width), std::max(1, height), face);
  // A 16x16 picture on a 22x22 surface starts at (3, 3); with an odd leftover, integer division
  // puts the extra pixel on the right or bottom.
  const int left = (out.Width() - picture.width) / 2, top = (out.Height() - picture.height) / 2;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x);
      // Pixels past the end of argb are skipped, so a short pixel array leaves face showing there.
      if (i < picture.argb.size()) out.Set(left + x, top + y, Blend(picture.argb[i], face));
    }
  return out;
}

// The constructor looks for a tray manager at once, so the first Set already knows whether to dock
// an icon or use the small window.
Tray::Tray(Display* display, const Atoms& atoms, Visual* visual, int depth, Sink sink)
    : display_(display), atoms_(atoms), visual_(visual), depth_(depth), sink_(std::move(sink)),
      root_(DefaultRootWindow(display)), gc_(DefaultGC(display, DefaultScreen(display))) {
  FindManager();
}

// Every docked window is destroyed, and so is the small window if it was created.
Tray::~Tray() {
  for (auto& [key, icon] : icons_)
    if (icon.window) XDestroyWindow(display_, icon.window);
  if (fallback_) XDestroyWindow(display_, fallback_);
}

// Stores the tray selection's owner in manager_ (0 when there is none). When there is an owner, it
// subscribes to its StructureNotify events so that its DestroyNotify reaches Handle.
void Tray::FindManager() {
  XGrabServer(display_);  // the owner cannot go between the question and the watch
  manager_ = XGetSelectionOwner(display_, atoms_.tray_selection);
  if (manager_) XSelectInput(display_, manager_, StructureNotifyMask);
  XUngrabServer(display_);
  // Flushing makes the ungrab and the select request reach the server now, not with some later
  // request.
  XFlush(display_);
}

// Creates an unmapped child of the root for the manager to embed: a kSlot square carrying the
// XEmbed info property, a class hint and size hints.
Window Tray::MakeIconWindow() {
  XSetWindowAttributes a{};
  a.background_pixel = kFace;
  a.event_mask = kIconEvents;
  a.override_redirect = False;
  Window w = XCreateWindow(display_, root_, 0, 0, kSlot, kSlot, 0, depth_, InputOutput, visual_,
                           CWBackPixel | CWEventMask, &a);
  const long info[2] = {0, kXembedMapped};  // protocol version 0, map me when embedded
  XChangeProperty(display_, w, atoms_.xembed_info, atoms_.xembed_info, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(info), 2);
  // This class name differs from kFallbackClass, so OthersLeftEdge never mistakes an icon window
  // for a small window.
  XClassHint cls{const_cast<char*>("zx-tray"), const_cast<char*>("Zx")};
  XSetClassHint(display_, w, &cls);
  // The manager sizes the embedded window from what it asks for.
  XSizeHints hints{};
  hints.flags = PMinSize | PBaseSize;
  hints.min_width = hints.base_width = kSlot;
  hints.min_height = hints.base_height = kSlot;
  XSetWMNormalHints(display_, w, &hints);
  return w;
}

// Does nothing without a manager or when the icon already has a window, so Handle can call it for
// every icon after a change.
void Tray::Dock(Icon& icon) {
  if (!manager_ || icon.window) return;
  icon.window = MakeIconWindow();
  // The size stays kSlot until a ConfigureNotify reports the size the manager gave.
  icon.width = icon.height = kSlot;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = manager_;
  e.xclient.message_type = atoms_.tray_opcode;
  e.xclient.format = 32;
  // The dock request carries the timestamp, the opcode, and then the window to embed in data.l[2].
  e.xclient.data.l[0] = CurrentTime;
  e.xclient.data.l[1] = kSystemTrayRequestDock;
  e.xclient.data.l[2] = static_cast<long>(icon.window);
  // The event goes straight to the manager window with no event mask.
  XSendEvent(display_, manager_, False, NoEventMask, &e);
}

// Only the window goes; the icon keeps its state, so a later Dock can make a new window for it.
void Tray::Undock(Icon& icon) {
  if (icon.window) XDestroyWindow(display_, icon.window);
  icon.window = 0;
}

// The entry is created on first use, and a new key counts as a changed picture. With a manager, an
// undocked icon is docked and gets drawn on its Expose; a docked one is redrawn only when the
// picture differs. Without a manager the whole small window is redrawn. Changes to the state other
// than the picture cause no redraw.
void Tray::Set(IconKey key, const TrayIconState& state) {
  auto [it, created] = icons_.try_emplace(key);
  Icon& icon = it->second;
  const bool picture_changed = created || icon.state.picture != state.picture;
  icon.state = state;
  if (manager_) {
    if (!icon.window) Dock(icon);
    else if (picture_changed) DrawIcon(icon);
  } else if (picture_changed) {
    DrawFallback();
  }
}

// Unknown keys are ignored. Without a manager the small window is redrawn, and DrawFallback hides
// it when this was the last icon.
void Tray::Remove(IconKey key) {
  auto it = icons_.find(key);
  if (it == icons_.end()) return;
  Undock(it->second);
  icons_.erase(it);
  if (!manager_) DrawFallback();
}

// Only a shown small window moves; a hidden one picks up work_ when DrawFallback next places it.
void Tray::SetWorkArea(const RECT& area) {
  work_ = area;
  if (fallback_mapped_) PlaceFallback();
}

// With a manager each icon has its own window, which is 0 before docking or after the window is
// destroyed. Without one, every icon reports the shared small window.
unsigned long Tray::NativeIcon(IconKey key) const {
  auto it = icons_.find(key);
  if (it == icons_.end()) return 0;
  return manager_ ? it->second.window : fallback_;
}

// Paints at the size the manager last configured, so a manager that makes the icon larger gets the
// picture centred on more face.
void Tray::DrawIcon(const Icon& icon) {
  if (!icon.window) return;
  gdi::Surface s = IconOn(icon.state.picture, icon.width, icon.height, kFace);
  bytes_ += PutSurface(display_, visual_, depth_, icon.window, gc_, s);
  // bytes_ and frames_ count every push to the server, for BytesSent and Frames.
  ++frames_;
}

// The small window: the icons side by side in the order they came, at the work area's bottom right.
void Tray::PlaceFallback() {
  // The width follows the icon count: 3 icons give 3 * 22 + 4 = 70 pixels. The window's right edge
  // sits fallback_inset_ pixels left of the work area's right edge, and its bottom sits on the
  // work area's bottom.
  const int n = static_cast<int>(icons_.size());
  const int width = n * kSlot + 2 * kFallbackBorder, height = kSlot + 2 * kFallbackBorder;
  const int x = work_.right - fallback_inset_ - width, y = work_.bottom - height;
  // The window is created on the first placement only; later calls just rewrite its hints and
  // geometry.
  if (!fallback_) {
    XSetWindowAttributes a{};
    a.background_pixel = kFace;
    a.event_mask = kIconEvents;
    fallback_ = XCreateWindow(display_, root_, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                              depth_, InputOutput, visual_, CWBackPixel | CWEventMask, &a);
    const long motif[5] = {2, 0, 0, 0, 0};
    XChangeProperty(display_, fallback_, atoms_.motif_hints, atoms_.motif_hints, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(motif), 5);
    // These properties mark it as a dock window kept above others, for window managers that follow
    // the extended hints.
    XChangeProperty(display_, fallback_, atoms_.net_wm_window_type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&atoms_.net_wm_type_dock), 1);
    XChangeProperty(display_, fallback_, atoms_.net_wm_state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&atoms_.net_wm_state_above), 1);
    XStoreName(display_, fallback_, "zx notification area");
    // This class name is what OthersLeftEdge looks for in other programs' windows.
    XClassHint cls{const_cast<char*>(kFallbackClass), const_cast<char*>("Zx")};
    XSetClassHint(display_, fallback_, &cls);
  }
  XSizeHints hints{};
  // Equal minimum and maximum sizes plus a user position ask the window manager not to resize or
  // move it. The hints are rewritten on every call because the width changes with the icon count.
  hints.flags = USPosition | PPosition | PMinSize | PMaxSize;
  hints.x = x;
  hints.y = y;
  hints.min_width = hints.max_width = width;
  hints.min_height = hints.max_height = height;
  XSetWMNormalHints(display_, fallback_, &hints);
  XMoveResizeWindow(display_, fallback_, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
}

// The left edge of the other programs' small windows on the screen (the work area's right edge when
// there are none); a window manager's frames hold them one level down.
int Tray::OthersLeftEdge() const {
  // The search starts at the work area's right edge, so with no other small windows the inset
  // worked out from it is 0.
  int left = work_.right;
  // This recursive lambda visits the root's children, and for windows that are not small windows,
  // one level of their children. A reparenting window manager puts client windows inside frames at
  // that level.
  std::function<void(Window, int)> visit = [&](Window w, int depth) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, w, &root, &parent, &children, &count)) return;
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes a{};
      // Skips our own small window, windows that are not viewable, and windows whose attributes
      // cannot be read.
      if (children[i] == fallback_ || !XGetWindowAttributes(display_, children[i], &a) || a.map_state != IsViewable)
        continue;
      XClassHint hint{};
      const bool ours = XGetClassHint(display_, children[i], &hint) && hint.res_name &&
                        std::strcmp(hint.res_name, kFallbackClass) == 0;
      // XGetClassHint allocates both strings, so they are freed whether or not the name matched.
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
      int x = 0, y = 0;
      Window child = 0;
      // A match's origin is translated to root coordinates, because inside a frame its own x is
      // relative to the frame. The smallest x wins.
      if (ours && XTranslateCoordinates(display_, children[i], root_, 0, 0, &x, &y, &child)) left = std::min(left, x);
      else if (!ours && depth == 0)
        visit(children[i], 1);
    }
    if (children) XFree(children);
  };
  visit(root_, 0);
  return left;
}

// Hides the small window when there is nothing to show or a manager holds the icons; otherwise it
// places, raises and repaints it.
void Tray::DrawFallback() {
  if (icons_.empty() || manager_) {
    if (fallback_mapped_) XUnmapWindow(display_, fallback_);
    fallback_mapped_ = false;
    return;
  }
  // The inset is measured only when the window is about to appear, so its place stays fixed while
  // it shows. Example: work area right edge 1920 and the nearest other small window at x 1850 give
  // an inset of 70.
  if (!fallback_mapped_) fallback_inset_ = std::max(0, static_cast<int>(work_.right) - OthersLeftEdge());
  PlaceFallback();
  // A first show maps and raises the window; later redraws only raise it, keeping it above windows
  // opened since.
  if (!fallback_mapped_) XMapRaised(display_, fallback_);
  else
    XRaiseWindow(display_, fallback_);
  fallback_mapped_ = true;
  const int n = static_cast<int>(icons_.size());
  gdi::Surface s(n * kSlot + 2 * kFallbackBorder, kSlot + 2 * kFallbackBorder, kFace);
  // These four fills draw a one-pixel frame, top and left in one colour and bottom and right in
  // another. The last two fills win at the two corners the pairs share.
  s.Fill(RECT{0, 0, s.Width(), 1}, 0x808080);
  s.Fill(RECT{0, 0, 1, s.Height()}, 0x808080);
  s.Fill(RECT{0, s.Height() - 1, s.Width(), s.Height()}, 0xFFFFFF);
  s.Fill(RECT{s.Width() - 1, 0, s.Width(), s.Height()}, 0xFFFFFF);
  int slot = 0;
  // Slots follow the map's key order, the same order Handle uses to turn a click's x back into an
  // icon.
  for (const auto& [key, icon] : icons_) {
    gdi::Surface one = IconOn(icon.state.picture, kIcon, kIcon, kFace);
    // Slot 1's picture starts at x = 2 + 22 + 3 = 27 and y = 2 + 3 = 5.
    const int x = kFallbackBorder + slot * kSlot + (kSlot - kIcon) / 2, y = kFallbackBorder + (kSlot - kIcon) / 2;
    s.Blit(one, one.Bounds(), POINT{x, y});
    ++slot;
  }
  bytes_ += PutSurface(display_, visual_, depth_, fallback_, gc_, s);
  ++frames_;
}

// A linear search for the icon docked in `window`; *key is filled only on a match.
Tray::Icon* Tray::ByWindow(Window window, IconKey* key) {
  for (auto& [k, icon] : icons_)
    if (icon.window == window) {
      *key = k;
      return &icon;
    }
  return nullptr;
}

// Turns a pointer event into an InputEvent with root coordinates. Only buttons 1 to 3 are
// forwarded, and other buttons and event types are swallowed. It returns true in every case,
// because the event belonged to an icon.
bool Tray::DeliverMouse(const XEvent& event, IconKey key) {
  InputEvent in;
  in.icon = key;
  switch (event.type) {
    case MotionNotify:
      in.kind = InputEvent::Kind::kMouseMove;
      in.x = event.xmotion.x_root;
      in.y = event.xmotion.y_root;
      break;
    case LeaveNotify:
      in.kind = InputEvent::Kind::kLeave;
      in.x = event.xcrossing.x_root;
      in.y = event.xcrossing.y_root;
      break;
    case ButtonPress:
    case ButtonRelease:
      if (event.xbutton.button < Button1 || event.xbutton.button > Button3) return true;
      in.kind = event.type == ButtonPress ? InputEvent::Kind::kButtonDown : InputEvent::Kind::kButtonUp;
      in.button = static_cast<int>(event.xbutton.button);
      in.x = event.xbutton.x_root;
      in.y = event.xbutton.y_root;
      // Only button events carry a timestamp into the InputEvent.
      in.time = static_cast<std::uint32_t>(event.xbutton.time);
      break;
    default: return true;
  }
  sink_(in);
  return true;
}

// Checks run in order: a manager announcing itself on the root, the current manager's destruction,
// events on the small window, then events on icon windows. Anything else returns false.
bool Tray::Handle(const XEvent& event) {
  // A tray manager started: it takes the icons.
  if (event.type == ClientMessage && event.xclient.window == root_ && event.xclient.message_type == atoms_.manager &&
      static_cast<Atom>(event.xclient.data.l[1]) == atoms_.tray_selection) {
    FindManager();
    // With the new manager set, DrawFallback hides the small window. If no owner was found after
    // all, the small window is redrawn and Dock does nothing.
    DrawFallback();
    for (auto& [key, icon] : icons_) Dock(icon);
    return true;
  }
  // The manager went: the icons come back to the small window.
  if (event.type == DestroyNotify && manager_ && event.xdestroywindow.window == manager_) {
    // The old windows are destroyed rather than reused. If another owner already holds the
    // selection the icons dock there; otherwise DrawFallback shows them in the small window.
    manager_ = 0;
    for (auto& [key, icon] : icons_) Undock(icon);
    FindManager();
    for (auto& [key, icon] : icons_) Dock(icon);
    DrawFallback();
    return true;
  }
  if (fallback_ && event.xany.window == fallback_) {
    // Redraws once per expose series, on its last event (count 0).
    if (event.type == Expose && event.xexpose.count == 0) DrawFallback();
    if (event.type != MotionNotify && event.type != ButtonPress && event.type != ButtonRelease &&
        event.type != LeaveNotify)
      return true;
    // Only x matters: slot = (x - 2) / 22, so x from 24 to 45 is slot 1. An x of 0 or 1 also gives
    // slot 0, since integer division truncates toward zero.
    const int x = event.type == LeaveNotify ? event.xcrossing.x : event.xbutton.x;
    const int slot = (x - kFallbackBorder) / kSlot;
    // Points past the last slot, such as the right border, are swallowed.
    if (slot < 0 || slot >= static_cast<int>(icons_.size())) return true;
    // The slot indexes the map in key order, matching the order in which DrawFallback drew the
    // pictures.
    auto it = icons_.begin();
    std::advance(it, slot);
    return DeliverMouse(event, it->first);
  }
  IconKey key = 0;
  // Window 0 is never looked up, because undocked icons keep window 0.
  Icon* icon = event.xany.window ? ByWindow(event.xany.window, &key) : nullptr;
  if (!icon) return false;
  switch (event.type) {
    case ConfigureNotify:
      // Records the size the manager gave, so DrawIcon paints at it.
      icon->width = event.xconfigure.width;
      icon->height = event.xconfigure.height;
      return true;
    case Expose:
      if (event.xexpose.count == 0) DrawIcon(*icon);
      return true;
    case ReparentNotify:
      // Embedded: ask the manager for the icon's size (some managers size a new icon from a request).
      if (event.xreparent.parent != root_) XResizeWindow(display_, icon->window, kSlot, kSlot);
      return true;
    // The icon is not docked again here; clearing its window lets a later Dock make a new one.
    case DestroyNotify: icon->window = 0; return true;
    default: return DeliverMouse(event, key);
  }
}

}  // namespace zx::present::x11
