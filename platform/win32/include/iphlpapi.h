// IP Helper: the machine's network adapters and their IPv4 configuration.
//
// GetAdaptersInfo lists, in device order, every started network adapter of the device database
// (present and enabled): the simulated wireless adapters whose drivers run, with the live TCP/IP
// state the world keeps for them, and the machine's stock wired (NT family) or dial-up (98/ME)
// adapter, which has no link and no address. Each entry has one IP address and one gateway entry,
// "0.0.0.0" when there is none.
#pragma once

#include <ctime>

#include "win32/errors.h"
#include "win32/types.h"

#define MAX_ADAPTER_DESCRIPTION_LENGTH 128
#define MAX_ADAPTER_NAME_LENGTH 256
#define MAX_ADAPTER_ADDRESS_LENGTH 8
#define MIB_IF_TYPE_ETHERNET 6
#define MIB_IF_TYPE_PPP 23

struct IP_ADDRESS_STRING {
  char String[4 * 4];
};
typedef IP_ADDRESS_STRING* PIP_ADDRESS_STRING;
typedef IP_ADDRESS_STRING IP_MASK_STRING;
typedef IP_ADDRESS_STRING* PIP_MASK_STRING;

struct IP_ADDR_STRING {
  IP_ADDR_STRING* Next;
  IP_ADDRESS_STRING IpAddress;
  IP_MASK_STRING IpMask;
  DWORD Context;
};
typedef IP_ADDR_STRING* PIP_ADDR_STRING;

struct IP_ADAPTER_INFO {
  IP_ADAPTER_INFO* Next;
  DWORD ComboIndex;
  char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
  char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
  UINT AddressLength;
  BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
  DWORD Index;
  UINT Type;
  UINT DhcpEnabled;
  PIP_ADDR_STRING CurrentIpAddress;
  IP_ADDR_STRING IpAddressList;
  IP_ADDR_STRING GatewayList;
  IP_ADDR_STRING DhcpServer;
  BOOL HaveWins;
  IP_ADDR_STRING PrimaryWinsServer;
  IP_ADDR_STRING SecondaryWinsServer;
  time_t LeaseObtained;
  time_t LeaseExpires;
};
typedef IP_ADAPTER_INFO* PIP_ADAPTER_INFO;

// The adapter list in pAdapterInfo: ERROR_SUCCESS; ERROR_BUFFER_OVERFLOW with the size needed in
// *pOutBufLen when pAdapterInfo is NULL or *pOutBufLen too small; ERROR_NO_DATA without adapters;
// ERROR_INVALID_PARAMETER without pOutBufLen; ERROR_GEN_FAILURE when the machine's IP Helper fails
// (its fault flag, or a TCP/IP state or device database that cannot be read).
DWORD WINAPI GetAdaptersInfo(PIP_ADAPTER_INFO pAdapterInfo, PULONG pOutBufLen);
