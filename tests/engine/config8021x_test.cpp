/*
 * Tests the 802.1X record's defaults and its copying: construction, assignment and
 * self-assignment. FilledRecord gives every field a value different from its default, and
 * ExpectSame compares the two records field by field. ExpectSame checks the certificate arrays
 * over the full CONFIG8021X_CERT_DATA_SIZE, not just the first Len bytes. Because of that, a copy
 * that moved only the used part of a certificate block would fail here.
 */
#include "Config8021x.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Builds a record that differs from a default one in every field. The certificate lengths are 20,
// but both data blocks are filled to their last byte with distinct patterns, so bytes past the
// length are compared too.
Config8021x FilledRecord() {
  Config8021x record;
  record.AuthenProtocol = EAP_METHOD_TTLS;
  record.TunnelProtocol = TUNNEL_PROTOCOL_PAP;
  record.ID = "outer@example";
  record.Password = "md5 secret";
  record.TunnelID = "inner";
  record.TunnelPassword = "inner secret";
  record.UseClientCert = TRUE;
  record.UseServerCert = TRUE;
  record.IntermediateCert = TRUE;
  record.ServerName = "radius.example";
  record.NameRule = NAME_RULE_DOMAIN_SUFFIX;
  record.ServerCertLen = 20;
  record.ClientCertLen = 20;
  // Server bytes count up from 1 and client bytes count down from 200, so the two blocks never
  // match each other and neither is all zero.
  for (int i = 0; i < CONFIG8021X_CERT_DATA_SIZE; ++i) {
    record.ServerCertData[i] = BYTE(i + 1);
    record.ClientCertData[i] = BYTE(200 - i);
  }
  return record;
}

TEST(Config8021x, StartsAsPeapWithMsChapV2AndNothingElse) {
  const Config8021x record;
  EXPECT_EQ(record.AuthenProtocol, EAP_METHOD_PEAP);
  EXPECT_EQ(record.TunnelProtocol, TUNNEL_PROTOCOL_MSCHAPV2);
  EXPECT_TRUE(record.ID.IsEmpty());
  EXPECT_TRUE(record.Password.IsEmpty());
  EXPECT_TRUE(record.TunnelID.IsEmpty());
  EXPECT_TRUE(record.TunnelPassword.IsEmpty());
  EXPECT_TRUE(record.ServerName.IsEmpty());
  EXPECT_EQ(record.UseClientCert, FALSE);
  EXPECT_EQ(record.UseServerCert, FALSE);
  EXPECT_EQ(record.IntermediateCert, FALSE);
  EXPECT_EQ(record.NameRule, NAME_RULE_EXACT);
  EXPECT_EQ(record.ServerCertLen, 0);
  EXPECT_EQ(record.ClientCertLen, 0);
  // A default record must hold zeros in both whole certificate blocks, not only in the first Len
  // bytes.
  const BYTE zero[CONFIG8021X_CERT_DATA_SIZE] = {};
  EXPECT_EQ(std::memcmp(record.ServerCertData, zero, sizeof zero), 0);
  EXPECT_EQ(std::memcmp(record.ClientCertData, zero, sizeof zero), 0);
}

void ExpectSame(const Config8021x& a, const Config8021x& b) {
  EXPECT_EQ(a.AuthenProtocol, b.AuthenProtocol);
  EXPECT_EQ(a.TunnelProtocol, b.TunnelProtocol);
  EXPECT_EQ(a.ID, b.ID);
  EXPECT_EQ(a.Password, b.Password);
  EXPECT_EQ(a.TunnelID, b.TunnelID);
  EXPECT_EQ(a.TunnelPassword, b.TunnelPassword);
  EXPECT_EQ(a.UseClientCert, b.UseClientCert);
  EXPECT_EQ(a.UseServerCert, b.UseServerCert);
  EXPECT_EQ(a.IntermediateCert, b.IntermediateCert);
  EXPECT_EQ(a.ServerName, b.ServerName);
  EXPECT_EQ(a.NameRule, b.NameRule);
  EXPECT_EQ(a.ServerCertLen, b.ServerCertLen);
  EXPECT_EQ(std::memcmp(a.ServerCertData, b.ServerCertData, CONFIG8021X_CERT_DATA_SIZE), 0);
  EXPECT_EQ(a.ClientCertLen, b.ClientCertLen);
  EXPECT_EQ(std::memcmp(a.ClientCertData, b.ClientCertData, CONFIG8021X_CERT_DATA_SIZE), 0);
}

TEST(Config8021x, AssignmentCopiesEveryFieldAndWholeCertificateBlocks) {
  const Config8021x source = FilledRecord();
  Config8021x target;
  // The stale text is longer than the source's, so any leftover tail after the assignment would
  // show as an unequal ID.
  target.ID = "stale identity that is longer than the new one";
  // Filling both target blocks with 0x5A makes any byte the assignment skipped differ from the
  // source.
  std::memset(target.ServerCertData, 0x5A, sizeof target.ServerCertData);
  std::memset(target.ClientCertData, 0x5A, sizeof target.ClientCertData);
  target = source;
  // A 20-byte hash is followed by the source's bytes 20 to 151, not by what the target held.
  ExpectSame(target, source);

  // Copy construction must give the same result as assignment.
  const Config8021x copy(source);
  ExpectSame(copy, source);

  target = Config8021x();  // back to the defaults: old texts and hashes do not survive
  ExpectSame(target, Config8021x());
}

TEST(Config8021x, CopiesAreIndependentAndSelfAssignmentKeepsTheRecord) {
  Config8021x original = FilledRecord();
  Config8021x copy;
  copy = original;
  // Changing the copy's text and certificate byte must leave the original's values as FilledRecord
  // set them.
  copy.TunnelPassword = "changed";
  copy.ServerCertData[0] = 0;
  EXPECT_STREQ(original.TunnelPassword, "inner secret");
  EXPECT_EQ(original.ServerCertData[0], 1);

  // Assigning through a reference to the same object makes this a self-assignment; the record must
  // come out unchanged.
  Config8021x& alias = original;
  original = alias;
  // The record is compared with a fresh FilledRecord, so any field that self-assignment cleared or
  // changed fails here.
  ExpectSame(original, FilledRecord());
}

}  // namespace
