// The Profile tab with TAVELIX running: the listed profiles and their texts, the connected mark of the
// active profile, the proposed name of a new profile, Delete and Activate.
#include "AdapterDiscovery.h"
#include "Supplicant.h"
#include "profile_fixture.h"

namespace tabbed_testing {
namespace {

namespace world = sim::adapter::world;
using Texts = std::vector<std::string>;

const int kNone = -1;

// Every kind of row: the active profile (image 1, selected) among the others (no image), an
// infrastructure profile's channel shown as "Auto", an ad hoc channel the region forbids rewritten to the
// first one it allows, LEAP, the 802.1X suffix (only while the 802.1X library is ready), the WPA texts,
// and a key lacking values with empty columns.
TEST_F(ProfilePageTest, ListsProfiles) {
  Open({{"home", OpenProfile("street-free")},
        {"lab", {{"SSID", "lab"}, {"Channel", "99"}, {"NetworkType", "0"}, {"AuthenType", "1"}, {"Encryption", "0"}}},
        {"corp", {{"SSID", "corp"}, {"Channel", "6"}, {"NetworkType", "1"}, {"AuthenType", "0"}, {"Encryption", "0"},
                  {"Use8021X", "1"}}},
        {"leap", {{"SSID", "corp"}, {"NetworkType", "1"}, {"AuthenType", "0"}, {"LeapEnabled", "1"}, {"Encryption", "0"}}},
        {"psk", {{"SSID", "home"}, {"Channel", "6"}, {"NetworkType", "0"}, {"AuthenType", "5"}, {"Encryption", "4"}}},
        {"bare", {{"ACPowerCam", "0"}}}},
       "LAB");
  Ui().RunOnProgram([this] {
    SupplicantReady = FALSE;
    Page().LoadProfileList();
  });
  auto columns = Ui().ListColumns(List());
  ASSERT_EQ(columns.size(), 6u);
  std::vector<std::string> titles;
  for (const auto& column : columns) titles.push_back(column.title);
  EXPECT_EQ(titles, (Texts{"Profile Name", "SSID", "Channel", "Authentication", "Encryption", "Network Type"}));
  const int tenth = (Ui().ScreenRect(List()).right - Ui().ScreenRect(List()).left) / 10;
  EXPECT_EQ(columns[0].width, static_cast<int>(tenth * 1.7));
  EXPECT_EQ(columns[5].width, static_cast<int>(tenth * 1.9));

  EXPECT_EQ(Names(), (Texts{"bare", "corp", "home", "lab", "leap", "psk"})) << "the registry's order";
  auto rows = Rows();
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0].texts, (Texts{"bare", "", "1", "", "", ""})) << "a missing channel is no allowed one";
  EXPECT_EQ(rows[1].texts, (Texts{"corp", "corp", "Auto", "Open ", "WEP", "Infrastructure"}));
  EXPECT_EQ(rows[2].texts, (Texts{"home", "street-free", "Auto", "Open ", "None", "Infrastructure"}));
  EXPECT_EQ(rows[3].texts, (Texts{"lab", "lab", "1", "Shared ", "WEP", "Ad hoc"}));
  EXPECT_EQ(ProfileValue("lab", "Channel"), "1");
  EXPECT_EQ(rows[4].texts[3], "LEAP ");
  EXPECT_EQ(rows[5].texts, (Texts{"psk", "home", "6", "WPA-NONE ", "TKIP", "Ad hoc"}));
  EXPECT_EQ(Images(), (std::vector<int>{kNone, kNone, kNone, PROFILE_IMAGE_NOT_CONNECTED, kNone, kNone}));
  EXPECT_TRUE(rows[3].selected && rows[3].focused);
  EXPECT_EQ(std::string(Page().m_strCurProfile), "LAB");

  Ui().RunOnProgram([this] {
    SupplicantReady = TRUE;
    Page().LoadProfileList();
  });
  EXPECT_EQ(Rows()[1].texts[3], "Open - Use 802.1X");
}

TEST_F(ProfilePageTest, EmptyStoreDisablesButtons) {
  Open({}, "gone");
  EXPECT_TRUE(Rows().empty());
  for (int id : {IDC_PROFILEPAGE_DELETE, IDC_PROFILEPAGE_EDIT, IDC_PROFILEPAGE_ACTIVATE})
    EXPECT_FALSE(ButtonEnabled(id)) << id;
  EXPECT_TRUE(ButtonEnabled(IDC_PROFILEPAGE_ADD));
  EXPECT_EQ(Ui().Text(Ui().Control(PageWindow(), IDC_PROFILEPAGE_GROUP)), "Profile List");
}

// The active row's image within a tick of the page's timer: 174 (image 0) while the adapter is on the
// profile's network or the profile names none, 185 (image 1) on another network or with no link.
TEST_F(ProfilePageTest, ConnectedMark) {
  struct Case {
    const char* name;
    const char* ssid;
    bool link;
    int image;
  } cases[] = {
      {"on its SSID", "street-free", true, PROFILE_IMAGE_CONNECTED},
      {"SSID in another case", "STREET-FREE", true, PROFILE_IMAGE_NOT_CONNECTED},
      {"no SSID", "", true, PROFILE_IMAGE_CONNECTED},
      {"link lost", "street-free", false, PROFILE_IMAGE_NOT_CONNECTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open({{"other", OpenProfile("x")}, {"mine", OpenProfile(c.ssid)}}, "mine");
    EXPECT_EQ(Images(), (std::vector<int>{PROFILE_IMAGE_NOT_CONNECTED, kNone}));
    if (!c.link) world::SetPowered(World(), "street", false);
    Ui().Advance(c.link ? 2000 : 10000);
    EXPECT_EQ(Images(), (std::vector<int>{c.image, kNone}));
    driver_.reset();
  }
}

// The site survey joining a network of its own stops the mark: the row stays "not connected".
TEST_F(ProfilePageTest, RefreshActiveIconStopsTheMark) {
  Open({{"mine", OpenProfile("street-free")}}, "mine");
  Ui().Advance(2000);
  ASSERT_EQ(Images(), std::vector<int>{PROFILE_IMAGE_CONNECTED});
  Ui().RunOnProgram([this] { EXPECT_TRUE(Page().RefreshActiveIcon()); });
  EXPECT_EQ(Images(), std::vector<int>{PROFILE_IMAGE_NOT_CONNECTED});
  Ui().Advance(4000);
  EXPECT_EQ(Images(), std::vector<int>{PROFILE_IMAGE_NOT_CONNECTED});
}

// "PROF" and one more than the greatest number after it, in any letter case, with the C library's
// reading of the number; a number as great as an int holds still gives a greater, unused one.
TEST_F(ProfilePageTest, NewProfileName) {
  struct Case {
    std::vector<std::string> names;
    const char* made;
  } cases[] = {
      {{"PROF1", "prof7", "Home"}, "PROF8"},
      {{"Home", "office"}, "PROF1"},
      {{"PROF 12x", "PROF-40", "PROFile"}, "PROF13"},
      {{"PROF2147483647"}, "PROF2147483648"},
      {{"PROF99999999999999999999999"}, "PROF1000000000000000001"},
  };
  MakeMachine(frame_testing::StreetScenario());
  StartProgram();
  OpenSheet();
  ShowTab("Profile");
  for (const Case& c : cases) {
    std::string made;
    Ui().RunOnProgram([&] {
      Page().m_ProfileList.DeleteAllItems();
      for (const std::string& name : c.names) Page().m_ProfileList.InsertItem(Page().m_ProfileList.GetItemCount(), name.c_str());
      made = static_cast<LPCSTR>(Page().MakeNewProfileName());
    });
    EXPECT_EQ(made, c.made) << c.names[0];
  }
}

// Delete: without a selection 109; another row goes without a question and the selection stays at its
// index; the active one asks 177, Cancel keeps it, OK restores the driver key's defaults (values
// "Default" lacks stay), stops the mark, leaves no "CurProfile" and deletes the key with its subkeys.
TEST_F(ProfilePageTest, Delete) {
  Open({{"mine", OpenProfile("street-free")}, {"other", OpenProfile("x")}, {"third", OpenProfile("y")}}, "mine");
  zx::registry::Batch()
      .SetText(std::string(kDriverKey) + "\\Default", "SSID", "default-net")
      .SetText(kDriverKey, "WPAPSK", "kept-secret")
      .SetText(kStation + "\\other\\below", "x", "1")
      .Commit();
  Ui().RunOnProgram([this] { Page().m_ProfileList.SetItemState(0, 0, LVIS_SELECTED | LVIS_FOCUSED); });
  Click(IDC_PROFILEPAGE_DELETE);
  Answer("No selected item", IDOK);

  Ui().ChooseListRow(List(), 1);
  Click(IDC_PROFILEPAGE_DELETE);
  EXPECT_FALSE(Ui().MessageBox().has_value());
  EXPECT_EQ(Names(), (Texts{"mine", "third"}));
  EXPECT_EQ(ProfileValue("other", "SSID"), "<none>");
  EXPECT_EQ(StoredText(kStation + "\\other\\below", "x"), "<none>");
  EXPECT_TRUE(Rows()[1].selected);

  Ui().ChooseListRow(List(), 0);
  Click(IDC_PROFILEPAGE_DELETE);
  auto box = Ui().MessageBox();
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->flags & (MB_TYPEMASK | MB_ICONMASK), UINT(MB_OKCANCEL | MB_ICONQUESTION));
  Answer("The profile to delete is currently in use.", IDCANCEL);
  EXPECT_EQ(Names(), (Texts{"mine", "third"}));

  Click(IDC_PROFILEPAGE_DELETE);
  Answer("The profile to delete is currently in use.", IDOK);
  EXPECT_EQ(Names(), Texts{"third"});
  EXPECT_TRUE(Rows()[0].selected);
  EXPECT_EQ(ProfileValue("mine", "SSID"), "<none>");
  EXPECT_EQ(StoredText(kDriverKey, "SSID"), "default-net");
  EXPECT_EQ(StoredText(kDriverKey, "WPAPSK"), "kept-secret");
  EXPECT_EQ(StoredText(kDriverKey, "CurProfile"), "<none>");
  EXPECT_TRUE(Page().m_strCurProfile.IsEmpty());

  // A later profile of the deleted one's name is not the active one.
  WriteProfiles({{"mine", OpenProfile("street-free")}});
  Ui().RunOnProgram([this] { Page().LoadProfileList(); });
  Ui().Advance(4000);
  EXPECT_EQ(Images(), (std::vector<int>{kNone, kNone}));

  ASSERT_EQ(Names(), (Texts{"mine", "third"}));
  Ui().ChooseListRow(List(), 1);
  Click(IDC_PROFILEPAGE_DELETE);
  EXPECT_EQ(Names(), Texts{"mine"});
  Ui().ChooseListRow(List(), 0);
  Click(IDC_PROFILEPAGE_DELETE);
  EXPECT_TRUE(Rows().empty());
  for (int id : {IDC_PROFILEPAGE_DELETE, IDC_PROFILEPAGE_EDIT, IDC_PROFILEPAGE_ACTIVATE})
    EXPECT_FALSE(ButtonEnabled(id)) << id;
}

// Activate copies the selected profile into the driver key, names it, lets go of the site survey's hold,
// starts the mark, and the adapter joins the profile's network; without a selection it says 109.
TEST_F(ProfilePageTest, Activate) {
  Open({{"lab", OpenProfile("lab", "0")}, {"mine", OpenProfile("street-free")}}, "mine");
  Ui().RunOnProgram([this] {
    Page().m_ProfileList.SetItemState(1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    Page().KillTimer(PROFILE_PAGE_TIMER_ID);
  });
  Click(IDC_PROFILEPAGE_ACTIVATE);
  Answer("No selected item", IDOK);

  ShowTab("Site Survey");
  Sheet()->m_SiteSurvPage.m_bKeepSsid = TRUE;
  ShowTab("Profile");
  Ui().ChooseListRow(List(), 0);
  Click(IDC_PROFILEPAGE_ACTIVATE);
  EXPECT_EQ(StoredText(kDriverKey, "CurProfile"), "lab");
  EXPECT_EQ(StoredText(kDriverKey, "SSID"), "lab");
  EXPECT_EQ(StoredText(kDriverKey, "NetworkType"), "0");
  EXPECT_FALSE(Sheet()->m_SiteSurvPage.m_bKeepSsid);
  Ui().Advance(6000);
  EXPECT_EQ(World().Snapshot("card").bss_ssid, "lab");
  EXPECT_EQ(Images(), (std::vector<int>{PROFILE_IMAGE_CONNECTED, kNone}));
}

}  // namespace
}  // namespace tabbed_testing
