// The profile edit sheet run from the Profile tab with TAVELIX running: the sheet Add or Edit opened, its
// two pages' controls, the 802.1X sheet its security page opens over it, and every value of a stored
// profile read back.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "8021xSheet.h"
#include "ProfileSheet.h"
#include "engine_machine_rig.h"
#include "profile_fixture.h"

namespace tabbed_testing {

inline constexpr char kEapSheetCaption[] = "802.1x Setting";

class ProfileSheetTest : public ProfilePageTest {
 protected:
  CProfileSheet* Edit() { return Page().m_pProfileSheet; }
  HWND EditWindow() { return Edit() != nullptr ? Edit()->GetSafeHwnd() : nullptr; }
  HWND Config() { return Edit()->m_SysConfigPage.GetSafeHwnd(); }
  HWND ConfigControl(int id) { return Ui().Control(Config(), id); }
  void SetText(int id, const std::string& text) { SetTextOf(ConfigControl(id), text); }
  void SetTextOf(HWND control, const std::string& text) {
    Ui().RunOnProgram([control, text] { ::SetWindowTextA(control, text.c_str()); });
  }
  void PickNetworkType(int index) { PickComboRow(Edit()->m_SysConfigPage, IDC_SYSCONFIG_NETWORK_TYPE, index); }
  void PressOk() { Ui().ClickControl(EditWindow(), IDOK); }
  // Starts Add; the sheet is up on its Configuration page.
  void StartAdd() {
    Click(IDC_PROFILEPAGE_ADD);
    ASSERT_NE(EditWindow(), nullptr);
    ASSERT_EQ(Ui().FindWindow("Add Profile"), EditWindow());
  }
  void StartEdit(int row) {
    Ui().ChooseListRow(List(), row);
    Click(IDC_PROFILEPAGE_EDIT);
    ASSERT_NE(EditWindow(), nullptr);
    ASSERT_EQ(Ui().FindWindow("Edit Profile"), EditWindow());
  }
  std::string Selected(int id) {
    HWND combo = ConfigControl(id);
    const int at = Ui().ComboSelection(combo);
    const std::vector<std::string> items = Ui().ComboItems(combo);
    return at >= 0 && at < static_cast<int>(items.size()) ? items[at] : std::string();
  }

  // The security page, shown by its tab as a user shows it.
  CAuthSecuPage& Security() { return Edit()->m_AuthSecuPage; }
  void ShowSecurity() { Ui().ClickTab(::GetDlgItem(EditWindow(), AFX_IDC_TAB_CONTROL), 1); }
  void PickSecurity(int id, int row) { PickComboRow(Security(), id, row); }
  void SetSecurityText(int id, const std::string& text) { SetTextOf(Ui().Control(Security().GetSafeHwnd(), id), text); }

  // The 802.1X sheet "802.1x Setting" opened over the edit sheet.
  HWND EapSheet() { return Ui().FindWindow(kEapSheetCaption); }
  C8021xSheet& EapSheetObject() {
    C8021xSheet* sheet = dynamic_cast<C8021xSheet*>(CWnd::FromHandlePermanent(EapSheet()));
    if (sheet == nullptr) throw std::runtime_error("no 802.1X sheet is open");
    return *sheet;
  }
  void OpenEapSheet() {
    Ui().ClickControl(Security().GetSafeHwnd(), IDC_AUTHSECU_8021X_SETTING);
    ASSERT_NE(EapSheet(), nullptr);
  }
  void SetEapText(int id, const std::string& text) {
    SetTextOf(Ui().Control(EapSheetObject().m_AuthPage.GetSafeHwnd(), id), text);
  }

  // Every value of the profile's key as name=text.
  static std::vector<std::string> AllValues(const std::string& profile) {
    std::vector<std::string> out;
    const std::string path = (kStation + "\\" + profile).substr(std::string("HKEY_LOCAL_MACHINE\\").size());
    for (const auto& v : engine_testing::ReadValues(path)) out.push_back(v.name + "=" + v.Text());
    return out;
  }
};

}  // namespace tabbed_testing
