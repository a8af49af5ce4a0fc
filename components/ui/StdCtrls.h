// Standard controls: panels, labels, edits, buttons, check and radio boxes, group boxes,
// radio groups, combo boxes and images.
#pragma once

#include <string>
#include <vector>

#include "ui/Control.h"

namespace ui {

enum class TBevel { bvNone, bvLowered, bvRaised, bvSingle };

struct TPanelArgs : TControlArgs {
  TBevel Bevel = TBevel::bvRaised;
  TColor Color = clDefault;
};

// A container; its caption is not drawn (panels here are used for layout only).
class TPanel : public TControl {
 public:
  TPanel(TComponent* Owner, const TPanelArgs& args);

 protected:
  void CreateParams(TCreateParams& p) override;
  TRectI AlignRect() override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  TBevel FBevel;
};

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

struct TLabelArgs : TControlArgs {
  bool WordWrap = false;
  TAlignment Alignment = TAlignment::taLeftJustify;
  bool Sunken = false;  // the static-text look: a sunken frame
};

class TLabel : public TControl {
 public:
  TLabel(TComponent* Owner, const TLabelArgs& args);
  TNotifyEvent OnClick{};

 protected:
  void CreateParams(TCreateParams& p) override;
  bool CNCommand(WORD code, WORD id) override;
  virtual void Click();

 private:
  TLabelArgs FArgs;
};

// The value fields of the properties dialogs ("stx" controls): a label with a frame.
class TStaticText : public TLabel {
 public:
  TStaticText(TComponent* Owner, const TLabelArgs& args) : TLabel(Owner, Framed(args)) {}

 private:
  static TLabelArgs Framed(TLabelArgs args) {
    args.Sunken = true;
    return args;
  }
};

struct TEditArgs : TControlArgs {
  int MaxLength = 0;
  bool ReadOnly = false;
  TEditArgs() { TabStop = true; }
};

class TEdit : public TControl {
 public:
  TEdit(TComponent* Owner, const TEditArgs& args);
  std::wstring Text() const { return Caption(); }
  void SetText(const std::wstring& s) { SetCaption(s); }
  TNotifyEvent OnChange{};

 protected:
  void CreateParams(TCreateParams& p) override;
  void CreateWnd() override;
  bool CNCommand(WORD code, WORD id) override;

 private:
  TEditArgs FArgs;
};

enum class TLabelPosition { lpAbove, lpLeft };

struct TLabeledEditArgs : TEditArgs {
  std::wstring LabelCaption{};
  TLabelPosition LabelPosition = TLabelPosition::lpAbove;
  int LabelSpacing = 3;
};

// An edit with its own label, which moves with it.
class TLabeledEdit : public TEdit {
 public:
  TLabeledEdit(TComponent* Owner, const TLabeledEditArgs& args);
  void Loaded() override;
  TLabel* EditLabel() const { return FLabel; }

 protected:
  void Resized() override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void PlaceLabel();
  TLabeledEditArgs FArgs;
  TLabel* FLabel = nullptr;
};

struct TButtonArgs : TControlArgs {
  bool Default = false;  // Enter clicks it
  bool Cancel = false;   // Esc clicks it
  int ModalResult = 0;   // set on the form when clicked
  TButtonArgs() { TabStop = true; }
};

class TButton : public TControl {
 public:
  TButton(TComponent* Owner, const TButtonArgs& args);
  void Loaded() override;
  TNotifyEvent OnClick{};
  int ModalResult;
  // What a user's click does: OnClick, then the button's ModalResult on its form.
  void Click();

 protected:
  void CreateParams(TCreateParams& p) override;
  bool CNCommand(WORD code, WORD id) override;

 private:
  TButtonArgs FArgs;
};

struct TCheckBoxArgs : TControlArgs {
  bool Checked = false;
  TCheckBoxArgs() { TabStop = true; }
};

class TCheckBox : public TControl {
 public:
  TCheckBox(TComponent* Owner, const TCheckBoxArgs& args);
  bool Checked() const;
  void SetChecked(bool v);
  TNotifyEvent OnClick{};

 protected:
  void CreateParams(TCreateParams& p) override;
  void CreateWnd() override;
  bool CNCommand(WORD code, WORD id) override;
  bool FChecked;
};

class TRadioButton : public TCheckBox {
 public:
  using TCheckBox::TCheckBox;

 protected:
  void CreateParams(TCreateParams& p) override;
};

class TGroupBox : public TControl {
 public:
  TGroupBox(TComponent* Owner, const TControlArgs& args) : TControl(Owner, args) {}

 protected:
  void CreateParams(TCreateParams& p) override;
  TRectI AlignRect() override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

struct TRadioGroupArgs : TControlArgs {
  std::vector<std::wstring> Items{};
  int Columns = 1;
  int ItemIndex = -1;
};

class TRadioGroup : public TGroupBox {
 public:
  TRadioGroup(TComponent* Owner, const TRadioGroupArgs& args);
  void Loaded() override;
  int ItemIndex() const { return FItemIndex; }
  // A change fires OnClick, as a user's click on another button does.
  void SetItemIndex(int index);
  int Count() const { return static_cast<int>(FButtons.size()); }
  TNotifyEvent OnClick{};

 protected:
  void Resized() override;

 private:
  void ArrangeButtons();
  TRadioGroupArgs FArgs;
  std::vector<TRadioButton*> FButtons{};
  int FItemIndex;
};

struct TComboBoxArgs : TControlArgs {
  std::vector<std::wstring> Items{};
  int ItemIndex = -1;
  bool DropDownList = true;  // pick only; false lets the user type
  TComboBoxArgs() { TabStop = true; }
};

class TComboBox : public TControl {
 public:
  TComboBox(TComponent* Owner, const TComboBoxArgs& args);
  int AddItem(const std::wstring& s);
  void ClearItems();
  int Count() const;
  std::wstring Item(int index) const;
  int ItemIndex() const;
  void SetItemIndex(int index);
  std::wstring Text() const { return Caption(); }
  TNotifyEvent OnChange{};

 protected:
  void CreateParams(TCreateParams& p) override;
  void CreateWnd() override;
  bool CNCommand(WORD code, WORD id) override;
  TComboBoxArgs FArgs;
};

// A picture (icon or bitmap) that can be clicked.
class TImage : public TControl {
 public:
  TImage(TComponent* Owner, const TControlArgs& args) : TControl(Owner, args) {}
  ~TImage() override;
  // The image takes ownership of the bitmap; icons are shared (system or resource icons).
  void SetIcon(HICON icon);
  void SetBitmap(HBITMAP bitmap);
  bool Center = true;
  TNotifyEvent OnClick{};

 protected:
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  HICON FIcon = nullptr;
  HBITMAP FBitmap = nullptr;
};

}  // namespace ui
