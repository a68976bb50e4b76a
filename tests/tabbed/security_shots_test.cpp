// Not a check of behaviour but pictures for a person: the security page and the security dialog, and
// the 802.1X sheet's two pages, in <build>/tabbed-shots/.
#include <filesystem>

#include "security_fixture.h"

namespace tabbed_testing {
namespace {

class SecurityShotsTest : public SecurityTest {
 protected:
  void Shoot(HWND window, const char* name) {
    const std::filesystem::path folder = std::filesystem::path(ZX_BUILD_DIR) / "tabbed-shots";
    std::filesystem::create_directories(folder);
    Ui().RunOnProgram(
        [window] { ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW); });
    std::string error;
    EXPECT_TRUE(Ui().WindowShot(window, folder / name, &error)) << error;
  }
};

TEST_F(SecurityShotsTest, PageDialogAndSheet) {
  zx::gdi::UseTestFont(false);  // the installed faces, for a person to read
  OpenPage([](CAuthSecuPage& p) {
    p.m_nAuthenType = 1;
    p.m_nDefaultKey = 1;
    p.m_strHexKey[0] = "0102030405";
    p.m_nKeyFormat[1] = KEY_FORMAT_ASCII;
    p.m_strAsciiKey[1] = "abcdefghijklm";
    p.m_bUse8021x = TRUE;
  });
  Shoot(Host(), "security_page.png");
  Click(*page_, IDC_AUTHSECU_8021X_SETTING);
  ASSERT_NE(EapSheet(), nullptr);
  Shoot(EapSheet(), "8021x_certification.png");
  Ui().ClickTab(::GetDlgItem(EapSheet(), AFX_IDC_TAB_CONTROL), 1);
  Shoot(EapSheet(), "8021x_ca_server.png");
  Ui().ClickControl(EapSheet(), IDCANCEL);
  Ui().ClickControl(Host(), IDCANCEL);
  driver_.reset();
  OpenDialog([](CAuthSecuDlg& d) {
    d.m_nAuthIndex = AUTH_INDEX_WPA_PSK;
    d.m_nEncryption = ENCRYPTION_INDEX_ON;
    d.m_strPreSharedKey = "a pass phrase";
  });
  Shoot(Ui().FindWindow("Authentacion and Security"), "security_dialog.png");
}

}  // namespace
}  // namespace tabbed_testing
