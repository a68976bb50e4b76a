// The animation window (the "MCIWnd" class) and the MCI commands it takes: a child window that plays
// an uncompressed AVI file (RIFF "AVI ": avih, one video stream of 8-, 24- or 32-bit BI_RGB frames
// in "00db"/"00dc" chunks, idx1 optional), frame after frame on the layer's clock (the file's frame
// period), scaled to the window, repeating when asked. No sound is played. A file that is missing,
// truncated or not of that kind fails to open: MCIWndCreateA then gives NULL.
//
// Device ids: every open file is a device of this process with its own id (1 and up); the window's
// device is closed with the window (MCI_CLOSE, MCIWNDM_OPEN of another file, WM_CLOSE/DestroyWindow).
// Notifications (MM_MCINOTIFY) go to the callback window of MCI_NOTIFY when it names a window of this
// process; a callback that names none is dropped.
#pragma once

#include "win32/types.h"
#include "win32/user.h"

typedef UINT MCIDEVICEID;
typedef DWORD MCIERROR;

// ----- commands (mciSendCommandA's uMsg, and messages to the animation window) -----
#define MCI_OPEN 0x0803u
#define MCI_CLOSE 0x0804u
#define MCI_PLAY 0x0806u
#define MCI_SEEK 0x0807u
#define MCI_STOP 0x0808u
#define MCI_PAUSE 0x0809u
#define MCI_STATUS 0x0814u
#define MCI_RESUME 0x0855u

// ----- flags -----
#define MCI_NOTIFY 0x00000001u
#define MCI_WAIT 0x00000002u
#define MCI_FROM 0x00000004u
#define MCI_TO 0x00000008u
#define MCI_DGV_PLAY_REPEAT 0x00010000u
#define MCI_DGV_PLAY_REVERSE 0x00020000u
#define MCI_SEEK_TO_START 0x00000100u
#define MCI_SEEK_TO_END 0x00000200u
#define MCI_STATUS_ITEM 0x00000100u
#define MCI_STATUS_LENGTH 0x00000001u
#define MCI_STATUS_POSITION 0x00000002u
#define MCI_STATUS_MODE 0x00000004u

#define MCI_MODE_NOT_READY 524
#define MCI_MODE_STOP 525
#define MCI_MODE_PLAY 526
#define MCI_MODE_SEEK 528
#define MCI_MODE_PAUSE 529
#define MCI_MODE_OPEN 530

#define MM_MCINOTIFY 0x03B9u
#define MCI_NOTIFY_SUCCESSFUL 0x0001u
#define MCI_NOTIFY_SUPERSEDED 0x0002u
#define MCI_NOTIFY_ABORTED 0x0004u
#define MCI_NOTIFY_FAILURE 0x0008u

#define MCIERR_BASE 256
#define MCIERR_INVALID_DEVICE_ID (MCIERR_BASE + 1)
#define MCIERR_UNRECOGNIZED_COMMAND (MCIERR_BASE + 5)
#define MCIERR_UNSUPPORTED_FUNCTION (MCIERR_BASE + 18)
#define MCIERR_FILE_NOT_FOUND (MCIERR_BASE + 19)
#define MCIERR_DEVICE_NOT_READY (MCIERR_BASE + 20)
#define MCIERR_FLAGS_NOT_COMPATIBLE (MCIERR_BASE + 28)
#define MCIERR_OUTOFRANGE (MCIERR_BASE + 26)
#define MCIERR_INVALID_FILE (MCIERR_BASE + 40)

struct MCI_GENERIC_PARMS {
  DWORD_PTR dwCallback;
};
struct MCI_PLAY_PARMS {
  DWORD_PTR dwCallback;
  DWORD dwFrom;  // with MCI_FROM
  DWORD dwTo;    // with MCI_TO
};
struct MCI_SEEK_PARMS {
  DWORD_PTR dwCallback;
  DWORD dwTo;
};
struct MCI_STATUS_PARMS {
  DWORD_PTR dwCallback;
  DWORD_PTR dwReturn;
  DWORD dwItem;
  DWORD dwTrack;
};
typedef MCI_PLAY_PARMS* LPMCI_PLAY_PARMS;
typedef MCI_GENERIC_PARMS* LPMCI_GENERIC_PARMS;

// Positions are frame numbers (0 .. frames - 1). MCI_PLAY plays from the current frame (MCI_FROM:
// from dwFrom) to the last (MCI_TO: to dwTo), forever with MCI_DGV_PLAY_REPEAT; MCI_STOP and MCI_PAUSE
// hold the current frame; MCI_SEEK moves without playing; MCI_CLOSE closes the device. 0 on success,
// an MCIERR_ value otherwise. MCI_OPEN is not taken here: devices are opened by the animation window.
MCIERROR WINAPI mciSendCommandA(MCIDEVICEID IDDevice, UINT uMsg, DWORD_PTR fdwCommand, DWORD_PTR dwParam);
#define mciSendCommand mciSendCommandA

// ----- the animation window -----

#define MCIWNDF_NOAUTOSIZEWINDOW 0x0001u
#define MCIWNDF_NOPLAYBAR 0x0002u
#define MCIWNDF_NOAUTOSIZEMOVIE 0x0004u
#define MCIWNDF_NOMENU 0x0008u
#define MCIWNDF_SHOWNAME 0x0010u
#define MCIWNDF_SHOWPOS 0x0020u
#define MCIWNDF_SHOWMODE 0x0040u
#define MCIWNDF_SHOWALL 0x0070u
#define MCIWNDF_NOTIFYMODE 0x0100u
#define MCIWNDF_NOTIFYPOS 0x0200u
#define MCIWNDF_NOTIFYSIZE 0x0400u
#define MCIWNDF_NOTIFYERROR 0x1000u
#define MCIWNDF_NOERRORDLG 0x4000u
#define MCIWNDF_NOOPEN 0x8000u

#define MCIWNDOPENF_NEW 0x0001u
#define MCIWND_START (-1)
#define MCIWND_END (-2)

#define MCIWNDM_GETDEVICEID (WM_USER + 100)
#define MCIWNDM_SENDSTRINGA (WM_USER + 101)
#define MCIWNDM_GETPOSITIONA (WM_USER + 102)
#define MCIWNDM_GETSTART (WM_USER + 103)
#define MCIWNDM_GETLENGTH (WM_USER + 104)
#define MCIWNDM_GETEND (WM_USER + 105)
#define MCIWNDM_GETMODEA (WM_USER + 106)
#define MCIWNDM_SETSPEED (WM_USER + 112)
#define MCIWNDM_GETSPEED (WM_USER + 113)
#define MCIWNDM_SETREPEAT (WM_USER + 114)
#define MCIWNDM_GETREPEAT (WM_USER + 115)
#define MCIWNDM_PLAYFROM (WM_USER + 122)
#define MCIWNDM_PLAYTO (WM_USER + 123)
#define MCIWNDM_GETFILENAMEA (WM_USER + 124)
#define MCIWNDM_GETDEVICEA (WM_USER + 125)
#define MCIWNDM_GETERRORA (WM_USER + 128)
#define MCIWNDM_GETSTYLES (WM_USER + 136)
#define MCIWNDM_CHANGESTYLES (WM_USER + 135)
#define MCIWNDM_CAN_PLAY (WM_USER + 144)
#define MCIWNDM_OPENA (WM_USER + 153)
#define MCIWNDM_NOTIFYMODE (WM_USER + 200)
#define MCIWNDM_NOTIFYPOS (WM_USER + 201)
#define MCIWNDM_NOTIFYSIZE (WM_USER + 202)
#define MCIWNDM_NOTIFYERROR (WM_USER + 205)
#define MCIWNDM_GETPOSITION MCIWNDM_GETPOSITIONA
#define MCIWNDM_GETMODE MCIWNDM_GETMODEA
#define MCIWNDM_OPEN MCIWNDM_OPENA
#define MCIWNDM_SENDSTRING MCIWNDM_SENDSTRINGA
#define MCIWNDM_GETFILENAME MCIWNDM_GETFILENAMEA
#define MCIWNDM_GETERROR MCIWNDM_GETERRORA

#define MCIWND_WINDOW_CLASS "MCIWndClass"

// Registers the window class (done by MCIWndCreateA too); TRUE.
BOOL WINAPI MCIWndRegisterClass();
// A window of class MCIWND_WINDOW_CLASS with dwStyle (WS_CHILD windows need hwndParent) and, when
// szFile is not NULL or "", that file open (Windows path, machine drive mapping, doubled separators
// read as one). NULL when the window cannot be made or the file does not open. Without
// MCIWNDF_NOAUTOSIZEWINDOW the window takes the movie's size until it is moved or sized; the movie is
// drawn scaled to the client area either way.
HWND WINAPI MCIWndCreateA(HWND hwndParent, HINSTANCE hInstance, DWORD dwStyle, LPCSTR szFile);
#define MCIWndCreate MCIWndCreateA

// The message forms, as the Windows header gives them (messages to the window).
#define MCIWndSM SendMessageA
#define MCIWndCanPlay(hwnd) static_cast<BOOL>(MCIWndSM(hwnd, MCIWNDM_CAN_PLAY, 0, 0))
#define MCIWndOpen(hwnd, sz, f) static_cast<LONG>(MCIWndSM(hwnd, MCIWNDM_OPEN, static_cast<WPARAM>(f), reinterpret_cast<LPARAM>(sz)))
#define MCIWndClose(hwnd) static_cast<LONG>(MCIWndSM(hwnd, MCI_CLOSE, 0, 0))
#define MCIWndPlay(hwnd) static_cast<LONG>(MCIWndSM(hwnd, MCI_PLAY, 0, 0))
#define MCIWndStop(hwnd) static_cast<LONG>(MCIWndSM(hwnd, MCI_STOP, 0, 0))
#define MCIWndPause(hwnd) static_cast<LONG>(MCIWndSM(hwnd, MCI_PAUSE, 0, 0))
#define MCIWndResume(hwnd) static_cast<LONG>(MCIWndSM(hwnd, MCI_RESUME, 0, 0))
#define MCIWndSeek(hwnd, lPos) static_cast<LONG>(MCIWndSM(hwnd, MCI_SEEK, 0, static_cast<LPARAM>(lPos)))
#define MCIWndHome(hwnd) MCIWndSeek(hwnd, MCIWND_START)
#define MCIWndEnd(hwnd) MCIWndSeek(hwnd, MCIWND_END)
#define MCIWndPlayFrom(hwnd, lPos) static_cast<LONG>(MCIWndSM(hwnd, MCIWNDM_PLAYFROM, 0, static_cast<LPARAM>(lPos)))
#define MCIWndPlayTo(hwnd, lPos) static_cast<LONG>(MCIWndSM(hwnd, MCIWNDM_PLAYTO, 0, static_cast<LPARAM>(lPos)))
#define MCIWndGetDeviceID(hwnd) static_cast<UINT>(MCIWndSM(hwnd, MCIWNDM_GETDEVICEID, 0, 0))
#define MCIWndGetPosition(hwnd) static_cast<LONG>(MCIWndSM(hwnd, MCIWNDM_GETPOSITION, 0, 0))
#define MCIWndGetStart(hwnd) static_cast<LONG>(MCIWndSM(hwnd, MCIWNDM_GETSTART, 0, 0))
#define MCIWndGetLength(hwnd) static_cast<LONG>(MCIWndSM(hwnd, MCIWNDM_GETLENGTH, 0, 0))
#define MCIWndGetEnd(hwnd) static_cast<LONG>(MCIWndSM(hwnd, MCIWNDM_GETEND, 0, 0))
#define MCIWndGetMode(hwnd, lp, len) static_cast<LONG>(MCIWndSM(hwnd, MCIWNDM_GETMODE, static_cast<WPARAM>(len), reinterpret_cast<LPARAM>(lp)))
#define MCIWndSetRepeat(hwnd, f) static_cast<void>(MCIWndSM(hwnd, MCIWNDM_SETREPEAT, 0, static_cast<LPARAM>(f)))
#define MCIWndGetRepeat(hwnd) static_cast<BOOL>(MCIWndSM(hwnd, MCIWNDM_GETREPEAT, 0, 0))
#define MCIWndGetFileName(hwnd, lp, len) static_cast<LONG>(MCIWndSM(hwnd, MCIWNDM_GETFILENAME, static_cast<WPARAM>(len), reinterpret_cast<LPARAM>(lp)))
#define MCIWndGetError(hwnd, lp, len) static_cast<LONG>(MCIWndSM(hwnd, MCIWNDM_GETERROR, static_cast<WPARAM>(len), reinterpret_cast<LPARAM>(lp)))
#define MCIWndDestroy(hwnd) static_cast<void>(MCIWndSM(hwnd, WM_CLOSE, 0, 0))
