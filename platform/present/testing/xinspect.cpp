// What the X server holds about windows, read on a connection of the test's own.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <cstring>
#include <functional>

#include "zx/present/xvfb.h"

namespace zx::present::testing {

namespace {
int Quiet(Display*, XErrorEvent*) { return 0; }
}  // namespace

XInspector::XInspector() {
  display_ = XOpenDisplay(nullptr);
  if (display_) XSetErrorHandler(Quiet);
}

XInspector::~XInspector() {
  if (display_) XCloseDisplay(display_);
}

unsigned long XInspector::Root() { return display_ ? DefaultRootWindow(display_) : 0; }

RECT XInspector::Geometry(unsigned long window) {
  if (!display_ || !window) return RECT{};
  XWindowAttributes a{};
  if (!XGetWindowAttributes(display_, window, &a)) return RECT{};
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return RECT{x, y, x + a.width, y + a.height};
}

bool XInspector::Viewable(unsigned long window) {
  XWindowAttributes a{};
  return display_ && window && XGetWindowAttributes(display_, window, &a) && a.map_state == IsViewable;
}

bool XInspector::OverrideRedirect(unsigned long window) {
  XWindowAttributes a{};
  return display_ && window && XGetWindowAttributes(display_, window, &a) && a.override_redirect;
}

unsigned long XInspector::Parent(unsigned long window) {
  if (!display_ || !window) return 0;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display_, window, &root, &parent, &children, &count)) return 0;
  if (children) XFree(children);
  return parent;
}

std::vector<RECT> XInspector::Shape(unsigned long window) {
  std::vector<RECT> out;
  if (!display_ || !window) return out;
  int count = 0, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(display_, window, ShapeBounding, &count, &ordering);
  for (int i = 0; i < count; ++i)
    out.push_back(RECT{rects[i].x, rects[i].y, rects[i].x + rects[i].width, rects[i].y + rects[i].height});
  if (rects) XFree(rects);
  return out;
}

std::string XInspector::Name(unsigned long window) {
  if (!display_ || !window) return "";
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string out;
  if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_NAME", False), 0, 4096, False,
                         XInternAtom(display_, "UTF8_STRING", False), &type, &format, &count, &after, &data) == Success &&
      data && format == 8)
    out.assign(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
  if (out.empty()) {
    char* name = nullptr;
    if (XFetchName(display_, window, &name) && name) {
      out = name;
      XFree(name);
    }
  }
  return out;
}

unsigned long XInspector::TransientFor(unsigned long window) {
  Window owner = 0;
  if (!display_ || !window || !XGetTransientForHint(display_, window, &owner)) return 0;
  return owner;
}

unsigned long XInspector::TopAt(int x, int y) {
  if (!display_) return 0;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return 0;
  unsigned long found = 0;
  for (unsigned i = count; i-- > 0 && !found;) {  // the last child is the topmost
    const RECT r = Geometry(children[i]);
    if (Viewable(children[i]) && x >= r.left && x < r.right && y >= r.top && y < r.bottom) found = children[i];
  }
  if (children) XFree(children);
  return found;
}

unsigned long XInspector::FindByName(const std::string& name) {
  if (!display_) return 0;
  // The windows of a window manager's frames hold the program's windows one level down.
  std::function<unsigned long(Window, int)> find = [&](Window w, int depth) -> unsigned long {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, w, &root, &parent, &children, &count)) return 0;
    unsigned long found = 0;
    for (unsigned i = count; i-- > 0 && !found;) {
      if (Viewable(children[i]) && Name(children[i]) == name) found = children[i];
      else if (depth < 2)
        found = find(children[i], depth + 1);
    }
    if (children) XFree(children);
    return found;
  };
  return find(DefaultRootWindow(display_), 0);
}

std::string XInspector::LegacyName(unsigned long window) {
  char* name = nullptr;
  if (!display_ || !window || !XFetchName(display_, window, &name) || !name) return "";
  std::string out = name;
  XFree(name);
  return out;
}

std::string XInspector::ClassHint(unsigned long window) {
  XClassHint hint{};
  if (!display_ || !window || !XGetClassHint(display_, window, &hint)) return "";
  std::string out = std::string(hint.res_name ? hint.res_name : "") + "/" + (hint.res_class ? hint.res_class : "");
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return out;
}

unsigned long XInspector::FindByClass(const std::string& res_name) {
  if (!display_) return 0;
  std::function<unsigned long(Window, int)> find = [&](Window w, int depth) -> unsigned long {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, w, &root, &parent, &children, &count)) return 0;
    unsigned long found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
      XClassHint hint{};
      if (XGetClassHint(display_, children[i], &hint)) {
        if (hint.res_name && res_name == hint.res_name && Viewable(children[i])) found = children[i];
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
      }
      if (!found && depth < 6) found = find(children[i], depth + 1);
    }
    if (children) XFree(children);
    return found;
  };
  return find(DefaultRootWindow(display_), 0);
}

unsigned long XInspector::TrayManager() {
  if (!display_) return 0;
  const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display_));
  return XGetSelectionOwner(display_, XInternAtom(display_, selection.c_str(), False));
}

void XInspector::SetWorkArea(const RECT& area) {
  if (!display_) return;
  const long value[4] = {area.left, area.top, area.right - area.left, area.bottom - area.top};
  XChangeProperty(display_, DefaultRootWindow(display_), XInternAtom(display_, "_NET_WORKAREA", False), XA_CARDINAL,
                  32, PropModeReplace, reinterpret_cast<const unsigned char*>(value), 4);
  XSync(display_, False);
}

void XInspector::Close(unsigned long window) {
  if (!display_ || !window) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &e);
  XSync(display_, False);
}

}  // namespace zx::present::testing
