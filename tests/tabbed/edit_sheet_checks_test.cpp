// The security checks of the profile edit sheet's OK, through the sheet as a user meets them: a stored
// profile opened by Edit, its SSID changed so that a save would show, the security page shown and maybe
// typed into, then OK. A refusal shows its message, keeps the sheet open on the security page and saves
// nothing; what passes is saved.
#include "edit_sheet_fixture.h"

namespace tabbed_testing {
namespace {

const char kPsk[] = "WPA preshared key requires 8 to 63 characters, or 64 hex digits";
const char kWep[] = "WEP key requires 5 or 13 characters.(Note: 1 character is 2 hex)";
const char kNeedIdentity[] = "Identity required in authenticaion setting!";
const char kNeedTunnelIdentity[] = "Tunneled identity required for PEAP authentication!";
const char kNeedMd5Password[] = "Password required for MD5 authentication!";
const char kNeedClientCert[] = "Please select a client certificate to use!";
const char kNeedServerName[] = "Server Identity required for TLS/TTLS/PEAP server verification!";
const char kBadDomain[] = "8021X - Server Identity has Invalid domain name!";

// The stored profile of each case: an infrastructure network with these security values.
Values Secured(const Values& security, const std::string& networkType = "1") {
  Values values = OpenProfile("street-free", networkType);
  values.insert(values.end(), security.begin(), security.end());
  return values;
}

// WPA with PEAP and an EAP-TLS inner method: a chosen client certificate (a 20-byte hash) and an outer
// identity; the tunnel identity as given.
Values PeapWithEapTls(const std::string& tunnelId) {
  return Secured({{"AuthenType", "3"}, {"Encryption", "4"}, {"AuthenProtocol", "0"}, {"TunnelProtocol", "5"},
                  {"ID", "alice"}, {"TunnelID", tunnelId}, {"UseClientCert", "1"}, {"ClientCertLen", "20"},
                  {"ClientCertData", std::string(40, 'a')}});
}

// WPA with TTLS and its credentials, the server verified by that name and rule.
Values VerifiedServer(const std::string& name, const std::string& rule) {
  return Secured({{"AuthenType", "3"}, {"Encryption", "4"}, {"AuthenProtocol", "2"}, {"TunnelProtocol", "3"},
                  {"ID", "anonymous"}, {"TunnelID", "bob"}, {"TunnelPassword", "pw"}, {"UseServerCert", "1"},
                  {"ServerName", name}, {"NameRule", rule}});
}

class EditSheetChecksTest : public ProfileSheetTest {};

TEST_F(EditSheetChecksTest, OkRefusesOrSaves) {
  const std::string hex64 = std::string(60, 'a') + "09Fe";
  struct Case {
    const char* name;
    Values stored;
    std::vector<std::pair<int, std::string>> typed;  // into the security page's edits
    const char* message;                             // "" when OK saves
  } cases[] = {
      {"pass phrase of 7", Secured({{"AuthenType", "4"}, {"Encryption", "4"}, {"WPAPSK", "1234567"}}), {}, kPsk},
      {"64 characters with a G", Secured({{"AuthenType", "4"}, {"Encryption", "4"}}),
       {{IDC_AUTHSECU_PSK, std::string(63, 'a') + "G"}}, kPsk},
      {"64 hex digits", Secured({{"AuthenType", "4"}, {"Encryption", "6"}}), {{IDC_AUTHSECU_PSK, hex64}}, ""},
      {"63 arbitrary characters", Secured({{"AuthenType", "4"}, {"Encryption", "4"}}),
       {{IDC_AUTHSECU_PSK, std::string(62, 'G') + " "}}, ""},
      {"WPA-None of 3", Secured({{"AuthenType", "5"}, {"Encryption", "4"}, {"WPAPSK", "abc"}}, "0"), {}, kPsk},
      {"shared with an empty default key", Secured({{"AuthenType", "1"}, {"Encryption", "0"}, {"WEPKey2", "0102030405"}}),
       {}, kWep},
      {"x among the hex digits", Secured({{"AuthenType", "0"}, {"Encryption", "0"}, {"WEPKey1", "0x12345678"}}), {}, kWep},
      {"x among the digits of a key not in use",
       Secured({{"AuthenType", "1"}, {"Encryption", "0"}, {"WEPKey1", "0102030405"}, {"WEPKey2", "0x12345678"}}), {}, kWep},
      {"ASCII key of 6", Secured({{"AuthenType", "0"}, {"Encryption", "0"}, {"WEPKey1Type", "1"}}),
       {{IDC_AUTHSECU_ASCII_KEY1, "abcdef"}}, kWep},
      {"ASCII key of 13", Secured({{"AuthenType", "1"}, {"Encryption", "0"}, {"WEPKey1Type", "1"}}),
       {{IDC_AUTHSECU_ASCII_KEY1, "abcdefghijklm"}}, ""},
      {"WPA without an identity", Secured({{"AuthenType", "3"}, {"Encryption", "4"}}), {}, kNeedIdentity},
      {"open with 802.1X, MD5 without a password",
       Secured({{"Use8021X", "1"}, {"AuthenProtocol", "3"}, {"ID", "bob"}}), {}, kNeedMd5Password},
      {"PEAP with EAP-TLS inside, no tunnel identity", PeapWithEapTls(""), {}, kNeedTunnelIdentity},
      {"PEAP with EAP-TLS inside needs no tunnel password", PeapWithEapTls("alice"), {}, ""},
      {"EAP-TLS outside without a certificate",
       Secured({{"AuthenType", "3"}, {"Encryption", "4"}, {"AuthenProtocol", "1"}, {"ID", "alice"},
                {"UseClientCert", "1"}}),
       {}, kNeedClientCert},
      {"server verified without a name", VerifiedServer("", "0"), {}, kNeedServerName},
      {"domain rule, no dot", VerifiedServer("corp", "1"), {}, kBadDomain},
      {"domain rule, dot first", VerifiedServer(".corp", "1"), {}, kBadDomain},
      {"domain rule, only dot last", VerifiedServer("corp.", "1"), {}, kBadDomain},
      {"domain rule, two labels", VerifiedServer("corp.example", "1"), {}, ""},
      {"exact name without a dot", VerifiedServer("corp", "0"), {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open({{"mine", c.stored}});
    StartEdit(0);
    SetText(IDC_SYSCONFIG_SSID, "changed");
    ShowSecurity();
    for (const auto& [id, text] : c.typed) SetSecurityText(id, text);
    PressOk();
    if (*c.message == '\0') {
      EXPECT_FALSE(Ui().MessageBox().has_value());
      EXPECT_EQ(EditWindow(), nullptr);
      EXPECT_EQ(ProfileValue("mine", "SSID"), "changed");
    } else {
      Answer(c.message, IDOK);
      ASSERT_NE(EditWindow(), nullptr) << "the sheet stays open";
      EXPECT_EQ(Edit()->GetActiveIndex(), 1) << "on the security page";
      EXPECT_EQ(ProfileValue("mine", "SSID"), "street-free") << "nothing saved";
      Ui().ClickControl(EditWindow(), IDCANCEL);
    }
    driver_.reset();
  }
}

// A stored hex key of another length is shown as it is and saved back unchanged where no WEP is in use.
TEST_F(EditSheetChecksTest, StoredHexKeyOfAnyLengthKept) {
  Open({{"mine", Secured({{"AuthenType", "0"}, {"Encryption", "1"}, {"WEPKey3", "0102"}})}});
  StartEdit(0);
  SetText(IDC_SYSCONFIG_SSID, "changed");
  ShowSecurity();
  EXPECT_EQ(Ui().Text(Ui().Control(Security().GetSafeHwnd(), IDC_AUTHSECU_HEX_KEY3)), "0102");
  PressOk();
  EXPECT_EQ(EditWindow(), nullptr);
  EXPECT_EQ(ProfileValue("mine", "SSID"), "changed");
  EXPECT_EQ(ProfileValue("mine", "WEPKey3"), "0102");
}

}  // namespace
}  // namespace tabbed_testing
