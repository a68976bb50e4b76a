// The holds of the site survey views on the network the user chose. The skinned frame and the
// tabbed window's page each keep theirs with a watch of its own; whatever connects or activates a
// profile in either front end ends every hold first, so that two watches never set their different
// networks in turn.
#pragma once

#include "ConnectionWatch.h"

// A survey view's watch takes part in ReleaseSurveyHolds for as long as it is registered: from the
// view's construction to its destruction.
void RegisterSurveyWatch(CConnectionWatch* watch);
void UnregisterSurveyWatch(CConnectionWatch* watch);

// Ends the hold of every registered survey watch.
void ReleaseSurveyHolds();

// The SSID of the driver key's settings becomes the watch's desired one, kept by SSID; nothing changes
// when the key or its "SSID" value cannot be read.
void KeepDriverKeySsid(CConnectionWatch& watch);
