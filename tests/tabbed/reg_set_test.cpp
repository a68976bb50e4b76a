// The register page, added as a tab by the test as the sheet does not: the records of its queries and
// sets in the driver log, the values shown, and the decimal fields that refuse what is no byte.
#include "sheet_fixture.h"

namespace tabbed_testing {
namespace {

class RegSetTest : public SheetTest {
 protected:
  void SetUpPage(const std::string& card_keys = "") {
    StartConnected(card_keys);
    OpenSheet();
    Ui().RunOnProgram([] { MainFrame->m_pPropSheet->AddPage(&MainFrame->m_pPropSheet->m_RegSetPage); });
    ShowTab("Setting Register");
  }
  HWND PageWindow() { return Sheet()->m_RegSetPage.GetSafeHwnd(); }
  void Type(int id, const char* text) {
    HWND page = PageWindow();
    Ui().RunOnProgram([page, id, text] { ::SetDlgItemTextA(page, id, text); });
  }
  std::string Shown(int id) { return Text(Sheet()->m_RegSetPage, id); }
  void Press(int id) { Ui().ClickControl(PageWindow(), id); }
};

TEST_F(RegSetTest, RegisterRecords) {
  SetUpPage("mac.3000 = 0x1234\n");
  struct Case {
    const char* name;
    std::vector<std::pair<int, const char*>> typed;
    int button;
    const char* kind;  // "Q" or "S"
    const char* oid;
    const char* data;  // what the driver log shows of the request
  } cases[] = {
      {"MAC query", {{IDC_REGSET_MAC_OFFSET, "3000"}}, IDC_REGSET_MAC_QUERY, "Q", "OID_PRIV_REGISTER_ACCESS",
       "000000000030000034120000"},
      {"MAC set, empty value", {{IDC_REGSET_MAC_OFFSET, "0x10"}, {IDC_REGSET_MAC_VALUE, ""}}, IDC_REGSET_MAC_SET, "S",
       "OID_PRIV_REGISTER_ACCESS", "000000001000000000000000"},
      {"BBP set", {{IDC_REGSET_BBP_ID, "17"}, {IDC_REGSET_BBP_VALUE, "4A"}}, IDC_REGSET_BBP_SET, "S",
       "OID_PRIV_REGISTER_ACCESS", "01000000110000004a000000"},
      {"R17 set", {{IDC_REGSET_R17_LOW, "32"}, {IDC_REGSET_R17_HIGH, "64"}, {IDC_REGSET_R17_STEP, "2"},
                   {IDC_REGSET_R17_MAX, "3C"}},
       IDC_REGSET_R17_SET, "S", "OID_PRIV_R17_TUNING", "2040023c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [id, text] : c.typed) Type(id, text);
    const size_t from = LogSize();
    Press(c.button);
    EXPECT_FALSE(Ui().MessageBox().has_value());
    EXPECT_EQ(Data(c.kind, c.oid, from), std::vector<std::string>{c.data});
  }
  Type(IDC_REGSET_MAC_OFFSET, "  0x3000");
  Press(IDC_REGSET_MAC_QUERY);
  EXPECT_EQ(Shown(IDC_REGSET_MAC_VALUE), "00001234");
  // The RF register stays out of reach: its group is disabled.
  EXPECT_FALSE(Ui().Enabled(::GetDlgItem(PageWindow(), IDC_REGSET_RF_SET)));
  // The hexadecimal edits keep the letters as typed.
  for (int id : {IDC_REGSET_MAC_OFFSET, IDC_REGSET_MAC_VALUE, IDC_REGSET_BBP_VALUE, IDC_REGSET_RF_VALUE})
    EXPECT_EQ(::GetWindowLongA(::GetDlgItem(PageWindow(), id), GWL_STYLE) & ES_UPPERCASE, 0) << id;
}

// Leading white space of any kind and an optional 0x go; the digits end at the first other character.
TEST(RegSetTextTest, HexTextValue) {
  const struct {
    const char* text;
    ULONG value;
  } cases[] = {{"", 0},          {"  1f", 0x1f},     {"\t\n\v\f\r0x1F", 0x1f}, {"0x", 0},
               {"0xg", 0},       {"12 34", 0x12},    {"ffffffff", 0xffffffff},  {"x12", 0}};
  for (const auto& c : cases) EXPECT_EQ(HexTextValue(c.text), c.value) << '"' << c.text << '"';
  EXPECT_EQ(HexTextValue(nullptr), 0u);
}

TEST_F(RegSetTest, R17QueryThenSet) {
  SetUpPage();
  Type(IDC_REGSET_R17_LOW, "32");
  Type(IDC_REGSET_R17_HIGH, "64");
  Type(IDC_REGSET_R17_STEP, "2");
  Type(IDC_REGSET_R17_MAX, "3C");
  Press(IDC_REGSET_R17_SET);
  for (int id : {IDC_REGSET_R17_LOW, IDC_REGSET_R17_HIGH, IDC_REGSET_R17_STEP, IDC_REGSET_R17_MAX}) Type(id, "0");
  Press(IDC_REGSET_R17_QUERY);
  EXPECT_EQ(Shown(IDC_REGSET_R17_LOW), "32");
  EXPECT_EQ(Shown(IDC_REGSET_R17_HIGH), "64");
  EXPECT_EQ(Shown(IDC_REGSET_R17_STEP), "2");
  EXPECT_EQ(Shown(IDC_REGSET_R17_MAX), "3c");
  const size_t from = LogSize();
  Press(IDC_REGSET_R17_SET);
  EXPECT_EQ(SetData("OID_PRIV_R17_TUNING", from), std::vector<std::string>{"2040023c"});
}

TEST_F(RegSetTest, RefusedDecimalSendsNothing) {
  struct Case {
    int field;
    const char* text;
    const char* message;
  } cases[] = {{IDC_REGSET_BBP_ID, "256", "Please enter an integer between 0 and 255."},
               {IDC_REGSET_BBP_ID, "-1", "Please enter an integer between 0 and 255."},
               {IDC_REGSET_R17_STEP, "two", "Please enter an integer."}};
  SetUpPage();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Type(IDC_REGSET_BBP_ID, "17");
    Type(IDC_REGSET_R17_STEP, "1");
    Type(c.field, c.text);
    const size_t from = LogSize();
    Press(IDC_REGSET_BBP_SET);
    auto box = Ui().MessageBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, c.message);
    Ui().AnswerBox(IDOK);
    EXPECT_EQ(Count("S", "OID_PRIV_REGISTER_ACCESS", from), 0u);
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(PageWindow(), c.field));
  }
}

}  // namespace
}  // namespace tabbed_testing
