#include "IpSettingsText.h"

namespace {

// "none" for no gateway; otherwise the gateway with its metric 1.
CString GatewayArgument(const CString& gateway) {
  if (gateway.IsEmpty() || gateway == "0.0.0.0") return "none";
  return gateway + " 1";
}

CString Format(LPCSTR format, const CString& a, const CString& b = CString(), const CString& c = CString(),
               const CString& d = CString()) {
  CString text;
  text.Format(format, static_cast<LPCSTR>(a), static_cast<LPCSTR>(b), static_cast<LPCSTR>(c),
              static_cast<LPCSTR>(d));
  return text;
}

}  // namespace

BOOL IsDottedIPv4(const CString& text) {
  const char* p = text;
  for (int octet = 0; octet < 4; ++octet) {
    if (octet > 0 && *p++ != '.') return FALSE;
    int value = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9' && digits < 4) {
      value = value * 10 + (*p++ - '0');
      ++digits;
    }
    if (digits == 0 || digits > 3 || value > 255) return FALSE;
  }
  return *p == '\0';
}

BOOL IsOptionalIPv4(const CString& text) { return text.IsEmpty() || IsDottedIPv4(text); }

BOOL IsQuotableText(const CString& text) {
  // A backslash before the closing quote would escape it and let the rest of the line into the text.
  if (text.IsEmpty() || text[text.GetLength() - 1] == '\\') return FALSE;
  for (const char* p = text; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"' || c < 0x20 || c == 0x7F) return FALSE;
  }
  return TRUE;
}

BOOL CanApplyWithNetsh(const ProfileIpSettings& settings) {
  if (settings.dhcp) return TRUE;  // the commands carry no address
  return IsDottedIPv4(settings.address) && IsDottedIPv4(settings.mask) && IsOptionalIPv4(settings.gateway) &&
         IsOptionalIPv4(settings.dns1) && (settings.dns1.IsEmpty() || IsOptionalIPv4(settings.dns2));
}

BOOL CanApplyTo9x(const ProfileIpSettings& settings) {
  if (!settings.dhcp && !(IsDottedIPv4(settings.address) && IsDottedIPv4(settings.mask))) return FALSE;
  return IsOptionalIPv4(settings.gateway) && IsOptionalIPv4(settings.dns1) && IsOptionalIPv4(settings.dns2);
}

std::vector<IpToolCommand> NetshCommands(const CString& connection, const CString& instanceId,
                                         const ProfileIpSettings& settings) {
  std::vector<IpToolCommand> commands;
  if (settings.dhcp) {
    commands.push_back({Format("netsh.exe interface ip set address \"%s\" source=DHCP", connection),
                        IP_SETTING_FAIL_TEXT});
    commands.push_back({Format("netsh.exe interface ip set dns \"%s\" source=DHCP", connection),
                        IP_SETTING_FAIL_TEXT});
    return commands;
  }
  commands.push_back({Format("netsh.exe interface ip set address \"%s\" source=static %s %s gateway=%s", connection,
                             settings.address, settings.mask, GatewayArgument(settings.gateway)),
                      IP_SETTING_FAIL_TEXT});
  if (!settings.dns1.IsEmpty()) {
    commands.push_back({Format("netsh.exe interface ip set dns \"%s\" static addr=none", connection),
                        "Clear DNS list fail"});
    commands.push_back({Format("netsh.exe interface ip add dns \"%s\" %s", connection, settings.dns1),
                        "Set DNS1 fail"});
    // The same server twice is one server: netsh refuses to add it again, which would stop the sequence.
    if (!settings.dns2.IsEmpty() && settings.dns2.Compare(settings.dns1) != 0)
      commands.push_back({Format("netsh.exe interface ip add dns \"%s\" %s ", connection, settings.dns2),
                          "Set DNS2 fail"});
  }
  commands.push_back({Format("devcon.exe restart \"@%s\" ", instanceId), IP_SETTING_FAIL_TEXT});
  return commands;
}

CString NameServerList(const ProfileIpSettings& settings) {
  if (settings.dns1.IsEmpty()) return settings.dns2;
  if (settings.dns2.IsEmpty()) return settings.dns1;
  return settings.dns1 + "," + settings.dns2;
}
