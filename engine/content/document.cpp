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
    if (t_.substr(0, 3) == "\xEF\xBB\xBF") i_ = 3;
    value("");
  }

 private:
  bool more() const { return i_ < t_.size(); }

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
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          }
          utf8(out, cp);
          break;
        }
        default:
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

bool parseDocument(std::string_view text, std::string path, std::string file, Document& out,
                   ContentErrors* errors) {
  out.path = std::move(path);
  out.file = std::move(file);
  out.lines.clear();
  try {
    out.json = nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& e) {
    size_t end = std::min(text.size(), e.byte > 0 ? static_cast<size_t>(e.byte - 1) : 0);
    int line = 1;
    for (size_t i = 0; i < end; ++i)
      if (text[i] == '\n') ++line;
    // Keep nlohmann's description but drop its "[json.exception...] parse error at
    // line L, column C:" prefix; the line is reported in its own field.
    std::string what = e.what();
    if (auto colon = what.find(": "); colon != std::string::npos) what = what.substr(colon + 2);
    if (errors) errors->push_back({out.file, "", line, "malformed JSON: " + what});
    return false;
  }
  LineScanner(text, out.lines).run();
  return true;
}

}  // namespace eng
