#include "MonitorDlg.h"

#include "AdapterDiscovery.h"
#include "LinkInfoDlg.h"
#include "MultiResCtrl.h"
#include "ProfileDlg.h"
#include "SkinAboutDlg.h"
#include "SkinHelpers.h"
#include "SkinSiteSurveyDlg.h"
#include "Wzc.h"
#include "resource.h"

CMonitorDlg GlobalMonitorDlg;

namespace {

const int kWindowWidth = 612;
const int kWindowHeight = 384;
const DWORD kShapeKeyBlue = 0x0000FF;

// Faces of a button, in the image table's order of precedence (from the right).
enum ButtonFace { FACE_NORMAL, FACE_HOVER, FACE_SELECTED, FACE_DISABLED, FACE_COUNT };

struct ButtonLayout {
  int id;
  int x, y, cx, cy;
  LPCSTR plainLabel;            // the labelled box drawn without the skin
  int normal, hover, selected, disabled;  // SkinBitmapIndex; -1: the button has no such face
};

const ButtonLayout kButtons[MONITOR_BUTTON_COUNT] = {
    {IDC_MONITOR_LEAVE, 572, 6, 20, 20, "X", SKIN_LEAVE_OUT, SKIN_LEAVE_IN, -1, -1},
    {IDC_MONITOR_MIN, 552, 6, 20, 20, "_", SKIN_MIN_OUT, SKIN_MIN_IN, -1, -1},
    {IDC_MONITOR_PROFILE, 20, 124, 125, 39, "Profile", SKIN_PROFILE_OUT, SKIN_PROFILE_IN, SKIN_PROFILE_CLICKED,
     SKIN_PROFILE_DISABLED},
    {IDC_MONITOR_SITE_SURVEY, 20, 164, 125, 39, "Site Survey", SKIN_SITESURV_OUT, SKIN_SITESURV_IN,
     SKIN_SITESURV_CLICKED, SKIN_SITESURV_DISABLED},
    {IDC_MONITOR_LINK_INFO, 20, 204, 125, 39, "Link Info", SKIN_LINKINFO_OUT, SKIN_LINKINFO_IN,
     SKIN_LINKINFO_CLICKED, SKIN_LINKINFO_DISABLED},
    {IDC_MONITOR_ABOUT, 20, 244, 125, 39, "About", SKIN_ABOUT_OUT, SKIN_ABOUT_IN, SKIN_ABOUT_CLICKED,
     SKIN_ABOUT_DISABLED},
};

// The tabs' frame ids, by button.
const int kTabFrames[MONITOR_BUTTON_COUNT] = {0, 0, MONITOR_FRAME_PROFILE, MONITOR_FRAME_SITE_SURVEY,
                                              MONITOR_FRAME_LINK_INFO, MONITOR_FRAME_ABOUT};

bool IsTab(int button) { return button >= MONITOR_BUTTON_PROFILE; }

// The frames in the order they are created: the profile frame fills the Link Info frame's combo box
// while it loads, and the site survey frame reads the profile frame when it starts.
struct FrameEntry {
  int frameId;
  CDialog* frame;
  UINT templateId;
};
const FrameEntry kFrames[] = {
    {MONITOR_FRAME_LINK_INFO, &GlobalLinkInfoDlg, IDD_LINK_INFO},
    {MONITOR_FRAME_PROFILE, &GlobalProfileDlg, IDD_PROFILE},
    {MONITOR_FRAME_SITE_SURVEY, &GlobalSiteSurveyDlg, IDD_SKIN_SITE_SURVEY},
    {MONITOR_FRAME_ABOUT, &GlobalAboutDlg, IDD_SKIN_ABOUT},
};

// Leave and Min know only hover and normal; a tab shows disabled, else selected, else hover.
int FaceOf(int button, const MonitorButtonState& state) {
  if (IsTab(button)) {
    if (state.disabled) return FACE_DISABLED;
    if (state.selected) return FACE_SELECTED;
  }
  return state.hover ? FACE_HOVER : FACE_NORMAL;
}

// A raised box with the label centred (sunken and highlighted when selected, grey text when disabled).
HBITMAP DrawPlainButton(int cx, int cy, LPCSTR label, int face, HFONT font) {
  HDC dc = ::CreateCompatibleDC(nullptr);
  HBITMAP bitmap = ::CreateCompatibleBitmap(dc, cx, cy);
  HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
  HGDIOBJ oldFont = font ? ::SelectObject(dc, font) : nullptr;
  RECT box = {0, 0, cx, cy};
  COLORREF back = ::GetSysColor(face == FACE_SELECTED ? COLOR_HIGHLIGHT : COLOR_3DFACE);
  if (face == FACE_HOVER) back = ::GetSysColor(COLOR_3DHILIGHT);
  HBRUSH brush = ::CreateSolidBrush(back);
  ::FillRect(dc, &box, brush);
  ::DeleteObject(brush);
  ::DrawEdge(dc, &box, face == FACE_SELECTED ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  ::SetBkMode(dc, TRANSPARENT);
  int textColour = COLOR_BTNTEXT;
  if (face == FACE_SELECTED) textColour = COLOR_HIGHLIGHTTEXT;
  if (face == FACE_DISABLED) textColour = COLOR_GRAYTEXT;
  ::SetTextColor(dc, ::GetSysColor(textColour));
  ::DrawTextA(dc, label, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (oldFont) ::SelectObject(dc, oldFont);
  ::SelectObject(dc, oldBitmap);
  ::DeleteDC(dc);
  return bitmap;
}

}  // namespace

BEGIN_MESSAGE_MAP(CMonitorDlg, CDialog)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_ERASEBKGND()
  ON_WM_NCHITTEST()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CMonitorDlg::CMonitorDlg(CWnd* pParent)
    : CDialog(IDD_MONITOR, pParent), m_pCurrentFrame(nullptr), m_bHoverSeen(FALSE),
      m_hPlainImages{} {
  for (MonitorButtonState& state : m_Buttons) state.hover = state.pressed = state.disabled = state.selected = 0;
}

CMonitorDlg::~CMonitorDlg() { FreePlainImages(); }

void CMonitorDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  for (int i = 0; i < MONITOR_BUTTON_COUNT; ++i) DDX_Control(pDX, kButtons[i].id, m_Pictures[i]);
}

BOOL CMonitorDlg::PreCreateWindow(CREATESTRUCT& cs) { return CDialog::PreCreateWindow(cs); }

int CMonitorDlg::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CDialog::OnCreate(lpCreateStruct) == -1) return -1;
  m_Background.AttachShaped(this, g_MultiResCtrl.GetBitmap(SKIN_MONITOR_MAIN_FRAME), kShapeKeyBlue);
  CreateFrames();
  return 0;
}

void CMonitorDlg::CreateFrames() {
  for (const FrameEntry& entry : kFrames) entry.frame->Create(entry.templateId, this);
}

BOOL CMonitorDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowPos(nullptr, 0, 0, kWindowWidth, kWindowHeight, SWP_NOMOVE | SWP_NOZORDER);
  LayOutPictures();
  for (int i = 0; i < MONITOR_BUTTON_COUNT; ++i) m_Pictures[i].SetBitmap(ImageFor(i));
  for (int i = 0; i < MONITOR_BUTTON_COUNT; ++i) {
    CRect rect;
    m_Pictures[i].GetWindowRect(&rect);
    ScreenToClient(&rect);
    m_Buttons[i].left = rect.left;
    m_Buttons[i].top = rect.top;
    m_Buttons[i].right = rect.right;
    m_Buttons[i].bottom = rect.bottom;
  }
  UpdateData(FALSE);
  SwitchFrame(MONITOR_FRAME_SITE_SURVEY);
  // A window made again starts with every tab usable: the one before may have gone while the wizard or
  // the survey's security steps had the tabs disabled.
  for (int i = MONITOR_BUTTON_PROFILE; i < MONITOR_BUTTON_COUNT; ++i) {
    MonitorButtonState& tab = m_Buttons[i];
    tab.hover = tab.pressed = tab.disabled = 0;
    tab.selected = i == MONITOR_BUTTON_SITE_SURVEY;
  }
  UpdateImages();
  return TRUE;
}

void CMonitorDlg::LayOutPictures() {
  for (int i = 0; i < MONITOR_BUTTON_COUNT; ++i) {
    const ButtonLayout& layout = kButtons[i];
    m_Pictures[i].SetWindowPos(nullptr, layout.x, layout.y, layout.cx, layout.cy, SWP_NOZORDER);
  }
}

void CMonitorDlg::OnDestroy() {
  CDialog::OnDestroy();
  m_Background.Release();
  FreePlainImages();
  m_pCurrentFrame = nullptr;
}

BOOL CMonitorDlg::OnEraseBkgnd(CDC* pDC) {
  m_Background.Paint(this, pDC);
  return FALSE;
}

void CMonitorDlg::OnShowWindow(BOOL bShow, UINT nStatus) { CDialog::OnShowWindow(bShow, nStatus); }

void CMonitorDlg::OnMouseMove(UINT nFlags, CPoint point) { CDialog::OnMouseMove(nFlags, point); }

// ----- frames -----

CDialog* CMonitorDlg::FrameForId(int frameId) {
  for (const FrameEntry& entry : kFrames)
    if (entry.frameId == frameId) return entry.frame;
  return nullptr;
}

void CMonitorDlg::SwitchFrame(int frameId) {
  CDialog* frame = FrameForId(frameId);
  if (frame == nullptr || frame->GetSafeHwnd() == nullptr) return;
  frame->ShowWindow(SW_SHOW);
  CDialog* previous = m_pCurrentFrame;
  m_pCurrentFrame = frame;
  if (previous != nullptr && previous->GetSafeHwnd() != nullptr && previous->GetSafeHwnd() != frame->GetSafeHwnd())
    previous->ShowWindow(SW_HIDE);
}

void CMonitorDlg::EnableFrameButtons(BOOL enable) {
  const BYTE disabled = (enable & 0xFF) ? 0 : 1;
  for (int i = MONITOR_BUTTON_PROFILE; i < MONITOR_BUTTON_COUNT; ++i) m_Buttons[i].disabled = disabled;
  UpdateImages();
}

void CMonitorDlg::ResetStatusFlag() {
  if (WzcMode != WZC_MODE_MANAGED && !UserIsAdmin) GlobalSiteSurveyDlg.m_Watch.m_bKeepBssid = 0;
}

void CMonitorDlg::RefreshProfileFrame() {
  CDialog* profile = FrameForId(MONITOR_FRAME_PROFILE);
  if (profile == nullptr || profile->GetSafeHwnd() == nullptr) return;
  GlobalProfileDlg.LoadProfiles();
}

// ----- the buttons -----

HBITMAP CMonitorDlg::SkinImage(int button, const MonitorButtonState& state) {
  const ButtonLayout& layout = kButtons[button];
  const int faces[FACE_COUNT] = {layout.normal, layout.hover, layout.selected, layout.disabled};
  return g_MultiResCtrl.GetBitmap(faces[FaceOf(button, state)]);
}

HBITMAP CMonitorDlg::ImageFor(int button) {
  HBITMAP skin = SkinImage(button, m_Buttons[button]);
  if (skin != nullptr) return skin;
  const int face = FaceOf(button, m_Buttons[button]);
  HBITMAP& plain = m_hPlainImages[button][face];
  if (plain == nullptr) {
    const ButtonLayout& layout = kButtons[button];
    CFont* font = GetFont();
    plain = DrawPlainButton(layout.cx, layout.cy, layout.plainLabel, face,
                            font ? static_cast<HFONT>(font->GetSafeHandle()) : nullptr);
  }
  return plain;
}

void CMonitorDlg::FreePlainImages() {
  for (auto& faces : m_hPlainImages)
    for (HBITMAP& plain : faces) {
      if (plain != nullptr) ::DeleteObject(plain);
      plain = nullptr;
    }
}

void CMonitorDlg::UpdateImages() {
  for (int i = 0; i < MONITOR_BUTTON_COUNT; ++i)
    if (m_Pictures[i].GetSafeHwnd() != nullptr) m_Pictures[i].SetBitmap(ImageFor(i));
}

BOOL CMonitorDlg::IsInside(int button, CPoint point) const {
  const MonitorButtonState& state = m_Buttons[button];
  return IsPointInside(point.x, point.y, state.left, state.top, state.right, state.bottom);
}

int CMonitorDlg::HitButton(CPoint point) const {
  for (int i = 0; i < MONITOR_BUTTON_COUNT; ++i)
    if (IsInside(i, point)) return i;
  return -1;
}

// Hover is tracked here; everywhere outside the six buttons counts as the caption, so pressing there
// drags the window.
LRESULT CMonitorDlg::OnNcHitTest(CPoint point) {
  CPoint client = point;
  ScreenToClient(&client);
  for (MonitorButtonState& state : m_Buttons) state.hover = 0;
  const int hit = HitButton(client);
  if (hit >= 0) {
    m_Buttons[hit].hover = 1;
    UpdateImages();
    m_bHoverSeen = TRUE;
    return HTCLIENT;
  }
  if (m_bHoverSeen) UpdateImages();
  m_bHoverSeen = FALSE;
  return HTCAPTION;
}

void CMonitorDlg::OnLButtonDown(UINT nFlags, CPoint point) {
  m_Buttons[MONITOR_BUTTON_LEAVE].pressed = 0;
  m_Buttons[MONITOR_BUTTON_MIN].pressed = 0;
  const int hit = HitButton(point);
  if (hit >= 0) {
    if (IsTab(hit)) {
      for (int i = MONITOR_BUTTON_PROFILE; i < MONITOR_BUTTON_COUNT; ++i) m_Buttons[i].pressed = i == hit;
    } else {
      m_Buttons[hit].pressed = 1;
    }
    UpdateImages();
  }
  CDialog::OnLButtonDown(nFlags, point);
}

// A release counts on the button under the mouse; for a tab only when that tab was pressed too.
void CMonitorDlg::OnLButtonUp(UINT nFlags, CPoint point) {
  MonitorButtonState& leave = m_Buttons[MONITOR_BUTTON_LEAVE];
  MonitorButtonState& min = m_Buttons[MONITOR_BUTTON_MIN];
  if (leave.hover) {
    leave.pressed = 0;
    if (IsInside(MONITOR_BUTTON_LEAVE, point)) {
      ShowWindow(SW_MINIMIZE);
      EndDialog(1);  // hidden; the window, its frames and the program stay
    }
  } else if (min.hover) {
    min.pressed = 0;
    if (IsInside(MONITOR_BUTTON_MIN, point)) ShowWindow(SW_MINIMIZE);
  }
  for (int i = MONITOR_BUTTON_PROFILE; i < MONITOR_BUTTON_COUNT; ++i) {
    MonitorButtonState& tab = m_Buttons[i];
    if (tab.disabled || !tab.hover || !tab.pressed || tab.selected) continue;
    for (int j = MONITOR_BUTTON_PROFILE; j < MONITOR_BUTTON_COUNT; ++j) m_Buttons[j].selected = j == i;
    SwitchFrame(kTabFrames[i]);
    break;
  }
  UpdateImages();
  CDialog::OnLButtonUp(nFlags, point);
}
