// The .vdl playlist file: key order, ANSI text, hand-written and damaged files,
// other sections, write failures, and the automatic playlist of the program folder.
#include <string>
#include <vector>

#include "PlayListFixture.h"
#include "ProfileFile.h"
#include "platform/Error.h"

namespace vd::test {
namespace {

using Names = std::vector<std::wstring>;

// "中文" in code page 936.
const std::string kChineseAnsi = "\xD6\xD0\xCE\xC4";

// Later tests compare against ANSI bytes that only match in code page 936, so this check makes a
// wrong locale show as a single clear failure.
TEST(CodePage, TheTestsRunInCodePage936) {
  ASSERT_EQ(GetACP(), 936u) << "run the tests with LANG=zh_CN.UTF-8";
}

// Saving does not fire OnChange, and loading fires it exactly once; the empty title is saved as
// its default title, "c".
TEST_F(PlayListTest, SaveWritesTheKeysInOrderAndLoadsBack) {
  TempDir dir;
  plv.AddEntry(L"中文", L"C:\\电影\\a.swf");
  plv.AddEntry(L"Second", L"http://host/b.swf");
  plv.AddEntry(L"", L"C:\\m\\c.swf");
  plv.SaveToFile(dir / L"list.vdl");
  EXPECT_EQ(changes, 0);
  // NumberOfEntries is written after the keys of entry 0, not at the top of the section, and
  // titles and paths go out as ANSI bytes.
  EXPECT_EQ(ReadBytes(dir / L"list.vdl"),
            "[playlist]\r\n"
            "Title0=" +
                kChineseAnsi +
                "\r\n"
                "File0=C:\\\xB5\xE7\xD3\xB0\\a.swf\r\n"
                "NumberOfEntries=3\r\n"
                "Title1=Second\r\n"
                "File1=http://host/b.swf\r\n"
                "Title2=c\r\n"
                "File2=C:\\m\\c.swf\r\n");
  EXPECT_FALSE(Exists(dir / L"list.vdl.~vdnew"));

  plv.Clear();
  changes = 0;
  plv.LoadFromFile(dir / L"list.vdl");
  EXPECT_EQ(Titles(), (Names{L"中文", L"Second", L"c"}));
  EXPECT_EQ(Files(), (Names{L"C:\\电影\\a.swf", L"http://host/b.swf", L"C:\\m\\c.swf"}));
  EXPECT_EQ(changes, 1);
}

// An existing section named "[PlayList]" is replaced in place: its stale Title5 and File5 keys go,
// while the sections before and after it are kept byte for byte.
TEST_F(PlayListTest, SavingKeepsOtherSectionsAndDropsStaleKeys) {
  TempDir dir;
  WriteBytes(
      dir / L"list.vdl",
      "[before]\r\nkeep=1\r\n[PlayList]\r\nTitle5=old\r\nFile5=C:\\old.swf\r\nNumberOfEntries=6\r\n"
      "[after]\r\nkeep=2\r\n");
  Fill({L"A"});
  plv.SaveToFile(dir / L"list.vdl");
  const std::string text = ReadBytes(dir / L"list.vdl");
  EXPECT_NE(text.find("[before]\r\nkeep=1\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[after]\r\nkeep=2\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("old"), std::string::npos) << text;
  EXPECT_NE(text.find("Title0=A\r\nFile0=C:\\m\\A.swf\r\nNumberOfEntries=1\r\n"), std::string::npos)
      << text;

  plv.Clear();
  plv.SaveToFile(dir / L"list.vdl");
  // Searching for "laylist]" matches both spellings of the section name.
  EXPECT_EQ(ReadBytes(dir / L"list.vdl").find("laylist]"), std::string::npos)
      << "an empty list has no section";
}

// Quotes, outer spaces and "=" in titles survive a save and load unchanged; only CR and LF become
// spaces.
TEST_F(PlayListTest, TitlesThatTheProfileRulesWouldAlterRoundTrip) {
  TempDir dir;
  const Names titles = {L"\"quoted\"", L"'single'", L"  padded  ", L"a=b", L"\"", L"line\r\nbreak"};
  for (const std::wstring& t : titles) plv.AddEntry(t, L"C:\\m\\x.swf");
  plv.SaveToFile(dir / L"list.vdl");
  plv.Clear();
  plv.LoadFromFile(dir / L"list.vdl");
  EXPECT_EQ(Titles(),
            (Names{L"\"quoted\"", L"'single'", L"  padded  ", L"a=b", L"\"", L"line  break"}));
}

// Section and key names are case-insensitive. NumberOfEntries limits the indices that are read,
// and missing indices are skipped; an entry with no Title gets a title from its file name. A
// missing, non-numeric, negative or over-32-bit count gives an empty list. "File01" does not count
// as File1. Values are cut at 2047 characters, and a double-byte character split by the cut is
// dropped whole.
TEST_F(PlayListTest, LoadsHandWrittenAndDamagedFiles) {
  const std::string longValue(5000, 'x');
  const struct {
    const char* what;
    std::string text;
    Names titles;
    Names files;
  } cases[] = {
      {"capital section, gaps in the keys",
       "[PLAYLIST]\r\nNUMBEROFENTRIES=3\r\nfile0=C:\\a.swf\r\nFILE2=C:\\m\\c.swf\r\n",
       {L"a", L"c"},
       {L"C:\\a.swf", L"C:\\m\\c.swf"}},
      {"count below the keys",
       "[playlist]\nNumberOfEntries=1\nFile0=C:\\a.swf\nFile1=C:\\b.swf\n",
       {L"a"},
       {L"C:\\a.swf"}},
      {"no count", "[playlist]\nFile0=C:\\a.swf\n", {}, {}},
      {"count not a number", "[playlist]\nNumberOfEntries=two\nFile0=C:\\a.swf\n", {}, {}},
      {"negative count", "[playlist]\nNumberOfEntries=-4\nFile0=C:\\a.swf\n", {}, {}},
      {"huge count",
       "[playlist]\nNumberOfEntries=2147483647\nFile0=C:\\a.swf\nFile01=C:\\z.swf\n",
       {L"a"},
       {L"C:\\a.swf"}},
      {"count beyond 32 bits",
       "[playlist]\nNumberOfEntries=99999999999999\nFile0=C:\\a.swf\n",
       {},
       {}},
      {"no playlist section", "[other]\nNumberOfEntries=2\nFile0=C:\\a.swf\n", {}, {}},
      {"empty file", "", {}, {}},
      {"binary junk", std::string("\0\xFF\x01[\x80=\n\n=", 11), {}, {}},
      {"value cut at 2047",
       "[playlist]\nNumberOfEntries=1\nTitle0=t\nFile0=" + longValue + "\n",
       {L"t"},
       {std::wstring(2047, L'x')}},
      {"cut inside a double-byte character",
       "[playlist]\nNumberOfEntries=1\nTitle0=" + std::string(2046, 'y') + kChineseAnsi +
           "\nFile0=f\n",
       {std::wstring(2046, L'y')},
       {L"f"}},
  };
  TempDir dir;
  // Each case starts from the entry "previous", so every load, even one that reads nothing, must
  // replace the list and fire OnChange once.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir / L"in.vdl", c.text);
    Fill({L"previous"});
    plv.LoadFromFile(dir / L"in.vdl");
    EXPECT_EQ(Titles(), c.titles);
    EXPECT_EQ(Files(), c.files);
    EXPECT_EQ(changes, 1);
  }
}

// A missing file, or a folder, leaves the list alone and fires no OnChange.
TEST_F(PlayListTest, LoadingAMissingFileChangesNothing) {
  TempDir dir;
  Fill({L"A"});
  plv.LoadFromFile(dir / L"missing.vdl");
  plv.LoadFromFile(dir.Path());  // a folder is not a playlist file
  EXPECT_EQ(Titles(), (Names{L"A"}));
  EXPECT_EQ(changes, 0);
}

// In every failure, saving throws EVeldrinError with the path in UTF-8, leaves no ".~vdnew" file,
// and leaves the target's bytes unchanged.
TEST_F(PlayListTest, AFileThatCannotBeWrittenStaysAsItWas) {
  TempDir dir;
  const std::string original =
      "[playlist]\r\nNumberOfEntries=1\r\nTitle0=old\r\nFile0=C:\\old.swf\r\n";
  WriteBytes(dir / L"locked.vdl", original);
  WriteBytes(dir / L"readonly.vdl", original);
  SetFileAttributesW((dir / L"readonly.vdl").c_str(), FILE_ATTRIBUTE_READONLY);
  Fill({L"A", L"B"});

  // A share mode of 0 denies any other open of the file until CloseHandle below.
  HANDLE lock = CreateFileW((dir / L"locked.vdl").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  const struct {
    const char* what;
    std::wstring name;
  } cases[] = {
      {"file held open elsewhere", dir / L"locked.vdl"},
      {"read-only file", dir / L"readonly.vdl"},
      {"folder missing", dir / L"no\\such.vdl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      plv.SaveToFile(c.name);
      ADD_FAILURE() << "no error";
    } catch (const EVeldrinError& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + ToUtf8(c.name));
    }
    EXPECT_FALSE(Exists(c.name + L".~vdnew"));
  }
  CloseHandle(lock);
  EXPECT_EQ(ReadBytes(dir / L"locked.vdl"), original);
  EXPECT_EQ(ReadBytes(dir / L"readonly.vdl"), original);
}

// A bare file name is placed in the program folder: OwnerFormDestroy saves there, and another
// view's Loaded reads it back and fires OnChange once.
TEST_F(PlayListTest, TheAutomaticPlaylistLivesInTheProgramFolder) {
  const std::wstring name = L"plvtest" + std::to_wstring(GetCurrentProcessId()) + L".vdl";
  const std::wstring path = ProgramFolder() + name;
  plv.SetFileName(name);
  Fill({L"A", L"B"});
  plv.OwnerFormDestroy();
  ASSERT_TRUE(Exists(path));

  ListViewWindow other;
  TPlayListView next;
  next.SetListView(other.List());
  next.SetColTitle(L"Title");
  next.SetFileName(name);
  int fired = 0;
  next.OnChange = [&](TPlayListView*) { ++fired; };
  next.Loaded();
  EXPECT_EQ(next.Count(), 2);
  EXPECT_EQ(next.EntryFileName(1), L"C:\\m\\B.swf");
  EXPECT_EQ(fired, 1);
  DeleteFileW(path.c_str());

  // With an empty name, neither Loaded nor OwnerFormDestroy touches a file: the count stays 1 and
  // the deleted file is not written again.
  next.SetFileName(L"");
  next.Loaded();
  next.OwnerFormDestroy();
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(Exists(path));
}

}  // namespace
}  // namespace vd::test
