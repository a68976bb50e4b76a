// The Windows family, its class key and the adapter's instances; the registry wrapper; the process
// search of both families over real processes.
#include "ChannelSelectDlg.h"
#include "NetCardLocator.h"
#include "RegistryKey.h"
#include "regionpick_rig.h"

namespace regionpick_testing {
namespace {

TEST_F(RegionPickMachine, EachWindowsVersionHasItsFamilyAndClassKey) {
  struct Case {
    const char* os;
    bool unsupported;
    const char* class_key;
    bool win9x;
    int first_adapter;
  };
  const Case cases[] = {
      {"95", true, "UnKnown", false, NO_ADAPTER_INDEX},
      {"98", true, "UnKnown", true, NO_ADAPTER_INDEX},
      {"98se", false, k9xClass, true, 1},
      {"me", false, k9xClass, true, 1},
      {"nt4", false, "UnKnown", false, NO_ADAPTER_INDEX},
      {"2000", false, kNtClass, false, 1},
      {"xp", false, kNtClass, false, 1},
      {"2003", false, kNtClass, false, 1},
      {"vista", false, "UnKnown", false, NO_ADAPTER_INDEX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.os);
    MakeMachine(std::string("[machine]\nos = ") + c.os + "\n[adapter.card]\nbus = pci\n");
    CNetCardLocator locator;
    EXPECT_EQ(locator.IsUnsupportedOs() != FALSE, c.unsupported);
    EXPECT_STREQ(locator.GetNetClassKey(), c.class_key);
    EXPECT_EQ(IsWin9xFamily() != FALSE, c.win9x);
    EXPECT_EQ(locator.FindAdapterIndex(0), c.first_adapter);
  }
}

// Instances match by the id's prefix in any case up to the last index.
TEST_F(RegionPickMachine, InstancesMatchByIdPrefix) {
  MakeMachine(kXpTwoAdapters);
  CNetCardLocator locator;
  EXPECT_EQ(locator.FindAdapterIndex(0), 1);
  EXPECT_EQ(locator.FindAdapterIndex(2), 2);  // the USB stick
  EXPECT_EQ(locator.FindAdapterIndex(3), NO_ADAPTER_INDEX);
  SetTexts(Instance(kNtClass, 9999), {{"MatchingDeviceId", "pci\\ven_1f3a&dev_0201&subsys_00011f3a"}});
  SetTexts(Instance(kNtClass, 40), {{"MatchingDeviceId", "pci\\ven_1f3a&dev_0200"}});  // another chip
  EXPECT_EQ(locator.FindAdapterIndex(3), 9999);
  zx::registry::Batch().DeleteValue(std::string("HKEY_LOCAL_MACHINE\\") + Instance(kNtClass, 1), "MatchingDeviceId").Commit();
  EXPECT_EQ(locator.FindAdapterIndex(0), 2) << "an instance without an id is skipped";
}

// The registry wrapper turns work on a key it could not open into nothing.
TEST_F(RegionPickMachine, RegistryWrapperOnUnopenedKey) {
  MakeMachine(kXpOneCard);
  const std::string card = Instance(kNtClass, 1);
  CRegistryKey missing;
  HKEY h = reinterpret_cast<HKEY>(1);
  LONG error = 0;
  EXPECT_FALSE(missing.Open(HKEY_LOCAL_MACHINE, (card + "\\NoSuchKey").c_str(), &h));
  EXPECT_EQ(h, nullptr);
  EXPECT_FALSE(missing.SetString(h, "Radio", "1", &error));
  BYTE buffer[20];
  EXPECT_FALSE(missing.QueryValue(h, "Radio", buffer, sizeof buffer, &error));
  EXPECT_FALSE(missing.Close(&h));
  EXPECT_EQ(missing.GetLastError(), ERROR_FILE_NOT_FOUND);

  CRegistryKey key;
  ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, card.c_str(), &h));
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(key.SetString(h, "Radio", "1", &error));
  EXPECT_EQ(error, ERROR_SUCCESS);
  DWORD value = 7;
  EXPECT_TRUE(key.SetValue("Counter", reinterpret_cast<const BYTE*>(&value), REG_DWORD, sizeof value));
  DWORD read = 0;
  EXPECT_TRUE(key.QueryValue(h, "Counter", reinterpret_cast<BYTE*>(&read), sizeof read));
  EXPECT_EQ(read, 7u);
  EXPECT_FALSE(key.QueryValue(h, "Radio", buffer, 1, &error)) << "a value larger than the buffer is not read";
  EXPECT_EQ(error, ERROR_MORE_DATA);
  EXPECT_TRUE(key.DeleteValue(h, "NoSuchValue"));
  EXPECT_TRUE(key.Close(&h));
  EXPECT_EQ(h, nullptr);
  EXPECT_FALSE(key.Close(&h));
  // The text was written with its NUL counted.
  HKEY check = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, card.c_str(), 0, KEY_QUERY_VALUE, &check), ERROR_SUCCESS);
  char data[8];
  DWORD size = sizeof data;
  EXPECT_EQ(RegQueryValueExA(check, "Radio", nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 2u);
  RegCloseKey(check);
}

class CProbeDlg : public CChannelSelectDlg {
 public:
  using CChannelSelectDlg::FindProcessByName;
};

TEST_F(RegionPickMachine, TheProcessSearchFindsTheRunningUtilityOnBothFamilies) {
  struct Case {
    const char* scenario;
    const char* wanted;
    bool found;
  };
  const Case cases[] = {
      {"[machine]\nos = xp\n", "ZeConfig3100.exe", true},
      {"[machine]\nos = xp\n", "zeconfig3100.EXE", true},
      {"[machine]\nos = xp\n", "ZeConfig3100", false},  // PSAPI compares the whole name
      {"[machine]\nos = xp\npsapi = no\n", "ZeConfig3100.exe", false},
      {"[machine]\nos = 98se\n", "ZeConfig3100.exe", true},
      {"[machine]\nos = me\n", "zeconfig3100", true},  // Tool Help compares the wanted name's length
      {"[machine]\nos = 98se\n", "ZeConfig3100.exe.bak", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scenario) + c.wanted);
    MakeMachine(c.scenario);
    CProbeDlg dlg;
    EXPECT_EQ(dlg.FindProcessByName("ZeConfig3100.exe"), 0u) << "nothing runs yet";
    Utility utility;
    ASSERT_NE(utility.Pid(), 0u);
    EXPECT_EQ(dlg.FindProcessByName(c.wanted), c.found ? utility.Pid() : 0u);
  }
}

}  // namespace
}  // namespace regionpick_testing
