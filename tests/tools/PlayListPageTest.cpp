// The playlist editor page: its menus and commands, playlist files and the HTML export.
#include "Init.h"
#include "ToolsFixture.h"

namespace kovalt::test {
namespace {

// Tests the playlist page through its menu items and buttons, with the fake services standing in
// for dialogs, popups and the shell. The three kLine1 strings are the export header, split where
// the entry count and the page's own path go, so the byte-for-byte test can rebuild the file
// exactly. The export lands in playlist.htm in the program folder, which SetUp and TearDown
// delete. Entries are written by file name in the ANSI code page, and the page is then handed to
// the shell to open.
const char kLine1Head[] =
    "<html><head><title>Veldrin HTML Playlist</title><meta http-equiv=\"Content-Type\" content=\"text/html; "
    "charset=gb2312\"><style type=\"text/css\"><!-- p { font-family: \"Tahoma\"; font-size: 10pt}.para { color: "
    "#FF9900}--></style></head><body bgcolor=\"#000000\" text=\"#FFFFFF\" link=\"#FF9900\" vlink=\"#FF0000\" "
    "alink=\"#FF9900\"><h1><font face=\"Times New Roman\" color=\"#0099FF\">Veldrin HTML Playlist</font></h1><p>"
    "<span class=\"para\">";
const char kLine1Middle[] = "</span> flash movie(s) in playlist. Right-click<a href=\"";
const char kLine1Tail[] =
    "\">here</a>to save HTML playlist.</p><hr noshade><h4 class=\"para\"><font face=\"Arial\">Playlist "
    "files:</font></h4><p>\r\n";

// Converts to the ANSI code page, as the export does for names. Two bytes per character plus one
// covers double-byte code pages, and the result is cut to the length actually written.
std::string Ansi(const std::wstring& s) {
  std::string out(s.size() * 2 + 1, '\0');
  int n = WideCharToMultiByte(CP_ACP, 0, s.c_str(), static_cast<int>(s.size()), out.data(),
                              static_cast<int>(out.size()), nullptr, nullptr);
  out.resize(static_cast<size_t>(n));
  return out;
}

class PlayListPageTest : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    page = vd::AppDir + L"playlist.htm";
    // Removing a page left by an earlier run keeps the empty-list test from seeing a stale file.
    DeleteFileW(page.c_str());
  }
  void TearDown() override {
    DeleteFileW(page.c_str());
    ToolsTest::TearDown();
  }
  std::vector<std::wstring> Titles(TfrmKovalt& f) {
    std::vector<std::wstring> out;
    for (int i = 0; i < f.plvPlayList.Count(); ++i) out.push_back(f.plvPlayList.EntryTitle(i));
    return out;
  }
  std::wstring page;
};

TEST_F(PlayListPageTest, HtmlExportOfTwoEntriesByteForByte) {
  auto f = MakeForm();
  f->plvPlayList.AddFiles({L"C:\\m\\a.swf", L"C:\\m\\b.swf"});
  f->mmiExportHTML->Click();
  // Each entry is four &nbsp, the file name and <br>\r\n, while the count and the link to the
  // page's own path fill the gaps in the header.
  const std::string expected = std::string(kLine1Head) + "2" + kLine1Middle + Ansi(page) + kLine1Tail +
                               "&nbsp&nbsp&nbsp&nbspC:\\m\\a.swf<br>\r\n" +
                               "&nbsp&nbsp&nbsp&nbspC:\\m\\b.swf<br>\r\n" + "</p></body></html>\r\n";
  EXPECT_EQ(ReadBytes(page), expected);
  EXPECT_EQ(log.ShellOpened, std::vector<std::wstring>{L"open|" + page});
}

TEST_F(PlayListPageTest, HtmlExportEscapesNamesAndSpellsThemInTheAnsiCodePage) {
  auto f = MakeForm();
  f->plvPlayList.AddFiles({L"C:\\m\\Tom & Jerry <1>.swf", L"http://h/a.swf?x=\"1\"", L"C:\\动画\\片头.swf",
                           L"C:\\m\\\U0001F600.swf"});
  // Eight more entries make twelve, so the count takes two digits.
  for (int i = 0; i < 8; ++i) f->plvPlayList.AddFile(L"C:\\m\\n" + std::to_wstring(i) + L".swf");
  f->mmiExportHTML->Click();
  const std::string html = ReadBytes(page);
  EXPECT_NE(html.find("<span class=\"para\">12</span> flash movie(s) in playlist. Right-click"), std::string::npos);
  EXPECT_NE(html.find("\r\n&nbsp&nbsp&nbsp&nbspC:\\m\\Tom &amp; Jerry &lt;1&gt;.swf<br>\r\n"), std::string::npos);
  EXPECT_NE(html.find("\r\n&nbsp&nbsp&nbsp&nbsphttp://h/a.swf?x=&quot;1&quot;<br>\r\n"), std::string::npos);
  EXPECT_NE(html.find("\r\n&nbsp&nbsp&nbsp&nbsp" + Ansi(L"C:\\动画\\片头.swf") + "<br>\r\n"), std::string::npos);
  // A character outside the ANSI code page becomes a decimal reference, so U+1F600 is written as
  // 128512.
  EXPECT_NE(html.find("\r\n&nbsp&nbsp&nbsp&nbspC:\\m\\&#128512;.swf<br>\r\n"), std::string::npos);
  EXPECT_EQ(html.find("Tom & Jerry"), std::string::npos);
  // One line break ends the header, one ends each of the twelve entries and one ends the footer,
  // 14 in all.
  EXPECT_EQ(std::count(html.begin(), html.end(), '\n'), 14);
}

TEST_F(PlayListPageTest, HtmlExportOfAnEmptyListDoesNothing) {
  auto f = MakeForm();
  f->mmiExportHTML->Click();
  EXPECT_FALSE(Exists(page));
  EXPECT_TRUE(log.ShellOpened.empty());
}

TEST_F(PlayListPageTest, ButtonsOpenTheirMenusAtTheirTopLeftCorner) {
  auto f = MakeForm();
  struct {
    ui::TButton* Button;
    ui::TPopupMenu* Menu;
    std::vector<std::wstring> Captions;
  } const cases[] = {
      {f->btnPlayListAdd, f->pmPlayListAdd, {L"添加文件(&F)...", L"添加文件夹(&D)...", L"添加 &URL..."}},
      {f->btnPlayListDelete, f->pmPlayListDelete, {L"删除选定的(&S)", L"删除未选定的(&C)", L"删除不存在的文件(&D)"}},
      {f->btnPlayListSelect, f->pmPlayListSelect, {L"全部选定(&A)", L"取消选定(&N)", L"反向选定(&I)"}},
      {f->btnPlayListSort, f->pmPlayListSort, {L"顺序排列(&S)", L"反向排列(&E)", L"随机排列(&R)"}},
      {f->btnPlayListFile, f->pmPlayListFile,
       {L"清空播放列表(&C)", L"装载播放列表(&L)...", L"保存播放列表(&S)...", L"生成&HTML播放列表"}},
  };
  for (const auto& c : cases) {
    log.Popups.clear();
    Click(c.Button);
    ASSERT_EQ(log.Popups.size(), 1u);
    EXPECT_EQ(log.Popups[0].first, c.Menu);
    // The menu must open at the button's client origin, converted to screen coordinates.
    POINT origin{0, 0};
    ClientToScreen(c.Button->Handle(), &origin);
    EXPECT_EQ(log.Popups[0].second.x, origin.x);
    EXPECT_EQ(log.Popups[0].second.y, origin.y);
    std::vector<std::wstring> captions;
    for (int i = 0; i < c.Menu->Count(); ++i) captions.push_back(c.Menu->Items(i)->Caption());
    EXPECT_EQ(captions, c.Captions);
  }
}

TEST_F(PlayListPageTest, AddCommandsAndTheirDialogs) {
  auto f = MakeForm();
  // The fake dialog returns these as the chosen files; their titles are the names without folder
  // or extension.
  log.DialogAnswer = {dir / L"a.swf", dir / L"b.swf"};
  f->mmiPlayListAddFiles->Click();
  EXPECT_EQ(log.DialogTitles, std::vector<std::wstring>{L"添加到播放列表"});
  EXPECT_EQ(Titles(*f), (std::vector<std::wstring>{L"a", L"b"}));

  CreateDirectoryW((dir / L"sub").c_str(), nullptr);
  WriteBytes(dir / L"sub\\c.swf", "c");
  // Only .swf files are taken from the folder, so d.txt is skipped.
  WriteBytes(dir / L"sub\\d.txt", "d");
  log.FolderAnswer = dir / L"sub";
  f->mmiPlayListAddFolder->Click();
  EXPECT_EQ(log.FolderCaptions, std::vector<std::wstring>{L"选择查找路径"});
  EXPECT_EQ(f->plvPlayList.EntryFileName(2), dir / L"sub\\c.swf");
  EXPECT_EQ(f->plvPlayList.Count(), 3);

  // InputAnswer is still empty, so the fake returns false and nothing is added, but the prompt is
  // still logged.
  f->mmiPlayListAddURL->Click();  // cancelled
  log.InputAnswer = L"http://www.example.com/m/clip.swf";
  f->mmiPlayListAddURL->Click();
  ASSERT_EQ(log.Prompts.size(), 2u);
  // The prompt starts with its fixed text and ends in a closing parenthesis.
  EXPECT_EQ(log.Prompts[0].rfind(L"添加 URL(例如：", 0), 0u);
  EXPECT_EQ(log.Prompts[0].back(), L')');
  EXPECT_EQ(f->plvPlayList.Count(), 4);
  EXPECT_EQ(f->plvPlayList.EntryFileName(3), L"http://www.example.com/m/clip.swf");
}

TEST_F(PlayListPageTest, ListCommandsReachTheList) {
  auto f = MakeForm();
  f->plvPlayList.AddFiles({L"C:\\m\\c.swf", L"C:\\m\\a.swf", L"C:\\m\\b.swf", L"http://h/u.swf"});
  f->mmiPlayListSort->Click();
  // A URL's title is what follows the scheme, without the extension, and '/' sorts before letters,
  // so it comes first.
  EXPECT_EQ(Titles(*f), (std::vector<std::wstring>{L"//h/u", L"a", L"b", L"c"}));
  f->mmiPlayListReverse->Click();
  EXPECT_EQ(Titles(*f), (std::vector<std::wstring>{L"c", L"b", L"a", L"//h/u"}));
  f->mmiPlayListSelAll->Click();
  // Selecting all and then inverting leaves nothing selected, so the SetItemIndex below makes a
  // the only selection.
  f->mmiPlayListSelInv->Click();
  f->lvPlaylist->SetItemIndex(2);
  // Up moves a from index 2 to 1, and the two Down clicks then take it to the end.
  Click(f->btnUp);
  EXPECT_EQ(Titles(*f), (std::vector<std::wstring>{L"c", L"a", L"b", L"//h/u"}));
  Click(f->btnDown);
  Click(f->btnDown);
  EXPECT_EQ(Titles(*f), (std::vector<std::wstring>{L"c", L"b", L"//h/u", L"a"}));
  // Crop keeps only the selection, which is a.
  f->mmiPlayListCrop->Click();
  EXPECT_EQ(Titles(*f), std::vector<std::wstring>{L"a"});
  f->plvPlayList.AddFiles({L"C:\\nowhere\\x.swf", L"http://h/v.swf"});
  // Dead-file removal drops local paths that do not exist, here both x.swf and C:\m\a.swf, but
  // keeps the URL.
  f->mmiPlayListDelDead->Click();
  EXPECT_EQ(Titles(*f), std::vector<std::wstring>{L"//h/v"});
  f->mmiPlayListSelAll->Click();
  f->mmiPlayListDelSel->Click();
  EXPECT_EQ(f->plvPlayList.Count(), 0);
  f->plvPlayList.AddFiles({L"C:\\m\\a.swf", L"C:\\m\\b.swf", L"C:\\m\\c.swf"});
  f->mmiPlayListRandomize->Click();
  EXPECT_EQ(f->plvPlayList.Count(), 3);
  f->mmiPlayListSelNone->Click();
  f->mmiPlayListFileClear->Click();
  EXPECT_EQ(f->plvPlayList.Count(), 0);
}

TEST_F(PlayListPageTest, EditedTitleIsSavedAndLoadedButNotExported) {
  auto f = MakeForm();
  f->plvPlayList.AddFiles({L"C:\\m\\a.swf", L"C:\\m\\b.swf"});
  // The list view asks its parent whether to take the text the user typed.
  wchar_t text[] = L"片头";
  NMLVDISPINFOW info{};
  info.hdr.hwndFrom = f->lvPlaylist->Handle();
  info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(f->lvPlaylist->Handle()));
  info.hdr.code = LVN_ENDLABELEDITW;
  info.item.iItem = 0;
  info.item.pszText = text;
  // A text pointer means the edit was accepted, so the parent returns TRUE; a null pointer means
  // it was cancelled, so the parent returns FALSE.
  EXPECT_TRUE(SendMessageW(GetParent(f->lvPlaylist->Handle()), WM_NOTIFY, info.hdr.idFrom,
                           reinterpret_cast<LPARAM>(&info)));
  info.item.pszText = nullptr;
  EXPECT_FALSE(SendMessageW(GetParent(f->lvPlaylist->Handle()), WM_NOTIFY, info.hdr.idFrom,
                            reinterpret_cast<LPARAM>(&info)));
  EXPECT_TRUE(GetWindowLongW(f->lvPlaylist->Handle(), GWL_STYLE) & LVS_EDITLABELS);
  // Sending the notice straight to the parent does not change the item, so the text is set here by
  // hand.
  ListView_SetItemText(f->lvPlaylist->Handle(), 0, 0, text);

  log.DialogAnswer = {dir / L"list"};  // typed without extension: used as it stands
  f->mmiPlayListFileSave->Click();
  EXPECT_TRUE(Exists(dir / L"list"));
  f->mmiPlayListFileClear->Click();
  log.DialogAnswer = {dir / L"list"};
  f->mmiPlayListFileLoad->Click();
  EXPECT_EQ(log.DialogTitles, (std::vector<std::wstring>{L"保存播放列表", L"装载播放列表"}));
  // The loaded list keeps the edited title.
  EXPECT_EQ(Titles(*f), (std::vector<std::wstring>{L"片头", L"b"}));
  f->mmiExportHTML->Click();
  // The export writes file names, not titles, so the edited title does not appear.
  EXPECT_EQ(ReadBytes(page).find(Ansi(L"片头")), std::string::npos);
}

}  // namespace
}  // namespace kovalt::test
