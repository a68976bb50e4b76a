// The wizard's sixth page: the profile's IP settings, by DHCP or as static addresses with a gateway
// and two name servers.
#pragma once

#include "ColorStatic.h"
#include "WizardStep.h"
#include "afxcmn.h"

#define STEP6_ADDRESS_COUNT 5

class CStep6Dlg : public CWizardStepDlg {
 public:
  explicit CStep6Dlg(CProfileWizardDlg* pHost);

  void LoadFromProfile();
  // Static addresses only: the host's address must be a usable one of its subnet (not 0 in the first
  // octet, not the subnet's own address or its broadcast address), the mask a run of leading ones.
  BOOL Validate();
  void StoreToProfile();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnNext();
  afx_msg void OnBack();
  afx_msg void OnSelchangeDhcp();
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  // The control's address as dotted text, "" for 0.0.0.0 (also a blank control).
  CString AddressText(CIPAddressCtrl& control) const;

  CColorStatic m_Labels[STEP6_ADDRESS_COUNT + 1];
  CComboBoxEx m_Dhcp;
  CIPAddressCtrl m_Addresses[STEP6_ADDRESS_COUNT];  // IP address, mask, gateway, DNS 1, DNS 2
  CImageList m_Images;
  CStepAnimation m_Animation;
};

// Whether a static IPv4 address (host order) with its subnet mask names a host: the mask's ones
// contiguous from the top and its first octet set, the address's first octet set, and on a subnet of
// more than two addresses neither the subnet's own address nor its broadcast address.
enum StaticAddressFault { STATIC_ADDRESS_OK, STATIC_ADDRESS_BAD_HOST, STATIC_ADDRESS_BAD_MASK };
StaticAddressFault CheckStaticAddress(DWORD dwAddress, DWORD dwMask);
