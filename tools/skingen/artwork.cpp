/*
 * Builds the list of skin files that the generator writes. Each entry pairs a file name with a
 * captureless lambda that draws one picture or movie and encodes it as BMP, AVI or ICO through the
 * small wrappers below. Catalogue keeps the list in a function-local static, built on its first
 * call and returned by reference from then on. Nothing is drawn when the list is built; the
 * drawing and encoding happen only when a caller invokes an entry's make.
 */
#include "artwork.h"

#include "pictures.h"

namespace zx::skingen {

namespace {

Bytes Bmp(const Image& image) { return EncodeBmp(image); }
// Every movie is encoded at the same kMovieRate, whichever frames it gets.
Bytes Avi(const std::vector<Image>& frames) { return EncodeAvi(frames, kMovieRate); }
// The icon's per-pixel transparency list goes to the encoder with the image, so the encoder can
// make the icon's see-through mask from it.
Bytes Ico(bool good) {
  const Icon icon = StatusIcon(good);
  return EncodeIco(icon.image, icon.transparent);
}

// The button strips: faces of 74 x 27 on the frames, 63 x 22 on the wizard steps and dialogs.
Bytes FrameButton(const char* label) { return Bmp(ButtonStrip(label, 74, 27)); }
Bytes StepButton(const char* label) { return Bmp(ButtonStrip(label, 63, 22)); }

// Expands to four brace initialisers, one per tab state, by pasting string literals. For example,
// ZX_TAB_FILES("About", kAbout) yields "About_m_In.bmp" drawn by Tab(TabKind::kAbout,
// TabState::kIn), then the Out, Clicked and Disabled files. The lambdas capture nothing, so they
// convert to SkinFile's plain function pointer.
#define ZX_TAB_FILES(prefix, kind)                                                           \
  {prefix "_m_In.bmp", [] { return Bmp(Tab(TabKind::kind, TabState::kIn)); }},             \
      {prefix "_m_Out.bmp", [] { return Bmp(Tab(TabKind::kind, TabState::kOut)); }},       \
      {prefix "_m_Clicked.bmp", [] { return Bmp(Tab(TabKind::kind, TabState::kClicked)); }}, \
      {prefix "_m_Disabled.bmp", [] { return Bmp(Tab(TabKind::kind, TabState::kDisabled)); }}

}  // namespace

// The static is initialised once, on the first call, and the language makes that initialisation
// thread-safe.
const std::vector<SkinFile>& Catalogue() {
  static const std::vector<SkinFile> files = {
      {"Red Icon 32.ico", [] { return Ico(false); }},
      {"Green Icon 32.ICO", [] { return Ico(true); }},
      {"Connect_State.bmp", [] { return Bmp(ConnectStates()); }},
      {"MonitorMainFrame.bmp", [] { return Bmp(MonitorMainFrame()); }},
      {"Leave_m_In.bmp", [] { return Bmp(CaptionButton(true, true)); }},
      {"Leave_m_Out.bmp", [] { return Bmp(CaptionButton(true, false)); }},
      {"Min_m_In.bmp", [] { return Bmp(CaptionButton(false, true)); }},
      {"Min_m_Out.bmp", [] { return Bmp(CaptionButton(false, false)); }},
      ZX_TAB_FILES("Profile", kProfile),
      ZX_TAB_FILES("SiteSurv", kSiteSurvey),
      ZX_TAB_FILES("LinkInfo", kLinkInfo),
      ZX_TAB_FILES("About", kAbout),
      {"ProfileSetting_Frame.bmp", [] { return Bmp(ProfileFrame()); }},
      {"btnNew.bmp", [] { return FrameButton("New"); }},
      {"btnDelete.bmp", [] { return FrameButton("Delete"); }},
      {"btnEdit.bmp", [] { return FrameButton("Edit"); }},
      {"btnConnect.bmp", [] { return FrameButton("Connect"); }},
      {"SiteSurvey_Frame.bmp", [] { return Bmp(SiteSurveyFrame()); }},
      {"btnRefresh.bmp", [] { return FrameButton("Rescan"); }},
      {"LinkInfo_Frame.bmp", [] { return Bmp(LinkInfoFrame()); }},
      {"btnMore.bmp", [] { return FrameButton("More..."); }},
      {"About_Frame.bmp", [] { return Bmp(AboutFrame()); }},
      {"ProfileSetting_Preview_Frame.bmp", [] { return Bmp(ProfilePreviewFrame()); }},
      {"btnCancel.bmp", [] { return StepButton("Cancel"); }},
      {"btnBack.bmp", [] { return StepButton("Back"); }},
      {"btnNext.bmp", [] { return StepButton("Next"); }},
      {"btnFinish.bmp", [] { return StepButton("Finish"); }},
      {"btnOK.bmp", [] { return StepButton("OK"); }},
      {"LinkInfo_Status_Frame.bmp", [] { return Bmp(SignalStatusFrame()); }},
      {"SignalStrength.bmp", [] { return Bmp(LevelBar(false)); }},
      {"LinkStrength.bmp", [] { return Bmp(LevelBar(true)); }},
      {"SignalStrengthMask.bmp", [] { return Bmp(LevelCover()); }},
      {"AVI/Marvono_new.avi", [] { return Avi(LinkMovie()); }},
      {"AVI/Step1_Name.avi", [] { return Avi(NameMovie()); }},
      {"AVI/Step2_Infra.avi", [] { return Avi(InfraMovie()); }},
      {"AVI/Step2_Adhoc.avi", [] { return Avi(AdhocMovie()); }},
      {"AVI/Step5_NoSetIP.avi", [] { return Avi(AutoIpMovie()); }},
      {"AVI/Step5_SetIP.avi", [] { return Avi(FixedIpMovie()); }},
      {"AVI/Step6_SetIP.avi", [] { return Avi(AddressesMovie()); }},
  };
  return files;
}

}  // namespace zx::skingen
