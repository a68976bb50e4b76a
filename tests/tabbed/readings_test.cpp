// The tabbed window's conversions of driver values, with the values at and beyond their scales, and its
// pages' run-time class records.
#include <gtest/gtest.h>

#include <memory>

#include "AdapterReadings.h"
#include "LinkStatusPage.h"
#include "RegSetPage.h"
#include "ZePropSheet.h"

namespace {

TEST(LinkReadings, QualityScale) {
  struct Case {
    ULONG raw;
    int quality;
  } cases[] = {{0, 10}, {1, 11}, {75, 100}, {76, 100}, {1000, 100}, {0x7FFFFFFFu, 100}, {0xFFFFFFFFu, 100}};
  for (const Case& c : cases) EXPECT_EQ(ScaleLinkQuality(c.raw), c.quality) << c.raw;
}

TEST(LinkReadings, MovingAverage) {
  struct Case {
    int previous, current, shown;
  } cases[] = {{0, 51, 51}, {80, 51, 66}, {51, 80, 66}, {100, 100, 100}, {1, 0, 1}, {10, 11, 11}};
  for (const Case& c : cases) EXPECT_EQ(AverageLevel(c.previous, c.current), c.shown) << c.previous << "/" << c.current;
}

TEST(LinkReadings, NoiseScale) {
  struct Case {
    ULONG raw;
    long long dbm, percent;
  } cases[] = {{143, 0, 333}, {43, -100, 0}, {0, -143, -143}, {53, -90, 33},
               {0xFFFFFFFFu, 4294967152LL, 14316557506LL}};
  for (const Case& c : cases) {
    EXPECT_EQ(NoiseDbm(c.raw), c.dbm) << c.raw;
    EXPECT_EQ(NoisePercent(NoiseDbm(c.raw)), c.percent) << c.raw;
  }
}

TEST(LinkReadings, RxRateAndThroughput) {
  EXPECT_EQ(RxRateMbps(0), 1.0);
  EXPECT_EQ(RxRateMbps(2), 5.5);
  EXPECT_EQ(RxRateMbps(11), 54.0);
  EXPECT_EQ(RxRateMbps(12), 1.0);
  EXPECT_EQ(RxRateMbps(0xFFFFFFFFu), 1.0);
  EXPECT_EQ(ThroughputKbps(0x00000100u, 0xFFFFFF00u), 2.048);  // wrapped: 512 bytes
  EXPECT_EQ(ThroughputKbps(250000, 0), 1000.0);
  EXPECT_EQ(ThroughputKbps(5, 5), 0.0);
}

TEST(RegisterTexts, HexValue) {
  struct Case {
    const char* text;
    ULONG value;
  } cases[] = {{"", 0},          {"3000", 0x3000},     {"  0x4a", 0x4A},   {"0X1f", 0x1F},   {"4AZ9", 0x4A},
               {"z", 0},         {"FFFFFFFF", 0xFFFFFFFFu}, {"123456789", 0x23456789u}, {"0x", 0}, {"\t12", 0x12}};
  for (const Case& c : cases) EXPECT_EQ(HexTextValue(c.text), c.value) << '"' << c.text << '"';
  EXPECT_EQ(HexTextValue(nullptr), 0u);
}

}  // namespace

namespace {

// Each page can be made from its run-time class record by name, as a page of its own class.
TEST(PageClasses, MadeByName) {
  const struct {
    const char* name;
    CRuntimeClass* record;
  } pages[] = {{"CProfilePage", RUNTIME_CLASS(CProfilePage)},     {"CSiteSurvPage", RUNTIME_CLASS(CSiteSurvPage)},
               {"CAboutPage", RUNTIME_CLASS(CAboutPage)},         {"CLinkStatusPage", RUNTIME_CLASS(CLinkStatusPage)},
               {"CStatisticPage", RUNTIME_CLASS(CStatisticPage)}, {"CAdvancePage", RUNTIME_CLASS(CAdvancePage)},
               {"CSysConfigPage", RUNTIME_CLASS(CSysConfigPage)}, {"CRegSetPage", RUNTIME_CLASS(CRegSetPage)}};
  for (const auto& page : pages) {
    std::unique_ptr<CObject> made(CRuntimeClass::CreateObject(page.name));
    ASSERT_NE(made, nullptr) << page.name;
    EXPECT_EQ(made->GetRuntimeClass(), page.record) << page.name;
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CPropertyPage))) << page.name;
  }
  EXPECT_STREQ(RUNTIME_CLASS(CZePropSheet)->m_lpszClassName, "CZePropSheet");
  EXPECT_TRUE(RUNTIME_CLASS(CZePropSheet)->IsDerivedFrom(RUNTIME_CLASS(CPropertySheet)));
}

}  // namespace
