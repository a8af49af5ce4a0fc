// Loading from scripts: the URL rules every load passes, the URL-encoded variable format,
// the folder host's containment, and loads answered between frames in a generated movie.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdio>
#include <fstream>
#include <map>

#include "Assembler.h"
#include "flash/FolderLoadHost.h"
#include "flash/LoadHost.h"
#include "flash/Player.h"

using namespace avm1test;
namespace fs = std::filesystem;
using K = flash::LoadTarget::Kind;

// Each URL is classified and, when accepted, normalised: "./sub//a.txt" becomes "sub/a.txt",
// "sub/../a.txt" folds to "a.txt", a backslash becomes a slash, "%20" is decoded, and the query
// and fragment are cut off. Percent-encoded dots are still refused as a climb out of the folder.
TEST(LoadUrls, OnlyRelativePathsAndHttpPass) {
  struct {
    const char* url;
    K kind;
    const char* location;  // File, FileUrl, Http: what the host gets
  } cases[] = {
      {"vars.txt", K::File, "vars.txt"},
      {"sub/dir/movie.swf", K::File, "sub/dir/movie.swf"},
      {"./sub//a.txt", K::File, "sub/a.txt"},
      {"sub/../a.txt", K::File, "a.txt"},
      {"sub\\a.txt", K::File, "sub/a.txt"},
      {"a%20b.txt?x=1&y=2", K::File, "a b.txt"},
      {"page.xml#top", K::File, "page.xml"},
      {"http://example.com/a?b=c", K::Http, "http://example.com/a?b=c"},
      {"HTTPS://example.com/", K::Http, "HTTPS://example.com/"},
      {"file:///C:/movies/a.txt", K::FileUrl, "C:/movies/a.txt"},
      {"file:///home/u/m/a%20b.txt", K::FileUrl, "/home/u/m/a b.txt"},
      {"file://localhost/srv/a.txt", K::FileUrl, "/srv/a.txt"},
      // Rejected: outside the folder, other machines, other schemes, odd names.
      {"", K::Rejected, ""},
      {"../secret.txt", K::Rejected, ""},
      {"sub/../../secret.txt", K::Rejected, ""},
      {"%2e%2e/secret.txt", K::Rejected, ""},
      {"..\\secret.txt", K::Rejected, ""},
      {"sub/.../x", K::Rejected, ""},
      {"/etc/passwd", K::Rejected, ""},
      {"\\Windows\\win.ini", K::Rejected, ""},
      {"C:\\Windows\\win.ini", K::Rejected, ""},
      {"c:/boot.ini", K::Rejected, ""},
      {"\\\\server\\share\\a.txt", K::Rejected, ""},
      {"//server/share/a.txt", K::Rejected, ""},
      {"file://server/share/a.txt", K::Rejected, ""},
      {"file:////server/share/a.txt", K::Rejected, ""},
      {"file:a.txt", K::Rejected, ""},
      {"ftp://example.com/a", K::Rejected, ""},
      {"javascript:alert(1)", K::Rejected, ""},
      {"data.txt:stream", K::Rejected, ""},
      {"con", K::Rejected, ""},
      {"sub/NUL.txt", K::Rejected, ""},
      {"com1", K::Rejected, ""},
      {"a%00.txt", K::Rejected, ""},
      {"a%zz.txt", K::Rejected, ""},
      {"http://exa mple.com/", K::Rejected, ""},
  };
  for (auto& c : cases) {
    // The reason in `why` is printed with the URL when the kind differs, so a failing row shows
    // why the classifier decided as it did.
    flash::LoadTarget t = flash::classifyLoadUrl(c.url);
    EXPECT_EQ(t.kind, c.kind) << c.url << ": " << t.why;
    // Rejected rows list an empty location, and that location is not compared.
    if (c.kind != K::Rejected) {
      EXPECT_EQ(t.location, c.location) << c.url;
    }
  }
}

// The decoder keeps pairs in text order. `+` becomes a space, and only the first `=` splits name
// from value. An escaped NUL ends its value ("ab%00cd" gives "ab"). A broken escape drops the
// percent and the next character, so "%zq1" gives "q1".
TEST(LoadUrls, UrlEncodedVariables) {
  using Vars = std::vector<std::pair<std::string, std::string>>;
  struct {
    const char* text;
    Vars vars;
  } cases[] = {
      {"a=1&b=two%20words", {{"a", "1"}, {"b", "two words"}}},
      {"a+b=c+d", {{"a b", "c d"}}},
      {"flag&=v&&x=", {{"flag", ""}, {"", "v"}, {"x", ""}}},
      {"many=equal=signs", {{"many", "equal=signs"}}},
      {"u=%C3%A9", {{"u", "\xC3\xA9"}}},
      {"cut=ab%00cd&next=1", {{"cut", "ab"}, {"next", "1"}}},
      {"bad=%zq1&end=%4", {{"bad", "q1"}, {"end", ""}}},
      {"line=a\nb", {{"line", "a\nb"}}},
      {"", {}},
  };
  // Comparing whole vectors checks order and duplicates too. The empty part between "&&" yields no
  // pair, while "=v" yields a pair with an empty name.
  for (auto& c : cases) EXPECT_EQ(flash::decodeUrlVariables(c.text), c.vars) << c.text;
}

namespace {

struct TempFolder {
  // The random seed and the object's address go into the folder name, so separate runs and
  // separate instances do not share a folder.
  fs::path root = fs::temp_directory_path() / ("veldrin-load-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                               "-" + std::to_string((uintptr_t)this));
  TempFolder() { fs::create_directories(root / "movie" / "sub"); }
  // This is the error_code overload, so a failed removal leaves files behind instead of throwing
  // from the destructor.
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // The stream is a temporary opened in binary mode, so the text bytes are written unchanged. The
  // parent folder must already exist, which the constructor ensures for "movie" and "movie/sub".
  void write(const fs::path& rel, const std::string& text) const {
    std::ofstream(root / rel, std::ios::binary) << text;
  }
};

// The callback captures `out` by reference, so the result is read only if the host calls `done`
// before `fetch` returns. Otherwise the preset Illegal status is what comes back.
flash::LoadResponse fetchNow(flash::LoadHost& host, flash::LoadRequest::Kind kind, const std::string& location,
                             size_t maxBytes = 0) {
  flash::LoadRequest r;
  r.kind = kind;
  r.location = location;
  r.maxBytes = maxBytes;
  flash::LoadResponse out;
  out.status = flash::LoadResponse::Status::Illegal;
  host.fetch(r, [&](flash::LoadResponse a) { out = std::move(a); });
  return out;
}

}  // namespace

TEST(LoadUrls, FolderHostReadsOnlyInsideItsFolder) {
  using RK = flash::LoadRequest::Kind;
  using S = flash::LoadResponse::Status;
  TempFolder t;
  t.write("movie/a.txt", "a=1");
  t.write("movie/sub/b.txt", "b=2");
  t.write("secret.txt", "no");
  std::error_code ec;
  // Some platforms refuse to create symbolic links. The error_code is kept, and a failure only
  // turns off the link case below.
  fs::create_symlink(t.root / "secret.txt", t.root / "movie" / "link.txt", ec);
  const bool links = !ec;
  flash::FolderLoadHost host(t.root / "movie");
  // The canonical form gives the same path the host resolves for its folder. generic_string gives
  // forward slashes, like the FileUrl locations the classifier produces.
  const std::string movieDir = fs::canonical(t.root / "movie").generic_string();
  struct {
    RK kind;
    std::string location;
    S status;
  } cases[] = {
      {RK::File, "a.txt", S::Ok},
      {RK::File, "sub/b.txt", S::Ok},
      {RK::File, "missing.txt", S::NotFound},
      {RK::File, "sub", S::NotFound},  // a folder
      {RK::FileUrl, movieDir + "/sub/b.txt", S::Ok},
      {RK::FileUrl, movieDir + "/../secret.txt", S::NotFound},
      {RK::FileUrl, fs::canonical(t.root / "secret.txt").generic_string(), S::NotFound},
      {RK::FileUrl, movieDir, S::NotFound},
      {RK::Http, "http://example.com/", S::Illegal},  // no network loader
  };
  // "/../secret.txt" climbs out of the folder, and the folder itself is no file. Both answer
  // NotFound, not Illegal.
  for (auto& c : cases) EXPECT_EQ(fetchNow(host, c.kind, c.location).status, c.status) << c.location;
  EXPECT_EQ(fetchNow(host, RK::File, "a.txt").data, (std::vector<uint8_t>{'a', '=', '1'}));
  // A cap of 2 bytes against the three-byte "a=1" fails the whole read rather than cutting it
  // short.
  EXPECT_EQ(fetchNow(host, RK::File, "a.txt", 2).status, S::NotFound) << "over the size cap";
  if (links) {
    EXPECT_EQ(fetchNow(host, RK::File, "link.txt").status, S::NotFound) << "a link out of the folder";
  } else {
    std::printf("skipped: symbolic links are not available here, the link case did not run\n");
  }
}

namespace {

// Answers only when told to, as a network host does some frames later.
struct HeldHost : flash::LoadHost {
  // Every request the player passes on is recorded, in order. A refused URL must never appear
  // here.
  std::vector<flash::LoadRequest> seen;
  // The callbacks are held here until answerAll, as a slow network would hold them.
  std::vector<flash::LoadDone> waiting;
  void fetch(const flash::LoadRequest& r, flash::LoadDone done) override {
    seen.push_back(r);
    waiting.push_back(std::move(done));
  }
  void answerAll(const std::string& text) {
    for (auto& d : waiting) {
      flash::LoadResponse r;
      r.status = flash::LoadResponse::Status::Ok;
      r.data.assign(text.begin(), text.end());
      d(std::move(r));
    }
    // Clearing after the loop means a second answerAll finds nothing to answer twice.
    waiting.clear();
  }
};

// lv = new LoadVars(); lv.onLoad = function(ok) { trace(ok); trace(this.a); }; lv.load(url)
Asm loadVars(const std::string& var, const std::string& url) {
  Asm onLoad;
  // onLoad traces its success flag, then the `a` variable that the loaded text set on the object.
  onLoad.traceVar("ok").push({"this"}).op(0x1C).push({"a"}).op(0x4E).trace();
  Asm a;
  a.push({var, 0, "LoadVars"}).op(0x40).op(0x1D);
  a.getVar(var).push({"onLoad"}).function("", {"ok"}, onLoad).op(0x4F);
  // The return value of load is traced as well. Both loads trace "true" even though the second one
  // is refused later.
  a.push({url, 1}).getVar(var).push({"load"}).op(0x52).trace();
  return a;
}

}  // namespace

TEST(ScriptLoads, AnswersArriveBetweenFramesAndRefusedUrlsFail) {
  Asm code = loadVars("good", "dir/vars.txt");
  code.append(loadVars("bad", "../outside.txt"));
  code.traceValue("script done");
  swftest::MovieW m;
  m.version = 8;
  m.add(swftest::tag(12, code.bytes()));
  m.frame();
  m.frame();
  Lines sink;
  HeldHost held;
  flash::Hosts hosts;
  hosts.trace = &sink;
  hosts.loads = &held;
  flash::Player p(hosts);
  // Loading runs the first frame's script and its frame end before any Tick. That is why five
  // lines already exist at the check below.
  ASSERT_TRUE(p.load(m.build()));
  // The refused URL never reached the host and failed at the frame's end; the other waits.
  ASSERT_EQ(held.seen.size(), 1u);
  EXPECT_EQ(held.seen[0].kind, flash::LoadRequest::Kind::File);
  EXPECT_EQ(held.seen[0].location, "dir/vars.txt");
  // The order is the two load results, the script's last line, and then the refused load's onLoad
  // with false and no `a`.
  EXPECT_EQ(sink.lines, (Lines_{"true", "true", "script done", "false", "undefined"}));
  held.answerAll("a=loaded%21&b=2");
  // The host has answered, but the player holds the answer. Nothing is traced until the next
  // frame.
  EXPECT_EQ(sink.lines.size(), 5u) << "answers wait for the frame's end";
  // The held answer is delivered on this Tick. The value "loaded%21" is decoded to "loaded!"
  // before onLoad reads it.
  p.Tick();
  EXPECT_EQ(sink.lines, (Lines_{"true", "true", "script done", "false", "undefined", "true", "loaded!"}));
}

TEST(ScriptLoads, DecodeWorksOnAnyObjectAndSkipsNamelessParts) {
  Asm code;
  code.push({"o", 0, "Object"}).op(0x40).op(0x1D);
  // The decoder taken by number is stored on a plain object, to show it needs no LoadVars.
  code.getVar("o").push({"decode", 3, 301, 2, "ASnative"}).op(0x3D).op(0x4F);
  code.push({"a=1&=b&c", 1, "o"}).op(0x1C).push({"decode"}).op(0x52).op(0x17);
  for (const char* name : {"a", "c", ""}) code.getVar("o").push({name}).op(0x4E).trace();
  // "a" gets "1", and "c" without `=` gets an empty string. The nameless part "=b" is skipped, so
  // reading the empty name traces "undefined". This differs from decodeUrlVariables, which keeps
  // that pair.
  EXPECT_EQ(run(code, 7), (Lines_{"1", "", "undefined"}));
}

namespace {

// Serves files from memory at once, as a folder does.
struct MapHost : flash::LoadHost {
  std::map<std::string, std::vector<uint8_t>> files;
  void fetch(const flash::LoadRequest& r, flash::LoadDone done) override {
    flash::LoadResponse a;
    if (auto it = files.find(r.location); it != files.end()) {
      a.status = flash::LoadResponse::Status::Ok;
      a.data = it->second;
    }
    // A name not in the map passes back the default-constructed response unchanged. The callback
    // runs before fetch returns.
    done(std::move(a));
  }
};

// trace(label + undefined): "label" before SWF 7, "labelundefined" from it on.
Asm traceVersioned(const std::string& label) {
  Asm a;
  a.push({label}).getVar("nothing").op(0x47).trace();
  return a;
}

// _root.createEmptyMovieClip(name, depth)
Asm emptyClip(const std::string& name, int depth) {
  Asm a;
  // The arguments are pushed last first: depth, name, then the count of 2.
  a.push({depth, name, 2}).getVar("_root").push({"createEmptyMovieClip"}).op(0x52).op(0x17);
  return a;
}

// var.<event> = function(t, x) { trace(event + " " + t + " " + x) }
Asm listen(const std::string& var, const std::string& event) {
  Asm body;
  // The line is built as event, space, t, space, x through repeated additions, for example
  // "onLoadError _level0.bad URLNotFound".
  body.push({event + " "}).getVar("t").op(0x47).push({" "}).op(0x47).getVar("x").op(0x47).trace();
  Asm a;
  a.getVar(var).push({event}).function("", {"t", "x"}, body).op(0x4F);
  return a;
}

std::vector<uint8_t> childMovie(int version) {
  Asm code = traceVersioned("child ");
  // `this` is traced so the listing shows which clip the child's code runs on.
  code.push({"this"}).op(0x1C).trace();
  code.getVar("_url").trace();
  swftest::MovieW m;
  m.version = version;
  m.add(swftest::tag(12, code.bytes()));
  m.frame();
  return m.build(true);
}

}  // namespace

TEST(ScriptLoads, MovieLoadsIntoClipWithItsOwnRulesAndLoaderEvents) {
  Asm code = traceVersioned("main ");
  code.append(emptyClip("mc", 1)).append(emptyClip("bad", 2));
  code.push({"l", 0, "MovieClipLoader"}).op(0x40).op(0x1D);
  for (const char* e : {"onLoadStart", "onLoadProgress", "onLoadComplete", "onLoadInit", "onLoadError"})
    code.append(listen("l", e));
  code.push({"mc", "child.swf", 2}).getVar("l").push({"loadClip"}).op(0x52).op(0x17);
  code.push({"bad", "damaged.swf", 2}).getVar("l").push({"loadClip"}).op(0x52).op(0x17);
  code.traceValue("script done");
  swftest::MovieW m;
  m.version = 8;
  m.add(swftest::tag(12, code.bytes()));
  m.frame();
  m.frame();
  MapHost files;
  // The child is an SWF 5 movie, so its own first line is "child " while the SWF 8 parent's is
  // "main undefined".
  files.files["child.swf"] = childMovie(5);
  // A header that promises a movie, then noise.
  files.files["damaged.swf"] = {'C', 'W', 'S', 8, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4, 5};
  Lines sink;
  flash::Hosts hosts;
  hosts.trace = &sink;
  hosts.loads = &files;
  flash::Player p(hosts);
  p.setUrl("file:///dir/main.swf");
  ASSERT_TRUE(p.load(m.build()));
  // MapHost answers during the script, yet every loader event appears only after "script done".
  // They are delivered on this Tick.
  p.Tick();
  const Lines_ want = {
      "main undefined", "script done",
      "onLoadStart _level0.mc undefined", "onLoadProgress _level0.mc 106",
      "onLoadComplete _level0.mc 0",
      // The child's first frame, by SWF 5 rules, before onLoadInit.
      "child ", "_level0.mc", "file:///dir/child.swf",
      "onLoadInit _level0.mc undefined",
      "onLoadError _level0.bad URLNotFound"};
  // Indexes 0 to 3 and the slice from 4 need at least five lines.
  ASSERT_GE(sink.lines.size(), 5u);
  // The progress line carries the file's size: compare up to it.
  EXPECT_EQ(sink.lines[0], want[0]);
  EXPECT_EQ(sink.lines[1], want[1]);
  EXPECT_EQ(sink.lines[2], want[2]);
  // The rfind call at position 0 tests for a prefix. The byte count after it depends on the built
  // child, so the "106" in the wanted list is never compared.
  EXPECT_EQ(sink.lines[3].rfind("onLoadProgress _level0.mc ", 0), 0u) << sink.lines[3];
  // The rest must match exactly, including the child's frame running before onLoadInit and the
  // damaged file failing as URLNotFound.
  EXPECT_EQ(std::vector<std::string>(sink.lines.begin() + 4, sink.lines.end()),
            std::vector<std::string>(want.begin() + 4, want.end()));
}

TEST(ScriptLoads, ReloadingEveryFrameKeepsOneCopyOfTheContent) {
  // The child: a sprite holding a rectangle, from its own dictionary (ids the parent uses
  // for nothing).
  swftest::MovieW child;
  child.version = 8;
  // Ids 7 and 8 belong to the child's own dictionary, separate from the parent's.
  child.add(swftest::defineRect(7, {0, 200, 0, 200}, {255, 0, 0, 255}));
  child.add(swftest::sprite(8, 1, {swftest::place({.depth = 1, .character = 7}), swftest::showFrame()}));
  child.add(swftest::place({.depth = 1, .character = 8, .name = std::string("inner")}));
  child.frame();
  // The parent: an empty clip, loaded anew at every frame.
  Asm load;
  load.push({"child.swf", "mc"}).rec(0x9A, {0x40});
  Asm code = emptyClip("mc", 1);
  code.getVar("_root").push({"onEnterFrame"}).function("", {}, load).op(0x4F);
  swftest::MovieW m;
  m.version = 8;
  m.add(swftest::tag(12, code.bytes()));
  m.frame();
  MapHost files;
  files.files["child.swf"] = child.build();
  flash::Hosts hosts;
  hosts.loads = &files;
  flash::Player p(hosts);
  ASSERT_TRUE(p.load(m.build()));
  // Three frames let the first loads finish, so the count taken next is the settled one.
  for (int i = 0; i < 3; ++i) p.Tick();
  const size_t settled = p.DisplayObjectCount();
  const std::string shown = p.DisplayListForTest(4);
  EXPECT_NE(shown.find("char=8 "), std::string::npos) << shown;
  EXPECT_NE(shown.find("name=inner"), std::string::npos) << shown;
  for (int i = 0; i < 40; ++i) p.Tick();
  // After forty more reloads, the object count and the listing are unchanged. Each reload replaces
  // the clip's content instead of adding a copy.
  EXPECT_EQ(p.DisplayObjectCount(), settled);
  EXPECT_EQ(p.DisplayListForTest(4), shown);
}
