// Built-in classes whose rules the reference traces do not reach: filter settings are
// converted and clamped when stored and copied by clone; Sound settings belong to the
// target clip; the classes made of native state give plain objects to older movies.
#include <gtest/gtest.h>

#include "CaseTable.h"

using namespace avm1test;

namespace {

// new flash.<package>.<cls>(args...) stored in variable `name`.
Asm makeNew(const std::string& name, const std::string& package, const std::string& cls,
            std::initializer_list<PV> reversedArgsAndCount) {
  Asm a;
  a.push({name}).push(reversedArgsAndCount).getVar("flash").push({package}).op(0x4E).push({cls}).op(0x53).op(0x1D);
  return a;
}
Asm traceMember(const std::string& var, const std::string& member) {
  Asm a;
  a.getVar(var).push({member}).op(0x4E).trace();
  return a;
}

TEST(ScriptClasses, FilterSettingsAreClampedAndClonesAreIndependent) {
  Asm blur = makeNew("f", "filters", "BlurFilter", {20, -5, 300, 3});
  blur.append(traceMember("f", "blurX")).append(traceMember("f", "blurY")).append(traceMember("f", "quality"));
  // g = f.clone(); g.blurX = 2
  blur.push({"g", 0}).getVar("f").push({"clone"}).op(0x52).op(0x1D);
  blur.getVar("g").push({"blurX", 2}).op(0x4F);
  blur.append(traceMember("f", "blurX")).append(traceMember("g", "blurX"));

  Asm glow = makeNew("f", "filters", "GlowFilter", {0});
  glow.append(traceMember("f", "color")).append(traceMember("f", "strength"));
  glow.getVar("f").push({"color", -1}).op(0x4F);
  glow.append(traceMember("f", "color"));

  check({{"blur clamps and clones", blur, {"255", "0", "15", "255", "2"}},
         {"glow defaults and colours", glow, {"16711680", "2", "16777215"}},
         {"older movies keep no settings", blur, {"undefined", "undefined", "undefined", "undefined", "undefined"}, 7}});
}

TEST(ScriptClasses, SoundPanAndVolumeReadBack) {
  // s = new Sound(); s.setPan(-30); trace(s.getPan()); s.setVolume(40); trace(s.getVolume())
  Asm a;
  a.push({"s", 0, "Sound"}).op(0x40).op(0x1D);
  auto call = [&](const char* method, std::initializer_list<PV> reversedArgsAndCount) {
    a.push(reversedArgsAndCount).getVar("s").push({method}).op(0x52);
  };
  call("setPan", {-30, 1});
  a.op(0x17);
  call("getPan", {0});
  a.trace();
  call("setVolume", {40, 1});
  a.op(0x17);
  call("getVolume", {0});
  a.trace();
  // A target naming no clip has no settings.
  Asm missing;
  missing.push({"s", "nowhere", 1, "Sound"}).op(0x40).op(0x1D);
  missing.push({0}).getVar("s").push({"getVolume"}).op(0x52).trace();
  check({{"movie sound", a, {"-30", "40"}}, {"unknown target", missing, {"undefined"}}});
}

}  // namespace
