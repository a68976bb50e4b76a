// Scan-list entries: NDIS_WLAN_BSSID_EX with the information elements a beacon of the access point holds.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <span>

#include "sim/adapter/driver.h"
#include "win32/ndis.h"

namespace sim::adapter {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Element(Bytes& out, std::uint8_t id, std::span<const std::uint8_t> body) {
  out.push_back(id);
  out.push_back(static_cast<std::uint8_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
}
void Element(Bytes& out, std::uint8_t id, std::initializer_list<std::uint8_t> body) {
  Element(out, id, std::span<const std::uint8_t>(body.begin(), body.size()));
}

std::span<const std::uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::span<const std::uint8_t> DefaultRates(Phy phy) {
  static constexpr std::uint8_t kB[] = {0x82, 0x84, 0x8B, 0x96};
  static constexpr std::uint8_t kG[] = {0x82, 0x84, 0x8B, 0x96, 0x0C, 0x12, 0x18, 0x24, 0x30, 0x48, 0x60, 0x6C};
  static constexpr std::uint8_t kGOnly[] = {0x02, 0x04, 0x0B, 0x16, 0x8C, 0x12, 0x98, 0x24, 0xB0, 0x48, 0x60, 0x6C};
  static constexpr std::uint8_t kA[] = {0x8C, 0x12, 0x98, 0x24, 0xB0, 0x48, 0x60, 0x6C};
  switch (phy) {
    case Phy::kB: return kB;
    case Phy::kG: return kG;
    case Phy::kGOnly: return kGOnly;
    case Phy::kA: return kA;
  }
  return {};
}

bool UsesWpaElement(Security security) {
  return security == Security::kWpaPsk || security == Security::kWpa || security == Security::kWpaNone;
}

Bytes HexBytes(const std::string& text) {
  Bytes out;
  int high = -1;
  for (char c : text) {
    int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  return out;
}

std::vector<std::uint8_t> Akms(const AccessPoint& ap) {
  if (!ap.wpa_akm.empty()) return ap.wpa_akm;
  if (ap.security == Security::kWpa) return {1};
  if (ap.security == Security::kWpaPsk) return {2};
  return {0};
}

// The vendor element 00-50-F2-01 that announces WPA: version 1, group suite, pairwise and key
// management suites.
Bytes WpaElement(const AccessPoint& ap) {
  Bytes body = {0x00, 0x50, 0xF2, 0x01, 0x01, 0x00, 0x00, 0x50, 0xF2, ap.wpa_group};
  Put16(body, static_cast<std::uint16_t>(ap.wpa_pairwise.size()));
  for (std::uint8_t suite : ap.wpa_pairwise) body.insert(body.end(), {0x00, 0x50, 0xF2, suite});
  std::vector<std::uint8_t> akms = Akms(ap);
  Put16(body, static_cast<std::uint16_t>(akms.size()));
  for (std::uint8_t suite : akms) body.insert(body.end(), {0x00, 0x50, 0xF2, suite});
  Bytes out;
  Element(out, 0xDD, body);
  return out;
}

Bytes RsnElement(const AccessPoint& ap) {
  Bytes body = {0x01, 0x00, 0x00, 0x0F, 0xAC, ap.wpa_group};
  Put16(body, static_cast<std::uint16_t>(ap.wpa_pairwise.size()));
  for (std::uint8_t suite : ap.wpa_pairwise) body.insert(body.end(), {0x00, 0x0F, 0xAC, suite});
  std::vector<std::uint8_t> akms = Akms(ap);
  Put16(body, static_cast<std::uint16_t>(akms.size()));
  for (std::uint8_t suite : akms) body.insert(body.end(), {0x00, 0x0F, 0xAC, suite});
  Put16(body, 0);
  Bytes out;
  Element(out, 0x30, body);
  return out;
}

// Appends the elements of a beacon of the access point to `ies`.
void AppendInformationElements(Bytes& ies, const AccessPoint& ap, std::span<const std::uint8_t> rates, bool privacy,
                               std::uint32_t timestamp_ms) {
  std::uint64_t tsf = static_cast<std::uint64_t>(timestamp_ms) * 1000u;
  for (int i = 0; i < 8; ++i) ies.push_back(static_cast<std::uint8_t>(tsf >> (8 * i)));
  Put16(ies, ap.beacon_period);
  std::uint16_t caps = ap.adhoc ? NDIS_802_11_CAP_IBSS : NDIS_802_11_CAP_ESS;
  if (privacy) caps |= NDIS_802_11_CAP_PRIVACY;
  if (ap.phy == Phy::kG || ap.phy == Phy::kGOnly) caps |= NDIS_802_11_CAP_SHORT_SLOT;
  Put16(ies, caps);

  Element(ies, 0, ap.hidden ? std::span<const std::uint8_t>() : BytesOf(ap.ssid));
  Element(ies, 1, rates.first(std::min<size_t>(rates.size(), 8)));
  Element(ies, 3, {static_cast<std::uint8_t>(ap.channel)});
  if (ap.adhoc)
    Element(ies, 6, {0x00, 0x00});
  else
    Element(ies, 5, {0x00, 0x01, 0x00, 0x00});
  if (ap.phy == Phy::kG || ap.phy == Phy::kGOnly) Element(ies, 42, {0x00});
  if (rates.size() > 8) Element(ies, 50, rates.subspan(8));

  const std::span<const std::uint8_t> extra = BytesOf(ap.extra_ies);
  if (ap.extra_first) ies.insert(ies.end(), extra.begin(), extra.end());
  if (ap.wpa_ie.rfind("raw:", 0) == 0) {
    Bytes raw = HexBytes(ap.wpa_ie.substr(4));
    ies.insert(ies.end(), raw.begin(), raw.end());
  } else if (ap.wpa_ie != "none" && UsesWpaElement(ap.security)) {
    Bytes wpa = WpaElement(ap);
    ies.insert(ies.end(), wpa.begin(), wpa.end());
  }
  if (ap.rsn_ie) {
    Bytes rsn = RsnElement(ap);
    ies.insert(ies.end(), rsn.begin(), rsn.end());
  }
  if (!ap.extra_first) ies.insert(ies.end(), extra.begin(), extra.end());
}

ULONG NetworkType(Phy phy) {
  switch (phy) {
    case Phy::kB: return Ndis802_11DS;
    case Phy::kA: return Ndis802_11OFDM5;
    default: return Ndis802_11OFDM24;
  }
}

}  // namespace

void AppendBssEntry(std::vector<std::uint8_t>& list, const AccessPoint& ap, int rssi, std::uint32_t timestamp_ms) {
  std::span<const std::uint8_t> rates = ap.rates.empty() ? DefaultRates(ap.phy) : std::span<const std::uint8_t>(ap.rates);
  rates = rates.first(std::min<size_t>(rates.size(), NDIS_802_11_LENGTH_RATES_EX));
  const bool privacy = ap.security != Security::kOpen && ap.security != Security::k8021xOpen;
  // The fixed fields are written once the elements behind them are there and counted.
  const size_t at = list.size();
  const size_t fixed = offsetof(NDIS_WLAN_BSSID_EX, IEs);
  list.resize(at + fixed, 0);
  AppendInformationElements(list, ap, rates, privacy, timestamp_ms);
  const size_t ie_length = list.size() - at - fixed;
  list.resize(at + (fixed + ie_length + 3) / 4 * 4, 0);

  NDIS_WLAN_BSSID_EX head{};
  head.Length = static_cast<ULONG>(list.size() - at);
  std::memcpy(head.MacAddress, ap.bssid.data(), 6);
  size_t ssid_length = std::min<size_t>(ap.ssid.size(), NDIS_802_11_LENGTH_SSID);
  if (!ap.hidden) {
    head.Ssid.SsidLength = static_cast<ULONG>(ssid_length);
    std::memcpy(head.Ssid.Ssid, ap.ssid.data(), ssid_length);
  }
  head.Privacy = privacy ? 1 : 0;
  head.Rssi = rssi;
  head.NetworkTypeInUse = NetworkType(ap.phy);
  head.Configuration.Length = sizeof(NDIS_802_11_CONFIGURATION);
  head.Configuration.BeaconPeriod = ap.beacon_period;
  head.Configuration.ATIMWindow = 0;
  head.Configuration.DSConfig = ChannelFrequency(ap.channel);
  head.Configuration.FHConfig.Length = sizeof(NDIS_802_11_CONFIGURATION_FH);
  head.InfrastructureMode =
      ap.mode_raw ? *ap.mode_raw : static_cast<ULONG>(ap.adhoc ? Ndis802_11IBSS : Ndis802_11Infrastructure);
  std::copy(rates.begin(), rates.end(), head.SupportedRates);
  head.IELength = static_cast<ULONG>(ie_length);
  std::memcpy(list.data() + at, &head, fixed);
}

std::vector<std::uint8_t> BssEntry(const AccessPoint& ap, int rssi, std::uint32_t timestamp_ms) {
  std::vector<std::uint8_t> entry;
  AppendBssEntry(entry, ap, rssi, timestamp_ms);
  return entry;
}

}  // namespace sim::adapter
