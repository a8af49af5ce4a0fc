// Text as scripts see it: fields bound to variables, TextFormat's converted properties,
// getTextExtent, and TextField.StyleSheet's CSS parsing and styles.
#include <gtest/gtest.h>

#include "CaseTable.h"

using namespace avm1test;

namespace {

// obj.method(args...), its result dropped (or traced).
Asm call(const std::string& obj, const std::string& method, std::initializer_list<PV> args,
         bool trace = false) {
  Asm a;
  std::vector<PV> rev(args);
  // Arguments are pushed last-first, so the first argument sits nearest the call, followed by the
  // count, the object and the method name.
  for (auto it = rev.rbegin(); it != rev.rend(); ++it) a.push({*it});
  a.push({(int)rev.size()}).getVar(obj).push({method}).op(0x52);
  // With trace set, the result is printed; otherwise it is dropped so the stack stays balanced.
  if (trace)
    a.trace();
  else
    a.op(0x17);
  return a;
}
Asm setMember(const std::string& obj, const std::string& name, PV value) {
  Asm a;
  a.getVar(obj).push({name, value}).op(0x4F);
  return a;
}
Asm traceMember(const std::string& obj, const std::string& name) {
  Asm a;
  a.getVar(obj).push({name}).op(0x4E).trace();
  return a;
}
// name = new Ctor(args...)
Asm makeNew(const std::string& name, const std::string& ctor, std::initializer_list<PV> args) {
  Asm a;
  // The variable name goes in first so that it sits under the new object when the assignment runs.
  a.push({name});
  std::vector<PV> rev(args);
  for (auto it = rev.rbegin(); it != rev.rend(); ++it) a.push({*it});
  a.push({(int)rev.size(), ctor}).op(0x40).op(0x1D);
  return a;
}

TEST(TextScript, FieldsFollowTheirVariables) {
  Asm clip;  // a timeline variable: the field shows it, and text set goes back to it
  // createTextField("t", 1, 0, 0, 100, 20): the name, the depth, then the x, y, width and height.
  clip.append(call("_root", "createTextField", {"t", 1, 0, 0, 100, 20}));
  clip.push({"v", "one"}).op(0x1D);
  clip.append(setMember("t", "variable", "v")).append(traceMember("t", "text"));
  // A later write to v shows up in the field ("two"); the object case below does not follow a
  // later write in the same way.
  clip.push({"v", "two"}).op(0x1D);
  clip.append(traceMember("t", "text"));
  clip.append(setMember("t", "text", "three")).traceVar("v");

  Asm object;  // an object's variable is read when bound, written when text is set
  object.append(call("_root", "createTextField", {"t", 1, 0, 0, 100, 20}));
  object.append(makeNew("o", "Object", {}));
  object.append(setMember("o", "x", 4)).append(setMember("t", "variable", "o.x"));
  object.append(traceMember("t", "text"));
  // The field still reads 4 after o.x becomes 5, because a dotted variable is read only when
  // bound. Setting the text does write "six" back to o.x.
  object.append(setMember("o", "x", 5)).append(traceMember("t", "text"));
  object.append(setMember("t", "text", "six")).append(traceMember("o", "x"));

  Asm gives;  // a variable that does not exist takes the field's text; an empty field gives none
  gives.append(call("_root", "createTextField", {"t", 1, 0, 0, 100, 20}));
  // The traced "undefined" shows that binding an empty field to a missing variable creates
  // nothing.
  gives.append(setMember("t", "variable", "a")).getVar("a").op(0x44).trace();
  gives.append(setMember("t", "text", "hi")).append(setMember("t", "variable", "b")).traceVar("b");

  Asm nowhere;  // a path to nothing binds nothing
  nowhere.append(call("_root", "createTextField", {"t", 1, 0, 0, 100, 20}));
  nowhere.append(setMember("t", "text", "kept")).append(setMember("t", "variable", "n.x"));
  nowhere.append(traceMember("t", "text"));

  check({{"timeline variable", clip, {"one", "two", "three"}, 7},
         {"object variable", object, {"4", "4", "six"}, 7},
         {"field gives its text", gives, {"undefined", "hi"}, 7},
         {"path to nothing", nowhere, {"kept"}, 7}});
}

TEST(TextScript, TextFormatConvertsWhatIsStored) {
  struct Row {
    const char* prop;
    PV value;
    const char* want;
  };
  // Worked conversions: size truncates 12.7 to 12, and a non-numeric size reads 0; color -1 reads
  // back as the unsigned 4294967295; leftMargin clamps -5 to 0; bold 1 becomes true; font 5
  // becomes the string "5"; an unknown align reads null, and an unknown display reads "block".
  const Row rows[] = {
      {"size", 12.7, "12"},        {"size", "x", "0"},          {"size", -3, "-3"},
      {"color", -1, "4294967295"}, {"leftMargin", -5, "0"},     {"indent", 2.9, "2"},
      {"bold", 1, "true"},         {"font", 5, "5"},            {"align", "CENTER", "center"},
      {"align", "middle", "null"}, {"display", "inline", "inline"},
      {"display", "other", "block"},
  };
  std::vector<Case> cases;
  for (const Row& r : rows) {
    Asm a = makeNew("f", "TextFormat", {});
    a.append(setMember("f", r.prop, r.value)).append(traceMember("f", r.prop));
    cases.push_back({r.prop, a, {r.want}, 7});
  }
  // The constructor keeps negative distances; null and undefined unset a property.
  Asm ctor = makeNew("f", "TextFormat", {"Arial", 10, 255, true, false, false, "u", "t", "right", -4});
  ctor.append(traceMember("f", "font")).append(traceMember("f", "leftMargin"));
  // After the null writes, size reads null while align still reads "right", as the expected lines
  // show.
  ctor.append(setMember("f", "size", Null{})).append(traceMember("f", "size"));
  ctor.append(setMember("f", "align", Null{})).append(traceMember("f", "align"));
  cases.push_back({"constructor", ctor, {"Arial", "-4", "null", "right"}, 7});
  // Properties live on the prototype once a format was made.
  Asm proto;
  // Before any TextFormat exists, the prototype's size reads undefined; after one is made, f does
  // not own size.
  proto.getVar("TextFormat").push({"prototype"}).op(0x4E).push({"size"}).op(0x4E).op(0x44).trace();
  proto.append(makeNew("f", "TextFormat", {}));
  proto.push({"size", 1}).getVar("f").push({"hasOwnProperty"}).op(0x52).trace();
  cases.push_back({"properties on the prototype", proto, {"undefined", "false"}, 7});
  check(cases);
}

TEST(TextScript, EmptyTextHasNoExtent) {
  Asm a = makeNew("f", "TextFormat", {});
  // e = f.getTextExtent(""), with one argument; at version 8 both width and height are 0.
  a.push({"e", "", 1}).getVar("f").push({"getTextExtent"}).op(0x52).op(0x1D);
  a.append(traceMember("e", "width")).append(traceMember("e", "height"));
  check({{"empty string", a, {"0", "0"}, 8}});
}

TEST(TextScript, StyleSheetParsesAllOrNothing) {
  struct Row {
    const char* name;
    const char* css;
    std::vector<std::string> want;  // parse's result, then a's style properties x and fontSize
    int version = 7;
  };
  // A declaration without a closing ";" keeps its trailing space ("1 "). An empty selector in a
  // list is skipped. "font-size" is stored as fontSize. Any failure keeps no styles at all, and a
  // blank block fails before SWF 8 but parses in 8.
  const std::vector<Row> rows = {
      {"declarations", "a { x: 1; font-size: 2; }", {"true", "1", "2"}},
      {"value keeps trailing spaces", "a { x: 1 }", {"true", "1 ", "undefined"}},
      {"selector list", ", b ,a {x:3;}", {"true", "3", "undefined"}},
      {"missing close after ;", "a { x: 4;", {"true", "4", "undefined"}},
      {"missing value end", "a { x: 4", {"false", "undefined", "undefined"}},
      {"empty declaration", "a { x: 1;; }", {"false", "undefined", "undefined"}},
      {"space in a selector", "a b { x: 1; }", {"false", "undefined", "undefined"}},
      {"blank block before SWF 8", "a { }", {"false", "undefined", "undefined"}},
      {"blank block in SWF 8", "a { }", {"true", "undefined", "undefined"}, 8},
  };
  std::vector<Case> cases;
  for (const Row& r : rows) {
    Asm a;
    // s = new TextField.StyleSheet(), built by a method call on the TextField object.
    a.push({"s", 0}).getVar("TextField").push({"StyleSheet"}).op(0x53).op(0x1D);
    a.append(call("s", "parseCSS", {r.css}, true));
    // st = s.getStyle("a"); its x and fontSize are traced after parseCSS's result.
    a.push({"st", "a", 1}).getVar("s").push({"getStyle"}).op(0x52).op(0x1D);
    a.append(traceMember("st", "x")).append(traceMember("st", "fontSize"));
    cases.push_back({r.name, a, r.want, r.version});
  }
  // setStyle copies; getStyle of an unknown name is null; parseColor takes #RRGGBB only.
  Asm styles;
  styles.push({"s", 0}).getVar("TextField").push({"StyleSheet"}).op(0x53).op(0x1D);
  styles.append(makeNew("o", "Object", {})).append(setMember("o", "color", "#FF0000"));
  styles.getVar("o").push({"h", 2}).getVar("s").push({"setStyle"}).op(0x52).op(0x17);
  // Changing o after setStyle does not reach the stored style, which still reads "#FF0000".
  styles.append(setMember("o", "color", "changed"));
  styles.push({"st", "h", 1}).getVar("s").push({"getStyle"}).op(0x52).op(0x1D);
  styles.append(traceMember("st", "color"));
  styles.append(call("s", "getStyle", {"none"}, true));
  // "#00ff00" is 0x00FF00, which is 65280; the three-digit "#FFF" gives null.
  styles.append(call("s", "parseColor", {"#00ff00"}, true));
  styles.append(call("s", "parseColor", {"#FFF"}, true));
  cases.push_back({"styles", styles, {"#FF0000", "null", "65280", "null"}, 7});
  Asm old;
  old.getVar("TextField").push({"StyleSheet"}).op(0x4E).op(0x44).trace();
  cases.push_back({"not before SWF 7", old, {"undefined"}, 6});
  check(cases);
}

TEST(TextScript, FocusedFieldSelectsItsText) {
  Asm a;
  a.append(call("_root", "createTextField", {"t", 1, 0, 0, 100, 20}));
  a.append(setMember("t", "text", "hello"));
  auto indices = [&] {
    // Each round traces begin, end and caret, so the expected lines come in threes.
    for (const char* m : {"getBeginIndex", "getEndIndex", "getCaretIndex"}) a.append(call("Selection", m, {}, true));
  };
  indices();  // nothing focused
  // Focusing the field selects all of "hello": begin 0, end 5, caret 5.
  a.push({"_level0.t", 1}).getVar("Selection").push({"setFocus"}).op(0x52).op(0x17);
  indices();
  // The call is setSelection(4, 1). The reversed range comes back as begin 1 and end 4, with the
  // caret at 4.
  a.append(call("Selection", "setSelection", {4, 1}));
  indices();
  // setSelection(2, 99): the end is clamped to the text length of 5.
  a.append(call("Selection", "setSelection", {2, 99}));
  indices();
  check({{"selection", a, {"-1", "-1", "-1", "0", "5", "5", "1", "4", "4", "2", "5", "5"}, 7}});
}


// The field's properties sit on TextField.prototype as accessors that answer only for
// fields: the prototype itself reads undefined and keeps nothing written to it, except
// the SWF 8 rendering settings, which older movies do not see and may overwrite.
TEST(TextScript, PrototypePropertiesAnswerOnlyForFields) {
  auto protoSetGet = [](const char* name) {
    Asm a;
    // "test" is written onto the prototype's member and then read back; for an accessor the write
    // is not kept, so the read is undefined.
    a.getVar("TextField").push({"prototype"}).op(0x4E).push({name, "test"}).op(0x4F);
    a.getVar("TextField").push({"prototype"}).op(0x4E).push({name}).op(0x4E).trace();
    return a;
  };
  std::vector<Case> cases;
  cases.push_back({"text, SWF 8", protoSetGet("text"), {"undefined"}, 8});
  cases.push_back({"text, SWF 6", protoSetGet("text"), {"undefined"}, 6});
  cases.push_back({"filters, SWF 8", protoSetGet("filters"), {"undefined"}, 8});
  // At version 7 filters is a plain slot, so the prototype keeps the "test" written to it.
  cases.push_back({"filters, SWF 7", protoSetGet("filters"), {"test"}, 7});
  Asm own;
  own.push({"text", 1}).getVar("TextField").push({"prototype"}).op(0x4E);
  own.push({"hasOwnProperty"}).op(0x52).trace();
  cases.push_back({"listed on the prototype", own, {"true"}, 8});
  // getTextExtent's answer is a bare record.
  Asm extent = makeNew("f", "TextFormat", {});
  extent.push({"e", "abc", 1}).getVar("f").push({"getTextExtent"}).op(0x52).op(0x1D);
  // The record returned by getTextExtent has no __proto__, so it reads undefined.
  extent.append(traceMember("e", "__proto__"));
  cases.push_back({"extent inherits nothing", extent, {"undefined"}, 8});
  check(cases);
}

}  // namespace
