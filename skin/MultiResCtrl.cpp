#include "MultiResCtrl.h"

#include <cstdio>
#include <cstring>

#include "afxcmn.h"

CMultiResCtrl g_MultiResCtrl;

namespace {

const char* const kIconFiles[SKIN_ICON_COUNT] = {"Red Icon 32.ico", "Green Icon 32.ICO"};
const char* const kConnectStateFile = "Connect_State.bmp";
constexpr COLORREF kConnectStateMask = 0xFFFFFF;

// By SkinBitmapIndex. Two files appear twice: each load gets a handle of its own.
const char* const kBitmapFiles[SKIN_BITMAP_COUNT] = {
    "MonitorMainFrame.bmp",
    "Leave_m_In.bmp",
    "Leave_m_Out.bmp",
    "Min_m_In.bmp",
    "Min_m_Out.bmp",
    "Profile_m_In.bmp",
    "Profile_m_Out.bmp",
    "Profile_m_Clicked.bmp",
    "Profile_m_Disabled.bmp",
    "SiteSurv_m_In.bmp",
    "SiteSurv_m_Out.bmp",
    "SiteSurv_m_Clicked.bmp",
    "SiteSurv_m_Disabled.bmp",
    "LinkInfo_m_In.bmp",
    "LinkInfo_m_Out.bmp",
    "LinkInfo_m_Clicked.bmp",
    "LinkInfo_m_Disabled.bmp",
    "About_m_In.bmp",
    "About_m_Out.bmp",
    "About_m_Clicked.bmp",
    "About_m_Disabled.bmp",
    "ProfileSetting_Frame.bmp",
    "btnNew.bmp",
    "btnDelete.bmp",
    "btnEdit.bmp",
    "btnConnect.bmp",
    "SiteSurvey_Frame.bmp",
    "btnRefresh.bmp",
    "btnConnect.bmp",
    "LinkInfo_Frame.bmp",
    "btnMore.bmp",
    "About_Frame.bmp",
    "ProfileSetting_Preview_Frame.bmp",
    "btnCancel.bmp",
    "btnBack.bmp",
    "btnNext.bmp",
    "btnFinish.bmp",
    "btnOK.bmp",
    "LinkInfo_Status_Frame.bmp",
    "SignalStrength.bmp",
    "LinkStrength.bmp",
    "SignalStrengthMask.bmp",
    "btnBack.bmp",
};

// "%s%s\%s" into buffer; false (and "") when it does not fit.
bool JoinSkinPath(LPCSTR folder, LPCSTR language, LPCSTR name, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return false;
  int n = std::snprintf(buffer, static_cast<size_t>(size), "%s%s\\%s", folder, language, name ? name : "");
  if (n < 0 || n >= size) {
    buffer[0] = '\0';
    return false;
  }
  return true;
}

}  // namespace

CMultiResCtrl::CMultiResCtrl()
    : m_szFolder{}, m_pszLanguage("English"), m_hAppInstance(reinterpret_cast<HINSTANCE>(-1)),
      m_bIsImplement(FALSE), m_hIcons{}, m_hBitmaps{}, m_bBitmapTried{} {}

CMultiResCtrl::~CMultiResCtrl() = default;

void CMultiResCtrl::Init() {
  char module[SKIN_PATH_SIZE] = "";
  DWORD n = ::GetModuleFileNameA(nullptr, module, sizeof module);
  if (n >= sizeof module) n = 0;  // cut short: no folder rather than a wrong one
  module[n] = '\0';
  char* last = std::strrchr(module, '\\');
  if (last) {
    last[1] = '\0';
  } else {
    module[0] = '\0';
  }
  // A folder that does not fit stays empty, and every file then loads as missing.
  if (!last || std::snprintf(m_szFolder, sizeof m_szFolder, "%sres\\", module) >= static_cast<int>(sizeof m_szFolder)) {
    m_szFolder[0] = '\0';
  }
  m_pszLanguage = "English";
  m_hAppInstance = reinterpret_cast<HINSTANCE>(-1);
  m_bIsImplement = FALSE;
  // Built here rather than by the constructor: a global object is constructed before the layer beneath
  // it is, and nothing reads the list before Init.
  if (!m_pImageList) {
    m_pImageList = std::make_unique<CImageList>();
    m_pImageList->Create(16, 16, ILC_COLOR8 | ILC_MASK, 5, 1);
  }
}

void CMultiResCtrl::SetInstance(HINSTANCE hInstance) { m_hAppInstance = hInstance; }

HANDLE CMultiResCtrl::LoadFile(LPCSTR lpszFileName, UINT nType) const {
  char path[SKIN_PATH_SIZE];
  if (m_szFolder[0] == '\0' || !JoinSkinPath(m_szFolder, m_pszLanguage, lpszFileName, path, sizeof path)) {
    return nullptr;
  }
  return ::LoadImageA(m_hAppInstance, path, nType, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
}

void CMultiResCtrl::GetResFilePath(LPCSTR lpszFileName, LPSTR lpszBuffer, int nBufferSize) const {
  if (m_szFolder[0] == '\0') {
    if (lpszBuffer && nBufferSize > 0) lpszBuffer[0] = '\0';
    return;
  }
  JoinSkinPath(m_szFolder, m_pszLanguage, lpszFileName, lpszBuffer, nBufferSize);
}

BOOL CMultiResCtrl::LoadResources() {
  for (int i = 0; i < SKIN_ICON_COUNT; ++i) {
    m_hIcons[i] = static_cast<HICON>(LoadFile(kIconFiles[i], IMAGE_ICON));
  }
  // The strip's images are copied into the list; the bitmap itself is not kept.
  if (HBITMAP strip = static_cast<HBITMAP>(LoadFile(kConnectStateFile, IMAGE_BITMAP))) {
    if (m_pImageList && m_pImageList->GetSafeHandle()) {
      ::ImageList_AddMasked(m_pImageList->GetSafeHandle(), strip, kConnectStateMask);
    }
    ::DeleteObject(strip);
  }
  m_bBitmapsWanted = true;
  return TRUE;
}

BOOL CMultiResCtrl::FreeResources() {
  for (HICON& icon : m_hIcons) {
    if (icon) ::DestroyIcon(icon);
    icon = nullptr;
  }
  for (HBITMAP& bitmap : m_hBitmaps) {
    if (bitmap) ::DeleteObject(bitmap);
    bitmap = nullptr;
  }
  for (bool& tried : m_bBitmapTried) tried = false;
  m_bBitmapsWanted = false;
  // The list goes here too, not with the global object: by the time globals are destroyed at exit,
  // the layer that holds image lists may be gone already. Nobody uses it after this.
  m_pImageList.reset();
  return TRUE;
}

HICON CMultiResCtrl::LoadIcon(LPCSTR lpszResourceName) const { return ::LoadIconA(m_hAppInstance, lpszResourceName); }

HICON CMultiResCtrl::LoadIcon(UINT nIDResource) const {
  return ::LoadIconA(m_hAppInstance, MAKEINTRESOURCEA(nIDResource));
}

HBITMAP CMultiResCtrl::GetBitmap(int nIndex) const {
  if (nIndex < 0 || nIndex >= SKIN_BITMAP_COUNT) return nullptr;
  if (m_bBitmapsWanted && !m_bBitmapTried[nIndex]) {
    m_bBitmapTried[nIndex] = true;
    m_hBitmaps[nIndex] = static_cast<HBITMAP>(LoadFile(kBitmapFiles[nIndex], IMAGE_BITMAP));
  }
  return m_hBitmaps[nIndex];
}

HICON CMultiResCtrl::GetIcon(int nIndex) const {
  return (nIndex >= 0 && nIndex < SKIN_ICON_COUNT) ? m_hIcons[nIndex] : nullptr;
}

LPCSTR CMultiResCtrl::BitmapFileName(int nIndex) {
  return (nIndex >= 0 && nIndex < SKIN_BITMAP_COUNT) ? kBitmapFiles[nIndex] : nullptr;
}
