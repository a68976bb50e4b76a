#include "BalloonTip.h"

BEGIN_MESSAGE_MAP(CBalloonTip, CWnd)
  ON_WM_CREATE()
  ON_WM_PAINT()
  ON_WM_SHOWWINDOW()
  ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {
constexpr int kIconSize = 32;
constexpr int kCorner = 12;
}  // namespace

CBalloonTip::CBalloonTip()
    : m_nAnchorX(0), m_nAnchorY(0), m_lpszClassName(nullptr), m_hOwner(nullptr), m_hRgnBody(nullptr),
      m_hRgnShadow(nullptr), m_rcText(0, 0, 0, 0), m_nWidth(200), m_nHeight(100), m_nLeftMargin(30),
      m_nTopMargin(20), m_nRightMargin(20), m_nBottomMargin(40), m_crShadow(0x969696), m_crBody(0xFFF5F5),
      m_crBorder(0), m_crText(0), m_nFontHeight(16), m_nFontWeight(0), m_nFontCharSet(ANSI_CHARSET),
      m_lpszFontFace("Arial"), m_hIcon(nullptr) {}

CBalloonTip::~CBalloonTip() {
  if (m_hWnd) DestroyWindow();
  FreeRegions();
  if (m_hIcon) ::DestroyIcon(m_hIcon);
}

void CBalloonTip::FreeRegions() {
  if (m_hRgnBody) ::DeleteObject(m_hRgnBody);
  if (m_hRgnShadow) ::DeleteObject(m_hRgnShadow);
  m_hRgnBody = m_hRgnShadow = nullptr;
}

BOOL CBalloonTip::Create(CWnd* pOwner) {
  m_lpszClassName = ::AfxRegisterWndClass(0, nullptr, nullptr, nullptr);
  HWND hParent = pOwner ? pOwner->GetSafeHwnd() : nullptr;
  if (!CreateEx(0, m_lpszClassName, "", WS_POPUP, 0, 0, m_nWidth, m_nHeight, hParent, nullptr)) return FALSE;
  m_hOwner = hParent;
  SetOwner(pOwner);
  SetIcon(BALLOON_ICON_ID);
  return TRUE;
}

void CBalloonTip::SetIcon(UINT nIDResource) {
  HICON hIcon = ::LoadIconA(::AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDResource));
  if (m_hIcon) ::DestroyIcon(m_hIcon);
  m_hIcon = hIcon;
}

int CBalloonTip::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  m_Font.DeleteObject();  // the font of a window made before this one
  m_Font.CreateFont(m_nFontHeight, 0, 0, 0, m_nFontWeight, 0, 0, 0, m_nFontCharSet, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, m_lpszFontFace);
  return 0;
}

void CBalloonTip::Show(LPCSTR lpszText, int x, int y, UINT nMilliseconds) {
  if (!m_hWnd) return;
  m_nAnchorX = x;
  m_nAnchorY = y;
  m_strText = lpszText ? lpszText : "";

  CDC* pDC = GetDC();
  if (!pDC) return;
  ::SetMapMode(pDC->m_hDC, MM_TEXT);
  CFont* pOldFont = pDC->SelectObject(&m_Font);
  // Lines end at "\n"; an empty line is measured as one blank so it keeps its height, and a text
  // that ends with "\n" has no extra line.
  int maxWidth = 0;
  int textHeight = 0;
  CString line;
  const int length = m_strText.GetLength();
  auto measure = [&](const CString& text) {
    CSize size = pDC->GetTextExtent(text.IsEmpty() ? CString(" ") : text);
    if (size.cx > maxWidth) maxWidth = size.cx;
    textHeight += size.cy;
  };
  for (int i = 0; i < length; ++i) {
    char ch = m_strText[i];
    if (ch == '\n') {
      measure(line);
      line.Empty();
      continue;
    }
    line += ch;
    if (i == length - 1) measure(line);
  }
  if (pOldFont) pDC->SelectObject(pOldFont);
  ReleaseDC(pDC);

  m_nWidth = m_nLeftMargin + m_nRightMargin + maxWidth + kIconSize;
  m_nHeight = m_nTopMargin + m_nBottomMargin + (textHeight > kIconSize ? textHeight : kIconSize);
  m_rcText.left = m_nLeftMargin + kIconSize;
  m_rcText.top = m_nTopMargin;
  m_rcText.right = m_rcText.left + maxWidth;
  m_rcText.bottom = m_rcText.top + textHeight;

  SetTimer(BALLOON_TIMER_ID, nMilliseconds, nullptr);
  // Already up (no WM_SHOWWINDOW comes then): placed and shaped again for the new text, or the
  // balloon would keep the old text's size and stand at the old control.
  if (IsWindowVisible()) Place();
  ShowWindow(SW_SHOWNOACTIVATE);
}

void CBalloonTip::RelayEvent(const MSG* pMsg) {
  if (!pMsg || !m_hWnd) return;
  switch (pMsg->message) {
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: ShowWindow(SW_HIDE); break;
    default: break;
  }
}

void CBalloonTip::OnShowWindow(BOOL bShow, UINT nStatus) {
  CWnd::OnShowWindow(bShow, nStatus);
  if (bShow) Place();
}

void CBalloonTip::Place() {
  // Above the anchor with the pointer's tip on it; a control at an edge of the work area (a panel, the
  // screen's end) has it open below the anchor or moved inside, as tooltips and drop lists do, rather
  // than cut off.
  POINT corner = {m_nAnchorX - 15, m_nAnchorY};  // bottom left; the pointer's tip is 15 pixels right
  SIZE size = {m_nWidth, m_nHeight};
  RECT place = {corner.x, corner.y - m_nHeight, corner.x + m_nWidth, corner.y};
  ::CalculatePopupWindowPosition(&corner, &size, TPM_LEFTALIGN | TPM_BOTTOMALIGN | TPM_WORKAREA, nullptr, &place);
  SetWindowPos(nullptr, place.left, place.top, m_nWidth, m_nHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  if (!BuildShape()) ::AfxMessageBox("ERROR in Combining Region", MB_OK);
}

// Builds the shape for the current size and gives it to the window; on a failed combination the
// window keeps its previous region (and the previous painting regions stay).
BOOL CBalloonTip::BuildShape() {
  const int l = 0, t = 0, r = m_nWidth, b = m_nHeight;
  HRGN shadowRound = ::CreateRoundRectRgn(l + 3, t + 3, r, b - 17, kCorner, kCorner);
  POINT shadowPoints[3] = {{l + 18, b + 3}, {l + 18, b - 19}, {l + 31, b - 19}};
  HRGN shadowPointer = ::CreatePolygonRgn(shadowPoints, 3, ALTERNATE);
  HRGN bodyRound = ::CreateRoundRectRgn(l, t, r - 3, b - 20, kCorner, kCorner);
  POINT bodyPoints[3] = {{l + 15, b}, {l + 15, b - 22}, {l + 28, b - 22}};
  HRGN bodyPointer = ::CreatePolygonRgn(bodyPoints, 3, ALTERNATE);
  HRGN shadow = ::CreateRectRgn(0, 0, 0, 0);
  HRGN body = ::CreateRectRgn(0, 0, 0, 0);
  HRGN window = ::CreateRectRgn(0, 0, 0, 0);
  HRGN visibleShadow = ::CreateRectRgn(0, 0, 0, 0);

  BOOL ok = shadowRound && shadowPointer && bodyRound && bodyPointer && shadow && body && window && visibleShadow;
  ok = ok && ::CombineRgn(shadow, shadowPointer, shadowRound, RGN_OR) != ERROR;
  ok = ok && ::CombineRgn(body, bodyPointer, bodyRound, RGN_OR) != ERROR;
  ok = ok && ::CombineRgn(window, body, shadow, RGN_OR) != ERROR;
  ok = ok && ::CombineRgn(visibleShadow, window, body, RGN_XOR) != ERROR;

  for (HRGN part : {shadowRound, shadowPointer, bodyRound, bodyPointer, shadow}) {
    if (part) ::DeleteObject(part);
  }
  if (!ok) {
    for (HRGN part : {body, window, visibleShadow}) {
      if (part) ::DeleteObject(part);
    }
    return FALSE;
  }
  FreeRegions();
  m_hRgnBody = body;
  m_hRgnShadow = visibleShadow;
  ::SetWindowRgn(m_hWnd, window, TRUE);  // the window owns it from here on
  return TRUE;
}

void CBalloonTip::OnPaint() {
  CPaintDC dc(this);
  if (m_hRgnShadow) {
    CBrush shadow(m_crShadow);
    ::FillRgn(dc.m_hDC, m_hRgnShadow, static_cast<HBRUSH>(shadow.GetSafeHandle()));
  }
  if (m_hRgnBody) {
    CBrush body(m_crBody);
    CBrush border(m_crBorder);
    ::FillRgn(dc.m_hDC, m_hRgnBody, static_cast<HBRUSH>(body.GetSafeHandle()));
    ::FrameRgn(dc.m_hDC, m_hRgnBody, static_cast<HBRUSH>(border.GetSafeHandle()), 1, 1);
  }
  if (m_hIcon) dc.DrawIcon(m_nLeftMargin - 10, m_nTopMargin, m_hIcon);
  CFont* pOldFont = dc.SelectObject(&m_Font);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(m_crText);
  CRect rc = m_rcText;
  dc.DrawText(m_strText, &rc, DT_WORDBREAK);
  if (pOldFont) dc.SelectObject(pOldFont);
}

void CBalloonTip::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == BALLOON_TIMER_ID) {
    ShowWindow(SW_HIDE);
    KillTimer(BALLOON_TIMER_ID);
    return;
  }
  CWnd::OnTimer(nIDEvent);
}
