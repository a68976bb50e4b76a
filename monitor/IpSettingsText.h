// A station profile's IP settings as texts: the checks they pass before anything is run or written,
// and the command lines of the network tools that apply them on the NT family. The profile frame
// applies them when it activates a profile.
#pragma once

#include <vector>

#include "afxwin.h"

// The IP columns of a profile list row.
struct ProfileIpSettings {
  BOOL dhcp = FALSE;  // DHCP Status "On"
  CString address;
  CString mask;
  CString gateway;
  CString dns1;
  CString dns2;
};

// One tool run: its command line and the text shown when it cannot be started or fails.
struct IpToolCommand {
  CString commandLine;
  CString failureText;
};

#define IP_SETTING_FAIL_TEXT "call add IPSetting fail"

// Four decimal octets 0-255 joined by dots, nothing else.
BOOL IsDottedIPv4(const CString& text);
// An optional address: empty or dotted.
BOOL IsOptionalIPv4(const CString& text);
// A text that can stand between double quotes of a command line: not empty, no double quote, no
// control character, no backslash at its end.
BOOL IsQuotableText(const CString& text);

// Whether the settings can be applied as they are: a static address needs a dotted address and mask;
// every other address used is empty or dotted. The 98/ME family also writes the gateway with DHCP.
BOOL CanApplyWithNetsh(const ProfileIpSettings& settings);
BOOL CanApplyTo9x(const ProfileIpSettings& settings);

// The commands that apply the settings to the named connection, in order; a static address ends with
// the restart of the device of that instance id. Only for settings and texts that passed the checks.
std::vector<IpToolCommand> NetshCommands(const CString& connection, const CString& instanceId,
                                         const ProfileIpSettings& settings);

// The DNS servers as the 98/ME TCP/IP stack keeps them: those present, joined by a comma.
CString NameServerList(const ProfileIpSettings& settings);
