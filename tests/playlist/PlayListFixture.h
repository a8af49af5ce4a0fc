// A playlist component bound to a real list view, with helpers to set up and read
// its entries and to count OnChange.
#pragma once

#include <windows.h>
// after windows.h
#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayListView.h"
#include "TestSupport.h"

namespace vd::test {

class PlayListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plv.SetListView(window.List());
    plv.SetColTitle(L"标题");
    plv.SetColFileName(L"文件名");
    plv.OnChange = [this](TPlayListView* sender) {
      EXPECT_EQ(sender, &plv);
      ++changes;
    };
  }

  // Entries titled by the given names, file names "C:\m\<name>.swf".
  void Fill(const std::vector<std::wstring>& titles) {
    for (const std::wstring& t : titles) plv.AddEntry(t, L"C:\\m\\" + t + L".swf");
    changes = 0;
  }
  std::vector<std::wstring> Titles() const {
    std::vector<std::wstring> out;
    for (int i = 0; i < plv.Count(); ++i) out.push_back(plv.EntryTitle(i));
    return out;
  }
  std::vector<std::wstring> Files() const {
    std::vector<std::wstring> out;
    for (int i = 0; i < plv.Count(); ++i) out.push_back(plv.EntryFileName(i));
    return out;
  }
  void Select(const std::vector<int>& positions) {
    ListView_SetItemState(window.List(), -1, 0, LVIS_SELECTED);
    for (int i : positions) ListView_SetItemState(window.List(), i, LVIS_SELECTED, LVIS_SELECTED);
  }
  std::vector<int> Selected() const {
    std::vector<int> out;
    for (int i = 0; i < plv.Count(); ++i)
      if (ListView_GetItemState(window.List(), i, LVIS_SELECTED)) out.push_back(i);
    return out;
  }

  ListViewWindow window;
  TPlayListView plv;
  int changes = 0;
};

}  // namespace vd::test
