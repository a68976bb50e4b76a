// The 802.1X sheet with TAVELIX running on the default machine's certificate stores, run as its holders
// run it; and the one check of 802.1X records that the sheet, the security page and the dialog share.
#include "Check8021x.h"
#include "KeyDerivation.h"
#include "security_fixture.h"

namespace tabbed_testing {
namespace {

TEST(Check8021xTest, FirstFaultAndItsPage) {
  struct Case {
    const char* name;
    int method, inner;
    const char *id, *password, *tunnelId, *tunnelPassword;
    BOOL clientCert;
    int clientLen;
    BOOL serverCert;
    const char* serverName;
    int rule;
    UINT message;
    int page;
  } cases[] = {
      {"the default record", 0, 3, "", "", "", "", FALSE, 0, FALSE, "", 0, IDS_8021X_NEED_IDENTITY, 0},
      {"PEAP without tunnel password", 0, 3, "me", "", "in", "", FALSE, 0, FALSE, "", 0, IDS_8021X_NEED_TUNNEL_CREDENTIALS, 0},
      {"TTLS with both", 2, 0, "me", "", "in", "pw", FALSE, 0, FALSE, "", 0, 0, 0},
      {"PEAP with EAP-TLS needs a tunnel identity", 0, 5, "me", "", "", "", TRUE, 20, FALSE, "", 0, IDS_8021X_NEED_TUNNEL_IDENTITY, 0},
      {"PEAP with EAP-TLS, no tunnel password", 0, 5, "me", "", "in", "", TRUE, 20, FALSE, "", 0, 0, 0},
      {"MD5 without password", 3, 3, "me", "", "", "", FALSE, 0, FALSE, "", 0, IDS_8021X_NEED_MD5_PASSWORD, 0},
      {"TLS without certificate", 1, 3, "me", "", "", "", TRUE, 0, FALSE, "", 0, IDS_8021X_NEED_CLIENT_CERT, 0},
      {"no server name", 1, 3, "me", "", "", "", TRUE, 20, TRUE, "", 0, IDS_8021X_NEED_SERVER_NAME, 1},
      {"exact name without a dot", 1, 3, "me", "", "", "", TRUE, 20, TRUE, "corp", 0, 0, 0},
      {"two labels", 1, 3, "me", "", "", "", TRUE, 20, TRUE, "corp.example", 1, 0, 0},
      {"no dot", 1, 3, "me", "", "", "", TRUE, 20, TRUE, "corp", 1, IDS_8021X_BAD_DOMAIN, 1},
      {"dot first", 1, 3, "me", "", "", "", TRUE, 20, TRUE, ".corp", 1, IDS_8021X_BAD_DOMAIN, 1},
      {"only dot last", 1, 3, "me", "", "", "", TRUE, 20, TRUE, "corp.", 1, IDS_8021X_BAD_DOMAIN, 1},
      {"a dot inside and one last", 1, 3, "me", "", "", "", TRUE, 20, TRUE, "a.b.", 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Config8021x r;
    r.AuthenProtocol = c.method;
    r.TunnelProtocol = c.inner;
    r.ID = c.id;
    r.Password = c.password;
    r.TunnelID = c.tunnelId;
    r.TunnelPassword = c.tunnelPassword;
    r.UseClientCert = c.clientCert;
    r.ClientCertLen = c.clientLen;
    r.UseServerCert = c.serverCert;
    r.ServerName = c.serverName;
    r.NameRule = c.rule;
    const Check8021xFault fault = Find8021xFault(r);
    EXPECT_EQ(fault.nMessage, c.message);
    if (c.message != 0) {
      EXPECT_EQ(fault.nPage, c.page);
    }
  }
}

class EapSheetTest : public SecurityTest {
 protected:
  // Runs the sheet as the security page does, over the record and WPA flag the test set.
  void RunSheet(BOOL wpa = FALSE) {
    StartConnected();
    Ui().RunOnProgram([this, wpa] {
      C8021xSheet sheet("802.1x Setting", NULL, 0);
      sheet.m_Config8021x = record_;
      sheet.m_bWpa = wpa;
      sheet.LoadPages();
      result_ = static_cast<int>(sheet.DoModal());
      if (result_ == IDOK) record_ = sheet.m_Config8021x;
    });
    ASSERT_NE(EapSheet(), nullptr);
  }
  C8021xSheet& Sheet8021x() { return EapSheetObject(); }
  C8021xAuthPage& Auth() { return Sheet8021x().m_AuthPage; }
  C8021xCaServerPage& CaServer() { return Sheet8021x().m_CaServerPage; }
  void ShowCaServer() { Ui().ClickTab(::GetDlgItem(EapSheet(), AFX_IDC_TAB_CONTROL), 1); }
  void Pick(CWnd& page, int id, int row) { PickComboRow(page, id, row); }
  // OK: the box it showed, "" when the sheet closed.
  std::string PressOk() {
    Ui().ClickControl(EapSheet(), IDOK);
    return AnswerBox();
  }
  // More..: the chooser, its first certificate chosen.
  void ChooseFirstCertificate() {
    Click(Auth(), IDC_8021X_MORE);
    HWND chooser = Ui().FindWindow("Certificate Selection");
    ASSERT_NE(chooser, nullptr);
    Ui().ChooseListRow(::GetDlgItem(chooser, IDC_CERT_LIST), 0);
    Ui().ClickControl(chooser, IDOK);
    ASSERT_EQ(Ui().FindWindow("Certificate Selection"), nullptr);
  }

  Config8021x record_;
  int result_ = 0;
};

// MD5-Challenge verifies no server: on the CA Server page the chain check is off and disabled, and the
// record collects no server name and no CA hash, also when that page was never shown.
TEST_F(EapSheetTest, Md5ChallengeVerifiesNoServer) {
  for (bool showServerPage : {true, false}) {
    SCOPED_TRACE(showServerPage ? "CA Server page shown" : "never shown");
    record_.UseServerCert = TRUE;
    record_.ServerName = "radius.corp.example";
    record_.ServerCertLen = 20;
    record_.ServerCertData[0] = 0x5A;
    RunSheet();
    Pick(Auth(), IDC_8021X_EAP_METHOD, EAP_METHOD_MD5);
    EXPECT_TRUE(Enabled(Auth(), IDC_8021X_PASSWORD));
    EXPECT_FALSE(Enabled(Auth(), IDC_8021X_TUNNEL_ID));
    EXPECT_FALSE(Enabled(Auth(), IDC_8021X_USE_CLIENT_CERT));
    SetText(Auth(), IDC_8021X_ID, "bob");
    SetText(Auth(), IDC_8021X_PASSWORD, "pw");
    if (showServerPage) {
      ShowCaServer();
      EXPECT_EQ(Ui().Checked(Item(CaServer(), IDC_CASERVER_VALIDATE)), BST_UNCHECKED);
      EXPECT_FALSE(Enabled(CaServer(), IDC_CASERVER_VALIDATE));
      EXPECT_FALSE(Enabled(CaServer(), IDC_CASERVER_NAME));
    }
    EXPECT_EQ(PressOk(), "");
    EXPECT_EQ(result_, IDOK);
    EXPECT_EQ(record_.AuthenProtocol, EAP_METHOD_MD5);
    EXPECT_FALSE(record_.UseServerCert);
    EXPECT_EQ(record_.ServerName, "");
    EXPECT_EQ(record_.ServerCertLen, 0);
    EXPECT_EQ(record_.ServerCertData[0], 0);
    driver_.reset();
    record_ = Config8021x();
  }
}

// PEAP with EAP-TLS: the client certificate is forced on, a tunnel identity is needed, no tunnel password.
TEST_F(EapSheetTest, PeapWithEapTls) {
  RunSheet(TRUE);
  Pick(Auth(), IDC_8021X_TUNNEL_PROTOCOL, 1);
  EXPECT_EQ(Ui().Checked(Item(Auth(), IDC_8021X_USE_CLIENT_CERT)), BST_CHECKED);
  EXPECT_FALSE(Enabled(Auth(), IDC_8021X_USE_CLIENT_CERT));
  EXPECT_FALSE(Enabled(Auth(), IDC_8021X_TUNNEL_PASSWORD));
  EXPECT_TRUE(Enabled(Auth(), IDC_8021X_MORE));
  SetText(Auth(), IDC_8021X_ID, "alice");
  EXPECT_EQ(PressOk(), "Tunneled identity required for PEAP authentication!");
  SetText(Auth(), IDC_8021X_TUNNEL_ID, "alice");
  EXPECT_EQ(PressOk(), "Please select a client certificate to use!");
  ChooseFirstCertificate();
  EXPECT_EQ(Text(Auth(), IDC_8021X_ISSUED_TO), "Issued To : alice");
  EXPECT_EQ(Text(Auth(), IDC_8021X_ISSUED_BY), "Issued By : Corp Root CA");
  EXPECT_EQ(Text(Auth(), IDC_8021X_FRIENDLY_NAME), "Friendly Name : Alice (corp)");
  EXPECT_EQ(PressOk(), "");
  EXPECT_EQ(record_.TunnelProtocol, TUNNEL_PROTOCOL_EAP_TLS);
  EXPECT_TRUE(record_.UseClientCert);
  EXPECT_EQ(record_.ClientCertLen, 20);
  // The stored hash finds the certificate again.
  const Config8021x chosen = record_;
  driver_.reset();
  record_ = chosen;
  RunSheet(TRUE);
  EXPECT_EQ(Text(Auth(), IDC_8021X_ISSUED_TO), "Issued To : alice");
  EXPECT_EQ(Selected(Auth(), IDC_8021X_TUNNEL_PROTOCOL), "EAP-TLS/Smart card");
}

TEST_F(EapSheetTest, InnerProtocolFollowsMethod) {
  RunSheet();
  EXPECT_EQ(Items(Auth(), IDC_8021X_EAP_METHOD), (std::vector<std::string>{"PEAP", "TLS/Smart Card", "TTLS", "Md5-Challenge"}));
  EXPECT_EQ(Items(Auth(), IDC_8021X_TUNNEL_PROTOCOL),
            (std::vector<std::string>{"EAP-MSCHAP v2", "EAP-TLS/Smart card", "Generic Token Card"}));
  Pick(Auth(), IDC_8021X_TUNNEL_PROTOCOL, 2);
  Pick(Auth(), IDC_8021X_EAP_METHOD, EAP_METHOD_TTLS);
  EXPECT_EQ(Items(Auth(), IDC_8021X_TUNNEL_PROTOCOL),
            (std::vector<std::string>{"CHAP", "MS-CHAP", "MS-CHAP-V2", "PAP", "EAP-MD5"}));
  EXPECT_EQ(Selected(Auth(), IDC_8021X_TUNNEL_PROTOCOL), "MS-CHAP-V2");
  // TLS: no inner protocol, the certificate forced on.
  Pick(Auth(), IDC_8021X_EAP_METHOD, EAP_METHOD_TLS);
  EXPECT_FALSE(Enabled(Auth(), IDC_8021X_TUNNEL_PROTOCOL));
  EXPECT_EQ(Ui().Checked(Item(Auth(), IDC_8021X_USE_CLIENT_CERT)), BST_CHECKED);
  Pick(Auth(), IDC_8021X_EAP_METHOD, EAP_METHOD_TTLS);
  SetText(Auth(), IDC_8021X_ID, "anonymous");
  SetText(Auth(), IDC_8021X_TUNNEL_ID, "bob");
  SetText(Auth(), IDC_8021X_TUNNEL_PASSWORD, "pw");
  Click(Auth(), IDC_8021X_USE_CLIENT_CERT);  // off again
  EXPECT_EQ(PressOk(), "");
  EXPECT_EQ(record_.AuthenProtocol, EAP_METHOD_TTLS);
  EXPECT_EQ(record_.TunnelProtocol, TUNNEL_PROTOCOL_MSCHAPV2);
}

// The CA Server page: the trusted roots, the stored one selected, the server name trimmed, the rules.
TEST_F(EapSheetTest, ServerVerification) {
  record_.AuthenProtocol = EAP_METHOD_TTLS;
  record_.ID = "anonymous";
  record_.TunnelID = "bob";
  record_.TunnelPassword = "pw";
  RunSheet();
  ShowCaServer();
  EXPECT_EQ(Items(CaServer(), IDC_CASERVER_ISSUER), (std::vector<std::string>{"- Any Trusted CA -", "Corp Root CA"}));
  EXPECT_FALSE(Enabled(CaServer(), IDC_CASERVER_ISSUER));
  Click(CaServer(), IDC_CASERVER_VALIDATE);
  EXPECT_TRUE(Enabled(CaServer(), IDC_CASERVER_ISSUER));
  EXPECT_EQ(Selected(CaServer(), IDC_CASERVER_ISSUER), "- Any Trusted CA -");
  Pick(CaServer(), IDC_CASERVER_ISSUER, 1);
  SetText(CaServer(), IDC_CASERVER_NAME, "   ");
  EXPECT_EQ(PressOk(), "Server Identity required for TLS/TTLS/PEAP server verification!");
  EXPECT_EQ(Sheet8021x().GetActiveIndex(), 1);
  Click(CaServer(), IDC_CASERVER_RULE_DOMAIN);
  SetText(CaServer(), IDC_CASERVER_NAME, "corp");
  EXPECT_EQ(PressOk(), "8021X - Server Identity has Invalid domain name!");
  // The edit takes no more than the record's field carries.
  Ui().Click(Item(CaServer(), IDC_CASERVER_NAME));
  Ui().Type(std::string(130, 'x'));
  EXPECT_EQ(Text(CaServer(), IDC_CASERVER_NAME).size(), 127u);
  SetText(CaServer(), IDC_CASERVER_NAME, " radius.corp.example ");
  EXPECT_EQ(PressOk(), "");
  EXPECT_TRUE(record_.UseServerCert);
  EXPECT_EQ(record_.ServerName, "radius.corp.example");
  EXPECT_EQ(record_.NameRule, NAME_RULE_DOMAIN_SUFFIX);
  EXPECT_EQ(record_.ServerCertLen, 20);
  // Opened again, the stored root is the selection.
  const Config8021x chosen = record_;
  driver_.reset();
  record_ = chosen;
  RunSheet();
  ShowCaServer();
  EXPECT_EQ(Selected(CaServer(), IDC_CASERVER_ISSUER), "Corp Root CA");
  EXPECT_EQ(Ui().Checked(Item(CaServer(), IDC_CASERVER_RULE_DOMAIN)), BST_CHECKED);
  Pick(CaServer(), IDC_CASERVER_ISSUER, 0);
  EXPECT_EQ(PressOk(), "");
  EXPECT_EQ(record_.ServerCertLen, 0);
}

}  // namespace
}  // namespace tabbed_testing
