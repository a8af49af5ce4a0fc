// Line-oriented parser for the TOML subset of Toml.h. It rejects what it does not know
// instead of guessing, so a misread test description shows up as an error.
#include "tests/fidelity/Toml.h"

#include <cctype>
#include <charconv>

namespace fidelity {

// A single forward pass, with pos_ as the cursor and line_ as the line count used in messages.
// table_ holds the path of the latest header and prefixes every key until the next header. Values
// go straight into the TomlDoc, so a failed parse keeps what was stored before the error.
class TomlParser {
 public:
  TomlParser(TomlDoc& doc, std::string_view text) : doc_(doc), s_(text) {}

  // Each statement is a header or key = value, and end of line must follow it. The first failure
  // stops parsing, with err_ prefixed by the current line.
  bool run(std::string* error) {
    while (true) {
      skipBlankAndComments();
      if (pos_ >= s_.size()) return true;
      bool ok = s_[pos_] == '[' ? tableHeader() : keyValue(table_);
      if (ok) ok = endOfLine();
      if (!ok) {
        if (error) *error = "line " + std::to_string(line_) + ": " + err_;
        return false;
      }
    }
  }

 private:
  bool fail(std::string msg) {
    err_ = std::move(msg);
    return false;
  }
  char peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }
  void skipSpaces() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
  }
  void skipComment() {
    if (peek() == '#')
      while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
  }
  // Eats blank lines, comment-only lines and CRLF endings, counting each newline, and stops at
  // real content or at the end of the text.
  void skipBlankAndComments() {
    while (pos_ < s_.size()) {
      skipSpaces();
      skipComment();
      if (peek() == '\r') ++pos_;
      if (peek() != '\n') return;
      ++pos_;
      ++line_;
    }
  }
  bool endOfLine() {
    skipSpaces();
    skipComment();
    if (peek() == '\r') ++pos_;
    // A last line without a newline is accepted.
    if (pos_ >= s_.size()) return true;
    if (s_[pos_] != '\n') return fail("unexpected text after value");
    ++pos_;
    ++line_;
    return true;
  }

  // Dots separate segments, with optional spaces or tabs around them, so a . b equals a.b. A
  // quoted segment may hold dots or spaces of its own.
  bool key(std::vector<std::string>& out) {
    out.clear();
    while (true) {
      skipSpaces();
      std::string seg;
      if (peek() == '"' || peek() == '\'') {
        if (!quoted(seg)) return false;
      } else {
        // Bare segments take letters, digits, '_' and '-' only; anything else at the start fails
        // with "key expected".
        while (pos_ < s_.size() &&
               (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_' ||
                s_[pos_] == '-'))
          seg += s_[pos_++];
        if (seg.empty()) return fail("key expected");
      }
      out.push_back(std::move(seg));
      skipSpaces();
      if (peek() != '.') return true;
      ++pos_;
    }
  }

  bool quoted(std::string& out) {
    const char q = s_[pos_++];
    while (pos_ < s_.size() && s_[pos_] != q && s_[pos_] != '\n') {
      char c = s_[pos_++];
      if (c == '\\' && q == '"') {
        if (pos_ >= s_.size()) break;
        char e = s_[pos_++];
        switch (e) {
          case 'n': c = '\n'; break;
          case 't': c = '\t'; break;
          case '\\': c = '\\'; break;
          case '"': c = '"'; break;
          default: return fail(std::string("unsupported escape \\") + e);
        }
      }
      out += c;
    }
    if (peek() != q) return fail("unterminated string");
    ++pos_;
    return true;
  }

  static std::string join(const std::vector<std::string>& segs) {
    std::string p;
    for (const auto& s : segs) {
      if (!p.empty()) p += TomlDoc::kSep;
      p += s;
    }
    return p;
  }

  bool tableHeader() {
    ++pos_;
    const bool arrayOfTables = peek() == '[';
    if (arrayOfTables) ++pos_;
    std::vector<std::string> segs;
    if (!key(segs)) return false;
    if (peek() != ']') return fail("']' expected");
    ++pos_;
    if (arrayOfTables) {
      if (peek() != ']') return fail("']]' expected");
      ++pos_;
      // The counter is kept per joined name: the first [[checks]] sets the table to checks, 0 and
      // the second to checks, 1.
      int& n = doc_.arrayTableCounts_[join(segs)];
      segs.push_back(std::to_string(n++));
    }
    // A plain [name] may repeat; its keys merge into the same path.
    table_ = std::move(segs);
    return true;
  }

  bool keyValue(const std::vector<std::string>& base) {
    std::vector<std::string> segs;
    if (!key(segs)) return false;
    if (peek() != '=') return fail("'=' expected");
    ++pos_;
    skipSpaces();
    // Keys are stored relative to the current table: under [a], b.c = 1 is stored at a, b, c.
    std::vector<std::string> full = base;
    full.insert(full.end(), segs.begin(), segs.end());
    return value(full);
  }

  bool value(const std::vector<std::string>& full) {
    const char c = peek();
    if (c == '{') return inlineTable(full);
    if (c == '[') return array(full);
    TomlValue v;
    if (c == '"' || c == '\'') {
      v.kind = TomlValue::Kind::String;
      if (!quoted(v.text)) return false;
    } else {
      size_t start = pos_;
      while (pos_ < s_.size() && !std::isspace(static_cast<unsigned char>(s_[pos_])) &&
             s_[pos_] != ',' && s_[pos_] != '}' && s_[pos_] != ']' && s_[pos_] != '#')
        ++pos_;
      std::string word(s_.substr(start, pos_ - start));
      // Underscores are dropped anywhere in the word, so 1_000 reads as 1000.
      std::erase(word, '_');
      if (word == "true" || word == "false") {
        v.kind = TomlValue::Kind::Boolean;
        v.boolean = word == "true";
      } else if (!word.empty()) {
        // A leading '+' is skipped because from_chars does not accept it.
        const char* b = word.data() + (word[0] == '+' ? 1 : 0);
        const char* e = word.data() + word.size();
        // Integer first. If that stops short of the end, as 1.5 does at '.', the same text is
        // tried as a double, and leftover text is still an error.
        auto [p, ec] = std::from_chars(b, e, v.integer);
        if (ec == std::errc() && p == e) {
          v.kind = TomlValue::Kind::Integer;
          v.number = static_cast<double>(v.integer);
        } else {
          auto [p2, ec2] = std::from_chars(b, e, v.number);
          if (ec2 != std::errc() || p2 != e) return fail("bad value '" + word + "'");
          v.kind = TomlValue::Kind::Float;
        }
      } else {
        return fail("value expected");
      }
    }
    // A repeated key overwrites the earlier value instead of failing.
    doc_.values_[join(full)] = std::move(v);
    return true;
  }

  // Members land under the key's own path. Only spaces and tabs may separate them, so an inline
  // table stays on one line. An empty {} stores nothing, so find on its key returns null.
  bool inlineTable(const std::vector<std::string>& base) {
    ++pos_;
    skipSpaces();
    if (peek() == '}') {
      ++pos_;
      return true;
    }
    while (true) {
      if (!keyValue(base)) return false;
      skipSpaces();
      if (peek() == '}') {
        ++pos_;
        return true;
      }
      // A trailing comma before '}' fails, because keyValue then finds no key.
      if (peek() != ',') return fail("',' or '}' expected in inline table");
      ++pos_;
    }
  }

  // Arrays may span lines; elements become index segments.
  bool array(const std::vector<std::string>& base) {
    // A trailing comma before ']' is allowed. An empty array leaves no entry at all.
    ++pos_;
    for (int i = 0;; ++i) {
      skipBlankAndComments();
      if (peek() == ']') {
        ++pos_;
        return true;
      }
      // Nested arrays nest the indexes: under a = [[1, 2]], the 2 is stored at a, 0, 1.
      std::vector<std::string> elem = base;
      elem.push_back(std::to_string(i));
      if (!value(elem)) return false;
      skipBlankAndComments();
      if (peek() == ',') {
        ++pos_;
      } else if (peek() != ']') {
        return fail("',' or ']' expected in array");
      }
    }
  }

  TomlDoc& doc_;
  std::string_view s_;
  size_t pos_ = 0;
  int line_ = 1;
  std::vector<std::string> table_;
  std::string err_;
};

// Joins like the parser does, so path({"approximations", "epsilon"}) builds the key that epsilon
// under [approximations] was stored at.
std::string TomlDoc::path(std::initializer_list<std::string_view> segments) {
  std::string p;
  for (auto s : segments) {
    if (!p.empty()) p += kSep;
    p += s;
  }
  return p;
}

bool TomlDoc::parse(std::string_view text, std::string* error) {
  // Clearing first lets one TomlDoc be reused; the [[...]] counters restart too.
  values_.clear();
  arrayTableCounts_.clear();
  return TomlParser(*this, text).run(error);
}

const TomlValue* TomlDoc::find(const std::string& keyPath) const {
  auto it = values_.find(keyPath);
  return it == values_.end() ? nullptr : &it->second;
}

// Each typed getter gives nullopt for a missing key and for a value of another kind alike, so
// integer() on 1.0 is nullopt.
std::optional<int64_t> TomlDoc::integer(const std::string& keyPath) const {
  const TomlValue* v = find(keyPath);
  if (!v || v->kind != TomlValue::Kind::Integer) return std::nullopt;
  return v->integer;
}

std::optional<bool> TomlDoc::boolean(const std::string& keyPath) const {
  const TomlValue* v = find(keyPath);
  if (!v || v->kind != TomlValue::Kind::Boolean) return std::nullopt;
  return v->boolean;
}

std::optional<std::string> TomlDoc::string(const std::string& keyPath) const {
  const TomlValue* v = find(keyPath);
  if (!v || v->kind != TomlValue::Kind::String) return std::nullopt;
  return v->text;
}

std::vector<std::string> TomlDoc::children(const std::string& prefixPath) const {
  // The separator is appended so that prefix a does not match keys under ab.
  const std::string prefix = prefixPath.empty() ? "" : prefixPath + kSep;
  std::vector<std::string> out;
  for (auto it = values_.lower_bound(prefix); it != values_.end(); ++it) {
    const std::string& k = it->first;
    if (k.compare(0, prefix.size(), prefix) != 0) break;
    // Takes the text up to the next separator, or to the end for a leaf, since find then gives
    // npos.
    std::string seg = k.substr(prefix.size(), k.find(kSep, prefix.size()) - prefix.size());
    // Only a repeat of the segment just added is dropped. Order is by string, so with eleven array
    // entries the indexes come out 0, 1, 10, 2, ...
    if (out.empty() || out.back() != seg) out.push_back(std::move(seg));
  }
  return out;
}

}  // namespace fidelity
