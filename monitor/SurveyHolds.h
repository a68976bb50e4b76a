// The holds of the two site survey views on the network the user chose. The skinned frame and the
// tabbed window's page each keep theirs with a watch of its own; whatever connects or activates a
// profile in either front end ends both holds first, so that the two watches never set their
// different networks in turn.
#pragma once

#include "ConnectionWatch.h"

// Ends the hold of every survey watch there is (the skinned frame's, and the tabbed page's while the
// tabbed window exists).
void ReleaseSurveyHolds();

// The SSID of the driver key's settings becomes the watch's desired one, kept by SSID; nothing changes
// when the key or its "SSID" value cannot be read.
void KeepDriverKeySsid(CConnectionWatch& watch);
