// The skin loader: finds the skin folder beside the program, loads every skin file once and owns the
// handles for the whole run; the skinned windows borrow them (select, attach, read sizes) and never
// delete them. A file that cannot be loaded leaves its handle NULL. The icons and the connection-state
// strip load with LoadResources; each bitmap at its first GetBitmap after it (most are not drawn at
// start: other frames, other button faces, the status window).
//
// Main frame wiring: CConfigApp::InitInstance calls g_MultiResCtrl.Init() before anything else;
// CMainFrame::OnCreate, after its base handling, calls g_MultiResCtrl.SetInstance(AfxGetInstanceHandle())
// and then g_MultiResCtrl.LoadResources(); CConfigApp::ExitInstance calls g_MultiResCtrl.FreeResources()
// first, after every window is gone.
#pragma once

#include <memory>

#include "afxwin.h"

class CImageList;

// The icons, in load order.
enum SkinIconIndex {
  SKIN_ICON_RED,    // "Red Icon 32.ico"
  SKIN_ICON_GREEN,  // "Green Icon 32.ICO"
  SKIN_ICON_COUNT
};

// The bitmaps, in load order (which is also the order they are freed in).
enum SkinBitmapIndex {
  SKIN_MONITOR_MAIN_FRAME,  // monitor window background and shape (key blue)
  SKIN_LEAVE_IN,
  SKIN_LEAVE_OUT,
  SKIN_MIN_IN,
  SKIN_MIN_OUT,
  SKIN_PROFILE_IN,
  SKIN_PROFILE_OUT,
  SKIN_PROFILE_CLICKED,
  SKIN_PROFILE_DISABLED,
  SKIN_SITESURV_IN,
  SKIN_SITESURV_OUT,
  SKIN_SITESURV_CLICKED,
  SKIN_SITESURV_DISABLED,
  SKIN_LINKINFO_IN,
  SKIN_LINKINFO_OUT,
  SKIN_LINKINFO_CLICKED,
  SKIN_LINKINFO_DISABLED,
  SKIN_ABOUT_IN,
  SKIN_ABOUT_OUT,
  SKIN_ABOUT_CLICKED,
  SKIN_ABOUT_DISABLED,
  SKIN_PROFILE_FRAME,  // key black
  SKIN_BTN_NEW,
  SKIN_BTN_DELETE,
  SKIN_BTN_EDIT,
  SKIN_BTN_CONNECT,          // profile frame's Connect
  SKIN_SITESURVEY_FRAME,     // no shape
  SKIN_BTN_REFRESH,
  SKIN_BTN_SURVEY_CONNECT,   // btnConnect.bmp again, its own handle
  SKIN_LINKINFO_FRAME,       // key black
  SKIN_BTN_MORE,
  SKIN_ABOUT_FRAME,          // key black
  SKIN_PREVIEW_FRAME,        // wizard summary step
  SKIN_BTN_CANCEL,
  SKIN_BTN_BACK,             // wizard steps' Back
  SKIN_BTN_NEXT,
  SKIN_BTN_FINISH,
  SKIN_BTN_OK,
  SKIN_STATUS_FRAME,         // signal status window, key blue
  SKIN_SIGNAL_STRENGTH,
  SKIN_LINK_STRENGTH,
  SKIN_SIGNAL_STRENGTH_MASK,
  SKIN_BTN_STATUS_BACK,      // btnBack.bmp again, its own handle
  SKIN_BITMAP_COUNT
};

#define SKIN_PATH_SIZE 256

class CMultiResCtrl {
 public:
  CMultiResCtrl();
  virtual ~CMultiResCtrl();
  CMultiResCtrl(const CMultiResCtrl&) = delete;
  CMultiResCtrl& operator=(const CMultiResCtrl&) = delete;

  // The skin folder: the program's folder (with its "\") + "res\"; language "English".
  void Init();
  void SetInstance(HINSTANCE hInstance);
  BOOL LoadResources();  // always TRUE
  BOOL FreeResources();  // always TRUE; the image list goes too

  // folder + language + "\" + name, loaded with LoadImageA from the file (IMAGE_BITMAP or IMAGE_ICON,
  // natural size, as a DIB section); NULL when missing, unreadable or the path does not fit.
  HANDLE LoadFile(LPCSTR lpszFileName, UINT nType) const;
  // folder + language + "\" + name into the caller's buffer ("" when it does not fit).
  void GetResFilePath(LPCSTR lpszFileName, LPSTR lpszBuffer, int nBufferSize = SKIN_PATH_SIZE) const;

  HICON LoadIcon(LPCSTR lpszResourceName) const;  // from the module's resources
  HICON LoadIcon(UINT nIDResource) const;
  void SetImplement() { m_bIsImplement = TRUE; }

  // ----- the handles (NULL when not loaded) -----
  HBITMAP GetBitmap(int nIndex) const;  // SkinBitmapIndex; loaded at the first call after LoadResources
  HICON GetIcon(int nIndex) const;      // SkinIconIndex
  CImageList* GetImageList() const { return m_pImageList.get(); }  // "Connect_State.bmp"'s 16 x 16 images
  LPCSTR GetFolder() const { return m_szFolder; }
  LPCSTR GetLanguage() const { return m_pszLanguage; }
  HINSTANCE GetInstance() const { return m_hAppInstance; }

  // The file of each bitmap, by SkinBitmapIndex.
  static LPCSTR BitmapFileName(int nIndex);

 protected:
  char m_szFolder[SKIN_PATH_SIZE];
  LPCSTR m_pszLanguage;
  HINSTANCE m_hAppInstance;
  BOOL m_bIsImplement;
  HICON m_hIcons[SKIN_ICON_COUNT];
  std::unique_ptr<CImageList> m_pImageList;
  // Loaded on demand by the const getter: the handles, and whether each file was tried already.
  mutable HBITMAP m_hBitmaps[SKIN_BITMAP_COUNT];
  mutable bool m_bBitmapTried[SKIN_BITMAP_COUNT];
  bool m_bBitmapsWanted = false;  // between LoadResources and FreeResources
};

// The one skin loader of the program.
extern CMultiResCtrl g_MultiResCtrl;
