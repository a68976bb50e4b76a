// The adapter's active settings, kept as text values in its driver key (where activating a profile
// copies them and where the driver reads them at its start), turned into a ProfileApplyRecord with its
// key blocks and queued, so that the running driver gets the same settings at once.
#pragma once

#include <windows.h>

#include "ApplyRecord.h"
#include "Config8021x.h"
#include "RadioTables.h"

// Builds the record from the driver key and queues it as command 1 on MainFrameEngine, processing the
// queue at once when the record is alone in it. With radioParameters FALSE the record's PhyValid is 0:
// the wireless mode, the PHY block and the desired rates are neither read nor sent. Nothing is queued
// when the driver key cannot be opened.
void ApplyDriverKeySettings(BOOL radioParameters);

// The same for the skinned profile frame, with the radio parameters fixed: always sent, wireless mode 0
// (PhyMode becomes 0), PHY words 0 to 3 zero and ad hoc OFDM 1, the rates of mode 0.
void ApplyDriverKeySettingsSkinned();

// The record both operations queue, locked and owned by the caller (FreeUnsentApplyRecord releases it
// with its key blocks); NULL when the driver key cannot be opened or memory runs out.
ProfileApplyRecord* BuildDriverKeyRecord(BOOL radioParameters, BOOL skinned);

// The record's 802.1X fields from one set of 802.1X settings: Use8021X 1; the EAP method and inner
// protocol; identity, password, tunnel identity and tunnel password as NUL-terminated texts (cut to
// the 127 bytes their fields hold); the client-certificate flag with the certificate's hash; the
// server-certificate flag with, while it is set, the intermediate flag, the name rule, the server name
// and the CA certificate's hash. A hash length outside the record's field counts as no hash.
void Fill8021xFields(ProfileApplyRecord* record, const Config8021x& config);

// The key length of a WEP key text: 5 for exactly 10 hexadecimal digits, 13 for exactly 26, 0 (no key)
// for anything else.
ULONG WepKeyLengthOf(const char* text);
