/*
 * Gives the tab sheet, page control, progress bar and status bar wide text. Each window is made
 * from a wide class. When a window exists, the 8-bit tab and status-bar messages the platform
 * sends are caught and sent on in their wide form, carrying the text the wide wrappers hold: sheet
 * captions, panel texts and the simple text. A tab sheet without a window keeps its own wide
 * caption, which an outside 8-bit WM_SETTEXT replaces. The page control also matches dialog hot
 * keys against wide captions and gives each docked client a wide sheet.
 */
#include "QevComCtrls.h"

#include <commctrl.h>

#include <memory>

#include "QevForms.h"
#include "QevStdActns.h"
#include "QevSysUtils.h"
#include "Scoped.h"

// Hint is streamed only when IsHintStored returns true; the tab sheet also streams its wide
// caption.
QEV_DEFINE_CLASS(TQevTabSheet,
                 QEV_WIDE_CAPTION_PROPERTY(IsCaptionStored),
                 QEV_PROPERTY(Hint, Hint, SetHint).Stored<&Self::IsHintStored>())
QEV_DEFINE_CLASS(TQevPageControl,
                 QEV_PROPERTY(Hint, Hint, SetHint).Stored<&Self::IsHintStored>())
QEV_DEFINE_CLASS(TQevProgressBar,
                 QEV_PROPERTY(Hint, Hint, SetHint).Stored<&Self::IsHintStored>())
QEV_DEFINE_CLASS(TQevStatusPanel, QEV_PROPERTY(Text, Text, SetText))
QEV_DEFINE_CLASS(TQevStatusPanels)
QEV_DEFINE_CLASS(TQevCustomStatusBar,
                 QEV_PROPERTY(Hint, Hint, SetHint).Stored<&Self::IsHintStored>())
QEV_DEFINE_CLASS(TQevStatusBar,
                 QEV_PROPERTY(Panels, Panels, SetPanels),
                 QEV_PROPERTY(SimpleText, SimpleText, SetSimpleText))

namespace {

constexpr const WideChar* QevUnitSource = L"lib\\QevUnicodeVCL\\QevComCtrls";  // named by assertions

// A copy of an 8-bit tab item as a wide one, without its text.
TCITEMW WideItemWithoutText(const TCITEMA& Item) {
  // The fields are copied in order, but the text flag is cleared and pszText is null, so the
  // caller decides whether any text goes with the item.
  return TCITEMW{Item.mask & ~static_cast<UINT>(TCIF_TEXT), Item.dwState, Item.dwStateMask,
                 nullptr, Item.cchTextMax, Item.iImage, Item.lParam};
}

WideString SheetCaption(TTabSheet* Sheet) {
  // A wide sheet gives its held caption; any other sheet's 8-bit caption is converted.
  if (auto* wide = dynamic_cast<TQevTabSheet*>(Sheet)) return wide->Caption();
  return AnsiToWide(Sheet->Caption());
}

AnsiString AnsiTextOf(LPARAM Text) {
  // A null lParam gives an empty string, so address zero is never read.
  return Text ? AnsiString(reinterpret_cast<const char*>(Text)) : AnsiString();
}

// Adapter with the setter signature SetHeldWideText takes; it receives the object that was passed
// to SetHeldWideText.
void SetStatusBarSimpleText(TObject* Bar, const AnsiString& Value) {
  static_cast<TCustomStatusBar*>(Bar)->SetSimpleText(Value);
}

void SetPanelText(TObject* Panel, const AnsiString& Value) {
  static_cast<TStatusPanel*>(Panel)->SetText(Value);
}

}  // namespace

void CreateUnicodeHandle_ComCtl(TWinControl* Control, const TCreateParams& Params,
                                const WideString& ClassName) {
  QEV_ASSERT(!ClassName.empty(),
             L"QEV Internal Error: Only call CreateUnicodeHandle_ComCtl for Common Controls.");
  CreateUnicodeHandle(Control, Params, ClassName);
  // A flag of 1 makes the common control use the wide character format at run time.
  if (UnicodeApiAvailable) SendMessageW(Control->WindowHandle(), CCM_SETUNICODEFORMAT, 1, 0);
}

// In status-bar text, leading tabs set the alignment, so the wide text takes its count from the
// 8-bit text. Example: wide "\tA" (1 tab) and 8-bit "\t\t\tA" (3 tabs) give two added tabs,
// "\t\t\tA". With 3 wide tabs against 1, the first two characters are dropped.
WideString MatchLeadingTabs(const WideString& WideText, const AnsiString& AnsiText) {
  Integer have = CountLeadingTabs(WideText), want = CountLeadingTabs(AnsiText);
  if (have >= want) return WideText.substr(static_cast<size_t>(have - want));
  return WideString(static_cast<size_t>(want - have), L'\t') + WideText;
}

// -------------------------------------------------------------- tab sheet

void TQevTabSheet::CreateWindowHandle(const TCreateParams& Params) {
  CreateUnicodeHandle(this, Params, WideString());
}

void TQevTabSheet::Dispatch(TMessage& Message) {
  // Only a WM_SETTEXT that arrives without a window, and not during this sheet's own SetCaption,
  // is handled here. Every other WM_SETTEXT goes to the platform.
  if (Message.Msg == WM_SETTEXT && UnicodeApiAvailable && !HandleAllocated() && !SettingText_)
    WMSetText(Message);
  else
    TTabSheet::Dispatch(Message);
}

// An 8-bit caption set without window (form loading, the platform) replaces
// the held wide one; the layer's own 8-bit form of it passes. The held value
// is compared as it is: reconciling it here with the still old 8-bit text
// would lose the wide caption being set.
void TQevTabSheet::WMSetText(TMessage& Message) {
  AnsiString text = AnsiTextOf(Message.LParam);
  TWideCaptionHolder* holder = FindWideCaptionHolder(this, false);
  // The 8-bit form of the held wide caption is the value compared; Text_ is used when no holder is
  // found.
  AnsiString current = holder ? WideToAnsi(holder->WideCaption) : Text_;
  // Equal text is the layer's own 8-bit form of the caption, so the platform stores it unchanged.
  if (text == current) {
    TTabSheet::Dispatch(Message);
    return;
  }
  {
    // While SetCaption runs, any WM_SETTEXT reaching Dispatch goes straight to the platform
    // instead of returning here; TRestore puts the old flag back at the end of the block.
    TRestore<bool> setting(SettingText_, true);
    SetCaption(AnsiToWide(text));
  }
  // TRUE reports the text as set, although the platform never saw the message.
  Message.Result = TRUE;
}

// ----------------------------------------------------------- page control

void TQevPageControl::CreateWindowHandle(const TCreateParams& Params) {
  CreateUnicodeHandle_ComCtl(this, Params, WC_TABCONTROLW);
}

void TQevPageControl::WndProc(TMessage& Message) {
  // Only with a window and a non-null item record are the 8-bit set and insert messages turned
  // into wide ones.
  bool wide = UnicodeApiAvailable && HandleAllocated() && Message.LParam;
  if (wide && Message.Msg == TCM_SETITEMA)
    TCMSetItem(Message);
  else if (wide && Message.Msg == TCM_INSERTITEMA)
    TCMInsertItem(Message);
  else
    TQevComCtlOf::WndProc(Message);
}

// Only a pointer equal to one of this control's pages is taken for a sheet:
// the lParam of a foreign item is never read.
TTabSheet* TQevPageControl::PageOfParam(LPARAM Param) const {
  for (Integer i = 0; i < PageCount(); ++i)
    if (reinterpret_cast<LPARAM>(Pages(i)) == Param) return Pages(i);
  return nullptr;
}

TTabSheet* TQevPageControl::SheetOfItem(UINT Mask, LPARAM Param, WPARAM Index) const {
  // With TCIF_PARAM, the item's lParam names the sheet. Otherwise, for a text change with an index
  // inside Tabs(), the object stored at that index is checked against the pages.
  if (Mask & TCIF_PARAM) return PageOfParam(Param);
  if ((Mask & TCIF_TEXT) && Index < static_cast<WPARAM>(Tabs()->Count()))
    return PageOfParam(reinterpret_cast<LPARAM>(Tabs()->GetObject(static_cast<Integer>(Index))));
  return nullptr;
}

// The item goes on wide, with the sheet's caption as its text; the caller's
// record stays as it was.
void TQevPageControl::TCMSetItem(TMessage& Message) {
  const auto& item = *reinterpret_cast<const TCITEMA*>(Message.LParam);
  TCITEMW wide = WideItemWithoutText(item);
  WideString text;
  if (TTabSheet* sheet = SheetOfItem(item.mask, item.lParam, Message.WParam)) {
    text = SheetCaption(sheet);
    wide.mask |= TCIF_TEXT;
    // text stays alive until the forwarded message below returns. With no matching sheet the text
    // flag stays cleared, so the tab's current text is left unchanged.
    wide.pszText = text.data();
  }
  // The index in WParam and the control's result are passed through unchanged.
  TMessage setItem{TCM_SETITEMW, Message.WParam, reinterpret_cast<LPARAM>(&wide)};
  TQevComCtlOf::WndProc(setItem);
  Message.Result = setItem.Result;
}

// A tab is made without text: its text comes with the following TCM_SETITEMA.
void TQevPageControl::TCMInsertItem(TMessage& Message) {
  // A copy is edited, so the caller's record is never changed.
  TCITEMA item = *reinterpret_cast<const TCITEMA*>(Message.LParam);
  item.mask &= ~static_cast<UINT>(TCIF_TEXT);
  item.pszText = nullptr;
  TMessage insert{TCM_INSERTITEMA, Message.WParam, reinterpret_cast<LPARAM>(&item)};
  TQevComCtlOf::WndProc(insert);
  Message.Result = insert.Result;
}

void TQevPageControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_DIALOGCHAR: CMDialogChar(Message); return;
    case CM_DOCKCLIENT: CMDockClient(Message); return;
    case CM_DOCKNOTIFICATION: CMDockNotification(Message); return;
    default: TQevComCtlOf::Dispatch(Message);
  }
}

void TQevPageControl::CMDialogChar(TMessage& Message) {
  // The key is the low word of WParam.
  auto key = static_cast<Word>(Message.WParam);
  for (Integer i = 0; i < PageCount(); ++i) {
    TTabSheet* page = Pages(i);
    Integer tab = page->TabIndex();
    // A page counts only if its wide caption has this hot key, its tab can be shown and the
    // control can take focus.
    if (!IsWideHotKey(key, SheetCaption(page)) || !CanShowTab(tab) || !CanFocus()) continue;
    // The key is reported as handled even when CanChange refuses the switch.
    Message.Result = 1;
    if (CanChange()) {
      SetTabIndex(tab);
      Change();
    }
    return;
  }
  // No sheet matched. TWinControl's handler runs, skipping the handlers of the classes in between.
  TWinControl::Dispatch(Message);  // on to the children
}

// A failing dock leaves no sheet behind.
void TQevPageControl::CMDockClient(TMessage& Message) {
  Message.Result = 0;
  const TDragDockObject& dock = *TCMDockClient(Message).DockSource;
  TControl* client = dock.Control;
  // NewDockSheet_ points at the new sheet until the function ends, so DoAddDockClient can move the
  // client onto it during Dock.
  TRestore<TQevTabSheet*> creating(NewDockSheet_, new TQevTabSheet(this));
  {
    // Until the dock succeeds, the unique_ptr owns the sheet, so an exception from SetPageControl
    // or Dock deletes it. release() hands it to its owner.
    std::unique_ptr<TQevTabSheet> sheet(NewDockSheet_);
    if (auto* form = dynamic_cast<TCustomForm*>(client)) sheet->SetCaption(WideGetControlText(form));
    sheet->SetPageControl(this);
    client->Dock(this, dock.DockRect);
    sheet.release();
  }
  // The tab is visible, and the sheet active, only when the client is visible.
  NewDockSheet_->SetTabVisible(client->Visible());
  if (client->Visible()) SetActivePage(NewDockSheet_);
  client->SetAlign(alClient);
}

void TQevPageControl::DoAddDockClient(TControl* Client, const TRect&) {
  // With NewDockSheet_ null, the client's parent is left as it is.
  if (NewDockSheet_) Client->SetParent(NewDockSheet_);
}

// Found by comparing pointers only: the client itself is not read.
TTabSheet* TQevPageControl::PageOfClient(const TControl* Client) const {
  for (Integer i = 0; i < PageCount(); ++i)
    for (Integer j = 0; j < Pages(i)->ControlCount(); ++j)
      if (Pages(i)->Controls(j) == Client) return Pages(i);
  return nullptr;
}

// A docked client's new text becomes its tab's caption, up to the first line
// break. A Unicode window hands its text on wide.
void TQevPageControl::CMDockNotification(TMessage& Message) {
  TCMDockNotification notify(Message);
  // Only a WM_SETTEXT from a client sitting on a wide sheet changes a caption; anything else goes
  // on to the base handler.
  auto* page = dynamic_cast<TQevTabSheet*>(PageOfClient(notify.Client));
  if (!page || notify.NotifyRec->ClientMsg != WM_SETTEXT) {
    TQevComCtlOf::Dispatch(Message);
    return;
  }
  auto* win = dynamic_cast<TWinControl*>(notify.Client);
  LPARAM text = notify.NotifyRec->MsgLParam;
  WideString caption;
  // The text pointer is read as wide only when the client has a window and that window is Unicode.
  if (win && win->HandleAllocated() && IsWindowUnicode(win->WindowHandle()))
    caption = text ? reinterpret_cast<const WideChar*>(text) : L"";
  else
    caption = AnsiToWide(AnsiTextOf(text));
  // With no line break, find_first_of gives npos and the whole text is kept; "Log\r\nmore" becomes
  // "Log".
  page->SetCaption(caption.substr(0, caption.find_first_of(L"\r\n")));
}

// ----------------------------------------------------------- progress bar

void TQevProgressBar::CreateWindowHandle(const TCreateParams& Params) {
  CreateUnicodeHandle_ComCtl(this, Params, PROGRESS_CLASSW);
}

// ------------------------------------------------------------- status bar

void TQevStatusPanel::Assign(TPersistent* Source) {
  TStatusPanel::Assign(Source);
  // The platform copies only the 8-bit text, so a wide source's text is copied afterwards.
  if (auto* panel = dynamic_cast<TQevStatusPanel*>(Source)) SetText(panel->Text());
}

void TQevStatusPanel::SetText(const WideString& Value) {
  SetHeldWideText(Value, WideText_, TStatusPanel::Text(), SetPanelText, this);
}

void TQevStatusPanel::DefineProperties(TFiler* Filer) {
  TStatusPanel::DefineProperties(Filer);
  // The wide properties are defined after the platform's own.
  DefineWideProperties(Filer, this);
}

TQevCustomStatusBar::TQevCustomStatusBar(TComponent* AOwner) : TQevComCtlOf(AOwner) {
  ResetPanels();
}

TStatusPanels* TQevCustomStatusBar::CreatePanels() {
  // Panels are made from GetPanelClass, so every panel is a TQevStatusPanel.
  return new TQevStatusPanels(this, GetPanelClass());
}

const TClass* TQevCustomStatusBar::GetPanelClass() const { return TQevStatusPanel::StaticClass(); }

void TQevCustomStatusBar::CreateWindowHandle(const TCreateParams& Params) {
  CreateUnicodeHandle_ComCtl(this, Params, STATUSCLASSNAMEW);
}

WideString TQevCustomStatusBar::SimpleText() {
  const AnsiString& ansi = TCustomStatusBar::SimpleText();
  // The held wide text is first given the 8-bit text's tab count and stored back; then it is
  // reconciled with the 8-bit text.
  WideSimpleText_ = MatchLeadingTabs(WideSimpleText_, ansi);
  return ReconcileWideText(WideSimpleText_, ansi);
}

void TQevCustomStatusBar::SetSimpleText(const WideString& Value) {
  SetHeldWideText(Value, WideSimpleText_, TCustomStatusBar::SimpleText(), SetStatusBarSimpleText,
                  this);
}

void TQevCustomStatusBar::WndProc(TMessage& Message) {
  // The length is the wide simple text's length in characters.
  if (UnicodeApiAvailable && Message.Msg == WM_GETTEXTLENGTH)  // with a window or without
    Message.Result = static_cast<LRESULT>(SimpleText().size());
  else if (UnicodeApiAvailable && HandleAllocated() && Message.Msg == SB_SETTEXTA &&
           !(Message.WParam & SBT_OWNERDRAW))
    SBSetText(Message);
  else
    TQevComCtlOf::WndProc(Message);
}

// A part without panel (a foreign part number) keeps the text it was sent.
void TQevCustomStatusBar::SBSetText(TMessage& Message) {
  AnsiString ansi = AnsiTextOf(Message.LParam);
  // The part number is the low byte; the upper bits of WParam carry the drawing flags and are
  // passed on as they are.
  Integer part = LOBYTE(Message.WParam);
  WideString text;
  if (part == SB_SIMPLEID)
    text = SimpleText();
  else if (part < Panels()->Count())
    text = Panels()->Items(part)->Text();
  else
    text = AnsiToWide(ansi);
  text = MatchLeadingTabs(text, ansi);
  TMessage setText{SB_SETTEXTW, Message.WParam, reinterpret_cast<LPARAM>(text.c_str())};
  TQevComCtlOf::WndProc(setText);
  Message.Result = setText.Result;
}

bool TQevCustomStatusBar::ExecuteAction(TBasicAction* Action) {
  auto* hint = dynamic_cast<TQevHintAction*>(Action);
  // Only an auto-hint bar that receives a TQevHintAction is handled here.
  if (!AutoHint() || !hint) return TQevComCtlOf::ExecuteAction(Action);
  // The platform's handler would ask OnHint a second time.
  if (DoHint()) return TWinControl::ExecuteAction(Action);
  // A simple bar, or one with no panels, shows the hint as its simple text; otherwise the first
  // panel shows it.
  if (SimplePanel() || Panels()->Count() == 0)
    SetSimpleText(hint->Hint());
  else
    Panels()->Items(0)->SetText(hint->Hint());
  return true;
}

// ------------------------------------------------------------------- unit

void Initialization_QevComCtrls() {
  // Registered so that forms can stream these classes by name.
  RegisterClasses({TQevPageControl::StaticClass(), TQevTabSheet::StaticClass(),
                   TQevProgressBar::StaticClass(), TQevStatusBar::StaticClass()});
}

void Finalization_QevComCtrls() {}
