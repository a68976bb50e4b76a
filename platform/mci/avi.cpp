// The AVI reader: RIFF "AVI " files of one uncompressed video stream, every chunk checked against the
// chunk that holds it.
#include <cstring>
#include <functional>

#include "zx/mci/animation.h"

namespace zx::mci {

namespace {

constexpr long kMaxSide = 4096;
constexpr std::size_t kMaxFrames = 100000;
constexpr std::uint64_t kMaxDecodedBytes = 512ull * 1024 * 1024;
// Writers put frames in "rec " lists one level below movi; a few levels more are taken, deeper nesting
// is a damaged file (and would cost a stack frame a level).
constexpr int kMaxRecordDepth = 4;

struct Span {
  std::size_t begin = 0, end = 0;  // [begin, end) of the file
};

class Riff {
 public:
  explicit Riff(std::span<const unsigned char> bytes) : bytes_(bytes) {}
  std::uint32_t U32(std::size_t at) const {
    return bytes_[at] | (bytes_[at + 1] << 8) | (bytes_[at + 2] << 16) | (std::uint32_t{bytes_[at + 3]} << 24);
  }
  std::uint16_t U16(std::size_t at) const { return static_cast<std::uint16_t>(bytes_[at] | (bytes_[at + 1] << 8)); }
  bool Is(std::size_t at, const char* fourcc) const { return std::memcmp(bytes_.data() + at, fourcc, 4) == 0; }
  const unsigned char* At(std::size_t at) const { return bytes_.data() + at; }

  // Calls f(id offset, body span) for each chunk inside `within`; false when a chunk overruns it.
  template <class F>
  bool Chunks(Span within, F f) const {
    std::size_t at = within.begin;
    while (at + 8 <= within.end) {
      const std::uint32_t size = U32(at + 4);
      if (size > within.end - at - 8) return false;
      if (!f(at, Span{at + 8, at + 8 + size})) return false;
      at += 8 + size + (size & 1);
    }
    return true;
  }

 private:
  std::span<const unsigned char> bytes_;
};

struct Video {
  bool found = false;
  int stream = -1;
  std::uint32_t scale = 0, rate = 0;
  long width = 0, height = 0;
  int bits = 0;
  std::vector<zx::gdi::Pixel> palette;
};

bool Fail(std::string* error, const char* reason) {
  if (error) *error = reason;
  return false;
}

bool ReadFormat(const Riff& r, Span body, Video* v, std::string* error) {
  if (body.end - body.begin < 40) return Fail(error, "video format too short");
  const std::size_t at = body.begin;
  const std::uint32_t header = r.U32(at);
  if (header < 40 || header > body.end - body.begin) return Fail(error, "video format header size");
  v->width = static_cast<std::int32_t>(r.U32(at + 4));
  v->height = static_cast<std::int32_t>(r.U32(at + 8));
  v->bits = r.U16(at + 14);
  const std::uint32_t compression = r.U32(at + 16), used = r.U32(at + 32);
  const long rows = v->height < 0 ? -v->height : v->height;
  if (v->width <= 0 || rows <= 0 || v->width > kMaxSide || rows > kMaxSide) return Fail(error, "bad frame size");
  if (compression != BI_RGB || (v->bits != 8 && v->bits != 24 && v->bits != 32))
    return Fail(error, "frames are not uncompressed 8, 24 or 32 bits");
  if (v->bits == 8) {
    const std::size_t count = used ? used : 256;
    if (count > 256 || count * 4 > body.end - at - header) return Fail(error, "palette beyond the format");
    v->palette.assign(256, 0);
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned char* q = r.At(at + header + i * 4);
      v->palette[i] = (zx::gdi::Pixel{q[2]} << 16) | (zx::gdi::Pixel{q[1]} << 8) | q[0];
    }
  }
  return true;
}

bool ReadStreams(const Riff& r, Span hdrl, Video* v, std::uint32_t* frame_us, std::string* error) {
  int index = 0;
  bool have_header = false;
  const bool ok = r.Chunks(hdrl, [&](std::size_t id, Span body) {
    if (r.Is(id, "avih")) {
      if (body.end - body.begin < 40) return Fail(error, "main header too short");
      *frame_us = r.U32(body.begin);
      have_header = true;
      return true;
    }
    if (!r.Is(id, "LIST") || body.end - body.begin < 4 || !r.Is(body.begin, "strl")) return true;
    const int stream = index++;
    bool video = false;
    return r.Chunks(Span{body.begin + 4, body.end}, [&](std::size_t sid, Span sbody) {
      if (r.Is(sid, "strh")) {
        if (sbody.end - sbody.begin < 28) return Fail(error, "stream header too short");
        video = r.Is(sbody.begin, "vids") && !v->found;
        if (video) {
          v->stream = stream;
          v->scale = r.U32(sbody.begin + 20);
          v->rate = r.U32(sbody.begin + 24);
        }
      } else if (r.Is(sid, "strf") && video) {
        if (!ReadFormat(r, sbody, v, error)) return false;
        v->found = true;
      }
      return true;
    });
  });
  if (!ok) return error && !error->empty() ? false : Fail(error, "header chunk overruns its list");
  if (!have_header) return Fail(error, "no main header");
  if (!v->found) return Fail(error, "no video stream");
  return true;
}

// Checks one frame chunk and, when `movie` is given, decodes it there; `count` frames came before it.
bool DecodeFrame(const Riff& r, Span body, const Video& v, std::size_t count, Movie* movie, std::string* error) {
  const int w = static_cast<int>(v.width), h = static_cast<int>(v.height < 0 ? -v.height : v.height);
  if (body.end == body.begin) {  // an empty chunk repeats the frame before
    if (count == 0) return Fail(error, "first frame empty");
    if (movie) movie->frames.push_back(movie->frames.back());
    return true;
  }
  const std::size_t stride = static_cast<std::size_t>((v.width * v.bits + 31) / 32 * 4);
  if (body.end - body.begin < stride * static_cast<std::size_t>(h)) return Fail(error, "frame shorter than its picture");
  if (!movie) return true;
  auto frame = zx::gdi::Surface::ForOverwrite(w, h);
  for (int row = 0; row < h; ++row) {
    const unsigned char* src = r.At(body.begin + static_cast<std::size_t>(row) * stride);
    zx::gdi::Pixel* dst = frame.Row(v.height > 0 ? h - 1 - row : row);
    for (int x = 0; x < w; ++x) {
      if (v.bits == 8) {
        dst[x] = v.palette[src[x]];
      } else {
        const unsigned char* q = src + static_cast<std::size_t>(x) * static_cast<std::size_t>(v.bits / 8);
        dst[x] = (zx::gdi::Pixel{q[2]} << 16) | (zx::gdi::Pixel{q[1]} << 8) | q[0];
      }
    }
  }
  movie->frames.push_back(std::move(frame));
  return true;
}

// Every check ReadAvi makes; the frames are decoded only when `decode`.
bool ParseAvi(std::span<const unsigned char> bytes, bool decode, Movie* movie, long* frame_count, std::string* error) {
  Riff r(bytes);
  if (bytes.size() < 12 || !r.Is(0, "RIFF") || !r.Is(8, "AVI ")) return Fail(error, "not an AVI file");
  const std::uint32_t riff_size = r.U32(4);
  if (riff_size < 4 || riff_size > bytes.size() - 8) return Fail(error, "file shorter than its RIFF size");
  const Span body{12, 8 + static_cast<std::size_t>(riff_size)};
  Video video;
  std::uint32_t frame_us = 0;
  Span movi{};
  bool have_hdrl = false, have_movi = false;
  std::string reason;
  const bool ok = r.Chunks(body, [&](std::size_t id, Span chunk) {
    if (!r.Is(id, "LIST") || chunk.end - chunk.begin < 4) return true;
    const Span inner{chunk.begin + 4, chunk.end};
    if (r.Is(chunk.begin, "hdrl") && !have_hdrl) {
      have_hdrl = true;
      return ReadStreams(r, inner, &video, &frame_us, &reason);
    }
    if (r.Is(chunk.begin, "movi") && !have_movi) {
      have_movi = true;
      movi = inner;
    }
    return true;
  });
  if (!ok) return Fail(error, reason.empty() ? "chunk overruns the file" : reason.c_str());
  if (!have_hdrl) return Fail(error, "no header list");
  if (!have_movi) return Fail(error, "no movie list");

  Movie out;
  out.width = static_cast<int>(video.width);
  out.height = static_cast<int>(video.height < 0 ? -video.height : video.height);
  if (video.rate && video.scale) {
    out.frame_period_us = static_cast<std::uint32_t>(1000000ull * video.scale / video.rate);
  } else {
    out.frame_period_us = frame_us;
  }
  if (out.frame_period_us == 0) out.frame_period_us = 100000;
  char want[2] = {static_cast<char>('0' + video.stream / 10), static_cast<char>('0' + video.stream % 10)};
  const std::uint64_t frame_bytes = static_cast<std::uint64_t>(out.width) * static_cast<std::uint64_t>(out.height) * 4;
  int depth = 0;
  std::size_t count = 0;
  std::function<bool(std::size_t, Span)> frames = [&](std::size_t id, Span chunk) -> bool {
    if (r.Is(id, "LIST") && chunk.end - chunk.begin >= 4 && r.Is(chunk.begin, "rec ")) {
      if (depth == kMaxRecordDepth) return Fail(&reason, "record lists nested too deep");
      ++depth;
      const bool whole = r.Chunks(Span{chunk.begin + 4, chunk.end}, frames);
      --depth;
      return whole;
    }
    const unsigned char* code = r.At(id);
    if (code[0] != want[0] || code[1] != want[1] || code[2] != 'd' || (code[3] != 'b' && code[3] != 'c')) return true;
    if (count >= kMaxFrames || (count + 1) * frame_bytes > kMaxDecodedBytes) return Fail(&reason, "too many frames");
    if (!DecodeFrame(r, chunk, video, count, decode ? &out : nullptr, &reason)) return false;
    ++count;
    return true;
  };
  reason.clear();
  if (!r.Chunks(movi, frames)) return Fail(error, reason.empty() ? "frame chunk overruns the movie list" : reason.c_str());
  if (count == 0) return Fail(error, "no frames");
  *movie = std::move(out);
  if (frame_count) *frame_count = static_cast<long>(count);
  return true;
}

}  // namespace

bool ReadAvi(std::span<const unsigned char> bytes, Movie* movie, std::string* error) {
  return ParseAvi(bytes, true, movie, nullptr, error);
}

bool ScanAvi(std::span<const unsigned char> bytes, Movie* header, long* frame_count, std::string* error) {
  return ParseAvi(bytes, false, header, frame_count, error);
}

}  // namespace zx::mci
