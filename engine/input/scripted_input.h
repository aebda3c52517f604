// A scripted input source: pointer and key events at given frame numbers, written
// by a test or bot in code, or read from a text file (`--input-script PATH`).
//
// Frame numbers are the ones the Input system passes to poll (World::time().frameCount
// at the start of that frame's input step). Events of one frame are delivered in the
// order they were added; events whose frame was never polled (a script that starts
// before the world's first frame, or a skipped frame) are delivered at the next poll.
//
// In code:
//   auto script = std::make_unique<eng::ScriptedInput>();
//   script->at(30).down({540, 1200});
//   script->at(31).drag({540, 1200}, {300, 1500}, 20);  // moves on frames 31..50
//   script->at(51).up({300, 1500});
//   script->at(60).key(eng::Key::N);                    // down on 60, up on 61
//   script->at(100).quit();
//
// File format, one command per line; `#` starts a comment, blank lines are skipped,
// words are separated by spaces or tabs, coordinates are window pixels (decimals
// allowed), key names as keyFromName() reads them:
//   FRAME down X Y                 pointer goes down at (X, Y)
//   FRAME move X Y                 pointer moves to (X, Y)
//   FRAME up X Y                   pointer goes up at (X, Y)
//   FIRST-LAST drag X0 Y0 X1 Y1    one move per frame FIRST..LAST, from (X0, Y0) on
//                                  FIRST to (X1, Y1) on LAST, evenly spaced
//   FRAME key NAME                 key goes down on FRAME and up on FRAME + 1
//   FRAME keydown NAME             key goes down
//   FRAME keyup NAME               key goes up
//   FRAME quit                     asks the app to quit
// Frames are whole numbers from 0 to kMaxFrame and need not be in order; a drag spans
// at most kMaxDragFrames frames and a whole script holds at most kMaxEvents events
// (each bound is an error naming the line), so no line can run out memory or time; a
// file longer than kMaxBytes is refused before it is parsed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input.h"

namespace eng {

class ScriptedInput : public InputSource {
 public:
  /// Adds events to one frame. Valid while its ScriptedInput lives.
  class At {
   public:
    At& down(Vec2 p);
    At& move(Vec2 p);
    At& up(Vec2 p);
    At& down(float x, float y) { return down(Vec2(x, y)); }
    At& move(float x, float y) { return move(Vec2(x, y)); }
    At& up(float x, float y) { return up(Vec2(x, y)); }
    /// Key down on this frame, up on the next.
    At& key(Key k);
    At& keyDown(Key k);
    At& keyUp(Key k);
    At& quit();
    /// One move per frame on this frame and the `frames - 1` after it, from `from` to
    /// `to` evenly spaced (a single move to `to` when frames is 1). No down or up.
    At& drag(Vec2 from, Vec2 to, int frames);
    /// Down at `from` on this frame, a drag over the next `frames` frames ending at
    /// `to`, and up at `to` on the frame after that: a whole press-drag-release.
    At& swipe(Vec2 from, Vec2 to, int frames);
    int64_t frame() const { return frame_; }

   private:
    friend class ScriptedInput;
    At(ScriptedInput& s, int64_t frame) : script_(s), frame_(frame) {}
    ScriptedInput& script_;
    int64_t frame_;
  };

  /// About nineteen days at 60 frames a second: beyond any run, far from overflow.
  static constexpr int64_t kMaxFrame = 100'000'000;
  /// Ten minutes of one move per frame at 60 frames a second.
  static constexpr int64_t kMaxDragFrames = 36'000;
  /// Events one script file may produce (a few tens of megabytes).
  static constexpr size_t kMaxEvents = 1'000'000;
  /// Bytes one script file may hold: room for kMaxEvents one-event lines with long
  /// comments. A longer file (a device that never ends) is refused once this much is read.
  static constexpr size_t kMaxBytes = size_t{64} << 20;

  ScriptedInput() = default;

  /// A cursor adding events to `frame` (>= 0).
  At at(int64_t frame) { return At(*this, frame); }
  void add(int64_t frame, const InputEvent& e);

  /// Parses a script (format above). On a parse error returns nullptr and sets `error`
  /// to "NAME:LINE: what was expected", where NAME is `sourceName`.
  static std::unique_ptr<ScriptedInput> parse(std::string_view text, std::string_view sourceName,
                                              std::string* error);
  /// Reads and parses a script file; errors name the path (and line, for parse errors).
  /// A path that is not a readable file (a directory, a read error) and a file longer
  /// than kMaxBytes are errors.
  static std::unique_ptr<ScriptedInput> load(const std::string& path, std::string* error);

  void poll(int64_t frame, std::vector<InputEvent>& out) override;

  /// The last frame holding an event; -1 when the script is empty.
  int64_t lastFrame() const;
  /// Every event has been delivered.
  bool finished() const { return events_.empty(); }
  /// Events not yet delivered.
  size_t pendingCount() const { return events_.size(); }

 private:
  std::multimap<int64_t, InputEvent> events_;  // insertion order kept within a frame
};

}  // namespace eng
