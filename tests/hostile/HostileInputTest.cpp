// Hostile input to every reader of outside data in the programs: .vdl playlists, vd.fav,
// projector trailers, registry values read back, command lines and dropped data. Each
// table's contract: a result within bounds or an EVeldrinError with a message; never a
// crash, a hang or an unbounded allocation.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Favorites.h"
#include "Init.h"
#include "MRUfiles.h"
#include "MovieDropTarget.h"
#include "PlayListView.h"
#include "ScratchKey.h"
#include "TestSupport.h"
#include "platform/Error.h"
#include "swf/SWFFile.h"

namespace vd::test {
namespace {

using Clock = std::chrono::steady_clock;

// Measures on the steady clock, so a change to the system time during a load cannot make the time
// limit pass or fail.
double SecondsSince(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// Runs `read`; an EVeldrinError is an accepted outcome (the message box the user gets),
// anything else escaping is not. Returns the message, empty when it returned normally.
template <class F>
std::string Outcome(F&& read) {
  // Only EVeldrinError is caught here; any other exception leaves Outcome, and gtest reports it as
  // a failure of the test.
  try {
    read();
  } catch (const EVeldrinError& e) {
    // An empty message would look the same as a normal return to callers, so it is flagged here as
    // its own failure.
    EXPECT_STRNE(e.what(), "") << "an error must say what went wrong";
    return e.what();
  }
  return {};
}

// ---- .vdl playlists ----------------------------------------------------------------------

TEST(HostilePlaylist, LoadsBoundedAndQuickly) {
  // The header claims about two billion entries, but only 3000 keys follow, with indices i*7
  // (File0, File7, File14 … File20993). A loader that walks every index up to the declared count
  // would hit the 20-second limit.
  std::string manyKeys = "[playlist]\r\nNumberOfEntries=2147483647\r\n";
  for (int i = 0; i < 3000; ++i) manyKeys += "File" + std::to_string(i * 7) + "=C:\\m" + std::to_string(i) + ".swf\r\n";
  // Each case holds the bytes written as in.vdl and the most entries the playlist may hold after
  // loading them. Zero is the bound for a file with no keys at all.
  const struct {
    const char* what;
    std::string text;
    size_t maxEntries;
  } cases[] = {
      {"one far key with a huge count",
       "[playlist]\r\nNumberOfEntries=2147483647\r\nFile2147483646=C:\\far.swf\r\n", 1},
      {"far keys with a huge count",
       "[playlist]\r\nNumberOfEntries=2147483647\r\nFile0=C:\\a.swf\r\nFile999999999=C:\\b.swf\r\n"
       "File2147483647=C:\\c.swf\r\nFile9999999999=C:\\d.swf\r\n", 2},
      {"thousands of sparse keys", manyKeys, 3000},
      {"the same key twice in two cases", "[playlist]\r\nNumberOfEntries=5\r\nFile1=C:\\a.swf\r\nFILE1=C:\\b.swf\r\n", 1},
      {"a megabyte on one line", "[playlist]\r\nNumberOfEntries=1\r\nFile0=" + std::string(1 << 20, 'x') + "\r\n", 1},
      {"NULs and high bytes in keys", std::string("[playlist]\r\nNumberOfEntries=1\r\nFile\0=x\r\nFile0=\xFF\x81\r\n", 48), 1},
      {"a section header never closed", "[playlist\r\nNumberOfEntries=1\r\nFile0=C:\\a.swf\r\n", 1},
      {"UTF-16 text with a byte-order mark",
       std::string("\xFF\xFE[\0p\0l\0a\0y\0l\0i\0s\0t\0]\0\r\0\n\0F\0i\0l\0e\0\x30\0=\0x\0", 40), 1},
      {"only line breaks", std::string(100000, '\n'), 0},
  };
  // The playlist view is bound to a real list control before any load, so loading also fills that
  // control's rows.
  ListViewWindow window;
  TPlayListView plv;
  plv.SetListView(window.List());
  // The column titles are non-ASCII, so the loads run with wide text already in the header.
  plv.SetColTitle(L"标题");
  plv.SetColFileName(L"文件名");
  TempDir dir;
  // One TPlayListView serves every case, so the bounds also require each load to replace the
  // earlier entries. Otherwise the 3000 from the sparse case would exceed the bound of 1 that
  // follows.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir / L"in.vdl", c.text);
    const auto start = Clock::now();
    // Whether the load failed with a message or returned does not matter here; only the entry
    // count and the time are checked.
    Outcome([&] { plv.LoadFromFile(dir / L"in.vdl"); });
    EXPECT_LE(static_cast<size_t>(plv.Count()), c.maxEntries);
    // The 20-second limit catches a loader that scans every index up to a declared count near
    // 2^31.
    EXPECT_LT(SecondsSince(start), 20.0) << "loading must not walk every possible index";
  }
}

// ---- vd.fav -----------------------------------------------------------------------------

size_t CountNodes(const TFavNode& n) {
  size_t total = 0;
  for (int i = 0; i < n.Count(); ++i) total += 1 + CountNodes(*n.Item(i));
  return total;
}

TEST(HostileFavorites, FilesLoadBoundedOrFailWithAMessage) {
  // maxNodes bounds the nodes below the root. For binary junk it is the byte count, so any parse
  // that keeps fewer nodes than bytes passes.
  const struct {
    const char* what;
    std::string bytes;
    size_t maxNodes;
  } cases[] = {
      {"NULs inside lines", std::string("1\tA\0B\tc:\\a.swf\t3\r\n\0\0\0\r\n", 22), 2},
      {"a lead byte at the very end", "1\tA\r\n1\t\x81", 2},
      {"a four-megabyte caption", "1\t" + std::string(4 << 20, 'c') + "\r\n", 1},
      {"dates and counts out of every range",
       "1\tA\tc:\\a.swf\t-2147483648\t1e308\r\n1\tB\tc:\\b.swf\t2147483647\tnan\r\n"
       "1\tC\tc:\\c.swf\t1\t9999/99/99 99:99:99\r\n1\tD\tc:\\d.swf\t1\t-1e308\r\n", 4},
      {"depth numbers beyond 64 bits", "99999999999999999999\tA\r\n-99999999999999999999\tB\r\n", 2},
      {"carriage returns only", "1\tA\r1\tB\r1\tC", 3},
      {"tens of thousands of levels", [] {
         std::string s;
         // Each line's leading number is one more than the line before it (1, 2, … 20000), so a
         // loader that nests by that number builds a chain 20000 levels deep.
         for (int d = 1; d <= 20000; ++d) s += std::to_string(d) + "\tn\r\n";
         return s;
       }(), 20000},
      {"binary junk", [] {
         std::string s(65536, '\0');
         // A fixed seed and a fixed multiplier make the same 64 KiB on every run; each byte is the
         // top eight bits of the next state.
         uint32_t x = 12345;
         for (char& ch : s) ch = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
         return s;
       }(), 65536},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir / L"vd.fav", c.bytes);
    // A fresh root for each case, so nodes from an earlier file cannot count against this one.
    TFavNode root(L"收藏");
    Outcome([&] { LoadFavoritesFile(root, dir / L"vd.fav"); });
    EXPECT_LE(CountNodes(root), c.maxNodes);
    // What was read saves and reads back the same (nothing unwritable got in).
    TFavNode back(L"收藏");
    // The text produced from what was loaded is parsed again. Equal counts show that everything
    // accepted can be written out and read back without losing or adding nodes.
    FavoritesFromText(back, FavoritesToText(root), 0);
    EXPECT_EQ(CountNodes(back), CountNodes(root));
  }
}

// ---- Projector trailers --------------------------------------------------------------------

std::string Trailer(uint32_t length) {
  // Builds an 8-byte trailer: four fixed bytes, then the length in little-endian order. For
  // example, 0x7FFFFFFF appends FF FF FF 7F.
  std::string t = "\x56\x34\x12\xFA";
  // The shift for i picks byte i from the low end, giving least significant first.
  for (int i = 0; i < 4; ++i) t += static_cast<char>(length >> (8 * i));
  return t;
}

TEST(HostileProjector, TrailersThatLieAboutTheMovie) {
  // The explicit length of 25 keeps the embedded zero bytes, which a plain string literal would
  // cut off at the first NUL.
  const std::string movie("FWS\x06\x19\x00\x00\x00\x78\x00\x05\x5F\x00\x00\x0F\xA0\x00\x00\x0C\x01\x00\x40\x00\x00\x00", 25);
  const std::string stub = "MZ" + std::string(200, 's');
  const struct {
    const char* what;
    std::string exe;
  } cases[] = {
      {"length longer than the file", stub + movie + Trailer(0x7FFFFFFF)},
      {"length of all ones", stub + movie + Trailer(0xFFFFFFFF)},
      {"length zero", stub + movie + Trailer(0)},
      {"length one byte short of the trailer", stub + movie + Trailer(8)},
      {"length pointing at the stub", stub + movie + Trailer(uint32_t(movie.size() + 100))},
      {"no movie before the trailer", stub + Trailer(uint32_t(stub.size()))},
      {"only a trailer", Trailer(8)},
      {"shorter than a trailer", "MZ\x56\x34"},
      {"empty file", ""},
      {"movie with a huge stored length", stub + std::string("FWS\x06\xFF\xFF\xFF\xFF", 8) +
                                              movie.substr(8) + Trailer(uint32_t(movie.size()))},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir / L"p.exe", c.exe);
    // Removes the previous case's output, so the existence check below sees only what this
    // extraction left behind.
    DeleteFileW((dir / L"p.swf").c_str());
    bool written = false;
    bool exists = false;
    // The message is empty when ExtractSWFFromEXE returned normally; then exists holds its result.
    const std::string error = Outcome([&] {
      exists = ExtractSWFFromEXE(std::filesystem::path(dir / L"p.exe"),
                                 std::filesystem::path(dir / L"p.swf"), &written);
    });
    // If extraction failed or reported no movie, no output file may remain, whether partly written
    // or complete.
    if (!error.empty() || !exists) {
      EXPECT_FALSE(Exists(dir / L"p.swf")) << "no half-written movie under the user's name";
    } else {
      // A successful extraction can only copy bytes out of the executable, so the movie cannot be
      // larger than the whole input file.
      const std::string out = ReadBytes(dir / L"p.swf");
      EXPECT_LE(out.size(), c.exe.size());
    }
  }
}

// ---- Registry values read back -------------------------------------------------------------

struct RawValue {
  const char* what;
  // The registry value type stored as is, even when it does not match the data, as in a two-byte
  // REG_DWORD.
  DWORD type;
  // The raw bytes handed to the registry. Text is in UTF-16 little-endian pairs, so "9\0" is one
  // wide character.
  std::string data;
};

const std::vector<RawValue>& HostileValues() {
  // Built once on first use and shared by both registry tests, so both run over the same twelve
  // values.
  static const std::vector<RawValue> values = {
      {"DWORD of two bytes", REG_DWORD, std::string("\x05\x00", 2)},
      {"DWORD of eight bytes", REG_DWORD, std::string(8, '\x01')},
      {"empty DWORD", REG_DWORD, ""},
      {"QWORD", REG_QWORD, std::string(8, '\x7F')},
      {"binary", REG_BINARY, "\x01\x02\x03"},
      {"no type", REG_NONE, ""},
      {"multi-string", REG_MULTI_SZ, std::string("a\0b\0\0\0", 6)},
      {"string of odd length", REG_SZ, std::string("1\0" "2", 3)},
      {"string without its terminator", REG_SZ, std::string("9\0" "9\0" "9\0", 6)},
      {"string of a megabyte", REG_SZ, std::string(1 << 20, '7')},
      {"expandable string", REG_EXPAND_SZ, std::string("%\0P\0A\0T\0H\0%\0\0\0", 14)},
      {"string that is a huge number", REG_SZ, std::string("9\0" "9\0" "9\0" "9\0" "9\0" "9\0" "9\0" "9\0" "9\0" "9\0" "9\0" "9\0\0\0", 26)},
  };
  return values;
}

// Writes the bytes exactly as given under HKEY_CURRENT_USER, with no terminator added. A failed
// ASSERT here returns only from this helper, and the calling test goes on.
void SetRaw(const std::wstring& key, const std::wstring& name, const RawValue& v) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  // The size passed is exactly data.size(), so odd-length and unterminated strings reach the
  // registry unchanged.
  RegSetValueExW(h, name.c_str(), 0, v.type, reinterpret_cast<const BYTE*>(v.data.data()),
                 static_cast<DWORD>(v.data.size()));
  RegCloseKey(h);
}

TEST(HostileRegistry, SettingsOfTheWrongTypeOrSize) {
  ScratchKey key(L"VeldrinHostile");
  for (const RawValue& v : HostileValues()) {
    SCOPED_TRACE(v.what);
    // The value goes into the Options subkey, which TRegIniFile reads as the section "Options"
    // under the scratch path.
    SetRaw(key.Path() + L"\\Options", L"Value", v);
    // A new reader for each value, so nothing cached from a previous value can hide a bad read.
    TRegIniFile ini(HKEY_CURRENT_USER, key.Path());
    // The results are discarded; each read must either return or fail with an EVeldrinError.
    Outcome([&] { (void)ini.ReadInteger(L"Options", L"Value", 42); });
    Outcome([&] { (void)ini.ReadBool(L"Options", L"Value", true); });
    std::wstring s;
    Outcome([&] { s = ini.ReadString(L"Options", L"Value", L"def"); });
    // Each UTF-16 character takes two bytes, plus one for slack. The 3-byte odd string allows at
    // most 2 characters. An empty value allows 1, so the three-character default "def" would also
    // fail there.
    EXPECT_LE(s.size(), v.data.size() / 2 + 1) << "nothing read beyond the stored bytes";
    EXPECT_EQ(s.find(L'\0'), std::wstring::npos);
  }
}

TEST(HostileRegistry, RecentFilesOfTheWrongTypeOrSize) {
  // Both value names are written straight under the scratch path.
  ScratchKey key(L"VeldrinHostileMRU");
  for (const RawValue& v : HostileValues()) {
    SCOPED_TRACE(v.what);
    SetRaw(key.Path(), L"File1", v);
    // A valid entry beside the hostile one: 18 bytes, which is "C:\a.swf" plus its terminator in
    // wide characters.
    SetRaw(key.Path(), L"File2", {"fine", REG_SZ, std::string("C\0:\0\\\0a\0.\0s\0w\0f\0\0\0", 18)});
    TMRUFiles mru;
    // Loading only has to return or fail with a message; the list contents are not checked.
    Outcome([&] { mru.LoadFromRegistry(key.Path()); });
  }
}

// ---- Command lines -------------------------------------------------------------------------

TEST(HostileCommandLine, OddQuotingAndVeryLongArguments) {
  // 32000 characters, used twice on one line, so the line is far longer than most command-line
  // limits.
  const std::wstring longArg(32000, L'a');
  // Whole command lines including the program name, split below the same way the shell splits
  // them.
  const std::wstring lines[] = {
      L"kovalt.exe /swf2exe \"C:\\a b\\m.swf",          // quote never closed
      L"kovalt.exe \"\"\"\"\"\" /compress \\\\\\\"x",      // runs of quotes and backslashes
      L"kovalt.exe /" + longArg + L" " + longArg,       // a switch and a movie of 32000 chars
      L"kovalt.exe \t\t  /COMPRESS\t\"\"",               // empty movie in quotes
      L"kovalt.exe -swf2exe",                            // switch without a movie
      L"kovalt.exe / - -- // \"/\"",                     // bare switch characters
      L"\"C:\\with space\\kovalt.exe\" /compress C:\\m.swf trailing args here",
  };
  for (size_t k = 0; k < std::size(lines); ++k) {
    SCOPED_TRACE(k);
    const std::wstring& line = lines[k];
    int argc = 0;
    // Splitting here means ParseCommandLine sees the same arguments it would get at startup,
    // quoting rules included.
    LPWSTR* argv = CommandLineToArgvW(line.c_str(), &argc);
    ASSERT_NE(argv, nullptr);
    std::vector<std::wstring> params;
    // argv[0] is the program name, so parameters start at index 1.
    for (int i = 1; i < argc; ++i) params.emplace_back(argv[i]);
    // The array from CommandLineToArgvW is one allocation and must be released with LocalFree.
    LocalFree(argv);
    // The parse must succeed for every line, including the unclosed quote and the bare switch
    // characters.
    const kovalt::TCommandLine cl = kovalt::ParseCommandLine(params);
    // A movie is listed only beside a switch, and is then the second parameter whole.
    if (params.size() >= 2 && (cl.SWF2EXE || cl.Compress)) EXPECT_EQ(cl.Movie, params[1]);
    else EXPECT_TRUE(cl.Movie.empty());
    (void)kovalt::FindCmdLineSwitch(params, L"compress");
    (void)kovalt::FindCmdLineSwitch(params, L"");
  }
}

// ---- Dropped files and URLs ----------------------------------------------------------------

HGLOBAL DropBlock(DWORD pFiles, BOOL wide, const std::string& list, size_t pad = 0) {
  // Allocates the header, the name list and pad filler bytes. The block's size is the only limit a
  // reader can check pFiles and the names against.
  const size_t size = sizeof(DROPFILES) + list.size() + pad;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
  auto* p = static_cast<BYTE*>(GlobalLock(h));
  // Zero-initialised, so every header field other than the list offset and the wide flag is zero.
  DROPFILES df{};
  df.pFiles = pFiles;
  df.fWide = wide;
  std::memcpy(p, &df, sizeof df);
  std::memcpy(p + sizeof df, list.data(), list.size());
  // Pad bytes are 'x', never a terminator, so a reader that runs past the list would find no end
  // in them.
  std::memset(p + sizeof df + list.size(), 'x', pad);
  // The block is unlocked before returning; the caller owns the handle and frees it with
  // GlobalFree.
  GlobalUnlock(h);
  return h;
}

TEST(HostileDrop, FileBlocksThatLie) {
  // The list starts right after the header, which is the usual layout for a well-formed block.
  const DWORD at = sizeof(DROPFILES);
  // Two wide names, "a:" and "b", then the empty name that ends the list: 12 bytes.
  const std::string wideTwo("a\0:\0\0\0b\0\0\0\0\0", 12);
  const struct {
    const char* what;
    DWORD pFiles;
    BOOL wide;
    std::string list;
    // How many names FilesOfHDrop must return. A zero for a list with no closing empty name means
    // the whole list is rejected rather than partly read.
    size_t expected;
  } cases[] = {
      {"well formed, wide", at, TRUE, wideTwo, 2},
      {"well formed, ANSI", at, FALSE, std::string("C:\\a.swf\0C:\\b.swf\0\0", 19), 2},
      {"list offset past the block", 1 << 20, TRUE, wideTwo, 0},
      {"list offset inside the header", 4, TRUE, wideTwo, 0},
      {"no closing empty name", at, TRUE, std::string("a\0b\0c\0", 6), 0},
      {"no terminator at all", at, FALSE, std::string(5000, 'n'), 0},
      {"empty list", at, TRUE, std::string("\0\0", 2), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HGLOBAL h = DropBlock(c.pFiles, c.wide, c.list);
    // The handle from GlobalAlloc is passed straight in as an HDROP.
    EXPECT_EQ(TMovieDropTarget::FilesOfHDrop(static_cast<HDROP>(h)).size(), c.expected);
    GlobalFree(h);
  }
  // A header alone, shorter than DROPFILES, and no block at all.
  HGLOBAL tiny = GlobalAlloc(GMEM_MOVEABLE, 3);
  EXPECT_TRUE(TMovieDropTarget::FilesOfHDrop(static_cast<HDROP>(tiny)).empty());
  GlobalFree(tiny);
  EXPECT_TRUE(TMovieDropTarget::FilesOfHDrop(nullptr).empty());
}

TEST(HostileDrop, UrlTextTakesItsFirstLineTrimmed) {
  const struct {
    std::wstring text, url;
  } cases[] = {
      {L"", L""},
      {L" \t \r\n http://a/b.swf", L""},
      {std::wstring(100000, L' ') + L"http://x", L"http://x"},
      {L"http://a/" + std::wstring(200000, L'p') + L"\nsecond", L"http://a/" + std::wstring(200000, L'p')},
      {std::wstring(L"ftp://a\0b", 9), std::wstring(L"ftp://a\0b", 9)},
      {L"\r\r\r", L""},
  };
  // The cases require leading blanks and tabs to be skipped, the text to stop at the first line
  // break, blank-only text to give an empty string, and an embedded NUL to be kept.
  for (const auto& c : cases) EXPECT_EQ(TMovieDropTarget::FirstLine(c.text), c.url);
}

}  // namespace
}  // namespace vd::test
