// The skin folder the build writes: every file the programs load, under its exact name, with the
// sizes, key colours, button strips and movies the windows rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "skin_readers.h"
#include "zx/gdi/surface.h"

namespace skintest {
namespace {

const std::filesystem::path kFolder = ZX_SKIN_FOLDER;

// The files in the order the skin loader takes them; two of them are loaded twice.
const char* const kLoadOrder[] = {
    "Red Icon 32.ico", "Green Icon 32.ICO", "Connect_State.bmp", "MonitorMainFrame.bmp", "Leave_m_In.bmp",
    "Leave_m_Out.bmp", "Min_m_In.bmp", "Min_m_Out.bmp", "Profile_m_In.bmp", "Profile_m_Out.bmp",
    "Profile_m_Clicked.bmp", "Profile_m_Disabled.bmp", "SiteSurv_m_In.bmp", "SiteSurv_m_Out.bmp",
    "SiteSurv_m_Clicked.bmp", "SiteSurv_m_Disabled.bmp", "LinkInfo_m_In.bmp", "LinkInfo_m_Out.bmp",
    "LinkInfo_m_Clicked.bmp", "LinkInfo_m_Disabled.bmp", "About_m_In.bmp", "About_m_Out.bmp",
    "About_m_Clicked.bmp", "About_m_Disabled.bmp", "ProfileSetting_Frame.bmp", "btnNew.bmp", "btnDelete.bmp",
    "btnEdit.bmp", "btnConnect.bmp", "SiteSurvey_Frame.bmp", "btnRefresh.bmp", "btnConnect.bmp",
    "LinkInfo_Frame.bmp", "btnMore.bmp", "About_Frame.bmp", "ProfileSetting_Preview_Frame.bmp", "btnCancel.bmp",
    "btnBack.bmp", "btnNext.bmp", "btnFinish.bmp", "btnOK.bmp", "LinkInfo_Status_Frame.bmp", "SignalStrength.bmp",
    "LinkStrength.bmp", "SignalStrengthMask.bmp", "btnBack.bmp"};

enum class Key { kNone, kBlue, kBlack };

struct ExpectedBitmap {
  const char* name;
  int width;
  int height;
  Key key;         // the colour the window cuts away around its shape
  int face_height;  // button strips: the height of one of the four faces; 0 otherwise
};

constexpr Rgb kKeyBlue{0, 0, 255};
constexpr Rgb kKeyBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

const ExpectedBitmap kBitmaps[] = {
    {"Connect_State.bmp", 80, 16, Key::kNone, 0},
    {"MonitorMainFrame.bmp", 612, 384, Key::kBlue, 0},
    {"Leave_m_In.bmp", 20, 20, Key::kNone, 0},
    {"Leave_m_Out.bmp", 20, 20, Key::kNone, 0},
    {"Min_m_In.bmp", 20, 20, Key::kNone, 0},
    {"Min_m_Out.bmp", 20, 20, Key::kNone, 0},
    {"Profile_m_In.bmp", 125, 39, Key::kNone, 0},
    {"Profile_m_Out.bmp", 125, 39, Key::kNone, 0},
    {"Profile_m_Clicked.bmp", 125, 39, Key::kNone, 0},
    {"Profile_m_Disabled.bmp", 125, 39, Key::kNone, 0},
    {"SiteSurv_m_In.bmp", 125, 39, Key::kNone, 0},
    {"SiteSurv_m_Out.bmp", 125, 39, Key::kNone, 0},
    {"SiteSurv_m_Clicked.bmp", 125, 39, Key::kNone, 0},
    {"SiteSurv_m_Disabled.bmp", 125, 39, Key::kNone, 0},
    {"LinkInfo_m_In.bmp", 125, 39, Key::kNone, 0},
    {"LinkInfo_m_Out.bmp", 125, 39, Key::kNone, 0},
    {"LinkInfo_m_Clicked.bmp", 125, 39, Key::kNone, 0},
    {"LinkInfo_m_Disabled.bmp", 125, 39, Key::kNone, 0},
    {"About_m_In.bmp", 125, 39, Key::kNone, 0},
    {"About_m_Out.bmp", 125, 39, Key::kNone, 0},
    {"About_m_Clicked.bmp", 125, 39, Key::kNone, 0},
    {"About_m_Disabled.bmp", 125, 39, Key::kNone, 0},
    {"ProfileSetting_Frame.bmp", 396, 272, Key::kBlack, 0},
    {"btnNew.bmp", 74, 108, Key::kNone, 27},
    {"btnDelete.bmp", 74, 108, Key::kNone, 27},
    {"btnEdit.bmp", 74, 108, Key::kNone, 27},
    {"btnConnect.bmp", 74, 108, Key::kNone, 27},
    {"SiteSurvey_Frame.bmp", 396, 272, Key::kNone, 0},
    {"btnRefresh.bmp", 74, 108, Key::kNone, 27},
    {"LinkInfo_Frame.bmp", 396, 272, Key::kBlack, 0},
    {"btnMore.bmp", 74, 108, Key::kNone, 27},
    {"About_Frame.bmp", 396, 272, Key::kBlack, 0},
    {"ProfileSetting_Preview_Frame.bmp", 396, 272, Key::kNone, 0},
    {"btnCancel.bmp", 63, 88, Key::kNone, 22},
    {"btnBack.bmp", 63, 88, Key::kNone, 22},
    {"btnNext.bmp", 63, 88, Key::kNone, 22},
    {"btnFinish.bmp", 63, 88, Key::kNone, 22},
    {"btnOK.bmp", 63, 88, Key::kNone, 22},
    {"LinkInfo_Status_Frame.bmp", 400, 500, Key::kBlue, 0},
    {"SignalStrength.bmp", 127, 20, Key::kNone, 0},
    {"LinkStrength.bmp", 127, 20, Key::kNone, 0},
    {"SignalStrengthMask.bmp", 126, 18, Key::kNone, 0},
};

struct ExpectedMovie {
  const char* name;
  int width;
  int height;
};

// Each movie has the size of the window that plays it.
const ExpectedMovie kMovies[] = {
    {"Marvono_new.avi", 300, 180},  {"Step1_Name.avi", 327, 71},   {"Step2_Infra.avi", 326, 67},
    {"Step2_Adhoc.avi", 326, 67},   {"Step5_NoSetIP.avi", 326, 67}, {"Step5_SetIP.avi", 326, 67},
    {"Step6_SetIP.avi", 326, 67},
};

const char* const kIcons[] = {"Red Icon 32.ico", "Green Icon 32.ICO"};

Picture LoadBitmap(const std::string& name) {
  Bmp bmp;
  std::string error;
  EXPECT_TRUE(ParseBmp(ReadAll(kFolder / name), &bmp, &error)) << name << ": " << error;
  return bmp.picture;
}

std::set<std::string> FilesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

int Darkest(const Picture& p) {
  int darkest = 3 * 255;
  for (const Rgb& c : p.pixels) darkest = std::min(darkest, c.r + c.g + c.b);
  return darkest;
}

TEST(SkinFolder, HoldsEveryLoadedFileUnderItsExactNameAndNothingElse) {
  for (const char* name : kLoadOrder) EXPECT_TRUE(std::filesystem::is_regular_file(kFolder / name)) << name;
  std::set<std::string> expected(std::begin(kLoadOrder), std::end(kLoadOrder));
  expected.insert("AVI");
  EXPECT_EQ(FilesIn(kFolder), expected);  // names compared with their case; no leftovers of a run
  std::set<std::string> movies;
  for (const ExpectedMovie& m : kMovies) movies.insert(m.name);
  EXPECT_EQ(FilesIn(kFolder / "AVI"), movies);
}

TEST(SkinBitmaps, AreBottomUp24BitWithTheirSizes) {
  for (const ExpectedBitmap& want : kBitmaps) {
    SCOPED_TRACE(want.name);
    Bmp bmp;
    std::string error;
    ASSERT_TRUE(ParseBmp(ReadAll(kFolder / want.name), &bmp, &error)) << error;
    EXPECT_EQ(bmp.bits_per_pixel, 24);
    EXPECT_EQ(bmp.header_size, 40u);
    EXPECT_EQ(bmp.pixel_offset, 54u);
    EXPECT_GT(bmp.height_field, 0);
    EXPECT_EQ(bmp.picture.width, want.width);
    EXPECT_EQ(bmp.picture.height, want.height);
    // The rows are padded to 4 bytes: the widths of the skin cover every padding (20, 63, 74, 125).
    const std::size_t stride = (static_cast<std::size_t>(want.width) * 3 + 3) / 4 * 4;
    EXPECT_EQ(bmp.file_size, 54 + stride * static_cast<std::size_t>(want.height));
  }
}

// A shaped window keeps the pixels that differ from its key: the key may only fill the corners, as
// unbroken runs from the picture's edges, so the shape has no holes and its body is whole.
TEST(SkinBitmaps, ShapedBackgroundsAreKeyedOnlyAroundTheirCorners) {
  for (const ExpectedBitmap& want : kBitmaps) {
    if (want.key == Key::kNone) continue;
    SCOPED_TRACE(want.name);
    const Rgb key = want.key == Key::kBlue ? kKeyBlue : kKeyBlack;
    const Picture p = LoadBitmap(want.name);
    const int w = p.width, h = p.height;
    EXPECT_EQ(p.At(0, 0), key);
    EXPECT_EQ(p.At(w - 1, 0), key);
    EXPECT_EQ(p.At(0, h - 1), key);
    EXPECT_EQ(p.At(w - 1, h - 1), key);
    EXPECT_FALSE(p.At(w / 2, h / 2) == key);
    EXPECT_FALSE(p.At(w / 2, 0) == key);      // the edges' middles stay: only corners are cut
    EXPECT_FALSE(p.At(0, h / 2) == key);
    std::size_t keyed = 0;
    for (int y = 0; y < h; ++y) {
      int left = 0;
      while (left < w && p.At(left, y) == key) ++left;
      int right = w;
      while (right > left && p.At(right - 1, y) == key) --right;
      for (int x = left; x < right; ++x) {
        ASSERT_FALSE(p.At(x, y) == key) << "hole at " << x << "," << y;
      }
      keyed += static_cast<std::size_t>(left + (w - right));
      if (y >= h / 8 && y < h - h / 8) {
        ASSERT_EQ(left + (w - right), 0) << "row " << y << " is cut";
      }
    }
    EXPECT_LT(keyed, static_cast<std::size_t>(w) * static_cast<std::size_t>(h) / 100);
  }
}

TEST(SkinBitmaps, ButtonStripsHoldFourDistinctFacesWithLabels) {
  for (const ExpectedBitmap& want : kBitmaps) {
    if (want.face_height == 0) continue;
    SCOPED_TRACE(want.name);
    const Picture strip = LoadBitmap(want.name);
    ASSERT_EQ(strip.height, 4 * want.face_height);
    std::vector<Picture> faces;
    for (int i = 0; i < 4; ++i) faces.push_back(strip.Crop(0, i * want.face_height, strip.width, want.face_height));
    for (int a = 0; a < 4; ++a)
      for (int b = a + 1; b < 4; ++b) {
        EXPECT_NE(faces[a].pixels, faces[b].pixels) << "faces " << a << " and " << b;
      }
    // Face 0 (normal) carries a dark label; face 3 (disabled) is greyed: nothing in it is as dark.
    EXPECT_LT(Darkest(faces[0]), 200);
    EXPECT_GT(Darkest(faces[3]), Darkest(faces[0]) + 150);
  }
}

TEST(SkinBitmaps, EachButtonStateHasItsOwnPicture) {
  const char* const tabs[] = {"Profile", "SiteSurv", "LinkInfo", "About"};
  for (const char* tab : tabs) {
    SCOPED_TRACE(tab);
    std::vector<Picture> states;
    for (const char* state : {"_m_Out.bmp", "_m_In.bmp", "_m_Clicked.bmp", "_m_Disabled.bmp"})
      states.push_back(LoadBitmap(std::string(tab) + state));
    for (int a = 0; a < 4; ++a)
      for (int b = a + 1; b < 4; ++b) {
        EXPECT_NE(states[a].pixels, states[b].pixels) << a << " and " << b;
      }
  }
  EXPECT_NE(LoadBitmap("Leave_m_In.bmp").pixels, LoadBitmap("Leave_m_Out.bmp").pixels);
  EXPECT_NE(LoadBitmap("Min_m_In.bmp").pixels, LoadBitmap("Min_m_Out.bmp").pixels);
  EXPECT_NE(LoadBitmap("Leave_m_Out.bmp").pixels, LoadBitmap("Min_m_Out.bmp").pixels);
  // The tabs differ from each other, not only by state.
  EXPECT_NE(LoadBitmap("Profile_m_Out.bmp").pixels, LoadBitmap("About_m_Out.bmp").pixels);
}

TEST(SkinBitmaps, ConnectionStatesAreSixteenPixelImagesOnTheWhiteMask) {
  const Picture strip = LoadBitmap("Connect_State.bmp");
  ASSERT_EQ(strip.width % 16, 0);
  for (int cell = 0; cell < strip.width / 16; ++cell) {
    SCOPED_TRACE(cell);
    const int x = cell * 16;
    EXPECT_EQ(strip.At(x, 0), kWhite);
    EXPECT_EQ(strip.At(x + 15, 15), kWhite);
    EXPECT_FALSE(strip.At(x + 3, 8) == kWhite);  // the disc, left of the centre mark
  }
}

TEST(SkinIcons, AreThirtyTwoPixelIconsWithAMask) {
  for (const char* name : kIcons) {
    SCOPED_TRACE(name);
    const Bytes data = ReadAll(kFolder / name);
    std::vector<zx::gdi::IconImage> images;
    std::string error;
    ASSERT_TRUE(zx::gdi::ReadIco(data, &images, &error)) << error;
    ASSERT_EQ(images.size(), 1u);
    const zx::gdi::IconImage& icon = images[0];
    EXPECT_EQ(icon.width, 32);
    EXPECT_EQ(icon.height, 32);
    EXPECT_EQ(icon.bits_per_pixel, 24);
    auto at = [&](int x, int y) { return icon.argb[static_cast<std::size_t>(y) * 32 + static_cast<std::size_t>(x)]; };
    EXPECT_EQ(at(0, 0) >> 24, 0u);  // corners transparent through the AND mask
    EXPECT_EQ(at(31, 31) >> 24, 0u);
    EXPECT_EQ(at(16, 8) >> 24, 0xFFu);
  }
  std::vector<zx::gdi::IconImage> red, green;
  std::string error;
  ASSERT_TRUE(zx::gdi::ReadIco(ReadAll(kFolder / kIcons[0]), &red, &error));
  ASSERT_TRUE(zx::gdi::ReadIco(ReadAll(kFolder / kIcons[1]), &green, &error));
  const std::uint32_t r = red[0].argb[8 * 32 + 16];
  const std::uint32_t g = green[0].argb[8 * 32 + 16];
  EXPECT_GT((r >> 16) & 0xFF, (r >> 8) & 0xFF);
  EXPECT_GT((g >> 8) & 0xFF, (g >> 16) & 0xFF);
}

TEST(SkinMovies, AreUncompressedLoopsOfTheirWindowsSize) {
  for (const ExpectedMovie& want : kMovies) {
    SCOPED_TRACE(want.name);
    Movie movie;
    std::string error;
    ASSERT_TRUE(ParseAvi(ReadAll(kFolder / "AVI" / want.name), &movie, &error)) << error;
    EXPECT_EQ(movie.width, want.width);
    EXPECT_EQ(movie.height, want.height);
    EXPECT_EQ(movie.streams, 1u);
    const auto frames = static_cast<std::uint32_t>(movie.frames.size());
    EXPECT_GE(frames, 4u);
    EXPECT_LE(frames, 16u);
    EXPECT_EQ(movie.header_frames, frames);
    EXPECT_EQ(movie.stream_length, frames);
    EXPECT_EQ(movie.index_entries, frames);
    ASSERT_GT(movie.rate, 0u);
    ASSERT_GT(movie.scale, 0u);
    EXPECT_EQ(movie.micro_seconds_per_frame, 1000000u * movie.scale / movie.rate);
    // Every frame differs from the one before it, the first from the last: the loop never stalls.
    for (std::size_t i = 0; i < movie.frames.size(); ++i)
      EXPECT_NE(movie.frames[i].pixels, movie.frames[(i + 1) % movie.frames.size()].pixels) << "frame " << i;
  }
}

// Not a check: a picture of the whole skin for a person to look at (skin_contact_sheet.png in the
// test's working folder), bitmaps first, then each movie's frames in a row.
TEST(SkinContactSheet, IsWritten) {
  std::vector<Picture> row_items;
  std::vector<std::vector<Picture>> rows;
  int row_width = 0;
  constexpr int kMaxWidth = 1400;
  constexpr int kGap = 8;
  for (const ExpectedBitmap& want : kBitmaps) {
    Picture p = LoadBitmap(want.name);
    if (row_width + p.width + kGap > kMaxWidth && !row_items.empty()) {
      rows.push_back(std::move(row_items));
      row_items.clear();
      row_width = 0;
    }
    row_width += p.width + kGap;
    row_items.push_back(std::move(p));
  }
  rows.push_back(std::move(row_items));
  for (const ExpectedMovie& want : kMovies) {
    Movie movie;
    std::string error;
    ASSERT_TRUE(ParseAvi(ReadAll(kFolder / "AVI" / want.name), &movie, &error)) << error;
    std::vector<Picture> frames;
    for (Picture& frame : movie.frames) {
      if (static_cast<int>(frames.size() + 1) * (frame.width + kGap) > kMaxWidth) {
        rows.push_back(std::move(frames));
        frames.clear();
      }
      frames.push_back(std::move(frame));
    }
    rows.push_back(std::move(frames));
  }
  int height = kGap;
  for (const auto& row : rows) {
    int tallest = 0;
    for (const Picture& p : row) tallest = std::max(tallest, p.height);
    height += tallest + kGap;
  }
  Picture sheet{kMaxWidth + kGap, height, {}};
  sheet.pixels.assign(static_cast<std::size_t>(sheet.width) * static_cast<std::size_t>(height), Rgb{96, 104, 112});
  int y = kGap;
  for (const auto& row : rows) {
    int x = kGap;
    int tallest = 0;
    for (const Picture& p : row) {
      for (int py = 0; py < p.height; ++py)
        for (int px = 0; px < p.width; ++px)
          sheet.pixels[static_cast<std::size_t>(y + py) * static_cast<std::size_t>(sheet.width) +
                       static_cast<std::size_t>(x + px)] = p.At(px, py);
      x += p.width + kGap;
      tallest = std::max(tallest, p.height);
    }
    y += tallest + kGap;
  }
  const auto file = std::filesystem::current_path() / "skin_contact_sheet.png";
  ASSERT_TRUE(WritePng(sheet, file));
  std::cout << "contact sheet: " << file.string() << "\n";
}

}  // namespace
}  // namespace skintest
