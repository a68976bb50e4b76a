// The C++ side of the animation window: its state for tests, and the AVI reader.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "win32/mci.h"
#include "zx/gdi/surface.h"

namespace zx::mci {

// A decoded uncompressed AVI: every frame as a top-down 32-bit surface.
struct Movie {
  int width = 0;
  int height = 0;
  std::uint32_t frame_period_us = 0;  // avih dwMicroSecPerFrame (100000 when the file says 0)
  std::vector<zx::gdi::Surface> frames;
};

// Parses an AVI file held in memory: RIFF "AVI ", hdrl with avih and one video strl (strh "vids",
// strf BITMAPINFOHEADER of 8 bits with its palette, 24 or 32 bits, BI_RGB, bottom-up or top-down),
// movi with "##db"/"##dc" chunks of the video stream (others skipped), idx1 ignored. Every size is
// checked against its container: false and a reason in *error on anything short or inconsistent.
bool ReadAvi(std::span<const unsigned char> bytes, Movie* movie, std::string* error);
// Makes every check ReadAvi makes and gives the movie's size, frame period and number of frames, but
// decodes no frame (header->frames stays empty): for a movie that may never be shown.
bool ScanAvi(std::span<const unsigned char> bytes, Movie* header, long* frame_count, std::string* error);

struct AnimationState {
  std::string file;       // as given to MCIWndCreateA / MCIWNDM_OPEN; "" when nothing is open
  MCIDEVICEID device = 0; // 0 when nothing is open
  int mode = MCI_MODE_NOT_READY;  // MCI_MODE_STOP, MCI_MODE_PLAY, MCI_MODE_PAUSE; NOT_READY when closed
  bool repeat = false;
  long frame = 0;         // the frame shown
  long frames = 0;        // the movie's length
  long loops = 0;         // how often play came round to the first frame again
};
// The state of an animation window of this process; nullopt for any other window.
std::optional<AnimationState> StateOf(HWND hwnd);

}  // namespace zx::mci
