/*
 * Turns marked-up UTF-8 text into positioned glyphs and supplies the images to draw them with.
 * layoutText runs the main path: parseRichText decodes the string and splits it into runs of one
 * style, Font::advance measures each character, a greedy wrap forms lines, and alignment gives
 * each glyph a pen position. Font::glyphImage separately serves pictures from atlases that are
 * baked on first use and kept in the font's Impl. Measuring reads the font's own tables and needs
 * no bake, so a character can have a width but no picture.
 */
#include "engine/ui/font.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <unordered_map>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/platform/log.h"

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wshadow=local"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_truetype.h>
#pragma GCC diagnostic pop

namespace eng {

// ---- Fonts --------------------------------------------------------------------------

namespace {

// Printable ASCII and Latin-1, plus the punctuation and symbols labels tend to use.
std::vector<int> bakedCodepoints() {
  // The gap from 127 to 159 holds control codes, which have no picture. The order matters to bake,
  // where chars[i] describes cps[i].
  std::vector<int> cps;
  for (int c = 32; c < 127; ++c) cps.push_back(c);
  for (int c = 160; c < 256; ++c) cps.push_back(c);
  for (int c : {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC, 0x2190,
                0x2191, 0x2192, 0x2193, 0x2605, 0x2606, 0x2665, 0x2713, 0x2714, 0x221E, 0x25B6})
    cps.push_back(c);
  return cps;
}

// The bytes of a font file. Mapped read-only where the system allows, so only the
// pages text actually reads (the metrics and the outlines of the baked glyphs, a
// small part of a font with thousands of glyphs) take memory; read in otherwise.
class FontBytes {
 public:
  FontBytes() = default;
  // The destructor unmaps the file, so a copy would unmap the same pages twice.
  FontBytes(const FontBytes&) = delete;
  FontBytes& operator=(const FontBytes&) = delete;
  ~FontBytes() {
    if (mapped_ != nullptr) munmap(mapped_, size_);
  }

  // Tries the mapping first and falls through to a plain read when any step of it fails. True
  // means the file could be opened, not that it holds a font: an empty file gives size 0, which
  // tablesInside refuses.
  bool open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      struct stat st {};
      // mmap rejects a length of zero, so an empty file goes to the stream path.
      if (fstat(fd, &st) == 0 && st.st_size > 0) {
        void* m = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (m != MAP_FAILED) {
          mapped_ = m;
          size_ = static_cast<size_t>(st.st_size);
        }
      }
      ::close(fd);
      // The mapping stays valid after its descriptor is closed; only munmap ends it.
      if (mapped_ != nullptr) return true;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // Read at its size: grown a character at a time, the buffer ends up with up to
    // twice the file's size reserved for as long as the font lives.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size > 0) {
      copy_.resize(static_cast<size_t>(size));
      in.read(reinterpret_cast<char*>(copy_.data()), size);
      // A short read drops everything, so a half-filled buffer is never parsed as a font.
      if (in.gcount() != size) copy_.clear();
    }
    size_ = copy_.size();
    return true;
  }
  const unsigned char* data() const {
    return mapped_ != nullptr ? static_cast<const unsigned char*>(mapped_) : copy_.data();
  }
  size_t size() const { return size_; }

 private:
  void* mapped_ = nullptr;
  size_t size_ = 0;
  // Filled only when mapping failed; data() prefers the mapping.
  std::vector<unsigned char> copy_;
};

// stb_truetype trusts the file: it follows the table directory without bounds checks.
// A truncated or foreign file is turned away here instead of read past its end.
bool tablesInside(const unsigned char* d, size_t size) {
  // Font files are big-endian: the bytes 01 02 read as 0x0102, or 258. The lambdas do no bounds
  // checks, so each offset is checked before it is used.
  auto u16 = [d](size_t at) { return static_cast<size_t>(d[at]) << 8 | d[at + 1]; };
  auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
  // The collection header that stbtt_GetFontOffsetForIndex may read reaches up to byte 16.
  if (size < 16) return false;
  // For a font collection this is where its first font starts; it is negative when the leading tag
  // is not recognised.
  const int start = stbtt_GetFontOffsetForIndex(d, 0);
  if (start < 0 || static_cast<size_t>(start) + 12 > size) return false;
  const size_t tables = u16(static_cast<size_t>(start) + 4);
  const size_t dir = static_cast<size_t>(start) + 12;
  // The whole directory, 16 bytes per table, has to fit before the loop reads its records.
  if (tables == 0 || dir + 16 * tables > size) return false;
  for (size_t i = 0; i < tables; ++i) {
    const size_t offset = u32(dir + 16 * i + 8), length = u32(dir + 16 * i + 12);
    // Compares the length with what is left after the offset instead of adding the two, so nothing
    // can wrap. In a file of 1000 bytes, offset 900 with length 101 fails because only 100 remain.
    if (offset > size || length > size - offset) return false;
  }
  return true;
}

// One atlas rasterised at one pixel size, with the packed rectangle and offsets of each baked code
// point.
struct Bake {
  int pixelSize = 0;
  std::shared_ptr<Texture> atlas;
  std::unordered_map<char32_t, stbtt_packedchar> glyphs;
};

}  // namespace

// The font's private state. info keeps pointers into the bytes owned by data, so the two must live
// and die together; load fills both in place on the heap and only the owning pointer moves.
struct Font::Impl {
  FontBytes data;
  stbtt_fontinfo info{};
  // In unscaled font units; descent is normally negative, which is why it is subtracted in scale
  // and lineHeight.
  int ascent = 0, descent = 0, lineGap = 0;
  std::array<std::unique_ptr<Bake>, kBakeSizes.size()> bakes;

  // A size means the height from ascent to descent, the same meaning stb_truetype gives a positive
  // font_size in bake, so measured and baked glyphs agree. Ascent 1900 and descent -500 at size 24
  // give 24 / 2400 = 0.01. A font without a positive height measures as 0 instead of dividing by
  // zero.
  float scale(float size) const {
    const int em = ascent - descent;
    return em > 0 ? size / static_cast<float>(em) : 0.0f;
  }

  // Returns the atlas for one entry of kBakeSizes, building it on the first request. The pointer
  // stays valid as long as the Impl, since a finished bake is never replaced.
  const Bake* bake(size_t index) {
    if (bakes[index]) return bakes[index].get();
    auto b = std::make_unique<Bake>();
    b->pixelSize = kBakeSizes[index];
    const std::vector<int> cps = bakedCodepoints();
    std::vector<stbtt_packedchar> chars(cps.size());
    int w = b->pixelSize <= 48 ? 1024 : 2048;
    int h = w / 2;
    std::vector<unsigned char> pixels;
    // Packing is retried at double the height when the glyphs do not fit: a width of 1024 tries
    // heights 512, 1024 and 2048.
    for (int attempt = 0; attempt < 3; ++attempt, h *= 2) {
      // Clears the whole buffer again, so nothing from a failed attempt shows through.
      pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
      stbtt_pack_context pc;
      // Stride 0 means tightly packed rows, and the padding of 1 keeps neighbouring glyphs from
      // bleeding into each other when filtered.
      if (!stbtt_PackBegin(&pc, pixels.data(), w, h, 0, 1, nullptr)) continue;
      stbtt_pack_range range{};
      range.font_size = static_cast<float>(b->pixelSize);
      // The struct wants a non-const pointer, but the packer only reads the code points.
      range.array_of_unicode_codepoints = const_cast<int*>(cps.data());
      range.num_chars = static_cast<int>(cps.size());
      range.chardata_for_range = chars.data();
      const int ok = stbtt_PackFontRanges(&pc, data.data(), 0, &range, 1);
      stbtt_PackEnd(&pc);
      if (ok) break;
    }
    // The packer fills rows from the top; the rows below the lowest glyph (and one row
    // of padding, so filtering at its edge still reads blank) are never sampled.
    int used = 0;
    // y1 is one past a glyph's last row, so adding 1 keeps one blank row: a lowest y1 of 700 gives
    // a height of 701.
    for (const stbtt_packedchar& c : chars) used = std::max(used, static_cast<int>(c.y1) + 1);
    if (used > 0 && used < h) {
      h = used;
      // Rows are stored top first and the width is unchanged, so shortening the buffer leaves the
      // kept rows in place. glyphImage divides by the final height, which keeps texture
      // coordinates right.
      pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
      pixels.shrink_to_fit();
    }
    auto tex = std::make_shared<Texture>();
    tex->width = w;
    tex->height = h;
    // Tells users of the texture that rgba holds one coverage byte per pixel here, not four
    // channels.
    tex->coverageOnly = true;
    tex->rgba = std::move(pixels);
    b->atlas = std::move(tex);
    for (size_t i = 0; i < cps.size(); ++i) b->glyphs[static_cast<char32_t>(cps[i])] = chars[i];
    bakes[index] = std::move(b);
    return bakes[index].get();
  }
};

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying the unique_ptr needs the complete Impl type.
Font::~Font() = default;

// Returns null, after logging why, when the file cannot be opened or parsed.
std::shared_ptr<Font> Font::load(const std::string& path) {
  auto impl = std::make_unique<Impl>();
  if (!impl->data.open(path)) {
    logLine("Font: cannot open {}", path);
    return nullptr;
  }
  // tablesInside has to come first, since stbtt_InitFont follows table offsets without checking
  // them.
  if (!tablesInside(impl->data.data(), impl->data.size()) ||
      !stbtt_InitFont(&impl->info, impl->data.data(),
                      stbtt_GetFontOffsetForIndex(impl->data.data(), 0))) {
    logLine("Font: {} is not a TrueType font", path);
    return nullptr;
  }
  stbtt_GetFontVMetrics(&impl->info, &impl->ascent, &impl->descent, &impl->lineGap);
  return std::shared_ptr<Font>(new Font(std::move(impl)));
}

// Both fonts load on the first call, whichever style is asked for, and stay loaded; a failed load
// is not retried. Bold falls back to regular, so a null for bold means neither could be loaded.
const Font* Font::standard(FontStyle style) {
  static const std::shared_ptr<Font> regular =
      load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  static const std::shared_ptr<Font> bold =
      load("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  const Font* f = style == FontStyle::Bold ? bold.get() : regular.get();
  return f ? f : regular.get();
}

float Font::ascent(float size) const {
  return static_cast<float>(impl_->ascent) * impl_->scale(size);
}
float Font::descent(float size) const {
  return static_cast<float>(impl_->descent) * impl_->scale(size);
}
float Font::lineHeight(float size) const {
  return static_cast<float>(impl_->ascent - impl_->descent + impl_->lineGap) * impl_->scale(size);
}

// Width from this character's pen position to the next one's, with the kerning of the pair folded
// in. Pass 0 as next at the end of a run to leave kerning out.
float Font::advance(char32_t cp, char32_t next, float size) const {
  int adv = 0, lsb = 0;
  stbtt_GetCodepointHMetrics(&impl_->info, static_cast<int>(cp), &adv, &lsb);
  int kern = next ? stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(cp),
                                                  static_cast<int>(next))
                  : 0;
  return static_cast<float>(adv + kern) * impl_->scale(size);
}

bool Font::hasGlyph(char32_t cp) const {
  // Glyph 0 is the font's missing-glyph box. This asks the font itself and not the baked set, so
  // true does not promise that glyphImage has a picture.
  return stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(cp)) != 0;
}

std::optional<Font::GlyphImage> Font::glyphImage(char32_t cp, float size, float pixelSize) const {
  // Takes the first listed bake size that reaches 95% of the wanted pixels, or the last entry when
  // none does. The 5% slack allows slight enlargement: a bake of 48 serves requests up to about
  // 50.5 pixels.
  size_t index = kBakeSizes.size() - 1;
  for (size_t i = 0; i < kBakeSizes.size(); ++i)
    if (static_cast<float>(kBakeSizes[i]) >= pixelSize * 0.95f) {
      index = i;
      break;
    }
  const Bake* b = impl_->bake(index);
  auto it = b->glyphs.find(cp);
  if (it == b->glyphs.end()) return std::nullopt;
  const stbtt_packedchar& pc = it->second;
  // Blank glyphs such as the space have an empty rectangle; there is nothing to draw, though their
  // advance still counts.
  if (pc.x1 <= pc.x0 || pc.y1 <= pc.y0) return std::nullopt;
  // pixelSize only picks the atlas, while size sets the result's units: size 24 from a bake of 48
  // halves the offsets. These are relative to the pen on the baseline with y down, unlike the y-up
  // pen positions of layoutText.
  const float k = size / static_cast<float>(b->pixelSize);
  const float w = static_cast<float>(b->atlas->width), h = static_cast<float>(b->atlas->height);
  GlyphImage g;
  g.offsetMin = Vec2(pc.xoff, pc.yoff) * k;
  g.offsetMax = Vec2(pc.xoff2, pc.yoff2) * k;
  g.uvMin = Vec2(static_cast<float>(pc.x0) / w, static_cast<float>(pc.y0) / h);
  g.uvMax = Vec2(static_cast<float>(pc.x1) / w, static_cast<float>(pc.y1) / h);
  // Shares ownership, so the atlas outlives the font if an image is still held.
  g.atlas = b->atlas;
  return g;
}

// ---- UTF-8 --------------------------------------------------------------------------

std::u32string decodeUtf8(std::string_view s) {
  std::u32string out;
  // Each byte yields at most one code point, so the buffer never has to grow.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The leading bits of the first byte give the sequence length; 0 marks a byte that cannot
    // start one, such as a stray continuation byte.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + static_cast<size_t>(len) > s.size()) {
      out.push_back(0xFFFD);  // a stray byte shows as a replacement, not a crash
      ++i;
      continue;
    }
    // The mask strips the length bits, and each following byte adds six more. For E2 82 AC the
    // value goes 0x2, 0x82, 0x20AC.
    char32_t cp = len == 1 ? c : c & (0xFF >> (len + 1));
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    out.push_back(ok ? cp : 0xFFFD);
    // A broken sequence skips only its first byte, so valid text inside it survives: E2 41 42
    // decodes to a replacement character, then A and B.
    i += ok ? static_cast<size_t>(len) : 1;
  }
  return out;
}

std::string encodeUtf8(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      // Two-byte form: U+00E9 splits into 3 and 0x29 and becomes C3 A9. The longer forms below
      // spread the bits the same way, six per continuation byte.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// ---- Rich text ------------------------------------------------------------------------

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values, which a plain char above 127 can be, hence the cast
  // to unsigned.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim(std::string_view s) {
  // Quotes go along with spaces, so a tag value can be written bare or in either kind of quote;
  // the two ends need not match.
  while (!s.empty() && (s.front() == ' ' || s.front() == '"' || s.front() == '\''))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '"' || s.back() == '\'')) s.remove_suffix(1);
  return s;
}

std::optional<float> parseNumber(std::string_view s) {
  float v = 0.0f;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text has to be consumed: "12px" stops at the p and is refused.
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<Color> parseColor(std::string_view value) {
  value = trim(value);
  if (value.empty()) return std::nullopt;
  if (value.front() == '#') {
    std::string_view hex = value.substr(1);
    if (hex.size() != 3 && hex.size() != 4 && hex.size() != 6 && hex.size() != 8)
      return std::nullopt;
    for (char c : hex)
      if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    // Only meaningful for hex digits, which the loop above has already ensured.
    auto digit = [](char c) {
      return std::isdigit(static_cast<unsigned char>(c))
                 ? c - '0'
                 : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
    };
    // Starts at opaque white, so a form with three channels leaves alpha at 1.
    Color c(1.0f);
    const bool shortForm = hex.size() <= 4;
    const size_t n = shortForm ? hex.size() : hex.size() / 2;
    for (size_t i = 0; i < n; ++i) {
      // A single digit times 17 equals that digit written twice: in #f80 the 8 becomes 136, or
      // 0x88, the same as in #ff8800.
      const int v = shortForm ? digit(hex[i]) * 17 : digit(hex[2 * i]) * 16 + digit(hex[2 * i + 1]);
      c[static_cast<int>(i)] = static_cast<float>(v) / 255.0f;
    }
    return c;
  }
  static const std::unordered_map<std::string, Color> kNames = {
      {"aqua", {0, 1, 1, 1}},
      {"black", {0, 0, 0, 1}},
      {"blue", {0, 0, 1, 1}},
      {"brown", {0.647f, 0.165f, 0.165f, 1}},
      {"cyan", {0, 1, 1, 1}},
      {"darkblue", {0, 0, 0.627f, 1}},
      {"fuchsia", {1, 0, 1, 1}},
      {"green", {0, 0.502f, 0, 1}},
      {"grey", {0.502f, 0.502f, 0.502f, 1}},
      {"gray", {0.502f, 0.502f, 0.502f, 1}},
      {"lightblue", {0.678f, 0.847f, 0.902f, 1}},
      {"lime", {0, 1, 0, 1}},
      {"magenta", {1, 0, 1, 1}},
      {"maroon", {0.502f, 0, 0, 1}},
      {"navy", {0, 0, 0.502f, 1}},
      {"olive", {0.502f, 0.502f, 0, 1}},
      {"orange", {1, 0.647f, 0, 1}},
      {"purple", {0.502f, 0, 0.502f, 1}},
      {"red", {1, 0, 0, 1}},
      {"silver", {0.753f, 0.753f, 0.753f, 1}},
      {"teal", {0, 0.502f, 0.502f, 1}},
      {"white", {1, 1, 1, 1}},
      {"yellow", {1, 0.922f, 0.016f, 1}},
  };
  auto it = kNames.find(lower(value));
  if (it == kNames.end()) return std::nullopt;
  return it->second;
}

// Walks the decoded text one character at a time, with tags changing the open-style state and
// everything else appended under the current style. Tags left open last to the end of the text,
// and with rich false every tag stays visible as text.
std::vector<RichRun> parseRichText(std::string_view text, const RichBase& base, bool rich,
                                   float tagSizeScale) {
  const std::u32string s = decodeUtf8(text);
  std::vector<RichRun> runs;
  std::vector<Color> colors;
  std::vector<float> sizes;
  int boldDepth = 0, italicDepth = 0;

  auto append = [&](char32_t c) {
    RichRun style;
    style.tagged = !colors.empty();
    style.color =
        colors.empty() ? base.color : Color(Vec3(colors.back()), colors.back().a * base.color.a);
    style.bold = base.bold || boldDepth > 0;
    style.italic = base.italic || italicDepth > 0;
    style.size = sizes.empty() ? base.size : sizes.back();
    if (!runs.empty()) {
      const RichRun& r = runs.back();
      // Joins the previous run when the style is unchanged, so a tag with no effect does not split
      // the text. That matters to layoutText, which kerns only within a run.
      if (r.color == style.color && r.tagged == style.tagged && r.bold == style.bold &&
          r.italic == style.italic && r.size == style.size) {
        runs.back().text.push_back(c);
        return;
      }
    }
    style.text.push_back(c);
    runs.push_back(std::move(style));
  };

  // Applies one tag body ("b", "/color", "size=40"); false leaves it as text.
  auto apply = [&](const std::string& body) {
    const bool closing = !body.empty() && body[0] == '/';
    const std::string_view inner = std::string_view(body).substr(closing ? 1 : 0);
    const size_t eq = inner.find('=');
    const std::string name = lower(trim(inner.substr(0, eq)));
    const std::string_view value =
        eq == std::string_view::npos ? std::string_view() : inner.substr(eq + 1);
    if (closing) {
      if (eq != std::string_view::npos) return false;
      // A closing tag with nothing open returns false and is shown as text. Each kind has its own
      // counter or stack, so overlapping pairs such as b, i, /b, /i still work.
      if (name == "b" && boldDepth > 0) return --boldDepth, true;
      if (name == "i" && italicDepth > 0) return --italicDepth, true;
      if (name == "color" && !colors.empty()) return colors.pop_back(), true;
      if (name == "size" && !sizes.empty()) return sizes.pop_back(), true;
      return false;
    }
    if (name == "b" && eq == std::string_view::npos) return ++boldDepth, true;
    if (name == "i" && eq == std::string_view::npos) return ++italicDepth, true;
    if (name == "color") {
      auto c = parseColor(value);
      if (!c) return false;
      colors.push_back(*c);
      return true;
    }
    if (name == "size") {
      std::string_view v = trim(value);
      const bool percent = !v.empty() && v.back() == '%';
      if (percent) v.remove_suffix(1);
      auto n = parseNumber(v);
      if (!n || *n <= 0.0f) return false;
      // A percentage refers to the base size and not to an enclosing tag: with base 40, 150% is
      // 60, and 50% nested inside it is 20. Only absolute sizes take tagSizeScale.
      sizes.push_back(percent ? base.size * *n / 100.0f : *n * tagSizeScale);
      return true;
    }
    return false;
  };

  for (size_t i = 0; i < s.size(); ++i) {
    if (rich && s[i] == U'<') {
      const size_t close = s.find(U'>', i + 1);
      const size_t reopen = s.find(U'<', i + 1);
      // A tag has to close before another < begins, so the first bracket in "a < b <i>c</i>" stays
      // text and the real tag still works.
      if (close != std::u32string::npos && (reopen == std::u32string::npos || reopen > close)) {
        const std::string body = encodeUtf8(std::u32string_view(s).substr(i + 1, close - i - 1));
        if (apply(body)) {
          // The loop's own increment then steps past the closing bracket.
          i = close;
          continue;
        }
      }
    }
    append(s[i]);
  }
  return runs;
}

// ---- Layout ---------------------------------------------------------------------------

std::string TextLayout::linesText() const {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Wrapped and explicit breaks look the same in the result.
    if (i > 0) out += '\n';
    out += encodeUtf8(lines[i].text);
  }
  return out;
}

namespace {

// One decoded character with its measured width and the index of its run. Lines are built as
// indices into the item list, so wrapping copies no styles.
struct Item {
  char32_t cp;
  int run;
  float advance;
};

bool isSpace(char32_t c) {
  return c == U' ' || c == U'\t';
}

}  // namespace

// Lays text out in a box whose y points up. The result is empty when the text is empty or the
// regular font is missing, as blank lines need that font's metrics.
TextLayout layoutText(std::string_view text, const TextSettings& st, const Rect& box) {
  TextLayout out;
  const std::vector<RichRun> runs = parseRichText(text, st.base, st.rich, st.tagSizeScale);
  const Font* regular = Font::standard(FontStyle::Regular);
  if (regular == nullptr || text.empty()) return out;
  auto fontOf = [&](const RichRun& r) {
    return Font::standard(r.bold ? FontStyle::Bold : FontStyle::Regular);
  };

  std::vector<Item> items;
  for (size_t r = 0; r < runs.size(); ++r) {
    const Font* f = fontOf(runs[r]);
    const std::u32string& t = runs[r].text;
    for (size_t k = 0; k < t.size(); ++k) {
      // The last character of a run gets no kerning, because the next one may have another font or
      // size.
      const char32_t next = k + 1 < t.size() ? t[k + 1] : 0;
      const float adv = t[k] == U'\n' ? 0.0f : f->advance(t[k], next, runs[r].size);
      items.push_back({t[k], static_cast<int>(r), adv});
    }
  }

  // Greedy word wrap into lines of item indices.
  const float maxWidth = box.width();
  // A box without positive width turns wrapping off, where it would otherwise put each letter on
  // its own line.
  const bool wrap = st.wrap && maxWidth > 0.0f;
  std::vector<std::vector<int>> lines(1);
  float x = 0.0f;
  // Trailing spaces do not count, so they neither shift centred or right-aligned lines nor make a
  // line of spaces look filled.
  auto trimmedWidth = [&](const std::vector<int>& line) {
    size_t end = line.size();
    while (end > 0 && isSpace(items[static_cast<size_t>(line[end - 1])].cp)) --end;
    float w = 0.0f;
    for (size_t k = 0; k < end; ++k) w += items[static_cast<size_t>(line[k])].advance;
    return w;
  };
  bool softStart = false;  // the current line began at a wrap: its leading spaces go
  // Ends the current line, dropping its trailing spaces. After a wrap the spaces that follow are
  // swallowed, but after an explicit newline they are kept as indentation.
  auto newLine = [&](bool soft) {
    auto& cur = lines.back();
    while (!cur.empty() && isSpace(items[static_cast<size_t>(cur.back())].cp)) cur.pop_back();
    lines.emplace_back();
    x = 0.0f;
    softStart = soft;
  };
  for (size_t i = 0; i < items.size();) {
    if (items[i].cp == U'\n') {
      newLine(false);
      ++i;
      continue;
    }
    if (isSpace(items[i].cp)) {
      if (!softStart) {
        lines.back().push_back(static_cast<int>(i));
        x += items[i].advance;
      }
      ++i;
      continue;
    }
    size_t end = i;
    float w = 0.0f;
    while (end < items.size() && !isSpace(items[end].cp) && items[end].cp != U'\n')
      w += items[end++].advance;
    // In a box of 100, a line at x = 45 and a word of 60 make 105, so the word moves down. A line
    // holding only spaces is not broken, which would leave a blank line above the word. The small
    // tolerance absorbs rounding when a box is exactly as wide as its text.
    if (wrap && trimmedWidth(lines.back()) > 0.0f && x + w > maxWidth + 1e-3f) newLine(true);
    softStart = false;
    if (wrap && w > maxWidth + 1e-3f) {
      // A word wider than the box breaks between letters, at least one per line.
      for (size_t k = i; k < end; ++k) {
        // The test for an empty line ensures progress: a letter wider than the box is still
        // placed. Letters of 30 in a box of 100 go three to a line.
        if (x + items[k].advance > maxWidth + 1e-3f && !lines.back().empty()) newLine(true);
        softStart = false;
        lines.back().push_back(static_cast<int>(k));
        x += items[k].advance;
      }
    } else {
      for (size_t k = i; k < end; ++k) lines.back().push_back(static_cast<int>(k));
      x += w;
    }
    i = end;
  }
  if (!lines.empty()) {
    // The last line never passes through newLine, so its trailing spaces are dropped here.
    auto& last = lines.back();
    while (!last.empty() && isSpace(items[static_cast<size_t>(last.back())].cp)) last.pop_back();
  }

  // Vertical metrics per line: the largest size on it (the base size when empty).
  float totalHeight = 0.0f;
  for (const auto& line : lines) {
    TextLine tl;
    float ascent = 0.0f, height = 0.0f;
    if (line.empty()) {
      ascent = regular->ascent(st.base.size);
      height = regular->lineHeight(st.base.size);
    }
    for (int idx : line) {
      const RichRun& r = runs[static_cast<size_t>(items[static_cast<size_t>(idx)].run)];
      const Font* f = fontOf(r);
      ascent = std::max(ascent, f->ascent(r.size));
      height = std::max(height, f->lineHeight(r.size));
    }
    tl.ascent = ascent;
    // Spacing stretches the distance to the next line but not the ascent, so the first baseline
    // stays put under top alignment.
    tl.height = height * st.lineSpacing;
    tl.width = trimmedWidth(line);
    totalHeight += tl.height;
    out.lines.push_back(tl);
  }

  // The upper edge of the text block. For text 60 high in a box from 0 to 100 it is 100 for top,
  // 80 for middle and 60 for bottom alignment. Text taller than the box is not cut; it runs past
  // the edges.
  float top = box.max.y;
  if (st.vAlign == VAlign::Middle) top = box.center().y + totalHeight * 0.5f;
  if (st.vAlign == VAlign::Bottom) top = box.min.y + totalHeight;
  float widest = 0.0f;
  for (size_t li = 0; li < lines.size(); ++li) {
    TextLine& tl = out.lines[li];
    tl.baseline = top - tl.ascent;
    top -= tl.height;
    widest = std::max(widest, tl.width);
    float pen = box.min.x;
    if (st.hAlign == HAlign::Center) pen = box.center().x - tl.width * 0.5f;
    if (st.hAlign == HAlign::Right) pen = box.max.x - tl.width;
    // Glyphs are appended line by line, so firstGlyph and glyphCount mark one unbroken range per
    // line.
    tl.firstGlyph = static_cast<int>(out.glyphs.size());
    for (int idx : lines[li]) {
      const Item& it = items[static_cast<size_t>(idx)];
      const RichRun& r = runs[static_cast<size_t>(it.run)];
      TextGlyph g;
      g.cp = it.cp;
      g.pen = Vec2(pen, tl.baseline);
      g.size = r.size;
      g.advance = it.advance;
      g.color = r.color;
      g.tagged = r.tagged;
      g.bold = r.bold;
      g.italic = r.italic;
      g.line = static_cast<int>(li);
      out.glyphs.push_back(g);
      // Inner spaces also get a glyph, so the line's text and its glyph range match one to one.
      tl.text.push_back(it.cp);
      pen += it.advance;
    }
    tl.glyphCount = static_cast<int>(out.glyphs.size()) - tl.firstGlyph;
  }
  // The extent of the text itself, which can be smaller or larger than the box.
  out.size = Vec2(widest, totalHeight);
  return out;
}

}  // namespace eng
