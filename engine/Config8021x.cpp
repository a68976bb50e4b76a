#include "Config8021x.h"

#include <cstring>

Config8021x::Config8021x()
    : AuthenProtocol(EAP_METHOD_PEAP),
      TunnelProtocol(TUNNEL_PROTOCOL_MSCHAPV2),
      UseClientCert(FALSE),
      UseServerCert(FALSE),
      IntermediateCert(FALSE),
      NameRule(NAME_RULE_EXACT),
      ServerCertLen(0),
      ServerCertData{},
      ClientCertLen(0),
      ClientCertData{} {}

Config8021x::Config8021x(const Config8021x& other) : Config8021x() { *this = other; }

Config8021x::~Config8021x() = default;

Config8021x& Config8021x::operator=(const Config8021x& other) {
  if (this == &other) return *this;
  AuthenProtocol = other.AuthenProtocol;
  TunnelProtocol = other.TunnelProtocol;
  ID = other.ID;
  Password = other.Password;
  TunnelID = other.TunnelID;
  TunnelPassword = other.TunnelPassword;
  UseClientCert = other.UseClientCert;
  UseServerCert = other.UseServerCert;
  IntermediateCert = other.IntermediateCert;
  ServerName = other.ServerName;
  NameRule = other.NameRule;
  ServerCertLen = other.ServerCertLen;
  std::memcpy(ServerCertData, other.ServerCertData, sizeof ServerCertData);
  ClientCertLen = other.ClientCertLen;
  std::memcpy(ClientCertData, other.ClientCertData, sizeof ClientCertData);
  return *this;
}
