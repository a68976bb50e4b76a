// The pictures of the skin, one function each; artwork.cpp names and encodes them.
#pragma once

#include <utility>
#include <vector>

#include "image.h"

namespace zx::skingen {

// Window and frame backgrounds.
Image MonitorMainFrame();          // 612 x 384, key blue outside the rounded shape
Image ProfileFrame();              // 396 x 272, key black corners
Image SiteSurveyFrame();           // 396 x 272, rectangular
Image LinkInfoFrame();             // 396 x 272, key black corners
Image AboutFrame();                // 396 x 272, key black corners
Image ProfilePreviewFrame();       // 396 x 272, white like the wizard steps
Image SignalStatusFrame();         // 400 x 500, key blue outside the rounded shape

// Controls.
enum class TabKind { kProfile, kSiteSurvey, kLinkInfo, kAbout };
enum class TabState { kOut, kIn, kClicked, kDisabled };
Image CaptionButton(bool leave, bool hover);      // 20 x 20, sits on the monitor's title bar
Image Tab(TabKind kind, TabState state);          // 125 x 39
Image ButtonStrip(const char* label, int face_width, int face_height);  // four faces stacked
Image LevelBar(bool link);                        // 127 x 20
Image LevelCover();                               // 126 x 18
Image ConnectStates();                            // five 16 x 16 images on white

struct Icon {
  Image image;
  std::vector<bool> transparent;
};
Icon StatusIcon(bool good);  // 32 x 32

// Movies: the frames of one loop.
std::vector<Image> LinkMovie();        // 300 x 180
std::vector<Image> NameMovie();        // 327 x 71
std::vector<Image> InfraMovie();       // 326 x 67
std::vector<Image> AdhocMovie();       // 326 x 67
std::vector<Image> AutoIpMovie();      // 326 x 67
std::vector<Image> FixedIpMovie();     // 326 x 67
std::vector<Image> AddressesMovie();   // 326 x 67

inline constexpr int kMovieFrames = 8;
inline constexpr int kMovieRate = 8;  // frames a second

}  // namespace zx::skingen
