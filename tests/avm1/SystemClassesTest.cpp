// The player's system and media classes as scripts see them: the Stage's settings are
// normalised and announce full screen to listeners; System reports a fixed machine; the
// ExternalInterface helpers convert values without a container (and stop on values that
// contain themselves); devices and connections that cannot exist here answer as refused.
#include <gtest/gtest.h>

#include "CaseTable.h"

using namespace avm1test;

namespace {

// Pushes `var` then walks `.member` for each name: leaves the value on the stack.
Asm path(const std::string& var, std::initializer_list<const char*> members) {
  Asm a;
  a.getVar(var);
  // Each name is pushed and then read as a member of the value below it, so an empty list leaves
  // only the variable itself; setPath relies on that to write straight onto Stage.
  for (const char* m : members) a.push({m}).op(0x4E);
  return a;
}
Asm tracePath(const std::string& var, std::initializer_list<const char*> members) {
  Asm a = path(var, members);
  a.trace();
  return a;
}
// target.member = value
Asm setPath(const std::string& var, std::initializer_list<const char*> members, const char* member, PV value) {
  // The stack holds the target, the member name and the value, in that order, and the write
  // consumes all three, so nothing is left behind.
  Asm a = path(var, members);
  a.push({member, value}).op(0x4F);
  return a;
}
// trace(flash.external.ExternalInterface[fn](value))
Asm traceHelper(const char* fn, PV value) {
  Asm a;
  // The argument goes in before its count of 1, then the ExternalInterface object and the function
  // name, which matches a method call's order: arguments reversed, count, object, name. The call's
  // result is what gets traced.
  a.push({value, 1});
  a.append(path("flash", {"external", "ExternalInterface"})).push({fn}).op(0x52).trace();
  return a;
}

TEST(SystemClasses, StageSettingsAreNormalised) {
  struct Row {
    const char* member;
    const char* given;
    const char* read;
  };
  // align keeps only the letters L, T, R and B, ignoring case and order, and writes them back in
  // that order: "RL" reads "LR", "tlrb" reads "LTRB", "xyz" reads empty. scaleMode matches
  // case-insensitively to one spelling, and an unknown mode falls back to "showAll".
  const Row rows[] = {
      {"align", "RL", "LR"},        {"align", "tlrb", "LTRB"},       {"align", "xyz", ""},
      {"align", "BT", "TB"},        {"scaleMode", "NOBORDER", "noBorder"}, {"scaleMode", "exactfit", "exactFit"},
      {"scaleMode", "noscale", "noScale"}, {"scaleMode", "bogus", "showAll"},
  };
  std::vector<Case> cases;
  // Every row builds its own case, so a value set in one row never carries into the next; the case
  // takes the member's name, so several cases share a name.
  for (const Row& r : rows) {
    Asm a = setPath("Stage", {}, r.member, r.given);
    a.append(tracePath("Stage", {r.member}));
    cases.push_back({r.member, a, {r.read}});
  }
  check(cases);
}

TEST(SystemClasses, FullScreenIsAnnouncedAndResizesAnUnscaledStage) {
  // A listener traces its events; full screen resizes the stage only without scaling.
  Asm listen;
  // l = {}: an empty listener object, which the handlers below are attached to.
  listen.push({"l", 0}).op(0x43).op(0x1D);
  Asm onFs;
  // The handler traces "fs " joined with its argument, so onFullScreen(true) shows as "fs true".
  onFs.push({"fs "}).getVar("on").op(0x47).trace();
  listen.getVar("l").push({"onFullScreen"}).function("", {"on"}, onFs).op(0x4F);
  Asm onResize;
  onResize.traceValue("resize");
  listen.getVar("l").push({"onResize"}).function("", {}, onResize).op(0x4F);
  // Stage.addListener(l) takes one argument; its result is dropped.
  listen.push({"l"}).op(0x1C).push({1}).getVar("Stage").push({"addListener"}).op(0x52).op(0x17);

  // "FULLSCREEN" is normalised to "fullScreen" and announced, but the stage keeps its 550 width
  // because the default scale mode scales instead of resizing. Setting the same state again fires
  // no second event.
  Asm scaled = listen;
  scaled.append(setPath("Stage", {}, "displayState", "FULLSCREEN"));
  scaled.append(tracePath("Stage", {"displayState"})).append(tracePath("Stage", {"width"}));
  scaled.append(setPath("Stage", {}, "displayState", "fullScreen"));  // no change, no event

  // In noScale mode the stage takes the full-screen width of 1024, and the expected lines put
  // onResize before onFullScreen on the way in and on the way back out.
  Asm unscaled = listen;
  unscaled.append(setPath("Stage", {}, "scaleMode", "noScale"));
  unscaled.append(setPath("Stage", {}, "displayState", "fullScreen"));
  unscaled.append(tracePath("Stage", {"width"}));
  unscaled.append(setPath("Stage", {}, "displayState", "normal"));
  unscaled.append(tracePath("Stage", {"displayState"}));

  check({{"scaled", scaled, {"fs true", "fullScreen", "550"}},
         {"unscaled", unscaled, {"resize", "fs true", "1024", "resize", "fs false", "normal"}}});
}

TEST(SystemClasses, SystemReportsTheMachine) {
  // o = {}; o.Query = System.capabilities.Query; o.Query(); trace(o.screenResolutionX)
  Asm query;
  query.push({"o", 0}).op(0x43).op(0x1D);
  // Copying the Query function onto o means calling it as o.Query() runs it with o as its object,
  // and that object is the one it fills.
  query.getVar("o").push({"Query"}).append(path("System", {"capabilities", "Query"})).op(0x4F);
  // The call has zero arguments and returns undefined (the first expected line); its effect shows
  // in o.screenResolutionX reading 1024 and o.hasMP3 reading true.
  query.push({0}).getVar("o").push({"Query"}).op(0x52).trace();
  query.append(tracePath("o", {"screenResolutionX"})).append(tracePath("o", {"hasMP3"}));

  // The last case runs at SWF version 6 and reads exactSettings as false, where the case without a
  // version reads true.
  check({{"capabilities", tracePath("System", {"capabilities", "playerType"}), {"StandAlone"}},
         {"query fills the object", query, {"undefined", "1024", "true"}},
         {"no network flag", tracePath("System", {"security", "sandboxType"}), {"localWithFile"}},
         {"exact settings from SWF 7", tracePath("System", {"exactSettings"}), {"true"}},
         {"loose settings before", tracePath("System", {"exactSettings"}), {"false"}, 6}});
}

TEST(SystemClasses, ExternalInterfaceTextHelpers) {
  struct Row {
    const char* fn;
    PV in;
    const char* out;
  };
  // _unescapeXML decodes one level only: "&amp;gt;" becomes "&gt;", and the unknown "&Lt;" stays
  // as written. _jsQuoteString escapes the double quotes but leaves the trailing backslash alone.
  // _toXML wraps a number or string in a tag named for its type and escapes the text.
  const Row rows[] = {
      {"_escapeXML", "a<b>&\"'", "a&lt;b&gt;&amp;&quot;&apos;"},
      {"_escapeXML", "", "null"},
      {"_unescapeXML", "&amp;gt;&lt;&Lt;", "&gt;<&Lt;"},
      {"_jsQuoteString", "say \"hi\"\\", "say \\\"hi\\\"\\"},
      {"_toXML", 4, "<number>4</number>"},
      {"_toXML", "x&y", "<string>x&amp;y</string>"},
      {"_toXML", "", "<string>null</string>"},
      {"_toXML", Null{}, "<null/>"},
      {"_toXML", true, "<true/>"},
  };
  std::vector<Case> cases;
  for (const Row& r : rows) cases.push_back({r.fn, traceHelper(r.fn, r.in), {r.out}});

  // a = [1, {}]: a list, then an object; a list that holds itself ends without hanging.
  Asm nested;
  // An empty object and then 1 are pushed, and the two-element list takes 1 as index 0 and the
  // object as index 1, as the expected XML shows.
  nested.push({"a", 0}).op(0x43).push({1, 2}).op(0x42).op(0x1D);
  nested.push({"a"}).op(0x1C).push({1}).append(path("flash", {"external", "ExternalInterface"}));
  nested.push({"_toXML"}).op(0x52).trace();
  cases.push_back({"nested", nested,
                   {"<array><property id=\"0\"><number>1</number></property><property id=\"1\"><object></object>"
                    "</property></array>"}});

  Asm cyclic;
  // a = [] with no elements; the next line stores a as its own element "0".
  cyclic.push({"a", 0}).op(0x42).op(0x1D);
  cyclic.getVar("a").push({"0"}).getVar("a").op(0x4F);
  cyclic.getVar("a").push({1}).append(path("flash", {"external", "ExternalInterface"}));
  // The result goes into s rather than being traced, so the case only checks that the conversion
  // returns and that "done" is reached.
  cyclic.push({"_toXML"}).op(0x52).push({"s"}).op(0x4D).op(0x1D);
  cyclic.traceValue("done");
  cases.push_back({"self-containing list", cyclic, {"done"}});

  // At version 7 the flash.external path ends in undefined.
  cases.push_back({"not before SWF 8", tracePath("flash", {"external", "ExternalInterface"}), {"undefined"}, 7});
  check(cases);
}

TEST(SystemClasses, ExternalInterfaceReadsNodes) {
  // {nodeName: "number", firstChild: " -2.5"} and an object node with one property.
  Asm number;
  // Here firstChild is a plain string rather than a node; its leading space does not stop it from
  // reading as the number -2.5.
  number.push({"n", "nodeName", "number", "firstChild", " -2.5", 2}).op(0x43).op(0x1D);
  number.push({"n"}).op(0x1C).push({1}).append(path("flash", {"external", "ExternalInterface"}));
  number.push({"_toAS"}).op(0x52).trace();

  Asm object;
  // kid = {attributes: {id: "k"}, firstChild: {nodeName: "true"}}
  object.push({"kid", "attributes", "id", "k", 1}).op(0x43).push({"firstChild", "nodeName", "true", 1}).op(0x43);
  object.push({2}).op(0x43).op(0x1D);
  // n's childNodes is a one-element list holding kid; the attribute id names the property of the
  // result, and the child's nodeName "true" supplies its value.
  object.push({"n", "nodeName", "object", "childNodes"}).getVar("kid").push({1}).op(0x42).push({2}).op(0x43).op(0x1D);
  object.push({"r"}).getVar("n").push({1}).append(path("flash", {"external", "ExternalInterface"}));
  object.push({"_toAS"}).op(0x52).op(0x1D);
  object.append(tracePath("r", {"k"}));

  Asm unknown;
  // Node names match case-sensitively, so "TRUE" is unknown and the conversion gives undefined.
  unknown.push({"n", "nodeName", "TRUE", 1}).op(0x43).op(0x1D);
  unknown.push({"n"}).op(0x1C).push({1}).append(path("flash", {"external", "ExternalInterface"}));
  unknown.push({"_toAS"}).op(0x52).trace();

  check({{"number", number, {"-2.5"}}, {"object", object, {"true"}}, {"unknown name", unknown, {"undefined"}}});
}

TEST(SystemClasses, RefusedDevicesAndConnections) {
  // PrintJob: no printer; its page sizes reach the prototype with the first job.
  Asm print;
  // Before any job exists, the prototype does not own "orientation", so the first trace is false;
  // after new PrintJob() the same check reads true.
  print.push({"orientation", 1}).append(path("PrintJob", {"prototype"})).push({"hasOwnProperty"}).op(0x52).trace();
  print.push({"j", 0, "PrintJob"}).op(0x40).op(0x1D);
  // start() with no arguments answers false, and pageWidth then reads 0.
  print.push({0}).getVar("j").push({"start"}).op(0x52).trace();
  print.append(tracePath("j", {"pageWidth"}));
  print.push({"orientation", 1}).append(path("PrintJob", {"prototype"})).push({"hasOwnProperty"}).op(0x52).trace();

  // NetConnection: only the null connection succeeds, and says so.
  Asm net;
  net.push({"c", 0, "NetConnection"}).op(0x40).op(0x1D);
  Asm status;
  status.getVar("info").push({"code"}).op(0x4E).trace();
  net.getVar("c").push({"onStatus"}).function("", {"info"}, status).op(0x4F);
  net.append(tracePath("c", {"isConnected"}));
  // connect(null) sends onStatus with Connect.Success before the call returns true, so the event's
  // trace comes first. The URL connect below reports Connect.Failed and returns false, and
  // isConnected ends false.
  net.push({Null{}, 1}).getVar("c").push({"connect"}).op(0x52).trace();
  net.push({"rtmp://example.invalid/app", 1}).getVar("c").push({"connect"}).op(0x52).trace();
  net.append(tracePath("c", {"isConnected"}));

  // FileReference: a browse ends as a cancelled dialog.
  Asm file;
  // f = new flash.net.FileReference(), built with no arguments.
  file.push({"f", 0}).append(path("flash", {"net"})).push({"FileReference"}).op(0x53).op(0x1D);
  file.push({"l", 0}).op(0x43).op(0x1D);
  Asm cancelled;
  cancelled.traceValue("cancelled");
  file.getVar("l").push({"onCancel"}).function("", {}, cancelled).op(0x4F);
  file.push({"l"}).op(0x1C).push({1}).getVar("f").push({"addListener"}).op(0x52).op(0x17);
  // browse's result is dropped; onCancel traces "cancelled" before the name is read, and the name
  // stays undefined.
  file.push({0}).getVar("f").push({"browse"}).op(0x52).op(0x17);
  file.append(tracePath("f", {"name"}));

  check({{"print job", print, {"false", "false", "0", "true"}},
         {"net connection", net,
          {"false", "NetConnection.Connect.Success", "true", "NetConnection.Connect.Failed", "false", "false"}},
         {"file reference", file, {"cancelled", "undefined"}}});
}

TEST(SystemClasses, ClipTransformsCombineWithTheirParents) {
  // a = createEmptyMovieClip("a", 1); a.b = a.createEmptyMovieClip("b", 1)
  Asm a;
  // _root.createEmptyMovieClip("a", 1): depth then name are pushed, followed by the count of 2.
  a.push({1, "a", 2}).getVar("_root").push({"createEmptyMovieClip"}).op(0x52).op(0x17);
  a.push({1, "b", 2}).append(path("_root", {"a"})).push({"createEmptyMovieClip"}).op(0x52).op(0x17);
  // Each call evaluates clip.transform, pushes "colorTransform", builds a new
  // flash.geom.ColorTransform from the eight reversed arguments and writes it back. Reversed,
  // {700,0,0,4,3.5,1,1,0.5} gives multipliers 0.5,1,1,3.5 and offsets 4,0,0,700.
  auto setColor = [&](std::initializer_list<const char*> clip, std::initializer_list<PV> reversedArgs) {
    a.append(path("_root", clip)).push({"transform"}).op(0x4E).push({"colorTransform"});
    a.push(reversedArgs).push({8}).getVar("flash").push({"geom"}).op(0x4E).push({"ColorTransform"}).op(0x53);
    a.op(0x4F);
  };
  // a: red x0.5 +4, alpha x3.5 +700; b: red x0.75 +34, alpha x0.09765625 +230
  setColor({"a"}, {700, 0, 0, 4, 3.5, 1, 1, 0.5});
  setColor({"a", "b"}, {230, 0, 0, 34, 0.09765625, 1, 1, 0.75});
  // The child is applied first and the parent last. Red multiplier: 0.5*0.75 = 0.375. Red offset:
  // 34*0.5+4 = 21. Alpha offset: 230*3.5+700 = 1505. The alpha multiplier goes through 8.8 fixed
  // point: 896*25/256 = 87.5 truncates to 87, and 87/256 = 0.33984375.
  for (const char* m : {"redMultiplier", "redOffset", "alphaMultiplier", "alphaOffset"})
    a.append(path("_root", {"a", "b", "transform", "concatenatedColorTransform"})).push({m}).op(0x4E).trace();
  // A write copies another clip's colour.
  a.append(path("_root", {"a", "b"})).push({"transform"}).append(path("_root", {"a", "transform"})).op(0x4F);
  // After a's transform is written onto b, b's own red offset reads 4, which is a's value.
  a.append(tracePath("_root", {"a", "b", "transform", "colorTransform", "redOffset"}));
  check({{"fixed point, parent last", a, {"0.375", "21", "0.33984375", "1505", "4"}},
         {"no transform before SWF 8", tracePath("_root", {"transform"}), {"undefined"}, 7}});
}

TEST(SystemClasses, LoadedSoundsKeepTheirOwnSettings) {
  // The list is pushed as given, so it must hold the arguments last-first followed by their count:
  // {true, "x.mp3", 2} means loadSound("x.mp3", true). The result stays on the stack for the
  // caller to pop or trace.
  auto call = [](Asm& a, const char* var, const char* method, std::initializer_list<PV> reversedArgsAndCount) {
    a.push(reversedArgsAndCount).getVar(var).push({method}).op(0x52);
  };
  // s = new Sound(); s.loadSound("x.mp3", true); s.setVolume(25); then a fresh movie sound
  // is untouched, and a second load starts again at 100.
  Asm own;
  // A Sound built without a target: volume 25 stays on the loaded sound, a fresh m still reads
  // 100, and loading again resets s to 100.
  own.push({"s", 0, "Sound"}).op(0x40).op(0x1D);
  call(own, "s", "loadSound", {true, "x.mp3", 2});
  own.op(0x17);
  call(own, "s", "setVolume", {25, 1});
  own.op(0x17);
  call(own, "s", "getVolume", {0});
  own.trace();
  own.push({"m", 0, "Sound"}).op(0x40).op(0x1D);
  call(own, "m", "getVolume", {0});
  own.trace();
  call(own, "s", "loadSound", {true, "x.mp3", 2});
  own.op(0x17);
  call(own, "s", "getVolume", {0});
  own.trace();

  // A target naming no clip loads nothing and keeps no settings.
  Asm missing;
  // new Sound("nowhere"): the target string comes before the count of 1.
  missing.push({"s", "nowhere", 1, "Sound"}).op(0x40).op(0x1D);
  call(missing, "s", "loadSound", {true, "x.mp3", 2});
  missing.op(0x17);
  call(missing, "s", "getVolume", {0});
  missing.trace();
  check({{"own settings", own, {"25", "100", "100"}}, {"unknown target", missing, {"undefined"}}});
}

}  // namespace
