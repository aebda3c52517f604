// Content errors: what went wrong, in which file, and where inside it.
#pragma once

#include <string>
#include <vector>

namespace eng {

/// One problem found while reading content. Loading collects every problem it finds
/// instead of stopping at the first, so a checker can report them all at once.
struct ContentError {
  /// File relative to the content root ("Rooms/Hall-3.json"); empty when the
  /// problem is not about one file (an unknown layer in a world, say).
  std::string file;
  /// JSON pointer to the offending value ("/children/2/components/0/fields/force");
  /// empty for the document as a whole.
  std::string place;
  /// 1-based line of that value in the file, 0 when unknown.
  int line = 0;
  /// What was expected and what was found.
  std::string message;

  /// "Rooms/Hall-3.json:12: /children/2/components/0/fields/force: expected ..."
  std::string toString() const;
};

using ContentErrors = std::vector<ContentError>;

}  // namespace eng
