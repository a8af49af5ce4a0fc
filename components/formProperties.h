// TfrmProperties: what the header of one movie says, plus the Flash control's version.
#pragma once

#include <string>

#include "swf/SWFFile.h"
#include "ui/Form.h"
#include "ui/StdCtrls.h"

// The Flash control as far as this dialog needs it.
class IFlashVersionSource {
 public:
  virtual ~IFlashVersionSource() = default;
  virtual int FlashVersion() = 0;
};

class TfrmProperties : public ui::TForm {
 public:
  TfrmProperties();

  ui::TLabel* lblFileName;
  ui::TLabel* lblFileSize;
  ui::TStaticText* stxFileSize;
  ui::TLabel* lblDimension;
  ui::TStaticText* stxDimension;
  ui::TLabel* lblFrameCount;
  ui::TStaticText* stxFrameCount;
  ui::TLabel* lblFrameRate;
  ui::TStaticText* stxFrameRate;
  ui::TLabel* lblFileVer;
  ui::TStaticText* stxFileVer;
  ui::TLabel* lblIsCompressed;
  ui::TStaticText* stxIsCompressed;
  ui::TLabel* lblFlashVer;
  ui::TStaticText* stxFlashVer;
  ui::TButton* btnClose;

  // Fills the dialog the way every caller does. An empty FileName leaves the path empty
  // (the players pass it only when the movie is an existing file).
  void Fill(const std::wstring& FileName, const vd::TSWFHeader& Header, IFlashVersionSource& Flash);

 private:
  ui::TStaticText* AddRow(int row, const wchar_t* caption, ui::TLabel*& label);
};

// Creates, fills and shows the dialog modally, and frees it.
void ShowPropertiesDialog(const std::wstring& FileName, const vd::TSWFHeader& Header, IFlashVersionSource& Flash);
