#include "tests/fidelity/InputScript.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

#include "flash/Player.h"
#include "tests/fidelity/SocketScript.h"

namespace fidelity {
namespace {

// The JSON the event lists use: objects, arrays, strings, numbers, true/false/null.
struct Json {
  enum Type { Null, Bool, Number, String, Array, Object } type = Null;
  double number = 0;
  std::string str;
  std::vector<Json> items;
  std::map<std::string, Json> fields;
  const Json* field(const char* name) const {
    auto it = fields.find(name);
    return it == fields.end() ? nullptr : &it->second;
  }
};

class JsonReader {
 public:
  explicit JsonReader(const std::string& s) : s_(s) {}
  bool document(Json& out, std::string& err) {
    if (!value(out, 0)) {
      err = err_ + " at offset " + std::to_string(pos_);
      return false;
    }
    space();
    if (pos_ != s_.size()) {
      err = "text after the value at offset " + std::to_string(pos_);
      return false;
    }
    return true;
  }

 private:
  void space() {
    while (pos_ < s_.size() && std::isspace((unsigned char)s_[pos_])) ++pos_;
  }
  bool fail(const char* why) {
    err_ = why;
    return false;
  }
  bool literal(const char* word) {
    size_t n = std::strlen(word);
    if (s_.compare(pos_, n, word) != 0) return fail("unknown word");
    pos_ += n;
    return true;
  }
  static void utf8(uint32_t c, std::string& out) {
    if (c < 0x80) {
      out += (char)c;
    } else if (c < 0x800) {
      out += (char)(0xC0 | c >> 6);
      out += (char)(0x80 | (c & 63));
    } else if (c < 0x10000) {
      out += (char)(0xE0 | c >> 12);
      out += (char)(0x80 | ((c >> 6) & 63));
      out += (char)(0x80 | (c & 63));
    } else {
      out += (char)(0xF0 | c >> 18);
      out += (char)(0x80 | ((c >> 12) & 63));
      out += (char)(0x80 | ((c >> 6) & 63));
      out += (char)(0x80 | (c & 63));
    }
  }
  bool hex4(uint32_t& v) {
    if (pos_ + 4 > s_.size()) return fail("short \\u escape");
    v = 0;
    for (int i = 0; i < 4; ++i) {
      char c = s_[pos_++];
      v <<= 4;
      if (c >= '0' && c <= '9')
        v |= c - '0';
      else if (c >= 'a' && c <= 'f')
        v |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        v |= c - 'A' + 10;
      else
        return fail("bad \\u escape");
    }
    return true;
  }
  bool string(std::string& out) {
    ++pos_;  // opening quote
    while (pos_ < s_.size()) {
      char c = s_[pos_++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= s_.size()) break;
      char e = s_[pos_++];
      switch (e) {
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u': {
          uint32_t c1;
          if (!hex4(c1)) return false;
          if (c1 >= 0xD800 && c1 < 0xDC00 && s_.compare(pos_, 2, "\\u") == 0) {
            pos_ += 2;
            uint32_t c2;
            if (!hex4(c2)) return false;
            c1 = 0x10000 + ((c1 - 0xD800) << 10) + (c2 - 0xDC00);
          }
          utf8(c1, out);
          break;
        }
        default:
          out += e;
          break;
      }
    }
    return fail("unterminated string");
  }
  bool value(Json& out, int depth) {
    if (depth > 32) return fail("nested too deeply");
    space();
    if (pos_ >= s_.size()) return fail("unexpected end");
    char c = s_[pos_];
    if (c == '{' || c == '[') {
      const bool obj = c == '{';
      out.type = obj ? Json::Object : Json::Array;
      ++pos_;
      space();
      if (pos_ < s_.size() && s_[pos_] == (obj ? '}' : ']')) {
        ++pos_;
        return true;
      }
      while (true) {
        space();
        if (obj) {
          if (pos_ >= s_.size() || s_[pos_] != '"') return fail("expected a field name");
          std::string name;
          if (!string(name)) return false;
          space();
          if (pos_ >= s_.size() || s_[pos_] != ':') return fail("expected ':'");
          ++pos_;
          if (!value(out.fields[name], depth + 1)) return false;
        } else {
          out.items.emplace_back();
          if (!value(out.items.back(), depth + 1)) return false;
        }
        space();
        if (pos_ >= s_.size()) return fail("unexpected end");
        if (s_[pos_] == ',') {
          ++pos_;
          continue;
        }
        if (s_[pos_] == (obj ? '}' : ']')) {
          ++pos_;
          return true;
        }
        return fail("expected ',' or a closing bracket");
      }
    }
    if (c == '"') {
      out.type = Json::String;
      return string(out.str);
    }
    if (c == 't' || c == 'f') {
      out.type = Json::Bool;
      out.number = c == 't';
      return literal(c == 't' ? "true" : "false");
    }
    if (c == 'n') return literal("null");
    const char* begin = s_.c_str() + pos_;
    char* end = nullptr;
    out.number = std::strtod(begin, &end);
    if (end == begin) return fail("unexpected character");
    out.type = Json::Number;
    pos_ += (size_t)(end - begin);
    return true;
  }

  const std::string& s_;
  size_t pos_ = 0;
  std::string err_;
};

uint32_t firstCodepoint(const std::string& s) {
  if (s.empty()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  if (p[0] < 0x80) return p[0];
  int n = p[0] >= 0xF0 ? 3 : p[0] >= 0xE0 ? 2 : 1;
  uint32_t c = p[0] & (0x3F >> n);
  for (int i = 1; i <= n && i < (int)s.size(); ++i) c = c << 6 | (p[i] & 63);
  return c;
}

// The key code and character of a typed character's key (a US keyboard layout).
void charKey(uint32_t ch, InputEvent& e) {
  e.ascii = ch;
  if (ch >= 'a' && ch <= 'z')
    e.keyCode = (int)(ch - 'a' + 'A');
  else if ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == ' ')
    e.keyCode = (int)ch;
  else {
    static const struct {
      char ch;
      int code;
    } punct[] = {{';', 186}, {':', 186}, {'=', 187},  {'+', 187}, {',', 188},  {'<', 188},
                 {'-', 189}, {'_', 189}, {'.', 190},  {'>', 190}, {'/', 191},  {'?', 191},
                 {'`', 192}, {'~', 192}, {'[', 219},  {'{', 219}, {'\\', 220}, {'|', 220},
                 {']', 221}, {'}', 221}, {'\'', 222}, {'"', 222}, {'!', '1'},  {'@', '2'},
                 {'#', '3'}, {'$', '4'}, {'%', '5'},  {'^', '6'}, {'&', '7'},  {'*', '8'},
                 {'(', '9'}, {')', '0'}};
    for (const auto& p : punct)
      if ((uint32_t)(unsigned char)p.ch == ch) e.keyCode = p.code;
  }
}

bool namedKey(const std::string& name, InputEvent& e) {
  static const struct {
    const char* name;
    int code;
    uint32_t ascii;
  } keys[] = {
      {"Backspace", 8, 8},   {"Tab", 9, 9},          {"Enter", 13, 13},       {"LeftShift", 16, 0},
      {"RightShift", 16, 0}, {"LeftControl", 17, 0}, {"RightControl", 17, 0}, {"LeftAlt", 18, 0},
      {"RightAlt", 18, 0},   {"CapsLock", 20, 0},    {"Escape", 27, 27},      {"Space", 32, 32},
      {"PageUp", 33, 0},     {"PageDown", 34, 0},    {"End", 35, 0},          {"Home", 36, 0},
      {"ArrowLeft", 37, 0},  {"ArrowUp", 38, 0},     {"ArrowRight", 39, 0},   {"ArrowDown", 40, 0},
      {"Insert", 45, 0},     {"Delete", 46, 127}};
  for (const auto& k : keys)
    if (name == k.name) {
      e.keyCode = k.code;
      e.ascii = k.ascii;
      return true;
    }
  if (name.size() >= 2 && name[0] == 'F' && std::isdigit((unsigned char)name[1])) {
    int n = std::atoi(name.c_str() + 1);
    if (n >= 1 && n <= 24) {
      e.keyCode = 111 + n;
      return true;
    }
  }
  return false;
}

bool readKey(const Json* key, InputEvent& e) {
  if (!key) return false;
  if (key->type == Json::String) return namedKey(key->str, e);
  if (key->type != Json::Object) return false;
  if (const Json* c = key->field("Char"); c && c->type == Json::String) {
    charKey(firstCodepoint(c->str), e);
    return true;
  }
  if (const Json* n = key->field("Numpad"); n && n->type == Json::String) {
    uint32_t ch = firstCodepoint(n->str);
    if (ch >= '0' && ch <= '9') e.keyCode = (int)(96 + ch - '0');
    e.ascii = ch;
    return true;
  }
  return false;
}

// An event list: a JSON array of objects, each with a string "type". `each` reads one event
// (the item, its type, and "event N: " to begin its messages) and answers what is wrong with
// it, nothing when it is fine.
bool readEventList(
    const std::string& json, std::string* error,
    const std::function<std::string(const Json&, const std::string&, const std::string&)>& each) {
  auto failWith = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  Json doc;
  std::string err;
  JsonReader reader(json);
  if (!reader.document(doc, err)) return failWith(err);
  if (doc.type != Json::Array) return failWith("the event list is not an array");
  for (size_t i = 0; i < doc.items.size(); ++i) {
    const Json& item = doc.items[i];
    const std::string where = "event " + std::to_string(i + 1) + ": ";
    const Json* type = item.field("type");
    if (item.type != Json::Object || !type || type->type != Json::String)
      return failWith(where + "no type");
    if (std::string why = each(item, type->str, where); !why.empty()) return failWith(why);
  }
  return true;
}

}  // namespace

bool parseInputScript(const std::string& json, std::vector<InputEvent>& out, std::string* error) {
  double pointerX = 0, pointerY = 0;  // the wheel turns where the pointer last went
  return readEventList(
      json, error,
      [&](const Json& item, const std::string& t, const std::string& where) -> std::string {
        InputEvent e;
        if (t == "Wait") {
          e.kind = InputEvent::Wait;
        } else if (t == "MouseMove" || t == "MouseDown" || t == "MouseUp") {
          e.kind = t == "MouseMove"   ? InputEvent::MouseMove
                   : t == "MouseDown" ? InputEvent::MouseDown
                                      : InputEvent::MouseUp;
          const Json* pos = item.field("pos");
          if (!pos || pos->type != Json::Array || pos->items.size() != 2 ||
              pos->items[0].type != Json::Number || pos->items[1].type != Json::Number)
            return where + "no position";
          pointerX = e.x = pos->items[0].number;
          pointerY = e.y = pos->items[1].number;
          if (const Json* b = item.field("btn"); b && b->type == Json::String)
            e.leftButton = b->str == "Left";
        } else if (t == "KeyDown" || t == "KeyUp") {
          e.kind = t == "KeyDown" ? InputEvent::KeyDown : InputEvent::KeyUp;
          if (!readKey(item.field("key"), e)) return where + "unknown key";
        } else if (t == "TextInput") {
          e.kind = InputEvent::TextInput;
          const Json* c = item.field("codepoint");
          if (!c || c->type != Json::String) return where + "no codepoint";
          if (c->str.empty()) e.kind = InputEvent::Other;  // a key that typed nothing
          e.codepoint = firstCodepoint(c->str);
        } else if (t == "TextControl") {
          e.kind = InputEvent::TextControl;
          const Json* c = item.field("code");
          if (!c || c->type != Json::String) return where + "no code";
          e.text = c->str;
        } else if (t == "SetClipboardText") {
          e.kind = InputEvent::Clipboard;
          const Json* c = item.field("text");
          if (!c || c->type != Json::String) return where + "no text";
          e.text = c->str;
        } else if (t == "FocusLost") {
          e.kind = InputEvent::FocusLost;
        } else if (t == "MouseWheel") {
          // The player counts the wheel in lines; a scroll given in pixels means nothing to it.
          const Json* lines = item.field("lines");
          if (lines && lines->type == Json::Number) {
            if (!std::isfinite(lines->number)) return where + "lines out of range";
            // Scripts see whole notches.
            e.kind = InputEvent::MouseWheel;
            e.wheelLines = (int)std::clamp(std::trunc(lines->number), -1e6, 1e6);
            e.x = pointerX;
            e.y = pointerY;
          } else if (!item.field("pixels")) {
            return where + "no lines";
          }
        } else if (t == "FocusGained") {
          e.kind = InputEvent::Other;
        } else {
          return where + "unknown type \"" + t + "\"";
        }
        out.push_back(std::move(e));
        return {};
      });
}

void playInputBatch(flash::Player& player, const std::vector<InputEvent>& events, size_t& next) {
  while (next < events.size()) {
    const InputEvent& e = events[next++];
    const flash::PointF at{(float)(e.x * 20), (float)(e.y * 20)};
    switch (e.kind) {
      case InputEvent::Wait:
        return;
      case InputEvent::MouseMove:
        player.MouseMove(at);
        break;
      case InputEvent::MouseDown:
        // Scripts see only the primary button; the others just move the pointer.
        if (e.leftButton)
          player.MouseDown(at);
        else
          player.MouseMove(at);
        break;
      case InputEvent::MouseUp:
        if (e.leftButton)
          player.MouseUp(at);
        else
          player.MouseMove(at);
        break;
      case InputEvent::KeyDown:
        player.KeyDown(e.keyCode, e.ascii);
        break;
      case InputEvent::KeyUp:
        player.KeyUp(e.keyCode, e.ascii);
        break;
      case InputEvent::TextInput:
        player.CharInput(e.codepoint);
        break;
      case InputEvent::FocusLost:
        player.FocusLost();
        break;
      case InputEvent::MouseWheel:
        player.MouseWheel(at, e.wheelLines);
        break;
      case InputEvent::TextControl:
      case InputEvent::Clipboard:
      case InputEvent::Other:
        break;
    }
  }
}

bool parseSocketScript(const std::string& json, std::vector<SocketEvent>& out, std::string* error) {
  return readEventList(
      json, error,
      [&](const Json& item, const std::string& t, const std::string& where) -> std::string {
        SocketEvent e;
        const char* bytesField = nullptr;
        if (t == "Receive") {
          e.kind = SocketEvent::Receive;
          bytesField = "expected";
        } else if (t == "Send") {
          e.kind = SocketEvent::Send;
          bytesField = "payload";
        } else if (t == "Disconnect") {
          e.kind = SocketEvent::Disconnect;
        } else if (t == "WaitForDisconnect") {
          e.kind = SocketEvent::WaitForDisconnect;
        } else {
          return where + "unknown type \"" + t + "\"";
        }
        if (bytesField) {
          const Json* b = item.field(bytesField);
          if (!b || b->type != Json::Array) return where + "no " + bytesField;
          for (const Json& v : b->items) {
            if (v.type != Json::Number || v.number < 0 || v.number > 255 ||
                v.number != (int)v.number)
              return where + "a byte out of range";
            e.bytes.push_back((uint8_t)v.number);
          }
        }
        out.push_back(std::move(e));
        return {};
      });
}

}  // namespace fidelity
