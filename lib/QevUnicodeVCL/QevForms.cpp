/*
 * Gives forms and the application wide text, and routes wide character input. TQevForm makes its
 * window from a wide class; an MDI child is made through CreateMDIWindowW, and an MDI frame runs
 * the wide frame procedure. It also shows menu hints wide. TQevApplication hooks the main window
 * and the filter that takes messages from the loop. It keeps the wide hint and title, swaps a
 * matching platform THintAction for a wide one, and dispatches WM_CHAR above 255 to Unicode
 * windows itself. The unit functions make the single QevApplication and remove its filter before
 * deleting it.
 */
#include "QevForms.h"

#include <algorithm>
#include <memory>

#include "Menus.h"
#include "MessageHooks.h"
#include "QevActnList.h"
#include "QevClasses.h"
#include "QevMenus.h"
#include "QevStdActns.h"
#include "QevSystem.h"
#include "QevSysUtils.h"
#include "Scoped.h"
#include "StdActns.h"
#include "SysUtils.h"
#include "WinApi.h"

// Put in front of the exception's message when writing a font substitute fails.
QEV_RESOURCESTRING(QevForms, SCouldNotCreateFontSubstitutes,
                   L"Couldn't create font substitutes.\r\n");

QEV_DEFINE_CLASS(TQevForm,
                 QEV_WIDE_CAPTION_PROPERTY(IsCaptionStored),
                 QEV_PROPERTY(Hint, Hint, SetHint).Stored<&Self::IsHintStored>())
QEV_DEFINE_CLASS(TQevAppIdleEventControl)
QEV_DEFINE_CLASS(TQevApplication)

TQevApplication* QevApplication = nullptr;

namespace {

// True only if both the application object and its window exist.
bool ApplicationWindowExists() { return Application && Application->Handle(); }

// Flat scroll bars come from comctl32 (bound by name: not every import library
// of the toolchain lists the function); without it loaded no window has them.
void UninitializeFlatScrollBars(HWND Wnd) {
  using TUninitializeFlatSB = HRESULT(WINAPI*)(HWND);
  if (auto uninitialize = ProcAddress<TUninitializeFlatSB>(GetModuleHandleW(L"comctl32.dll"),
                                                           "UninitializeFlatSB"))
    uninitialize(Wnd);
}

// These adapters ignore the object and set the platform application's hint or title.
void SetPlatformHint(TObject*, const AnsiString& Value) { Application->SetHint(Value); }
void SetPlatformTitle(TObject*, const AnsiString& Value) { Application->SetTitle(Value); }

}  // namespace

// ------------------------------------------------------------------ TQevForm

void TQevForm::InitializeForm() { CreateWithRootAncestor(TQevForm::StaticClass()); }

void TQevForm::DefineProperties(TFiler* Filer) {
  TForm::DefineProperties(Filer);
  // The wide properties are defined after the platform's own.
  DefineWideProperties(Filer, this);
}

void TQevForm::CreateWindowHandle(const TCreateParams& Params) {
  if (!UnicodeApiAvailable) {
    TForm::CreateWindowHandle(Params);
    return;
  }
  // MDI children take this path only at run time; at design time they are made like any other
  // form.
  if (FormStyle() == fsMDIChild && !ComponentState().Contains(csDesigning)) {
    CreateMDIChildHandle(Params);
    return;
  }
  TCreateParams params = Params;
  // A layered window shows nothing until its attributes are set.
  params.ExStyle &= ~static_cast<DWORD>(WS_EX_LAYERED);
  CreateUnicodeHandle(this, params, WideString());
  // This handle is no MDI child, so the flag is cleared.
  FormState_.Exclude(fsCreatedMDIChild);
}

// A Unicode MDI child: made by the main form's client, with the trap on it.
void TQevForm::CreateMDIChildHandle(const TCreateParams& Params) {
  TCustomForm* main = Application ? Application->MainForm() : nullptr;
  // A Unicode MDI child needs a main form that has an MDI client window; otherwise
  // EInvalidOperation is thrown.
  if (!main || !main->ClientHandle()) throw EInvalidOperation(SNoMDIForm);
  const WideString className = RegisterUnicodeClass(Params);
  // The child's default procedure is set before the window is made.
  SetDefWndProc(&DefMDIChildProcW);
  SetLastError(ERROR_SUCCESS);  // a refused creation sets none; the class lookup's must not show
  HWND wnd = CreateMDIWindowW(className.c_str(), nullptr, Params.Style, Params.X, Params.Y,
                              Params.Width, Params.Height, main->ClientHandle(),
                              GetModuleHandleW(nullptr), reinterpret_cast<LPARAM>(Params.Param));
  // A null window raises the error held by GetLastError.
  if (!wnd) RaiseLastOSError();
  // The handle is set only when creation has not already set it.
  if (!HandleAllocated()) SetHandle(wnd);
  SubClassUnicodeControl(this, Params.Caption);
  FormState_.Include(fsCreatedMDIChild);
}

// An MDI frame on NT: the wide frame procedure with the client window. WM_SIZE
// stays with the form, which lays the client out itself; WM_DESTROY also
// passes the trap, which must let go of the window.
void TQevForm::DefaultHandler(TMessage& Message) {
  HWND client = ClientHandle();
  // A form without an MDI client window, and any WM_DESTROY, go to the platform's default
  // handling.
  if (!UnicodeApiAvailable || !client || !HandleAllocated() || Message.Msg == WM_DESTROY) {
    TForm::DefaultHandler(Message);
    return;
  }
  HWND wnd = WindowHandle();
  Message.Result =
      Message.Msg == WM_SIZE
          ? DefWindowProcW(wnd, Message.Msg, Message.WParam, Message.LParam)
          : DefFrameProcW(wnd, client, Message.Msg, Message.WParam, Message.LParam);
}

void TQevForm::DestroyWindowHandle() {
  if (UnicodeApiAvailable) UninitializeFlatScrollBars(WindowHandle());
  TForm::DestroyWindowHandle();
}

void TQevForm::ActionChange(TObject* Sender, bool CheckDefaults) {
  // The wide action change runs before the platform's.
  WideControlActionChange(this, Sender, CheckDefaults);
  TForm::ActionChange(Sender, CheckDefaults);
}

TControlActionLinkClass TQevForm::GetActionLinkClass() {
  return WideActionLinkClassFor(this, TForm::GetActionLinkClass());
}

void TQevForm::UpdateActions() {
  TForm::UpdateActions();
  // Once the actions are updated, the application hint is refreshed from the control under the
  // mouse.
  if (QevApplication) QevApplication->UpdateHintFromMouseControl();
}

void TQevForm::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_MENUSELECT:
      // Without a main menu, the message goes to the platform.
      if (!Menu()) break;
      WMMenuSelect(Message);
      return;
    case CM_BIDIMODECHANGED:
      TForm::Dispatch(Message);
      // Every TMenu the form owns is updated, not only the main menu.
      for (Integer i = 0; i < ComponentCount(); ++i)
        if (auto* menu = dynamic_cast<TMenu*>(Components(i))) UpdateMiddleEastMenu(menu);
      return;
    case WM_WINDOWPOSCHANGING:
      TForm::Dispatch(Message);
      UpdateMiddleEastMenu(Menu());
      return;
    default: break;
  }
  TForm::Dispatch(Message);
}

// The status display shows the wide long hint of the item under the cursor.
void TQevForm::WMMenuSelect(TMessage& Message) {
  // The low word of WParam is the item, the high word its flags; flags 0xFFFF with item 0 means
  // the menu was closed, and then the hint is cleared.
  const UINT item = LOWORD(Message.WParam), flags = HIWORD(Message.WParam);
  const auto menu = reinterpret_cast<HMENU>(Message.LParam);
  TMenuItem* found = nullptr;
  if (flags != 0xFFFF || item != 0) {
    // For a popup, the item is an index, so its submenu is looked up by handle; otherwise the item
    // is a command ID.
    if (flags & MF_POPUP)
      found = Menu()->FindItem(reinterpret_cast<UINT_PTR>(GetSubMenu(menu, static_cast<int>(item))),
                               fkHandle);
    else
      found = Menu()->FindItem(item, fkCommand);
  }
  if (QevApplication)
    QevApplication->SetHint(found ? WideLongHint(GetMenuItemWideHint(found)) : WideString());
}

// --------------------------------------------------- TQevAppIdleEventControl

TQevAppIdleEventControl::TQevAppIdleEventControl(TComponent* AOwner) : TControl(AOwner) {
  SetParentFont(false);
  // The control sits on the main form, is visible and has an action. Both the action's execute and
  // update call IdleUpdate, so each action update refreshes the hint.
  SetParent(Application->MainForm());
  SetVisible(true);
  auto* action = new TQevAction(this);
  action->SetOnExecute(TNotifyEvent::Bind<&TQevAppIdleEventControl::IdleUpdate>(this));
  action->SetOnUpdate(TNotifyEvent::Bind<&TQevAppIdleEventControl::IdleUpdate>(this));
  SetAction(action);
  // Once registered, the control is deleted by TQevApplication's destructor.
  if (QevApplication) QevApplication->IdleEventControl_ = this;
}

TQevAppIdleEventControl::~TQevAppIdleEventControl() {
  // The pointer is cleared only while it still names this control.
  if (QevApplication && QevApplication->IdleEventControl_ == this)
    QevApplication->IdleEventControl_ = nullptr;
}

void TQevAppIdleEventControl::IdleUpdate(TObject*) {
  if (QevApplication) QevApplication->UpdateHintFromMouseControl();
}

// ----------------------------------------------------------- TQevApplication

TQevApplication::TQevApplication(TComponent* AOwner) : TComponent(AOwner) {
  Application->HookMainWindow(TWindowHook::Bind<&TQevApplication::AppWindowHook>(this));
}

TQevApplication::~TQevApplication() {
  // The idle control is deleted first; unhooking is done only while the platform application still
  // exists.
  delete IdleEventControl_;
  if (Application)
    Application->UnhookMainWindow(TWindowHook::Bind<&TQevApplication::AppWindowHook>(this));
}

WideString TQevApplication::GetHint() { return ReconcileWideText(HeldHint_, Application->Hint()); }

void TQevApplication::SetHint(const WideString& Value) {
  SetHeldWideText(Value, HeldHint_, Application->Hint(), &SetPlatformHint, this);
}

// The length WM_GETTEXT reports counts: WM_GETTEXTLENGTH may give more.
WideString TQevApplication::GetTitle() {
  if (!UnicodeApiAvailable || !ApplicationWindowExists())
    return ReconcileWideText(HeldTitle_, Application->Title());
  HWND wnd = Application->Handle();
  // DefWindowProcW reads the stored window text without going through the window procedure.
  const LRESULT length = DefWindowProcW(wnd, WM_GETTEXTLENGTH, 0, 0);
  WideString buffer(static_cast<size_t>(length) + 1, L'\0');
  const LRESULT copied = DefWindowProcW(wnd, WM_GETTEXT, static_cast<WPARAM>(buffer.size()),
                                        reinterpret_cast<LPARAM>(buffer.data()));
  // Example: a length of 5 gives a 6-character buffer; 5 copied characters leave "5 chars". clamp
  // keeps a negative count, or a count above length, inside the buffer.
  buffer.resize(static_cast<size_t>(std::clamp<LRESULT>(copied, 0, length)));
  return buffer;
}

void TQevApplication::SetTitle(const WideString& Value) {
  if (!UnicodeApiAvailable || !ApplicationWindowExists()) {
    SetHeldWideText(Value, HeldTitle_, Application->Title(), &SetPlatformTitle, this);
    return;
  }
  // The write is skipped only when the window already shows Value and no held title is waiting.
  if (GetTitle() == Value && HeldTitle_.empty()) return;
  DefWindowProcW(Application->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Value.c_str()));
  // The window now holds the title, so the held copy is dropped.
  HeldTitle_.clear();
}

WideString TQevApplication::GetExeName() { return WideParamStr(0); }

void TQevApplication::UpdateHintFromMouseControl() {
  SetHint(WideLongHint(WideGetHintOfControlOrParent(Application->MouseControl())));
}

// A Unicode dialog gets the wide message: the 8-bit call would squeeze a
// character above U+00FF through the code page.
bool TQevApplication::IsAppDialogMessage(MSG& Msg) {
  // Without a platform dialog, the message is not taken.
  HWND dialog = Application->DialogHandle;
  if (!dialog) return false;
  return (IsWindowUnicode(dialog) ? IsDialogMessageW(dialog, &Msg)
                                  : IsDialogMessageA(dialog, &Msg)) != FALSE;
}

bool TQevApplication::AppWindowHook(TMessage& Message) {
  // The held title is written into the new application window. Returning false lets the platform
  // go on handling WM_CREATE.
  if (Message.Msg == WM_CREATE && !HeldTitle_.empty()) {
    const WideString title = HeldTitle_;  // SetTitle may reconcile the held value
    SetTitle(title);
    HeldTitle_.clear();
    return false;
  }
  if (Message.Msg != CM_ACTIONEXECUTE) return false;
  auto* action = reinterpret_cast<TBasicAction*>(Message.LParam);
  // The class must be exactly THintAction, so a TQevHintAction or other subclass passes through.
  if (!action || action->ClassType() != THintAction::StaticClass()) return false;
  const WideString hint = GetHint();
  // The wide action replaces the platform one only when the 8-bit hint is the 8-bit form of the
  // held wide hint, so a hint set elsewhere passes.
  if (static_cast<THintAction*>(action)->Hint() != WideToAnsi(hint)) return false;
  Message.Result = 1;
  // The wide action runs with the wide hint and is deleted when the function returns.
  std::unique_ptr<TQevHintAction> wide(new TQevHintAction(this));
  wide->SetHint(hint);
  wide->Execute();
  return true;
}

void TQevApplication::CheckMainForm() {
  // The check runs once, after a main form exists. A main form that is not a TQevForm gets an idle
  // control, as only TQevForm::UpdateActions refreshes the hint itself.
  if (MainFormChecked_ || !Application->MainForm()) return;
  MainFormChecked_ = true;
  if (!dynamic_cast<TQevForm*>(Application->MainForm()))
    new TQevAppIdleEventControl(Application->MainForm());
}

// A message for the platform's dialog that the dialog cannot take wide stays
// with the message loop, which hands it to the dialog itself. Asking the
// dialog here as well would process the message twice, as IsDialogMessage
// acts on every message it accepts.
bool TQevApplication::ProcessWideChar(MSG& Msg) {
  CheckMainForm();
  // Only a WM_CHAR above 255 aimed at a Unicode window is taken; anything else returns false and
  // goes through the normal loop.
  if (Msg.message != WM_CHAR || Msg.wParam < 256 || !IsWindowUnicode(Msg.hwnd)) return false;
  HWND dialog = Application->DialogHandle;
  if (dialog && !IsWindowUnicode(dialog) && (Msg.hwnd == dialog || IsChild(dialog, Msg.hwnd)))
    return false;
  bool handled = false;
  // OnMessage may mark the message handled; then it is not dispatched.
  if (Application->OnMessage) Application->OnMessage(Msg, handled);
  Application->CancelHint();
  if (!handled && !IsAppDialogMessage(Msg)) DispatchMessageW(&Msg);
  // True tells the loop the message is done, so it is not dispatched again.
  return true;
}

// The platform's message hook hands over each message a loop takes.
bool TQevApplication::TakeMessage(MSG& Msg) {
  try {
    return ProcessWideChar(Msg);
  } catch (...) {
    // No exception leaves the hook; after it is handled, the message is reported as not taken.
    HandleCurrentException(this);
    return false;
  }
}

// ------------------------------------------------------------------ hot keys

bool IsWideHotKey(Word Key, const WideString& Caption) {
  WideString hotKey = HotKeyOfCaption(Caption);
  // A caption without a hot key never matches; otherwise the key and hot key are compared ignoring
  // case.
  return !hotKey.empty() && WideSameText(WideString(1, KeyboardCharToWide(Key)), hotKey);
}

// ------------------------------------------------------- start-up environment

namespace {

constexpr const char* FontSubstitutesSection = "FontSubstitutes";

WideString ReadFontSubstitute(const char* Key) {
  // The buffer holds at most 32 characters and a terminator; a longer value is cut short.
  char value[33] = {};
  GetProfileStringA(FontSubstitutesSection, Key, "", value, sizeof value);
  return AnsiToWide(value);
}

// Everybody hears that win.ini changed; the 9x profile cache is flushed first.
void WriteFontSubstitute(const char* Section, const char* Key, const WideString& Value) {
  try {
    // Win32Check throws on a failed write, which the handler below reports.
    Win32Check(WriteProfileStringA(Section, Key, WideToAnsi(Value).c_str()));
    if (!UnicodeApiAvailable) WriteProfileStringA(nullptr, nullptr, nullptr);
    DWORD_PTR result = 0;
    // Each window gets 250 ms, so a hung window cannot stall start-up.
    SendMessageTimeoutA(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>(Section),
                        SMTO_NORMAL, 250, &result);
  } catch (Exception& E) {
    E.Message = LoadResString(SCouldNotCreateFontSubstitutes) + E.Message;
    Application->ShowException(&E);
  }
}

}  // namespace

WideString EnsureFontSubstitutes() {
  // A missing "MS Shell Dlg" substitute is written as MS Sans Serif. A missing "MS Shell Dlg 2" is
  // written as Tahoma when that font is installed, or else the first substitute. The second
  // substitute is returned.
  WideString dialogFont = ReadFontSubstitute("MS Shell Dlg");
  if (dialogFont.empty()) {
    dialogFont = L"MS Sans Serif";
    WriteFontSubstitute(FontSubstitutesSection, "MS Shell Dlg", dialogFont);
  }
  WideString dialogFont2 = ReadFontSubstitute("MS Shell Dlg 2");
  if (dialogFont2.empty()) {
    dialogFont2 = Screen->Fonts()->IndexOf("Tahoma") >= 0 ? WideString(L"Tahoma") : dialogFont;
    WriteFontSubstitute(FontSubstitutesSection, "MS Shell Dlg 2", dialogFont2);
  }
  return dialogFont2;
}

void InitUnicodeEnvironment() {
  InstallRtlPatches(rtlConversionsAndResStrings | rtlConversionsInAnsiCodePage |
                    rtlConcatenation | rtlWideFormat);
  // The platform's font record holds a name of at most 31 characters.
  DefFontData.Name = WideToShortString(EnsureFontSubstitutes(), 31).substr(1);
  // Hint windows are made as wide ones.
  HintWindowClass = TQevHintWindow::StaticClass();
}

// ----------------------------------------------------------------------- unit

void Initialization_QevForms() {
  QevApplication = new TQevApplication(nullptr);
  // The filter is installed only when the Unicode API is available.
  if (UnicodeApiAvailable)
    TakenMessageFilter = TTakenMessageFilter::Bind<&TQevApplication::TakeMessage>(QevApplication);
}

void Finalization_QevForms() {
  // The filter is cleared before the application object is deleted, so no message reaches a
  // deleted object.
  TakenMessageFilter = nullptr;
  delete QevApplication;
  QevApplication = nullptr;
}
