// The security settings of one network and the controls that edit them, as the profile edit sheet's
// security page and the site survey's security dialog both show them (templates 132 and 194 share their
// control ids): the authentication and encryption lists, the four WEP keys with their formats and the
// default key, the WPA pre-shared key, the LEAP credentials and the 802.1X switch with its settings sheet.
// The page and the dialog derive from their window class and from this form; the form reaches the window
// through FormWnd and leaves the few rules in which they differ to its hooks.
#pragma once

#include <afxwin.h>

#include "Config8021x.h"
#include "MaskEdit.h"

#define AUTHSECU_WEP_KEYS 4

// Entries of the authentication list. Index 2 is LEAP in infrastructure and WPA-None in ad hoc.
#define AUTH_INDEX_OPEN 0
#define AUTH_INDEX_SHARED 1
#define AUTH_INDEX_LEAP 2
#define AUTH_INDEX_WPA_NONE 2
#define AUTH_INDEX_WPA 3
#define AUTH_INDEX_WPA_PSK 4

// Entries of the encryption list: None and WEP for Open and Shared, TKIP and AES for the WPA modes.
#define ENCRYPTION_INDEX_OFF 0
#define ENCRYPTION_INDEX_ON 1

// Formats of a WEP key.
#define KEY_FORMAT_HEX 0
#define KEY_FORMAT_ASCII 1

#define AUTHSECU_HEX_KEY_MAX 26
#define AUTHSECU_ASCII_KEY_MAX 13
#define AUTHSECU_PSK_MAX 64
// The LEAP texts travel in the driver key's 128-byte values, their NUL included.
#define AUTHSECU_LEAP_TEXT_MAX 127

class CAuthSecuForm {
 public:
  CAuthSecuForm();
  virtual ~CAuthSecuForm() = default;
  CAuthSecuForm(const CAuthSecuForm&) = delete;
  CAuthSecuForm& operator=(const CAuthSecuForm&) = delete;

  // The key checks of the chosen security: the pre-shared key for WPA-PSK and WPA-None (8 to 63
  // characters, or 64 hex digits), the WEP keys for Shared and for Open with WEP (the default key 10 or 26
  // hex digits or 5 or 13 characters, the others so or empty). A failure has shown its message (236 or
  // 197) and returns FALSE.
  BOOL ValidateKeys();
  // Checks the 802.1X record; a failure has shown its message (stop icon) and returns FALSE.
  BOOL Check8021xSetting();

  BOOL m_bInfrastructure;  // FALSE for an ad hoc network
  int m_nAuthIndex;        // entry of the authentication list (AUTH_INDEX_...)
  int m_nEncryption;       // entry of the encryption list (ENCRYPTION_INDEX_...)
  BOOL m_bUse8021x;
  Config8021x m_Config8021x;
  int m_nDefaultKey;                         // 0 to 3
  int m_nKeyFormat[AUTHSECU_WEP_KEYS];       // KEY_FORMAT_HEX or KEY_FORMAT_ASCII
  CString m_strHexKey[AUTHSECU_WEP_KEYS];    // at most 26 hex digits
  CString m_strAsciiKey[AUTHSECU_WEP_KEYS];  // at most 13 characters
  CString m_strPreSharedKey;                 // at most 64 characters
  CString m_strLeapIdentity;                 // at most 127 characters each
  CString m_strLeapPassword;

 protected:
  virtual CWnd& FormWnd() = 0;
  // The page keeps an authentication type beside the index; the dialog's caller maps the index itself.
  virtual void SaveAuthentication() {}
  virtual void LoadAuthentication() {}
  // Whether "802.1x Setting" can be used once the members are loaded.
  virtual BOOL SettingButtonEnabled() const = 0;
  // Whether the WPA entries are in the authentication list although the 802.1X library is not ready.
  virtual BOOL KeepsWpaEntries() const { return FALSE; }
  // Whether LEAP's encryption list offers "WEP".
  virtual BOOL ListsLeapEncryption() const { return TRUE; }
  // Opens the 802.1X sheet for the current choice (with its WPA flag) or, returning FALSE, disables
  // "802.1x Setting" and opens nothing.
  virtual BOOL MayOpen8021xSheet(BOOL* pbWpa) const = 0;

  // Once the window exists: the texts of labels and buttons, the key edits' masks and lengths, the
  // format lists.
  void SetUpSecurityControls();
  void ExchangeSecurity(CDataExchange* pDX);
  // Rebuilds the lists from the members and shows them, then runs the authentication rules as after a
  // change; every activation of the page and the dialog's start.
  void ShowSecurity();

  // The handlers of the controls.
  void OnAuthenticationChanged();
  void OnEncryptionChanged();
  void OnUse8021xClicked();
  void OnKeyFormatChanged();
  void On8021xSettingClicked();

  // The choice as the lists show it (built for m_bListInfrastructure).
  BOOL IsLeapChoice() const { return m_bListInfrastructure && m_nAuthIndex == AUTH_INDEX_LEAP; }
  BOOL IsWpaNoneChoice() const { return !m_bListInfrastructure && m_nAuthIndex == AUTH_INDEX_WPA_NONE; }
  BOOL IsWpaChoice() const { return m_bListInfrastructure && m_nAuthIndex == AUTH_INDEX_WPA; }
  BOOL IsWpaPskChoice() const { return m_bListInfrastructure && m_nAuthIndex == AUTH_INDEX_WPA_PSK; }
  BOOL IsOpenOrShared() const { return m_nAuthIndex == AUTH_INDEX_OPEN || m_nAuthIndex == AUTH_INDEX_SHARED; }
  BOOL UsesWep() const {
    return m_nAuthIndex == AUTH_INDEX_SHARED || (m_nAuthIndex == AUTH_INDEX_OPEN && m_nEncryption == ENCRYPTION_INDEX_ON);
  }
  BOOL UsesPreSharedKey() const { return IsWpaPskChoice() || IsWpaNoneChoice(); }

  // The controls into the members (indexes beyond their lists count as 0), then the visibility rules.
  void SaveSecurityControls();
  // The members into the controls, then the texts of the 802.1X buttons.
  void LoadSecurityControls();

  BOOL m_bListInfrastructure;  // the network type the authentication list was last built for

 private:
  void FillAuthenticationList();
  void FillEncryptionList();
  void ShowForChoice();
  void EnableForEncryption();
  void Load8021xButtons();
  void ClampAuthIndex();
  // Indexes beyond their lists count as entry 0.
  void ClampIndexes();
  BOOL WpaOffered() const;
  BOOL PreSharedKeyValid() const;
  BOOL WepKeyValid(int key, BOOL allowEmpty) const;
  CWnd* Item(int id) { return FormWnd().GetDlgItem(id); }
  void ShowItem(int id, BOOL show);
  void EnableItem(int id, BOOL enable);

  CComboBox m_AuthList;
  CComboBox m_EncryptionList;
  CComboBox m_FormatList[AUTHSECU_WEP_KEYS];
  CMaskEdit m_HexKeyEdit[AUTHSECU_WEP_KEYS];
};
