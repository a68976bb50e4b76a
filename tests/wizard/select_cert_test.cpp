// The certificate chooser run as a modal dialog on the program thread over stores made from a scenario:
// the current certificate pre-selected, OK and Cancel with what they release, and empty or missing stores.
#include <memory>

#include "ConfigApp.h"
#include "SelectCertDlg.h"
#include "cert_machine.h"
#include "resource.h"
#include "win32/memory.h"
#include "zx/gdi/surface.h"
#include "zx/ui/test_driver.h"

namespace {

// Twenty certificates ahead of two identical ones, so the current one lies below the first page; one
// issued by a CA without common name, one without friendly name.
std::string ChooserScenario() {
  std::string text = R"(
[machine]
os = xp
user_lcid = 1033

[cert.root]
store = ROOT
subject_cn = "Test Root CA"
not_after = 2055-12-31T23:59:59Z

[cert.anon-ca]
store = ROOT
rdn.O = "Anonymous CA"
)";
  for (int i = 10; i < 30; ++i)
    text += "\n[cert.fill" + std::to_string(i) + "]\nstore = MY\nsubject_cn = \"filler " + std::to_string(i) +
            "\"\nissuer = root\nfriendly_name = \"Filler\"\n";
  text += R"(
[cert.twin-a]
store = MY
subject_cn = "twin"
issuer = root
friendly_name = "Twin A"

[cert.twin-b]
store = MY
subject_cn = "twin"
issuer = root
friendly_name = "Twin B"

[cert.plain]
store = MY
subject_cn = "plain"
issuer = anon-ca
)";
  return text;
}

struct RecordDeleter {
  void operator()(CertInfo* info) const { FreeCertInfo(info); }
};
using Record = std::unique_ptr<CertInfo, RecordDeleter>;

class SelectCertTest : public cert_testing::CertMachine {
 protected:
  std::string ScenarioText() const override { return ChooserScenario(); }
  void SetUp() override {
    cert_testing::CertMachine::SetUp();
    zx::gdi::UseTestFont(true);
  }
  void TearDown() override {
    driver_.reset();
    zx::gdi::UseTestFont(false);
    cert_testing::CertMachine::TearDown();
  }

  // Runs the chooser on the program thread, which stops when the dialog waits for the user.
  void Open(CertInfo* current = nullptr) {
    blocks_before_ = zx::memory::LiveBlocks();
    driver_.emplace();
    driver_->Start([this, current] {
      CSelectCertDlg dialog;
      dialog.m_pCurrentCert = current;
      const int result = static_cast<int>(dialog.DoModal());
      chosen_ = dialog.m_pChosenCert;
      left_in_array_ = static_cast<int>(dialog.m_CertArray.GetSize());
      return result;
    });
    dialog_ = driver_->FindWindow("Certificate Selection");
    ASSERT_NE(dialog_, nullptr);
    list_ = driver_->Control(dialog_, IDC_CERT_LIST);
  }
  zx::ui::test::Driver& Ui() { return *driver_; }
  std::vector<zx::ui::test::ListRowInfo> Rows() { return Ui().ListRows(list_); }
  int RowOf(const std::string& subject, const std::string& friendly) {
    auto rows = Rows();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].texts[0] == subject && rows[i].texts[3] == friendly) return static_cast<int>(i);
    return -1;
  }
  // A record of the personal store's certificate with that friendly name (none: the first).
  static Record StoreRecord(const char* friendly) {
    CPtrArray all;
    EnumStoreCertificates(all, "MY");
    int keep = -1;
    for (INT_PTR i = 0; i < all.GetSize() && keep < 0; ++i) {
      CertInfo* info = static_cast<CertInfo*>(all[i]);
      char name[64] = {};
      if (info->FriendlyName) WideCharToMultiByte(CP_ACP, 0, info->FriendlyName, -1, name, sizeof name, nullptr, nullptr);
      if (std::string(name) == friendly) keep = static_cast<int>(i);
    }
    Record record(keep >= 0 ? static_cast<CertInfo*>(all[keep]) : nullptr);
    FreeCertArray(all, keep);
    return record;
  }

  CConfigApp app_;
  std::optional<zx::ui::test::Driver> driver_;
  HWND dialog_ = nullptr;
  HWND list_ = nullptr;
  CertInfo* chosen_ = nullptr;
  int left_in_array_ = -1;
  size_t blocks_before_ = 0;
};

TEST_F(SelectCertTest, ColumnsAndRows) {
  Open();
  RECT client{};
  GetClientRect(list_, &client);
  const int width = static_cast<int>((client.right - client.left) / 10 * 2.5);
  const std::vector<zx::ui::test::ListColumnInfo> columns = {
      {"Issued To", width}, {"Issued By", width}, {"Expired On", width}, {"Friendly Name", width}};
  EXPECT_EQ(Ui().ListColumns(list_), columns);
  EXPECT_EQ(Ui().Text(Ui().Control(dialog_, IDOK)), "OK");
  EXPECT_EQ(Ui().Text(Ui().Control(dialog_, IDCANCEL)), "Cancel");
  auto rows = Rows();
  ASSERT_EQ(rows.size(), 23u);
  const int plain = RowOf("plain", "");
  ASSERT_GE(plain, 0);
  EXPECT_EQ(rows[plain].texts[1], "");  // its issuer has no common name
  EXPECT_EQ(rows[plain].texts[3], "");  // nor has it a friendly name
  const int twin = RowOf("twin", "Twin A");
  ASSERT_GE(twin, 0);
  EXPECT_EQ(rows[twin].texts[1], "Test Root CA");
  EXPECT_FALSE(rows[twin].texts[2].empty());
  for (const auto& row : rows) EXPECT_FALSE(row.selected || row.focused) << row.texts[0];  // no current one
  Ui().ClickControl(dialog_, IDCANCEL);
}

TEST_F(SelectCertTest, CurrentSelectedInView) {
  struct Case {
    const char* friendly;  // of the current record; "" matches both twins by dropping its friendly name
    const char* selected;
  };
  for (const Case& c : {Case{"Twin A", "Twin A"}, Case{"", "Twin B"}, Case{"Twin B", "Twin B"}}) {
    SCOPED_TRACE(std::string("current '") + c.friendly + "'");
    Record current = StoreRecord(c.friendly[0] ? c.friendly : "Twin A");
    ASSERT_NE(current, nullptr);
    LPWSTR friendly = current->FriendlyName;
    if (!c.friendly[0]) current->FriendlyName = nullptr;
    Open(current.get());
    const int expected = RowOf("twin", c.selected);
    auto rows = Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].selected, int(i) == expected) << i;
      EXPECT_EQ(rows[i].focused, int(i) == expected) << i;
    }
    const int top = Ui().ListTopRow(list_);
    EXPECT_GT(top, 0);  // scrolled: the twins lie below the first page
    EXPECT_LE(top, expected);
    Ui().ClickControl(dialog_, IDCANCEL);
    current->FriendlyName = friendly;
  }
}

TEST_F(SelectCertTest, OkReturnsTheSelectedRecord) {
  Open();
  const int row = RowOf("plain", "");
  Ui().ChooseListRow(list_, row);
  Ui().ClickControl(dialog_, IDOK);
  ASSERT_EQ(Ui().ExitCode(), IDOK);
  ASSERT_NE(chosen_, nullptr);
  EXPECT_STREQ(chosen_->SubjectName, "plain");
  EXPECT_EQ(left_in_array_, 0);
  FreeCertInfo(chosen_);
  EXPECT_EQ(zx::memory::LiveBlocks(), blocks_before_);  // every other record was released
}

TEST_F(SelectCertTest, CancelReleasesAll) {
  Record current = StoreRecord("Twin A");
  Open(current.get());
  Ui().ClickControl(dialog_, IDCANCEL);
  EXPECT_EQ(Ui().ExitCode(), IDCANCEL);
  EXPECT_EQ(chosen_, nullptr);
  EXPECT_EQ(left_in_array_, 0);
  EXPECT_EQ(zx::memory::LiveBlocks(), blocks_before_);
}

TEST_F(SelectCertTest, OkWithoutSelection) {
  Open();
  Ui().ClickControl(dialog_, IDOK);
  auto box = Ui().MessageBox();
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->text, "Must select a Certificate!");
  EXPECT_EQ(box->flags & MB_ICONMASK, UINT(MB_ICONHAND));
  Ui().AnswerBox(IDOK);
  EXPECT_TRUE(Ui().Running());
  EXPECT_TRUE(Ui().Visible(dialog_));
  Ui().ClickControl(dialog_, IDCANCEL);
  EXPECT_EQ(Ui().ExitCode(), IDCANCEL);
}

TEST_F(SelectCertTest, EmptyAndMissingStore) {
  for (bool missing : {false, true}) {
    SCOPED_TRACE(missing ? "missing" : "empty");
    std::filesystem::remove_all(Store("MY"));
    if (!missing) std::filesystem::create_directories(Store("MY"));
    Open();
    EXPECT_TRUE(Rows().empty());
    Ui().ClickControl(dialog_, IDOK);  // nothing to choose: no question, the dialog stays
    EXPECT_FALSE(Ui().MessageBox().has_value());
    EXPECT_TRUE(Ui().Visible(dialog_));
    Ui().ClickControl(dialog_, IDCANCEL);
    EXPECT_EQ(Ui().ExitCode(), IDCANCEL);
    EXPECT_EQ(zx::memory::LiveBlocks(), blocks_before_);
  }
}

TEST_F(SelectCertTest, UnusedObjectReleasesItsRecords) {
  const size_t before = zx::memory::LiveBlocks();
  auto chooser = std::make_unique<CSelectCertDlg>();
  EnumStoreCertificates(chooser->m_CertArray, "MY");
  EXPECT_EQ(chooser->m_CertArray.GetSize(), 23);
  EnumStoreCertificates(chooser->m_CertArray, "NOSUCHSTORE");  // cannot open: the array stays
  EXPECT_EQ(chooser->m_CertArray.GetSize(), 23);
  chooser.reset();
  EXPECT_EQ(zx::memory::LiveBlocks(), before);
}

}  // namespace
