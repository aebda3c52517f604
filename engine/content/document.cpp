#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "engine/content/library.h"

namespace eng {

std::string ContentError::toString() const {
  std::string s = file.empty() ? std::string("<content>") : file;
  if (line > 0) s += fmt::format(":{}", line);
  s += ": ";
  if (!place.empty()) s += place + ": ";
  return s + message;
}

// Escapes the key so that a '/' inside it is not taken for a separator: appending "a/b~c" to "/x"
// gives "/x/a~1b~0c".
std::string jsonPointerAppend(std::string_view pointer, std::string_view key) {
  std::string out(pointer);
  out += '/';
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

// Falls back to the nearest recorded ancestor, so an error about an absent member still gets a
// line: "/a/b" is tried, then "/a", then the root "". A non-empty pointer must start with '/',
// which is what lets the walk reach the root. Returns 0 when not even the root is recorded, as
// after a failed parse.
int Document::lineOf(std::string_view pointer) const {
  std::string p(pointer);
  while (true) {
    auto it = lines.find(p);
    if (it != lines.end()) return it->second;
    if (p.empty()) return 0;
    p.erase(p.rfind('/'));
  }
}

ContentError Document::error(std::string pointer, std::string message) const {
  int line = lineOf(pointer);
  return ContentError{file, std::move(pointer), line, std::move(message)};
}

// A document without a string `kind` counts as a template, also when its root is not an object.
std::string Document::kind() const {
  if (json.is_object()) {
    auto it = json.find("kind");
    if (it != json.end() && it->is_string()) return it->get<std::string>();
  }
  return "Template";
}

namespace {

// nlohmann keeps no positions for values, so a second pass over the (already
// validated) text records the line where each value starts, keyed by JSON pointer.
class LineScanner {
 public:
  LineScanner(std::string_view text, std::unordered_map<std::string, int>& out)
      : t_(text), out_(out) {}

  void run() {
    // The parser accepts a UTF-8 byte order mark, so the scanner has to step over it too.
    if (t_.substr(0, 3) == "\xEF\xBB\xBF") i_ = 3;
    value("");
  }

 private:
  bool more() const { return i_ < t_.size(); }

  // The only place that counts lines: valid JSON has no raw newline inside strings, numbers or
  // literals.
  void skipSpace() {
    while (more()) {
      char c = t_[i_];
      if (c == '\n') {
        ++line_;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        break;
      }
      ++i_;
    }
  }

  void value(const std::string& ptr) {
    skipSpace();
    if (!more()) return;
    // Recorded after the whitespace, so this is the line where the value itself starts. For a
    // duplicate key the later line overwrites the earlier one, just as the later value wins in the
    // tree.
    out_[ptr] = line_;
    char c = t_[i_];
    if (c == '{') {
      ++i_;
      skipSpace();
      if (more() && t_[i_] == '}') {
        ++i_;
        return;
      }
      while (more()) {
        skipSpace();
        std::string key = str();
        skipSpace();
        if (!more() || t_[i_] != ':') return;
        ++i_;
        value(jsonPointerAppend(ptr, key));
        skipSpace();
        if (!more()) return;
        // The text is already validated, so anything but a comma here is the closing bracket.
        if (t_[i_] == ',') {
          ++i_;
        } else {
          ++i_;  // '}'
          return;
        }
      }
    } else if (c == '[') {
      ++i_;
      skipSpace();
      if (more() && t_[i_] == ']') {
        ++i_;
        return;
      }
      for (size_t index = 0; more(); ++index) {
        value(ptr + "/" + std::to_string(index));
        skipSpace();
        if (!more()) return;
        if (t_[i_] == ',') {
          ++i_;
        } else {
          ++i_;  // ']'
          return;
        }
      }
    } else if (c == '"') {
      str();
    } else {
      while (more() && std::string_view(",]} \t\r\n").find(t_[i_]) == std::string_view::npos) ++i_;
    }
  }

  // Appends one code point as UTF-8: 0xE9 takes the two-byte branch and becomes C3 A9.
  static void utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  unsigned hex4() {
    unsigned v = 0;
    for (int k = 0; k < 4 && more(); ++k, ++i_) {
      char h = t_[i_];
      // Setting bit 0x20 lowercases a letter, so 'A' and 'a' both give 10.
      v = v * 16 + static_cast<unsigned>(h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
    }
    return v;
  }

  // Keys must decode exactly as nlohmann decodes them, or pointers would not match.
  std::string str() {
    std::string out;
    if (!more() || t_[i_] != '"') return out;
    ++i_;
    while (more() && t_[i_] != '"') {
      char c = t_[i_++];
      if (c != '\\' || !more()) {
        out += c;
        continue;
      }
      char e = t_[i_++];
      switch (e) {
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          unsigned cp = hex4();
          if (cp >= 0xD800 && cp < 0xDC00 && i_ + 1 < t_.size() && t_[i_] == '\\' &&
              t_[i_ + 1] == 'u') {
            i_ += 2;
            unsigned lo = hex4();
            // Joins a surrogate pair: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          }
          utf8(out, cp);
          break;
        }
        default:
          // The remaining escapes, quote, backslash and slash, stand for themselves.
          out += e;
      }
    }
    if (more()) ++i_;
    return out;
  }

  std::string_view t_;
  std::unordered_map<std::string, int>& out_;
  size_t i_ = 0;
  int line_ = 1;
};

}  // namespace

namespace {

// Builds the DOM from nlohmann's SAX events, so that a failure (a syntax error, a number
// beyond a double, nesting past the limit) comes back as a place in the document
// instead of an exception, and so that nesting is bounded before anything recursive
// (the line scanner, the template compiler, error messages) walks the tree.
class DomBuilder {
 public:
  using json = nlohmann::json;

  explicit DomBuilder(json& root) : root_(root) {}

  bool null() { return put(nullptr); }
  bool boolean(bool v) { return put(v); }
  bool number_integer(json::number_integer_t v) { return put(v); }
  bool number_unsigned(json::number_unsigned_t v) { return put(v); }
  bool number_float(json::number_float_t v, const json::string_t&) { return put(v); }
  bool string(json::string_t& v) { return put(std::move(v)); }
  bool binary(json::binary_t& v) { return put(json::binary(std::move(v))); }
  bool start_object(std::size_t) { return open(json::object()); }
  bool start_array(std::size_t) { return open(json::array()); }
  bool key(json::string_t& k) {
    // Replaces the innermost object's previous key; the value event that follows stores under it.
    keys_.back() = std::move(k);
    return true;
  }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& ex) {
    failedAt_ = position;
    place_ = pointer();
    // Id 406 is nlohmann's number overflow error, raised for a number too large for a double.
    if (ex.id == 406) {
      what_ = fmt::format("the number {} is out of range", token);
    } else {
      // Keep nlohmann's description but drop its "[json.exception...] parse error at
      // line L, column C:" prefix; the line is reported in its own field.
      what_ = ex.what();
      if (auto colon = what_.find(": "); colon != std::string::npos)
        what_ = what_.substr(colon + 2);
      what_ = "malformed JSON: " + what_;
    }
    // Returning false makes the parser give up instead of throwing.
    return false;
  }

  bool tooDeep() const { return tooDeep_; }
  /// 1-based offset of the last character read when the parser failed.
  std::size_t failedAt() const { return failedAt_; }
  const std::string& place() const { return place_; }
  const std::string& what() const { return what_; }

 private:
  // Adds a value to the innermost open container and returns its address in the tree. Those
  // addresses stay valid on the stack because only the innermost container grows: an array may
  // move its elements when it gains one, but by then none of them is still open.
  json* insert(json v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    json& top = *stack_.back();
    if (top.is_array()) {
      top.push_back(std::move(v));
      return &top.back();
    }
    json& slot = top[keys_.back()];
    slot = std::move(v);
    return &slot;
  }
  bool put(json v) {
    insert(std::move(v));
    return true;
  }
  bool open(json v) {
    // Checked before the container is added, so exactly kMaxJsonDepth levels pass. Stopping here
    // raises no parse_error, which is why the flag and the place are set by hand.
    if (stack_.size() >= kMaxJsonDepth) {
      tooDeep_ = true;
      place_ = pointer();
      return false;
    }
    stack_.push_back(insert(std::move(v)));
    // Keeps keys_ parallel to stack_; for an array the entry stays unused.
    keys_.emplace_back();
    return true;
  }
  bool close() {
    stack_.pop_back();
    keys_.pop_back();
    return true;
  }
  // The pointer of the value being read: every open container's current member.
  std::string pointer() const {
    // For {"a":[[1,2,x the outer array already holds the inner one (size 1, index 0) while the
    // inner one waits for its third element (size 2, index 2), giving "/a/0/2".
    std::string p;
    for (size_t i = 0; i < stack_.size(); ++i) {
      const json& c = *stack_[i];
      if (c.is_array()) {
        // An ancestor's current element is already in it; the innermost one's is not yet.
        size_t index = c.size() - (i + 1 < stack_.size() && !c.empty() ? 1 : 0);
        p += '/';
        p += std::to_string(index);
      } else {
        p = jsonPointerAppend(p, keys_[i]);
      }
    }
    return p;
  }

  json& root_;
  std::vector<json*> stack_;
  std::vector<std::string> keys_;
  bool tooDeep_ = false;
  std::size_t failedAt_ = 0;
  std::string place_;
  std::string what_;
};

// Counts the newlines in the first `end` characters, clamped to the text, so the result is
// 1-based.
int lineAt(std::string_view text, size_t end) {
  end = std::min(end, text.size());
  return 1 +
         static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(end), '\n'));
}

// The line of the bracket that opens nesting level `depth` + 1. Only called on text the
// parser accepted up to that bracket, so strings there are well formed.
int lineOfNesting(std::string_view text, size_t depth) {
  size_t level = 0;
  int line = 1;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n') ++line;
    if (inString) {
      // Skips the escaped character, so that \" does not end the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++level > depth) return line;
    } else if (c == ']' || c == '}') {
      --level;
    }
  }
  return line;
}

}  // namespace

bool parseDocument(std::string_view text, std::string path, std::string file, Document& out,
                   ContentErrors* errors) {
  out.path = std::move(path);
  out.file = std::move(file);
  out.lines.clear();
  out.json = nullptr;
  // The JSON reader takes a NUL byte for the end of the text, so whatever follows one
  // would be dropped unread: a file holding one is refused, naming where it is.
  if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
    if (errors) {
      const size_t lineStart = text.rfind('\n', nul);
      const size_t column = nul - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
      errors->push_back({out.file, "", lineAt(text, nul),
                         fmt::format("a NUL byte at column {} (byte {}): content files are text "
                                     "and may not hold one",
                                     column, nul)});
    }
    return false;
  }
  DomBuilder builder(out.json);
  bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
  if (!ok) {
    out.json = nullptr;
    if (errors) {
      if (builder.tooDeep()) {
        errors->push_back(
            {out.file, builder.place(), lineOfNesting(text, kMaxJsonDepth),
             fmt::format("arrays and objects nest deeper than {} levels", kMaxJsonDepth)});
      } else {
        size_t end = builder.failedAt() > 0 ? builder.failedAt() - 1 : 0;
        errors->push_back({out.file, builder.place(), lineAt(text, end), builder.what()});
      }
    }
    return false;
  }
  LineScanner(text, out.lines).run();
  return true;
}

}  // namespace eng
