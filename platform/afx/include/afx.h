// The class library's core without windows: CObject, CString, the collections, CTime and CFile.
#pragma once

#include "windows.h"
#include "afxstr.h"
#include "afxcoll.h"
#include "afxtime.h"
