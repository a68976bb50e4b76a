// The wizard's second page: the network's name, its type, the transfer rate and, for a peer-to-peer
// network, the channel among those the adapter's country region and wireless mode allow.
#pragma once

#include "ColorStatic.h"
#include "RadioTables.h"
#include "WizardStep.h"
#include "afxcmn.h"

// The longest SSID the driver takes, in bytes.
#define SSID_MAX_BYTES 32

class CStep2Dlg : public CWizardStepDlg {
 public:
  explicit CStep2Dlg(CProfileWizardDlg* pHost);

  void LoadFromProfile();
  void StoreToProfile();
  BOOL Validate();
  // The channels of RegionCode and PhyMode; the number of entries.
  int BuildChannelList();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnNext();
  afx_msg void OnBack();
  afx_msg void OnSelchangeNetworkType();
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void FillLists();

  CColorStatic m_Labels[4];
  CEdit m_Ssid;
  CComboBoxEx m_NetworkType;
  CComboBoxEx m_TransRate;
  CComboBoxEx m_Channel;
  CImageList m_NetworkTypeImages;
  CImageList m_RateImages;
  CImageList m_ChannelImages;
  CStepAnimation m_InfraAnimation;
  CStepAnimation m_AdhocAnimation;
  BYTE m_Channels[ALLOWED_CHANNELS_MAX] = {};
  int m_nChannels = 0;
};
