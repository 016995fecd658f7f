// The common dialog base, its hook, and the open and save dialogs.
#include "Dialogs.h"

#include "OwnMessages.h"

// When set and InitialDir is empty, DoExecute passes "." as the initial directory instead of
// leaving it to the system.
bool ForceCurrentDirectory = false;
// Together with ofOldStyleDialog this decides ExplorerStyle, which in turn picks the OFN_EXPLORER
// flag, the name separator, where OnShow fires and how FileName is read while the dialog is shown.
bool NewStyleControls = true;
namespace {
// These are the defaults of the two function pointers below; they hand the record to
// GetOpenFileNameA or GetSaveFileNameA through CallComDlg.
BOOL WINAPI OpenFileNameA(LPOPENFILENAMEA Ofn) {
  return CallComDlg<TOpenFileNameFuncA>("GetOpenFileNameA", Ofn);
}
BOOL WINAPI SaveFileNameA(LPOPENFILENAMEA Ofn) {
  return CallComDlg<TOpenFileNameFuncA>("GetSaveFileNameA", Ofn);
}
}  // namespace

// Execute calls through these pointers, so assigning another function of the same type changes
// what runs.
TOpenFileNameFuncA GetOpenFileNameProcA = &OpenFileNameA;
TOpenFileNameFuncA GetSaveFileNameProcA = &SaveFileNameA;

QEV_DEFINE_CLASS(TCommonDialog,
                 QEV_PROPERTY(OnClose, OnClose, OnClose),
                 QEV_PROPERTY(OnShow, OnShow, OnShow))
QEV_DEFINE_CLASS(TOpenDialog,
                 QEV_PROPERTY(DefaultExt, DefaultExt, SetDefaultExt),
                 QEV_PROPERTY(FileName, FileName, SetFileName),
                 QEV_PROPERTY(Filter, Filter, SetFilter),
                 QEV_PROPERTY(FilterIndex, FilterIndex, SetFilterIndex).Default(1),
                 QEV_PROPERTY(InitialDir, InitialDir, SetInitialDir),
                 QEV_PROPERTY(Options, Options, SetOptions)
                     .Default(TOpenOptions{ofHideReadOnly, ofEnableSizing}),
                 QEV_PROPERTY(Title, Title, SetTitle),
                 QEV_PROPERTY(OnCanClose, OnCanClose, OnCanClose),
                 QEV_PROPERTY(OnIncludeItem, OnIncludeItem, OnIncludeItem))
QEV_DEFINE_CLASS(TSaveDialog)

namespace {

// Property name under which DialogHook keeps the dialog object on the hook window, from
// WM_INITDIALOG to WM_NCDESTROY.
constexpr wchar_t DialogProp[] = L"QevCommonDialog";

// The record flag of each option, in the order of TOpenOption.
constexpr DWORD OptionFlags[] = {
    OFN_READONLY, OFN_OVERWRITEPROMPT, OFN_HIDEREADONLY, OFN_NOCHANGEDIR, OFN_SHOWHELP,
    OFN_NOVALIDATE, OFN_ALLOWMULTISELECT, OFN_EXTENSIONDIFFERENT, OFN_PATHMUSTEXIST,
    OFN_FILEMUSTEXIST, OFN_CREATEPROMPT, OFN_SHAREAWARE, OFN_NOREADONLYRETURN,
    OFN_NOTESTFILECREATE, OFN_NONETWORKBUTTON, OFN_NOLONGNAMES, 0 /* ofOldStyleDialog */,
    OFN_NODEREFERENCELINKS, OFN_ENABLEINCLUDENOTIFY, OFN_ENABLESIZING, OFN_DONTADDTORECENT,
    OFN_FORCESHOWHIDDEN};
// OptionFlags is indexed by option value, so it needs exactly one entry per option up to
// ofForceShowHidden; the 0 for ofOldStyleDialog adds no flag, since old style is expressed by
// leaving out OFN_EXPLORER.
static_assert(std::size(OptionFlags) == ofForceShowHidden + 1);

// The window the dialog belongs to: the thread's active window, else the
// application's.
HWND OwnerWindow() {
  if (HWND active = GetActiveWindow()) return active;
  return Application ? Application->Handle() : nullptr;
}

}  // namespace

// ------------------------------------------------------------ TCommonDialog

void TCommonDialog::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    // Other messages leave Result at 0, so the hook returns 0 and the dialog does its default
    // processing.
    case WM_INITDIALOG: DoShow(); break;
    case WM_DESTROY: DoClose(); break;
  }
}

void TCommonDialog::DoShow() {
  if (OnShow) OnShow(this);
}

void TCommonDialog::DoClose() {
  if (OnClose) OnClose(this);
}

void TCommonDialog::SetDialogResult(TMessage& Message, LONG_PTR Value) {
  // A hook's reply to a notification goes in DWLP_MSGRESULT; Result 1 makes the hook return
  // nonzero, marking the message as handled so the stored value takes effect.
  SetWindowLongPtrW(Handle_, DWLP_MSGRESULT, Value);
  Message.Result = 1;
}

bool TCommonDialog::TaskModalDialog(const std::function<BOOL()>& Run) {
  // A window holding the mouse capture is told to cancel its mode, so no drag or menu stays live
  // while the modal dialog runs.
  if (HWND capture = GetCapture()) SendMessageA(capture, WM_CANCELMODE, 0, 0);
  ReleaseCapture();
  HWND activeWindow = GetActiveWindow();
  TTaskWindowList windows = DisableTaskWindows(nullptr);
  // The restore runs even when Run throws: the disabled windows are enabled again, activation
  // returns to the former window and Handle_ is cleared.
  TScopeExit restore([&] {
    EnableTaskWindows(windows);
    if (activeWindow) SetActiveWindow(activeWindow);
    Handle_ = nullptr;
  });
  return Run() != FALSE;
}

UINT_PTR CALLBACK TCommonDialog::DialogHook(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  const TMessageArrival arrival(Wnd, Msg, WParam, LParam);
  // Foreign messages return 0, leaving them to the dialog's default processing.
  if (arrival.Foreign()) return 0;
  TCommonDialog* dialog;
  if (Msg == WM_INITDIALOG) {
    const auto* record = reinterpret_cast<const OPENFILENAMEA*>(LParam);
    // DoExecute put this object in lCustData, and WM_INITDIALOG carries the record in LParam;
    // storing the object as a property lets every later message find it.
    dialog = reinterpret_cast<TCommonDialog*>(record->lCustData);
    dialog->Handle_ = Wnd;
    SetPropW(Wnd, DialogProp, dialog);
  } else {
    dialog = static_cast<TCommonDialog*>(GetPropW(Wnd, DialogProp));
  }
  // Messages that arrive before WM_INITDIALOG find no property and are not handled.
  if (!dialog) return 0;
  TMessage message{Msg, WParam, LParam, 0};
  try {
    dialog->WndProc(message);
  } catch (...) {
    // Exceptions must not cross the callback into system code, so they are handled here, and the
    // message keeps whatever Result was set before the throw.
    HandleCurrentException(dialog);
  }
  if (Msg == WM_NCDESTROY) {
    // WM_NCDESTROY is the window's last message, so the property and handle are dropped only after
    // it has been dispatched.
    RemovePropW(Wnd, DialogProp);
    dialog->Handle_ = nullptr;
  }
  return static_cast<UINT_PTR>(message.Result);
}

// --------------------------------------------------------------- TOpenDialog

TOpenDialog::TOpenDialog(TComponent* AOwner) : TCommonDialog(AOwner), Files_(new TStringList) {}

// Files_ is created in the constructor and owned by the dialog.
TOpenDialog::~TOpenDialog() { delete Files_; }

bool TOpenDialog::Execute() { return DoExecute(GetOpenFileNameProcA); }

AnsiString TOpenDialog::FileName() const {
  // While an explorer-style dialog is shown, the hook window is a child, so the current name is
  // read from its parent; without one, the stored FileName_ is returned.
  if (ExplorerStyle() && Handle())
    if (auto path = DialogsDetail::DialogFilePath<AnsiChar>(GetParent(Handle()))) return *path;
  return FileName_;
}

void TOpenDialog::SetInitialDir(const AnsiString& Value) {
  std::size_t length = Value.size();
  // A trailing backslash is dropped unless it follows a drive colon: "C:\Temp\" becomes "C:\Temp",
  // "C:\" stays, and a lone "\" stays because the length is 1.
  if (length > 1 && Value[length - 1] == '\\' && Value[length - 2] != ':') --length;
  InitialDir_ = Value.substr(0, length);
}

bool TOpenDialog::ExplorerStyle() const {
  return NewStyleControls && !Options_.Contains(ofOldStyleDialog);
}

WideChar TOpenDialog::FileNameSeparator() const {
  // Old-style multi-select lists names separated by blanks; every other case separates them with
  // NUL characters.
  return Options_.Contains(ofAllowMultiSelect) && !ExplorerStyle() ? L' ' : L'\0';
}

bool TOpenDialog::DoExecute(TOpenFileNameFuncA Func) {
  Files_->Clear();  // a run that is not confirmed leaves no names of an earlier one
  const DWORD maxFile =
      Options_.Contains(ofAllowMultiSelect) ? MultiSelectBufferSize : SingleFileBufferSize;
  // The two extra zero bytes keep the buffer double-NUL terminated even when all maxFile
  // characters are used; at most maxFile characters of FileName_ are copied in.
  std::vector<AnsiChar> file(maxFile + 2, '\0');
  FileName_.copy(file.data(), maxFile);
  const AnsiString filter = DialogsDetail::FilterBuffer(Filter_);
  const AnsiString initialDir = InitialDir_.empty() && ForceCurrentDirectory ? "." : InitialDir_;
  AnsiString defaultExt = DefaultExt_;

  OPENFILENAMEA record{};
  record.lStructSize = sizeof record;
  record.hwndOwner = OwnerWindow();
  record.hInstance = GetModuleHandleA(nullptr);
  // Empty strings are passed as null so the system applies its own defaults.
  record.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
  record.nFilterIndex = static_cast<DWORD>(FilterIndex_);
  record.lpstrFile = file.data();
  record.nMaxFile = maxFile;
  record.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
  record.lpstrTitle = Title_.empty() ? nullptr : Title_.c_str();
  // OFN_ENABLEHOOK is always set so DialogHook receives the dialog's messages.
  record.Flags = OFN_ENABLEHOOK;
  for (Integer option = 0; option <= ofForceShowHidden; ++option)
    if (Options_.Contains(static_cast<TOpenOption>(option))) record.Flags |= OptionFlags[option];
  if (ExplorerStyle()) record.Flags |= OFN_EXPLORER;
  if (Template()) record.Flags |= OFN_ENABLETEMPLATE;
  // Old-style dialogs only: with no DefaultExt, the extension of FileName_ is used. "report.txt"
  // gives "txt"; "a.dir\file" finds the backslash last, so no extension is taken.
  if (defaultExt.empty() && !(record.Flags & OFN_EXPLORER)) {
    const AnsiString::size_type dot = FileName_.find_last_of(".\\:");
    if (dot != AnsiString::npos && FileName_[dot] == '.') defaultExt = FileName_.substr(dot + 1);
  }
  record.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
  record.lCustData = reinterpret_cast<LPARAM>(this);
  record.lpfnHook = &DialogHook;
  record.lpTemplateName = Template();

  // On cancel or failure, Files_ stays empty and FileName_, Options_ and FilterIndex_ are not
  // changed.
  if (!TaskModalDialog([&] { return Func(&record); })) return false;
  GetFileNames(record);
  TakeReturnedChoices(record.Flags, record.nFilterIndex);
  return true;
}

void TOpenDialog::TakeReturnedChoices(DWORD Flags, DWORD FilterIndex) {
  // Both returned options are cleared first, so a flag that the dialog did not set does not linger
  // from an earlier run.
  Options_ = Options_ - TOpenOptions{ofExtensionDifferent, ofReadOnly};
  if (Flags & OFN_EXTENSIONDIFFERENT) Options_.Include(ofExtensionDifferent);
  if (Flags & OFN_READONLY) Options_.Include(ofReadOnly);
  FilterIndex_ = static_cast<Integer>(FilterIndex);
}

void TOpenDialog::GetFileNames(const OPENFILENAMEA& Record) {
  const bool multi = Options_.Contains(ofAllowMultiSelect);
  const auto names = DialogsDetail::ChosenFileNames<AnsiChar>(
      Record.lpstrFile, static_cast<AnsiChar>(FileNameSeparator()), multi);
  if (!multi) {
    // In single mode, the first name becomes both FileName and the only entry in Files_.
    FileName_ = names.front();
    Files_->Add(FileName_);
    return;
  }
  for (const AnsiString& name : names) Files_->Add(name);
  if (!names.empty()) FileName_ = names.front();
}

bool TOpenDialog::DoCanClose() {
  bool canClose = true;
  // canClose starts true, so without a handler the dialog closes.
  if (OnCanClose) OnCanClose(this, canClose);
  return canClose;
}

void TOpenDialog::DoIncludeItem(const OFNOTIFYEXA& OFN, bool& Include) {
  if (OnIncludeItem) OnIncludeItem(OFN, Include);
}

void TOpenDialog::WndProc(TMessage& Message) {
  // Explorer-style dialogs report readiness with CDN_INITDONE, so OnShow fires there and runs only
  // once.
  if (Message.Msg == WM_INITDIALOG && ExplorerStyle()) return;  // shown at CDN_INITDONE
  if (Message.Msg != WM_NOTIFY) return TCommonDialog::WndProc(Message);
  switch (reinterpret_cast<const NMHDR*>(Message.LParam)->code) {
    case CDN_INITDONE: DoShow(); break;
    case CDN_FILEOK: {
      // OnCanClose sees the names; a refusal keeps FileName as it was, so
      // that a cancel afterwards changes nothing.
      const AnsiString before = FileName_;
      // The names are filled in so that OnCanClose can see them, then Files_ is cleared; DoExecute
      // fills it again after a confirmed run, and skipping the clear would list each name twice.
      GetFileNames(*reinterpret_cast<const OFNOTIFYA*>(Message.LParam)->lpOFN);
      const bool canClose = DoCanClose();
      Files_->Clear();
      if (canClose) break;
      FileName_ = before;
      // A nonzero result rejects the chosen name and keeps the dialog open.
      SetDialogResult(Message, 1);
      break;
    }
    case CDN_INCLUDEITEM: {
      bool include = true;
      DoIncludeItem(*reinterpret_cast<const OFNOTIFYEXA*>(Message.LParam), include);
      // A false result hides the item from the list.
      SetDialogResult(Message, include);
      break;
    }
  }
}

// --------------------------------------------------------------- TSaveDialog

bool TSaveDialog::Execute() { return DoExecute(GetSaveFileNameProcA); }

void Initialization_Dialogs() {
  // Both dialog classes are registered for lookup by class.
  RegisterClasses({TOpenDialog::StaticClass(), TSaveDialog::StaticClass()});
}
