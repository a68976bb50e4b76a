// GetAdaptersInfo: one entry per started network adapter, in device order.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "iphlpapi.h"
#include "sim/tcpip_state.h"
#include "win32/clock.h"
#include "win32/machine.h"
#include "win32/registry.h"
#include "win32/setupapi.h"

namespace {

namespace net = sim::network;

// The stock adapters' hardware addresses: a fixed one for the wired card, and the address the
// dial-up adapter always reports.
constexpr net::MacAddress kWiredMac = {0x00, 0x0A, 0xB0, 0x01, 0x00, 0x08};
constexpr net::MacAddress kDialUpMac = {0x44, 0x45, 0x53, 0x54, 0x00, 0x00};

struct Entry {
  std::string name, description;
  net::MacAddress mac{};
  UINT type = MIB_IF_TYPE_ETHERNET;
  bool dhcp = true;
  net::Address address = 0, mask = 0, gateway = 0, dhcp_server = 0;
  std::uint64_t lease_obtained_ms = 0, lease_expires_ms = 0;
};

template <std::size_t N>
void CopyText(char (&to)[N], const std::string& text) {
  const std::size_t n = std::min(text.size(), N - 1);
  std::memcpy(to, text.data(), n);
  to[n] = '\0';
}

void SetAddress(IP_ADDR_STRING* to, net::Address address, net::Address mask) {
  CopyText(to->IpAddress.String, net::Dotted(address));
  CopyText(to->IpMask.String, net::Dotted(mask));
}

std::string DriverValue(const std::string& driver, const char* name) {
  HKEY key = nullptr;
  const std::string path = zx::devices::ClassRootKey() + "\\" + driver;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return "";
  char text[256] = {};
  DWORD size = sizeof text - 1;
  DWORD type = 0;
  const LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return "";
  return std::string(text, strnlen(text, size));
}

// The adapter's name: its NetCfgInstanceId on the NT family, its class instance ("0001") on 98/ME.
std::string AdapterName(const zx::devices::Device& device, const std::string& guid) {
  if (zx::machine::CurrentOs().NtFamily()) return guid.empty() ? DriverValue(device.driver, "NetCfgInstanceId") : guid;
  const std::size_t cut = device.driver.find_last_of('\\');
  return cut == std::string::npos ? device.driver : device.driver.substr(cut + 1);
}

Entry FromInterface(const zx::devices::Device& device, const net::InterfaceState& iface) {
  Entry e;
  e.name = AdapterName(device, iface.guid);
  e.description = iface.description.empty() ? device.description.value_or("") : iface.description;
  e.mac = iface.mac;
  e.dhcp = iface.dhcp;
  e.address = iface.address;
  e.mask = iface.mask;
  e.gateway = iface.gateway;
  e.dhcp_server = iface.dhcp_server;
  e.lease_obtained_ms = iface.lease_obtained_ms;
  e.lease_expires_ms = iface.lease_expires_ms;
  return e;
}

// The wired card or dial-up adapter the machine comes with: no link, so no address.
Entry Stock(const zx::devices::Device& device) {
  Entry e;
  const bool nt = zx::machine::CurrentOs().NtFamily();
  e.name = AdapterName(device, "");
  e.description = device.description.value_or(DriverValue(device.driver, "DriverDesc"));
  e.mac = nt ? kWiredMac : kDialUpMac;
  e.type = nt ? MIB_IF_TYPE_ETHERNET : MIB_IF_TYPE_PPP;
  return e;
}

// The adapters in device order, or the error the call gives.
DWORD Collect(std::vector<Entry>* entries) {
  try {
    const net::TcpipState view = net::IpHelperView();
    if (view.iphlp_fail) return ERROR_GEN_FAILURE;
    for (const zx::devices::Device& device : zx::devices::Load()) {
      if (device.class_name != "Net" || !device.Running()) continue;
      if (device.adapter.empty()) {
        entries->push_back(Stock(device));
        continue;
      }
      const net::InterfaceState* iface = view.Find(device.adapter);
      if (iface) entries->push_back(FromInterface(device, *iface));  // else: its driver does not run
    }
  } catch (const net::StateError&) {
    return ERROR_GEN_FAILURE;
  } catch (const zx::devices::Error&) {
    return ERROR_GEN_FAILURE;
  }
  return ERROR_SUCCESS;
}

// Calendar milliseconds minus machine-clock milliseconds, read once per answer so that every time in it
// is converted alike (a lease of a day stays exactly a day long).
std::int64_t CalendarOffsetMs() {
  return static_cast<std::int64_t>(std::time(nullptr)) * 1000 - static_cast<std::int64_t>(zx::clock::Now());
}

// A machine-clock time as calendar seconds (0 stays "never").
time_t CalendarTime(std::uint64_t machine_ms, std::int64_t offset_ms) {
  if (machine_ms == 0) return 0;
  const std::int64_t ms = static_cast<std::int64_t>(machine_ms) + offset_ms;
  return static_cast<time_t>(ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000));
}

void Fill(const Entry& e, DWORD index, std::int64_t offset_ms, IP_ADAPTER_INFO* out) {
  std::memset(out, 0, sizeof *out);
  out->ComboIndex = index;
  out->Index = index;
  CopyText(out->AdapterName, e.name);
  CopyText(out->Description, e.description);
  out->AddressLength = static_cast<UINT>(e.mac.size());
  std::copy(e.mac.begin(), e.mac.end(), out->Address);
  out->Type = e.type;
  out->DhcpEnabled = e.dhcp ? 1 : 0;
  SetAddress(&out->IpAddressList, e.address, e.mask);
  out->CurrentIpAddress = &out->IpAddressList;
  SetAddress(&out->GatewayList, e.gateway, 0);
  SetAddress(&out->DhcpServer, e.dhcp ? e.dhcp_server : 0, 0);
  SetAddress(&out->PrimaryWinsServer, 0, 0);
  SetAddress(&out->SecondaryWinsServer, 0, 0);
  out->LeaseObtained = CalendarTime(e.lease_obtained_ms, offset_ms);
  out->LeaseExpires = CalendarTime(e.lease_expires_ms, offset_ms);
}

}  // namespace

DWORD WINAPI GetAdaptersInfo(PIP_ADAPTER_INFO pAdapterInfo, PULONG pOutBufLen) {
  if (!pOutBufLen) return ERROR_INVALID_PARAMETER;
  std::vector<Entry> entries;
  if (DWORD error = Collect(&entries)) return error;
  if (entries.empty()) return ERROR_NO_DATA;
  const auto needed = static_cast<ULONG>(entries.size() * sizeof(IP_ADAPTER_INFO));
  if (!pAdapterInfo || *pOutBufLen < needed) {
    *pOutBufLen = needed;
    return ERROR_BUFFER_OVERFLOW;
  }
  const std::int64_t offset_ms = CalendarOffsetMs();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Fill(entries[i], static_cast<DWORD>(i + 1), offset_ms, &pAdapterInfo[i]);
    pAdapterInfo[i].Next = i + 1 < entries.size() ? &pAdapterInfo[i + 1] : nullptr;
  }
  return ERROR_SUCCESS;
}
