// The dialog manager's C++ side: dialogs from templates given in code, and the modal loops' hooks.
#pragma once

#include <functional>

#include "win32/resources.h"
#include "win32/user.h"

namespace zx::ui {

// Makes `tmpl` the template DialogBoxParamA / CreateDialogParamA find for `name` (any instance), ahead
// of the compiled resources. The template must outlive its use (templates are static tables).
void RegisterDialogTemplate(LPCSTR name, const rc::DialogTemplate* tmpl);

// The template DialogBoxParamA / CreateDialogParamA would use for `name`, or nullptr.
const rc::DialogTemplate* FindDialogTemplate(HINSTANCE instance, LPCSTR name);

// Dialogs straight from a template.
INT_PTR DialogBoxFromTemplate(HINSTANCE instance, const rc::DialogTemplate& tmpl, HWND owner, DLGPROC proc,
                              LPARAM param);
HWND CreateDialogFromTemplate(HINSTANCE instance, const rc::DialogTemplate& tmpl, HWND parent, DLGPROC proc,
                              LPARAM param);

// A message every modal dialog loop of the calling thread sends to its dialog (wParam MSGF_DIALOGBOX,
// lParam the idle count) when its queue runs empty, beside WM_ENTERIDLE to the owner; 0 for none.
// The class library sets its kick-idle message here.
void SetModalIdleMessage(UINT message);

// Runs the calling thread's messages until `done` returns true (checked after every message), with the
// modal-loop conventions of this layer: the WH_MSGFILTER hooks with `filter_code`, IsDialogMessage for
// `dialog` (may be NULL), `on_idle` once each time the queue runs empty. False when WM_QUIT came (it is
// posted again for the outer loop).
bool RunModalLoop(const std::function<bool()>& done, int filter_code, HWND dialog,
                  const std::function<void()>& on_idle = {});

// Whether hwnd is a dialog whose modal loop runs (DialogBoxParamA, MessageBoxA).
bool IsModalDialog(HWND hwnd);

}  // namespace zx::ui
