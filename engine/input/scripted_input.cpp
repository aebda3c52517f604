/*
 * Keeps pointer, key and quit events in a multimap ordered by frame number and hands them out as
 * the frames are polled. Events come in either through the chained calls of an At cursor or from
 * script text, which parse checks line by line and turns into those same cursor calls. Both routes
 * end in add, the one place that inserts into events_. poll then moves everything due into the
 * caller's list, so pendingCount, finished and lastFrame describe what is still waiting, not what
 * was scripted.
 */
#include "engine/input/scripted_input.h"

#include <charconv>
#include <cstdio>
#include <filesystem>

#include <fmt/format.h>

namespace eng {

namespace {

InputEvent pointerEvent(InputEvent::Type type, Vec2 p) {
  InputEvent e;
  e.type = type;
  e.position = p;
  return e;
}

InputEvent keyEvent(InputEvent::Type type, Key k) {
  InputEvent e;
  e.type = type;
  e.key = k;
  return e;
}

// The returned views point into the memory behind line, so they are usable only as long as that
// text lives. Counting '\r' as a separator lets files with CRLF line ends parse like the others.
std::vector<std::string_view> splitWords(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    // Trailing blanks leave start at the end of the line with nothing after it; the test keeps
    // that from becoming an empty word.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// The whole word must be consumed, so "12x" fails although from_chars reads 12 from it. An empty
// word or a value too big for int64_t fails through ec. out may have been written even when the
// result is false, as with "-5".
bool parseFrame(std::string_view w, int64_t& out) {
  auto [ptr, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
  return ec == std::errc() && ptr == w.data() + w.size() && out >= 0 &&
         out <= ScriptedInput::kMaxFrame;
}

bool parseFloat(std::string_view w, float& out) {
  auto [ptr, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
  return ec == std::errc() && ptr == w.data() + w.size();
}

}  // namespace

// Returning the same cursor lets calls be chained on one frame: at(30).down(p).up(p) puts both
// events on frame 30, in that order.
ScriptedInput::At& ScriptedInput::At::down(Vec2 p) {
  script_.add(frame_, pointerEvent(InputEvent::Type::PointerDown, p));
  return *this;
}
ScriptedInput::At& ScriptedInput::At::move(Vec2 p) {
  script_.add(frame_, pointerEvent(InputEvent::Type::PointerMove, p));
  return *this;
}
ScriptedInput::At& ScriptedInput::At::up(Vec2 p) {
  script_.add(frame_, pointerEvent(InputEvent::Type::PointerUp, p));
  return *this;
}
ScriptedInput::At& ScriptedInput::At::key(Key k) {
  script_.add(frame_, keyEvent(InputEvent::Type::KeyDown, k));
  script_.add(frame_ + 1, keyEvent(InputEvent::Type::KeyUp, k));
  return *this;
}
ScriptedInput::At& ScriptedInput::At::keyDown(Key k) {
  script_.add(frame_, keyEvent(InputEvent::Type::KeyDown, k));
  return *this;
}
ScriptedInput::At& ScriptedInput::At::keyUp(Key k) {
  script_.add(frame_, keyEvent(InputEvent::Type::KeyUp, k));
  return *this;
}
ScriptedInput::At& ScriptedInput::At::quit() {
  InputEvent e;
  e.type = InputEvent::Type::Quit;
  script_.add(frame_, e);
  return *this;
}
ScriptedInput::At& ScriptedInput::At::drag(Vec2 from, Vec2 to, int frames) {
  // With a single frame the division by frames - 1 below would be by zero, so this case goes
  // straight to the end point.
  if (frames <= 1) {
    script_.add(frame_, pointerEvent(InputEvent::Type::PointerMove, to));
    return *this;
  }
  for (int i = 0; i < frames; ++i) {
    // t runs from exactly 0 to exactly 1, so both end points are hit: 5 frames give 0, 0.25, 0.5,
    // 0.75 and 1.
    float t = static_cast<float>(i) / static_cast<float>(frames - 1);
    script_.add(frame_ + i, pointerEvent(InputEvent::Type::PointerMove, from + (to - from) * t));
  }
  return *this;
}
ScriptedInput::At& ScriptedInput::At::swipe(Vec2 from, Vec2 to, int frames) {
  down(from);
  // The clamp comes before frames is used to place the release. at(10).swipe(a, b, 5) presses on
  // 10, moves on 11 to 15 and releases on 16; with 0 frames it moves once on 11 and releases on
  // 12.
  if (frames < 1) frames = 1;
  script_.at(frame_ + 1).drag(from, to, frames);
  script_.add(frame_ + 1 + frames, pointerEvent(InputEvent::Type::PointerUp, to));
  return *this;
}

// A negative frame is stored as frame 0, so lastFrame can keep -1 to mean empty.
void ScriptedInput::add(int64_t frame, const InputEvent& e) {
  // multimap::emplace keeps equal keys in insertion order.
  events_.emplace(frame < 0 ? 0 : frame, e);
}

void ScriptedInput::poll(int64_t frame, std::vector<InputEvent>& out) {
  // upper_bound gives the first event later than frame, so overdue events go out together with the
  // current ones. With events on 3, 5, 5 and 8, poll(5) appends three and leaves the one on 8. out
  // is appended to, not cleared.
  auto end = events_.upper_bound(frame);
  for (auto it = events_.begin(); it != end; ++it) out.push_back(it->second);
  events_.erase(events_.begin(), end);
}

int64_t ScriptedInput::lastFrame() const {
  return events_.empty() ? -1 : events_.rbegin()->first;
}

std::unique_ptr<ScriptedInput> ScriptedInput::parse(std::string_view text,
                                                    std::string_view sourceName,
                                                    std::string* error) {
  auto script = std::make_unique<ScriptedInput>();
  int lineNo = 0;
  // lineNo is captured by reference, so the message names the line being parsed at the time of the
  // call. Returning the null pointer lets each check end parse in one statement, which also frees
  // the half-built script.
  auto fail = [&](const std::string& what) -> std::unique_ptr<ScriptedInput> {
    if (error) *error = fmt::format("{}:{}: {}", sourceName, lineNo, what);
    return nullptr;
  };

  size_t pos = 0;
  // The bound is <= because pos may equal the size, after a final newline or for empty text; that
  // pass sees an empty line and skips it. A last line without a newline sets pos to size + 1,
  // which ends the loop.
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? text.npos : nl - pos);
    pos = (nl == std::string_view::npos) ? text.size() + 1 : nl + 1;
    ++lineNo;
    // The cut is made before splitting, so a comment may touch a word: "5 quit#end" reads as "5
    // quit".
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    std::vector<std::string_view> w = splitWords(line);
    if (w.empty()) continue;

    int64_t first = 0, last = 0;
    bool range = false;
    // A dash in first place is a minus sign, not a range: "-5" goes to the single-frame branch and
    // is refused there as negative.
    if (size_t dash = w[0].find('-'); dash != std::string_view::npos && dash > 0) {
      range = true;
      if (!parseFrame(w[0].substr(0, dash), first) || !parseFrame(w[0].substr(dash + 1), last))
        return fail(fmt::format("expected a frame range FIRST-LAST of frames 0 to {}, got '{}'",
                                kMaxFrame, w[0]));
      if (last < first) return fail(fmt::format("frame range '{}' ends before it starts", w[0]));
      // Both ends count, so 31-50 spans 20 frames. This limit also keeps the later cast of the
      // span to int within range.
      if (last - first + 1 > kMaxDragFrames)
        return fail(fmt::format("frame range '{}' spans {} frames, expected at most {}", w[0],
                                last - first + 1, kMaxDragFrames));
    } else if (!parseFrame(w[0], first)) {
      return fail(fmt::format("expected a frame number (0 to {}) or FIRST-LAST, got '{}'",
                              kMaxFrame, w[0]));
    }
    if (w.size() < 2)
      return fail(
          "expected a command after the frame (down, move, up, drag, key, keydown, "
          "keyup, quit)");
    const std::string_view cmd = w[1];
    const size_t args = w.size() - 2;
    // Indexes w without a check, so each command must compare args with its expected count before
    // calling this.
    auto number = [&](size_t i, float& out) { return parseFloat(w[2 + i], out); };
    // A drag adds one event per frame, any other command at most two.
    const size_t adds = range ? static_cast<size_t>(last - first + 1) : 2;
    // Tested before anything is added, so a long drag is refused without first being stored.
    // Nothing is polled during parsing, so pendingCount is the total so far.
    if (script->pendingCount() + adds > kMaxEvents)
      return fail(
          fmt::format("the script holds more than {} events; shorten it or its drags", kMaxEvents));

    if (cmd == "drag") {
      if (!range) return fail("expected a frame range FIRST-LAST before 'drag'");
      float c[4];
      if (args != 4) return fail(fmt::format("expected 'drag X0 Y0 X1 Y1', got {} values", args));
      for (size_t i = 0; i < 4; ++i)
        if (!number(i, c[i]))
          return fail(fmt::format("expected a number for drag, got '{}'", w[2 + i]));
      script->at(first).drag({c[0], c[1]}, {c[2], c[3]}, static_cast<int>(last - first + 1));
      continue;
    }
    if (range)
      return fail(fmt::format("expected a single frame before '{}' (ranges are for drag)", cmd));
    if (cmd == "down" || cmd == "move" || cmd == "up") {
      float x = 0, y = 0;
      if (args != 2) return fail(fmt::format("expected '{} X Y'", cmd));
      if (!number(0, x) || !number(1, y))
        return fail(fmt::format("expected two numbers after '{}', got '{} {}'", cmd, w[2], w[3]));
      ScriptedInput::At at = script->at(first);
      if (cmd == "down")
        at.down({x, y});
      else if (cmd == "move")
        at.move({x, y});
      else
        at.up({x, y});
    } else if (cmd == "key" || cmd == "keydown" || cmd == "keyup") {
      if (args != 1) return fail(fmt::format("expected '{} NAME' with one key name", cmd));
      Key k = keyFromName(w[2]);
      if (k == Key::Unknown)
        return fail(
            fmt::format("expected a key name (A-Z, 0-9, Space, Escape, Enter, Tab, "
                        "Backspace, Left, Right, Up, Down, F1, F2, F3, F12), got '{}'",
                        w[2]));
      ScriptedInput::At at = script->at(first);
      if (cmd == "key")
        at.key(k);
      else if (cmd == "keydown")
        at.keyDown(k);
      else
        at.keyUp(k);
    } else if (cmd == "quit") {
      if (args != 0) return fail("expected nothing after 'quit'");
      script->at(first).quit();
    } else {
      return fail(
          fmt::format("expected a command (down, move, up, drag, key, keydown, keyup, "
                      "quit), got '{}'",
                      cmd));
    }
  }
  return script;
}

std::unique_ptr<ScriptedInput> ScriptedInput::load(const std::string& path, std::string* error) {
  // A directory opens as a stream on Linux and reads as nothing: an empty script.
  std::error_code ec;
  // The overload taking ec does not throw; for a missing path it returns false, and the fopen
  // below reports the failure.
  if (std::filesystem::is_directory(path, ec)) {
    if (error) *error = fmt::format("{}: is a directory, expected an input script file", path);
    return nullptr;
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (error) *error = fmt::format("{}: cannot open the input script", path);
    return nullptr;
  }
  std::string text;
  char buffer[8192];
  size_t n = 0;
  bool tooLong = false;
  // Stopping at the first chunk that passes the limit keeps text to at most kMaxBytes plus one
  // buffer, even if the source never ends. A file of exactly kMaxBytes is accepted.
  while (!tooLong && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    text.append(buffer, n);
    tooLong = text.size() > kMaxBytes;
  }
  // fread returns 0 both at the end of the file and on an error; ferror tells them apart and has
  // to be asked before fclose.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (tooLong) {
    if (error)
      *error =
          fmt::format("{}: an input script holds at most {} MiB ({} bytes); this one is longer",
                      path, kMaxBytes >> 20, kMaxBytes);
    return nullptr;
  }
  if (failed) {
    if (error) *error = fmt::format("{}: cannot read the input script", path);
    return nullptr;
  }
  // The path serves as the source name in parse errors. text can be dropped on return because the
  // events hold numbers and keys, not views into it.
  return parse(text, path, error);
}

}  // namespace eng
