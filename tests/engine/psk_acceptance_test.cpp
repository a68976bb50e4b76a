// The engine's own pre-shared key from a pass phrase, sent to the simulated adapter the way the engine
// sends a WPA-PSK record, is accepted by access points that derive their key with OpenSSL: the two
// derivations must agree byte for byte, or the network does not connect.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ApplyRecord.h"
#include "DriverAccess.h"
#include "KeyDerivation.h"
#include "engine_machine_rig.h"

namespace engine_testing {
namespace {

struct Network {
  const char* what;
  std::string ssid;
  std::string passphrase;
};

// 8 and 63 characters, an SSID of the full 32 bytes, and UTF-8 text in SSIDs and pass phrases (63 bytes
// of it in one).
const Network kNetworks[] = {
    {"8 characters", "home", "12345678"},
    {"63 characters, SSID of 32", "ThirtyTwoByteSsid-0123456789abcd",
     "The quick brown fox jumps over the lazy dog, then naps 0123456!"},
    {"non-ASCII", "Café Zoë", "Grüße, 王小明!"},
    {"63 bytes of non-ASCII", "x", "王王王王王王王王王王王王王王王王王王王王王"},
};

class PskAcceptanceTest : public EngineMachine {
 protected:
  std::string ScenarioText() const override {
    std::string text =
        "[machine]\nos = xp\n\n"
        "[adapter.card]\nbus = pci\nguid = {6A3C1F52-8E0B-4C7D-9F21-1B2C3D4E5F60}\nbands = bg\n\n"
        "[location.desk]\n";
    for (size_t i = 0; i < std::size(kNetworks); ++i) text += "ap" + std::to_string(i) + " = -55\n";
    for (size_t i = 0; i < std::size(kNetworks); ++i) {
      text += "\n[ap.ap" + std::to_string(i) + "]\nssid = \"" + kNetworks[i].ssid + "\"\nbssid = 00-11-22-33-44-" +
              std::to_string(10 + i) + "\nchannel = " + std::to_string(1 + 5 * (i % 3)) +
              "\nphy = g\nsecurity = wpa-psk\nwpa_group = tkip\nwpa_pairwise = tkip\npsk = passphrase:\"" +
              kNetworks[i].passphrase + "\"\n";
    }
    return text;
  }

  static void SetWord(DWORD oid, ULONG value) {
    DWORD returned = 0;
    ASSERT_TRUE(SetOid(oid, &value, sizeof value, &returned, SET_OID_ATTEMPTS)) << std::hex << oid;
  }

  // A WPA-PSK record's requests as the engine sends them: modes, the key block, then the SSID.
  static void Join(const std::string& ssid, const std::string& passphrase, const std::string& keySsid) {
    BYTE psk[WPA_PSK_OUTPUT_SIZE];
    ASSERT_TRUE(PassphraseToPsk(passphrase.c_str(), reinterpret_cast<const BYTE*>(keySsid.data()),
                                static_cast<int>(keySsid.size()), psk));
    SetWord(OID_802_11_INFRASTRUCTURE_MODE, Ndis802_11Infrastructure);  // drops the link and every key
    SetWord(OID_802_11_AUTHENTICATION_MODE, Ndis802_11AuthModeWPAPSK);
    SetWord(OID_802_11_ENCRYPTION_STATUS, Ndis802_11Encryption2Enabled);
    DWORD block = NewWpaKeyBlock(psk);
    ASSERT_NE(block, 0u);
    DWORD returned = 0;
    BOOL sent = SetOid(OID_PRIV_WPA_PSK_KEY, GlobalLock(KeyRefToHandle(block)), WPA_KEY_BLOCK_SIZE, &returned,
                       SET_OID_ATTEMPTS);
    GlobalUnlock(KeyRefToHandle(block));
    FreeKeyBlock(block);
    ASSERT_TRUE(sent);
    NDIS_802_11_SSID record{};
    record.SsidLength = static_cast<ULONG>(ssid.size());
    std::memcpy(record.Ssid, ssid.data(), ssid.size());
    ASSERT_TRUE(SetOid(OID_802_11_SSID, &record, sizeof record, &returned, SET_OID_ATTEMPTS));
  }

  // OID_GEN_MEDIA_CONNECT_STATUS once the association and the handshake have had their time.
  static ULONG MediaStateAfterAssociation() {
    zx::clock::Advance(10000);
    ULONG state = 0xFFFFFFFFu;
    DWORD returned = 0;
    EXPECT_TRUE(QueryOid(OID_GEN_MEDIA_CONNECT_STATUS, &state, sizeof state, &returned));
    return state;
  }
};

// Access points accept the engine's key and refuse one of another SSID.
TEST_F(PskAcceptanceTest, EnginesKeyIsAccepted) {
  for (size_t i = 0; i < std::size(kNetworks); ++i) {
    const Network& n = kNetworks[i];
    SCOPED_TRACE(n.what);
    ASSERT_LE(n.passphrase.size(), 63u);
    ASSERT_GE(n.passphrase.size(), 8u);
    const std::string& otherSsid = kNetworks[(i + 1) % std::size(kNetworks)].ssid;

    Join(n.ssid, n.passphrase, otherSsid);  // the right pass phrase salted with the wrong SSID
    EXPECT_EQ(MediaStateAfterAssociation(), static_cast<ULONG>(NdisMediaStateDisconnected));

    Join(n.ssid, n.passphrase, n.ssid);
    EXPECT_EQ(MediaStateAfterAssociation(), static_cast<ULONG>(NdisMediaStateConnected));
    sim::adapter::DriverState d = Driver();
    EXPECT_EQ(d.bss_ssid, n.ssid);
  }
}

}  // namespace
}  // namespace engine_testing
