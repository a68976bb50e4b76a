// The profile edit sheet: the modal sheet in which the Profile page creates ("Add Profile") or edits
// ("Edit Profile") one station profile. Its Configuration page holds the name, SSID and radio settings,
// its security page the authentication, keys and 802.1X; OK checks them, makes sure a new name is free
// and writes the profile key in the store's format.
#pragma once

#include "AuthSecuPage.h"
#include "SysConfigPage.h"
#include "afxdlgs.h"

struct StationProfile;

// IsProfileNameUnique's answers.
#define PROFILE_NAME_TAKEN 0
#define PROFILE_NAME_FREE 1
#define PROFILE_NAME_NO_STORE 2

class CProfileSheet : public CPropertySheet {
 public:
  DECLARE_DYNAMIC(CProfileSheet)
  explicit CProfileSheet(UINT nIDCaption, CWnd* pParentWnd = NULL, UINT iSelectPage = 0);
  explicit CProfileSheet(LPCTSTR pszCaption, CWnd* pParentWnd = NULL, UINT iSelectPage = 0);
  ~CProfileSheet() override;

  // Prepares the pages before the sheet runs: for an edit (isNew FALSE) the stored profile of that name
  // is loaded; for a new profile the given security, network type and ad hoc channel are taken.
  void InitProfile(LPCTSTR name, LPCTSTR ssid, int encryption, int authenType, BOOL isNew, int networkType,
                   int channel);
  // The pages' Apply: takes the controls over, checks them and saves. FALSE keeps the sheet open on the
  // page the failed check chose.
  BOOL OnProfileOK();
  BOOL ValidateSecurity();
  // PROFILE_NAME_TAKEN when a profile of that name exists in any letter case, PROFILE_NAME_FREE, or
  // PROFILE_NAME_NO_STORE when there is no profile store.
  int IsProfileNameUnique(LPCTSTR name);
  // Writes the profile key of that name; FALSE when the key cannot be created or a value not written.
  BOOL SaveProfile(LPCTSTR keyName);
  // Loads the profile of the opening name; FALSE (pages unchanged) when its key cannot be opened.
  BOOL LoadProfile();

  // The Configuration page's network type, told to the security page.
  void SetInfrastructure(BOOL infrastructure) { m_AuthSecuPage.m_bInfrastructure = infrastructure; }

  // Ends the sheet from outside as Cancel would, with every window it runs over it (message boxes, the
  // 802.1X sheet, the certificate chooser): nothing is saved from then on.
  void EndEdit();
  BOOL Ended() const { return m_bEnded; }

  CSysConfigPage m_SysConfigPage;
  CAuthSecuPage m_AuthSecuPage;
  CString m_strOpeningName;
  BOOL m_bNewProfile;
  BOOL m_bSaved;
  // The key the profile was saved under: the opening name when an edit kept the name, blanks included.
  CString m_strSavedName;

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  void AddPages();
  // The pages' members as a profile of the store, and back.
  void CollectProfile(StationProfile& profile) const;
  void SpreadProfile(const StationProfile& profile);
  // A message box over the sheet. FALSE when the sheet was ended or destroyed while it was up.
  BOOL Ask(UINT nIDPrompt, UINT nType, int* answer = NULL);
  BOOL Alive() const;
  BOOL Refuse(UINT nIDPrompt, CPropertyPage* page);

  BOOL m_bEnded;
};
