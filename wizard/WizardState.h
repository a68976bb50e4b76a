// The wizard's engine-wide integers, shared by the wizard host, its Security and credentials steps and the
// site survey.
#pragma once

// 1 while the site survey runs the Security and credentials steps by themselves for a protected network.
extern int ProfileWizardMode;
// 1 for exactly one save that adds an open network chosen in the site survey.
extern int SurveyAddProfileMode;
// The Security step's authentication entry when Next was last pressed: 0 Open, 1 Shared, 2 WPA, 3 WPA-PSK.
extern int SecurityAuthIndex;
// The Security step's WPA cipher: 0 TKIP, 1 AES.
extern int WpaCipher;

#define SECURITY_AUTH_WPA 2
#define SECURITY_AUTH_WPA_PSK 3

// The Security step's EAP type: 0 PEAP, 1 TLS.
extern int EapType;
