// A record's 802.1X fields filled from one set of 802.1X settings: texts with their NUL and cut to their
// fields, certificate hashes only with their flags, and hash lengths the field cannot hold refused.
#include <cstring>
#include <string>

#include "DriverKeySettings.h"
#include "engine_fixture.h"

namespace engine_testing {
namespace {

Config8021x Settings() {
  Config8021x config;
  config.AuthenProtocol = EAP_METHOD_TTLS;
  config.TunnelProtocol = TUNNEL_PROTOCOL_PAP;
  config.ID = "alice";
  config.Password = "s3cret";
  config.TunnelID = "inner";
  config.TunnelPassword = "inner-pass";
  config.ServerName = "radius.corp.example";
  config.NameRule = NAME_RULE_DOMAIN_SUFFIX;
  config.IntermediateCert = TRUE;
  config.ServerCertLen = 20;
  config.ClientCertLen = 20;
  for (int i = 0; i < 20; ++i) {
    config.ServerCertData[i] = static_cast<BYTE>(0xA0 + i);
    config.ClientCertData[i] = static_cast<BYTE>(0xC0 + i);
  }
  return config;
}

// A record whose 802.1X fields are all dirty, as a record reused would be.
ProfileApplyRecord Dirty() {
  ProfileApplyRecord record;
  std::memset(&record, 0x5A, sizeof record);
  return record;
}

TEST(Record8021xFields, TextsMethodsAndFlags) {
  Config8021x config = Settings();
  config.UseClientCert = TRUE;
  config.UseServerCert = TRUE;
  ProfileApplyRecord record = Dirty();
  Fill8021xFields(&record, config);
  EXPECT_EQ(record.Use8021X, 1u);
  EXPECT_EQ(record.AuthenProtocol, static_cast<ULONG>(EAP_METHOD_TTLS));
  EXPECT_EQ(record.TunnelProtocol, static_cast<ULONG>(TUNNEL_PROTOCOL_PAP));
  EXPECT_STREQ(record.ID, "alice");
  EXPECT_STREQ(record.Password, "s3cret");
  EXPECT_STREQ(record.TunnelID, "inner");
  EXPECT_STREQ(record.TunnelPassword, "inner-pass");
  EXPECT_STREQ(record.ServerName, "radius.corp.example");
  EXPECT_EQ(record.ID[sizeof record.ID - 1], 0) << "the rest of the field is cleared";
  EXPECT_EQ(record.NameRule, static_cast<ULONG>(NAME_RULE_DOMAIN_SUFFIX));
  EXPECT_EQ(record.IntermediateCert, 1u);
  EXPECT_EQ(record.UseClientCert, 1u);
  EXPECT_EQ(record.UseServerCert, 1u);
  EXPECT_EQ(record.ClientCertLen, 20u);
  EXPECT_EQ(record.ServerCertLen, 20u);
  EXPECT_EQ(0, std::memcmp(record.ClientCertData, config.ClientCertData, 20));
  EXPECT_EQ(0, std::memcmp(record.ServerCertData, config.ServerCertData, 20));
  EXPECT_EQ(record.ServerCertData[20], 0);
}

// Each certificate's hash goes with its own flag; the server check's name rule, intermediate flag and
// name go with the server flag.
TEST(Record8021xFields, CertificatesOnlyWithTheirFlags) {
  struct Case {
    BOOL client, server;
  } cases[] = {{FALSE, FALSE}, {TRUE, FALSE}, {FALSE, TRUE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.client) + " " + std::to_string(c.server));
    Config8021x config = Settings();
    config.UseClientCert = c.client;
    config.UseServerCert = c.server;
    ProfileApplyRecord record = {};
    Fill8021xFields(&record, config);
    EXPECT_EQ(record.UseClientCert, c.client ? 1u : 0u);
    EXPECT_EQ(record.ClientCertLen, c.client ? 20u : 0u);
    EXPECT_EQ(record.ClientCertData[0], c.client ? 0xC0 : 0);
    EXPECT_EQ(record.UseServerCert, c.server ? 1u : 0u);
    EXPECT_EQ(record.ServerCertLen, c.server ? 20u : 0u);
    EXPECT_EQ(record.ServerCertData[0], c.server ? 0xA0 : 0);
    EXPECT_EQ(record.IntermediateCert, c.server ? 1u : 0u);
    EXPECT_STREQ(record.ServerName, c.server ? "radius.corp.example" : "");
  }
}

TEST(Record8021xFields, OverlongTextsAndHashLengths) {
  Config8021x config = Settings();
  config.ID = CString(std::string(200, 'i').c_str());
  config.ServerName = CString(std::string(128, 's').c_str());
  config.UseServerCert = TRUE;
  config.UseClientCert = TRUE;
  config.ServerCertLen = CONFIG8021X_CERT_DATA_SIZE + 1;
  config.ClientCertLen = -1;
  ProfileApplyRecord record = Dirty();
  Fill8021xFields(&record, config);
  EXPECT_EQ(std::string(record.ID), std::string(127, 'i'));
  EXPECT_EQ(std::string(record.ServerName), std::string(127, 's')) << "the last byte stays the NUL";
  EXPECT_EQ(record.ServerCertLen, 0u);
  EXPECT_EQ(record.ClientCertLen, 0u);
  EXPECT_EQ(record.ServerCertData[0], 0);

  config.ServerCertLen = CONFIG8021X_CERT_DATA_SIZE;
  Fill8021xFields(&record, config);
  EXPECT_EQ(record.ServerCertLen, static_cast<ULONG>(CONFIG8021X_CERT_DATA_SIZE));
}

}  // namespace
}  // namespace engine_testing
