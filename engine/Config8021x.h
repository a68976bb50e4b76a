// One profile's IEEE 802.1X settings as the user interfaces edit them. The members carry the names of
// the registry values under which the profile store keeps them.
#pragma once

#include <windows.h>

#include <afxstr.h>

#define CONFIG8021X_CERT_DATA_SIZE 152  // room for a certificate hash; a SHA-1 hash uses 20 bytes

// EAP methods (AuthenProtocol)
#define EAP_METHOD_PEAP 0
#define EAP_METHOD_TLS 1
#define EAP_METHOD_TTLS 2
#define EAP_METHOD_MD5 3

// Inner protocols (TunnelProtocol): PEAP offers 3, 5 and 6, TTLS offers 0 to 4
#define TUNNEL_PROTOCOL_CHAP 0
#define TUNNEL_PROTOCOL_EAP_MD5 1
#define TUNNEL_PROTOCOL_MSCHAP 2
#define TUNNEL_PROTOCOL_MSCHAPV2 3
#define TUNNEL_PROTOCOL_PAP 4
#define TUNNEL_PROTOCOL_EAP_TLS 5
#define TUNNEL_PROTOCOL_GTC 6

// Server name rules (NameRule)
#define NAME_RULE_EXACT 0
#define NAME_RULE_DOMAIN_SUFFIX 1

class Config8021x {
 public:
  // Starts as every holder wants it: PEAP with MS-CHAP-V2, no names, no flags, no certificates.
  Config8021x();
  Config8021x(const Config8021x& other);
  ~Config8021x();

  // Copies every field in order; each certificate block whole, its length and all of its bytes.
  Config8021x& operator=(const Config8021x& other);

  int AuthenProtocol;
  int TunnelProtocol;
  CString ID;
  CString Password;
  CString TunnelID;
  CString TunnelPassword;
  BOOL UseClientCert;
  BOOL UseServerCert;
  BOOL IntermediateCert;
  CString ServerName;
  int NameRule;
  int ServerCertLen;  // 0: any trusted root
  BYTE ServerCertData[CONFIG8021X_CERT_DATA_SIZE];
  int ClientCertLen;  // 0: none chosen
  BYTE ClientCertData[CONFIG8021X_CERT_DATA_SIZE];
};
