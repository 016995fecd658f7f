// The application object, its message loop and hints, and the screen.
#include <algorithm>

#include "Forms.h"
#include "MessageHooks.h"
#include "OwnMessages.h"
#include "StdActns.h"

QEV_DEFINE_CLASS(TApplication)
QEV_DEFINE_CLASS(TScreen)

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {

// The only timer the application window uses; WndProc routes it to ActivateHint.
constexpr UINT_PTR HintTimerID = 1;

// Walks up the parent chain and returns the first non-empty hint, or an empty string when no
// ancestor has one.
AnsiString GetHintOf(TControl* Control) {
  for (; Control; Control = Control->Parent())
    if (!Control->Hint().empty()) return Control->Hint();
  return AnsiString();
}

// The control under a screen point: the window's control, or a windowless
// child of it at the point.
TControl* ControlAtScreenPos(const TPoint& Pos) {
  TWinControl* win = FindControl(WindowFromPoint(Pos));
  if (!win) return nullptr;
  TPoint client = win->ScreenToClient(Pos);
  // Walks from the highest index down, so a later child overlapping an earlier one is found first;
  // windowed children are skipped because WindowFromPoint already resolves them.
  for (Integer i = win->ControlCount() - 1; i >= 0; --i) {
    TControl* child = win->Controls(i);
    TRect bounds = child->BoundsRect();
    if (!dynamic_cast<TWinControl*>(child) && child->Visible() && PtInRect(&bounds, client))
      return child;
  }
  return win;
}

BOOL CALLBACK DisableWindow(HWND Wnd, LPARAM Data) {
  auto* list = reinterpret_cast<std::vector<HWND>*>(Data);
  // Only windows that are visible and enabled are disabled and recorded, so EnableTaskWindows
  // re-enables exactly those and leaves windows that were already disabled alone.
  if (Wnd != list->front() && IsWindowVisible(Wnd) && IsWindowEnabled(Wnd)) {
    list->push_back(Wnd);
    EnableWindow(Wnd, FALSE);
  }
  return TRUE;
}

}  // namespace

TTaskWindowList DisableTaskWindows(HWND ActiveWindow) {
  // The list is heap-owned by the caller from here on, and only EnableTaskWindows frees it, so
  // each call must be paired with one to that function.
  auto* list = new std::vector<HWND>{ActiveWindow};  // the first: the one spared
  EnumThreadWindows(GetCurrentThreadId(), &DisableWindow, reinterpret_cast<LPARAM>(list));
  return list;
}

void EnableTaskWindows(TTaskWindowList WindowList) {
  auto* list = static_cast<std::vector<HWND>*>(WindowList);
  if (!list) return;
  // Index 0 is the spared window. IsWindow guards against windows destroyed while the list was
  // held.
  for (size_t i = 1; i < list->size(); ++i)
    if (IsWindow((*list)[i])) EnableWindow((*list)[i], TRUE);
  delete list;
}

// ---------------------------------------------------------------- TApplication

LRESULT CALLBACK ApplicationWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  // Only the application's own window is served here; any other window, or a call before the
  // application exists, gets default handling.
  if (!Application || Application->Handle_ != Wnd) return DefWindowProcA(Wnd, Msg, WParam, LParam);
  const TMessageArrival arrival(Wnd, Msg, WParam, LParam);
  if (arrival.Foreign()) return 0;
  TMessage message{Msg, WParam, LParam, 0};
  // The outer catch keeps a failure inside HandleException from unwinding through the system's
  // window procedure call; it is only traced.
  try {
    try {
      Application->WndProc(message);
    } catch (...) {
      Application->HandleException(Application);
    }
  } catch (...) {
    TraceDroppedException(L"the application window's exception handler");
  }
  return message.Result;
}

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  AnsiString name = path;
  // Strips the directory and extension of the executable path, so ...\Edit.exe titles the
  // application Edit. Without a separator or a dot, npos leaves the whole name.
  name = name.substr(name.find_last_of("\\/") + 1);
  Title_ = name.substr(0, name.rfind('.'));
  CreateHandle();
}

TApplication::~TApplication() {
  // Forms go before the hidden window they may still message. HintWindow_ is only cleared here,
  // not freed.
  DestroyForms();
  HintWindow_ = nullptr;
  if (Handle_) DestroyWindow(Handle_);
  Handle_ = nullptr;
}

void TApplication::DestroyForms() {
  for (Integer i = 0; i < ComponentCount(); ++i)
    if (auto* form = dynamic_cast<TCustomForm*>(Components(i))) form->BeforeDestruction();
  DestroyComponents();
}

void TApplication::CreateHandle() {
  WNDCLASSA cls{};
  cls.lpfnWndProc = &ApplicationWndProc;
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.hIcon = LoadIconA(cls.hInstance, "MAINICON");
  cls.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  cls.lpszClassName = "TApplication";
  WNDCLASSA known{};
  // A class already registered, for example by an earlier application object in the same process,
  // is reused instead of failing on a second registration.
  if (!GetClassInfoA(cls.hInstance, cls.lpszClassName, &known) && !RegisterClassA(&cls))
    RaiseLastOSError();
  // A refused creation may set no error: the class lookup's 1411 must not stand for it.
  SetLastError(ERROR_SUCCESS);
  // The hidden owner window sits at the screen centre with zero size, so it is never seen.
  Handle_ = CreateWindowExA(0, cls.lpszClassName, Title_.c_str(),
                            WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                            GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2,
                            0, 0, nullptr, nullptr, cls.hInstance, nullptr);
  if (!Handle_) RaiseLastOSError();
}

void TApplication::CreateForm(const TClass* FormClass, void* Reference) {
  TClassFactory factory = FormClass->Factory();
  if (!factory) throw EInvalidOperation(L"Cannot create form");
  auto* form = dynamic_cast<TCustomForm*>(factory(this));
  if (!form) throw EInvalidOperation(L"Cannot create form");
  // The reference is set before the resource is read, as OnCreate may use it.
  auto& reference = *static_cast<TCustomForm**>(Reference);
  reference = form;
  // If InitNewForm throws, the caller's variable is reset instead of keeping a pointer to the
  // freed form.
  TScopeExit forget([&reference] { reference = nullptr; });  // the form is freed on failure
  InitNewForm(form);
  forget.Dismiss();
  // The first form created becomes the main form; its handle is made at once.
  if (!MainForm_) {
    MainForm_ = form;
    form->HandleNeeded();
  }
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == MainForm_) MainForm_ = nullptr;
  if (AComponent == HintWindow_) HintWindow_ = nullptr;
  if (AComponent == HintControl_) HintControl_ = nullptr;
  if (AComponent == MouseControl_) MouseControl_ = nullptr;
}

void TApplication::ControlDestroyed(TControl* Control) {
  if (Control == MainForm_) MainForm_ = nullptr;
  // CancelHint also kills the hint timer, so a pending hint cannot fire for the destroyed control.
  if (Control == HintControl_) CancelHint();
  if (Control == MouseControl_) MouseControl_ = nullptr;
  if (Control == HintWindow_) HintWindow_ = nullptr;
}

// ----------------------------------------------------------- message loop

void TApplication::Run() {
  if (MainForm_ && ShowMainForm) MainForm_->Show();
  // An exception from one message is reported and the loop goes on; only WM_QUIT, through
  // Terminate, ends it.
  while (!Terminated_) {
    try {
      HandleMessage();
    } catch (...) {
      HandleException(this);
    }
  }
}

bool TApplication::ProcessMessage(MSG& Msg) {
  // Returns false only when the queue is empty; a WM_QUIT counts as processed but stops the loop.
  if (!PeekMessageA(&Msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (Msg.message == WM_QUIT) {
    Terminated_ = true;
    return true;
  }
  bool handled = false;
  if (OnMessage) OnMessage(Msg, handled);
  // A key press or mouse button press closes a showing hint.
  if (HintActive_ && ((Msg.message >= WM_KEYFIRST && Msg.message <= WM_KEYLAST) ||
                      Msg.message == WM_LBUTTONDOWN || Msg.message == WM_RBUTTONDOWN ||
                      Msg.message == WM_MBUTTONDOWN || Msg.message == WM_NCLBUTTONDOWN))
    CancelHint();
  // A message marked handled by OnMessage, or taken as a control key or dialog message, is not
  // translated or dispatched.
  if (!handled && !IsKeyMsg(Msg) && !IsDlgMsg(Msg)) {
    TranslateMessage(&Msg);
    DispatchMessageA(&Msg);
  }
  return true;
}

// Keys go first to the control as CN_ messages (dialog keys, tabbing).
bool TApplication::IsKeyMsg(MSG& Msg) {
  if (Msg.message < WM_KEYFIRST || Msg.message > WM_KEYLAST) return false;
  HWND wnd = Msg.hwnd;
  TWinControl* control = FindControl(wnd);
  // The message's window may be a child that no control owns, so the search climbs parent windows
  // to the nearest control.
  while (!control && wnd) {
    wnd = GetParent(wnd);
    control = FindControl(wnd);
  }
  // The control consumes the key by returning nonzero to the CN_ notification.
  return control && control->Perform(CN_BASE + Msg.message, Msg.wParam, Msg.lParam) != 0;
}

bool TApplication::IsDlgMsg(MSG& Msg) {
  return DialogHandle && IsDialogMessageA(DialogHandle, &Msg);
}

void TApplication::ProcessMessages() {
  MSG msg;
  while (ProcessMessage(msg)) {
  }
}

void TApplication::HandleMessage() {
  MSG msg;
  // Idle runs only when no message was waiting, so it cannot delay pending input.
  if (!ProcessMessage(msg)) Idle(msg);
}

void TApplication::Idle(const MSG&) {
  UpdateMouseControl();
  // Waiting is the default. OnIdle may clear done to ask for another pass without blocking, which
  // also skips the form action updates.
  bool done = true;
  try {
    if (OnIdle) OnIdle(this, done);
    if (done && Screen)
      for (Integer i = 0; i < Screen->FormCount(); ++i) {
        TCustomForm* form = Screen->Forms(i);
        if (form->HandleAllocated() && IsWindowVisible(form->WindowHandle()) &&
            IsWindowEnabled(form->WindowHandle()))
          form->UpdateActions();
      }
  } catch (...) {
    HandleException(this);
  }
  // Calls queued for the main thread by other threads are run here. When some ran, the loop comes
  // back at once instead of waiting.
  if (GetCurrentThreadId() == MainThreadID && CheckSynchronize()) done = false;
  // Blocks until a new message arrives, so an idle application does not spin.
  if (done) WaitMessage();
}

void TApplication::UpdateMouseControl() {
  POINT pos{};
  TControl* control = GetCursorPos(&pos) ? ControlAtScreenPos(pos) : nullptr;
  if (control != MouseControl_) {
    // The old control gets its leave notice before the new one gets its enter notice.
    if (MouseControl_) MouseControl_->Perform(CM_MOUSELEAVE, 0, 0);
    MouseControl_ = control;
    if (MouseControl_) MouseControl_->Perform(CM_MOUSEENTER, 0, 0);
  }
  if (ShowHint_ && !MouseControl_) CancelHint();
  // Shows the long part of the hint of the control under the mouse, or of its nearest ancestor
  // with a hint.
  SetHint(GetLongHint(GetHintOf(MouseControl_)));
}

void TApplication::Terminate() { PostQuitMessage(0); }

// -------------------------------------------------------------- exceptions

void TApplication::HandleException(TObject* Sender) {
  std::exception_ptr current = std::current_exception();
  // Called outside any catch there is no current exception, and nothing is done.
  if (!current) return;
  // Mouse capture is released first so a dragging control does not keep the mouse while the report
  // is shown.
  if (HWND capture = GetCapture()) SendMessageA(capture, WM_CANCELMODE, 0, 0);
  auto report = [&](Exception* E) {
    if (OnException) OnException(Sender, E);
    else ShowException(E);
  };
  try {
    std::rethrow_exception(current);
  } catch (EAbort&) {
  } catch (Exception& E) {
    report(&E);
  } catch (...) {
    EForeignException foreign = CurrentForeignException();
    report(&foreign);
  }
}

void TApplication::ShowException(const Exception* E) {
  AnsiString text = WideToAnsi(E->Message);
  // A period is added when the last character sorts above '.', so Failed becomes Failed. while
  // Done! is left as is.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  MessageBoxA(MainForm_ && MainForm_->HandleAllocated() ? MainForm_->WindowHandle() : Handle_,
              text.c_str(), Title().c_str(), MB_OK | MB_ICONSTOP);
}

// ------------------------------------------------------------ window, title

void TApplication::WndProc(TMessage& Message) {
  // Hooks run newest first, and the first that returns true ends handling. The size is checked
  // again because a hook may unhook itself or others while running.
  for (size_t i = WindowHooks_.size(); i-- > 0;)
    if (i < WindowHooks_.size() && WindowHooks_[i](Message)) return;
  switch (Message.Msg) {
    case WM_CLOSE:
      // Closing the hidden window closes the main form instead, so the application ends through
      // the form's own close handling.
      if (MainForm_) MainForm_->Close();
      return;
    case WM_ACTIVATEAPP:
      Active_ = Message.WParam != 0;
      if (Active_ && OnActivate) OnActivate(this);
      if (!Active_ && OnDeactivate) OnDeactivate(this);
      break;
    case WM_TIMER:
      if (Message.WParam == HintTimerID) {
        POINT pos{};
        GetCursorPos(&pos);
        ActivateHint(pos);
        return;
      }
      break;
    case CM_ACTIONEXECUTE: case CM_ACTIONUPDATE: {
      // Action messages go to the active form, or to the main form when no form is active; the
      // result tells the sender whether the form handled the action.
      TCustomForm* form = Screen && Screen->ActiveForm() ? Screen->ActiveForm() : MainForm_;
      Message.Result = form ? form->Perform(Message.Msg, 0, Message.LParam) : 0;
      return;
    }
    default: break;
  }
  Message.Result = DefWindowProcA(Handle_, Message.Msg, Message.WParam, Message.LParam);
}

void TApplication::HookMainWindow(TWindowHook Hook) { WindowHooks_.push_back(Hook); }

void TApplication::UnhookMainWindow(TWindowHook Hook) {
  auto it = std::find(WindowHooks_.begin(), WindowHooks_.end(), Hook);
  if (it != WindowHooks_.end()) WindowHooks_.erase(it);
}

// Reads the window's text while it exists, since it may have been changed directly.
AnsiString TApplication::Title() const { return Handle_ ? GetWindowTextOf(Handle_) : Title_; }

void TApplication::SetTitle(const AnsiString& Value) {
  Title_ = Value;
  if (Handle_) SetWindowTextA(Handle_, Value.c_str());
}

AnsiString TApplication::ExeName() const {
  char path[MAX_PATH] = {};
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return AnsiString(path, length);
}

// -------------------------------------------------------------------- hints

void TApplication::SetHint(const AnsiString& Value) {
  // Setting the same text again does nothing, so no handler fires.
  if (Hint_ == Value) return;
  Hint_ = Value;
  // OnHint, when set, replaces the hint action broadcast completely.
  if (OnHint) {
    OnHint(this);
    return;
  }
  // Whoever shows hints (a status bar) takes them from the hint action.
  THintAction action(this);
  action.SetHint(Value);
  action.Execute();
}

void TApplication::SetShowHint(bool Value) {
  if (ShowHint_ == Value) return;
  ShowHint_ = Value;
  if (!Value) CancelHint();
}

void TApplication::StartHintTimer(Integer Pause) {
  KillTimer(Handle_, HintTimerID);
  // The pause is clamped to at least 1. If no timer can be made, the hint is cancelled so none is
  // left pending.
  if (!SetTimer(Handle_, HintTimerID, static_cast<UINT>(std::max(Pause, 1)), nullptr)) CancelHint();
}

void TApplication::HintMouseMessage(TControl* Control, TMessage& Message) {
  TControl* hintControl = Control;
  while (hintControl && !hintControl->ShowHint()) hintControl = hintControl->Parent();
  if (!ShowHint_ || !hintControl) {
    CancelHint();
    return;
  }
  TPoint pos = PointOfLParam(Message.LParam);
  // The mouse position arrives in the original control's client coordinates and is moved to those
  // of the hint control.
  if (hintControl != Control) pos = hintControl->ScreenToClient(Control->ClientToScreen(pos));
  // Moving inside the rectangle of the current hint keeps the pending or shown hint instead of
  // restarting the timer.
  if (hintControl == HintControl_ && PtInRect(&HintCursorRect_, pos)) return;
  HintControl_ = hintControl;
  HintCursorRect_ = hintControl->ClientRect();
  // While a hint is already shown the shorter pause is used, so moving to a new control switches
  // hints quickly.
  StartHintTimer(HintActive_ ? HintShortPause : HintPause);
}

void TApplication::ActivateHint(const TPoint& CursorPos) {
  KillTimer(Handle_, HintTimerID);
  if (!HintControl_ || !ShowHint_) return;
  THintInfo info;
  info.HintControl = HintControl_;
  info.HintWindowClass = HintWindowClass;
  // The hint is placed half a cursor height below the mouse.
  info.HintPos = TPoint{CursorPos.x, CursorPos.y + GetSystemMetrics(SM_CYCURSOR) / 2};
  info.HintMaxWidth = Screen ? Screen->Width() : GetSystemMetrics(SM_CXSCREEN);
  info.HintColor = HintColor;
  info.CursorRect = HintControl_->ClientRect();
  info.CursorPos = HintControl_->ScreenToClient(CursorPos);
  info.HideTimeout = HintHidePause;
  info.HintStr = GetShortHint(GetHintOf(HintControl_));
  // A control vetoes the hint by returning nonzero to CM_HINTSHOW. OnShowHint may then still veto
  // it or change the text and info.
  bool canShow = HintControl_->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) == 0;
  if (canShow && OnShowHint) OnShowHint(info.HintStr, canShow, info);
  HintActive_ = canShow && !info.HintStr.empty();
  if (!HintActive_) {
    HideHint();
    return;
  }
  HintCursorRect_ = info.CursorRect;
  // A hint window of another class than requested is freed and made anew.
  if (HintWindow_ && HintWindow_->ClassType() != info.HintWindowClass) {
    delete HintWindow_;
    HintWindow_ = nullptr;
  }
  if (!HintWindow_) {
    TClassFactory factory = info.HintWindowClass->Factory();
    HintWindow_ = factory ? dynamic_cast<THintWindow*>(factory(this)) : nullptr;
    if (!HintWindow_) return;
  }
  TRect rect = HintWindow_->CalcHintRect(info.HintMaxWidth, info.HintStr, info.HintData);
  OffsetRect(&rect, info.HintPos.x, info.HintPos.y);
  HintWindow_->SetColor(info.HintColor);
  HintWindow_->ActivateHintData(rect, info.HintStr, info.HintData);
}

void TApplication::HideHint() {
  // Only the window handle is released; the hint window object is kept for the next hint.
  if (HintWindow_ && HintWindow_->HandleAllocated()) HintWindow_->ReleaseHandle();
}

void TApplication::CancelHint() {
  KillTimer(Handle_, HintTimerID);
  HideHint();
  HintControl_ = nullptr;
  HintActive_ = false;
}

// --------------------------------------------------------------------- TScreen

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner), HintFont_(new TFont) {}

TScreen::~TScreen() {
  delete Fonts_;
  delete HintFont_;
}

void TScreen::RemoveForm(TCustomForm* Form) {
  // Removes every occurrence of the form and forgets it as the active form.
  Forms_.erase(std::remove(Forms_.begin(), Forms_.end(), Form), Forms_.end());
  if (ActiveForm_ == Form) ActiveForm_ = nullptr;
}

TRect TScreen::WorkAreaRect() const {
  RECT rect{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &rect, 0);
  return rect;
}

namespace {
int CALLBACK AddFontName(const LOGFONTA* Font, const TEXTMETRICA*, DWORD, LPARAM Data) {
  auto* fonts = reinterpret_cast<TStringList*>(Data);
  // Face names starting with '@' are skipped.
  if (Font->lfFaceName[0] != '@') fonts->Add(Font->lfFaceName);
  return 1;
}
}  // namespace

// Built on first use and cached. Sorting with dupIgnore keeps each family once even when the
// enumeration reports it several times.
TStrings* TScreen::Fonts() {
  if (Fonts_) return Fonts_;
  Fonts_ = new TStringList;
  Fonts_->Duplicates = dupIgnore;
  Fonts_->SetSorted(true);
  TScreenDC dc;
  LOGFONTA font{};
  font.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExA(dc, &font, &AddFontName, reinterpret_cast<LPARAM>(Fonts_), 0);
  return Fonts_;
}

HCURSOR TScreen::Cursors(TCursor Cursor) {
  static const struct {
    TCursor Cursor;
    WORD Id;
  } SystemCursors[] = {{-3, 32515},  {-4, 32513},  {-6, 32643},  {-7, 32645},  {-8, 32642},
                       {-9, 32644},  {-10, 32516}, {-11, 32514}, {-18, 32648}, {-19, 32650},
                       {-20, 32651}, {-21, 32649}, {-22, 32646}};
  constexpr TCursor crNone = -1;
  // crNone means no cursor at all. Any value not in the table falls back to the arrow.
  if (Cursor == crNone) return nullptr;
  WORD id = 32512;  // the arrow
  for (const auto& c : SystemCursors)
    if (c.Cursor == Cursor) id = c.Id;
  return LoadCursorA(nullptr, MAKEINTRESOURCEA(id));
}

void TScreen::SetCursor(TCursor Value) {
  // The system cursor is changed only when the value differs.
  if (Cursor_ == Value) return;
  Cursor_ = Value;
  ::SetCursor(Cursors(Value));
}

// -------------------------------------------------------------- unit start

namespace {
bool SendActionMessage(UINT Msg, TBasicAction* Action) {
  if (!Application) return false;
  // A nonzero reply from the application window means the action was handled.
  return SendOwnMessage(Application->Handle(), Msg, 0, reinterpret_cast<LPARAM>(Action)) != 0;
}
}  // namespace

namespace {

// The forms on the screen are known by name to form reading: a reference to
// another form resolves, and a second form of a name already shown takes the
// name with "_1", "_2", ... appended.
TComponent* FindScreenForm(const AnsiString& Name) {
  if (!Screen) return nullptr;
  for (Integer i = 0; i < Screen->FormCount(); ++i)
    if (SameText(Screen->Forms(i)->Name(), Name)) return Screen->Forms(i);
  return nullptr;
}

}  // namespace

// Screen is made before Application, and both exist before the message hooks are installed, so
// hooks and action callbacks always find them.
void Initialization_Forms() {
  RegisterFindGlobalComponentProc(&FindScreenForm);
  Screen = new TScreen(nullptr);
  Application = new TApplication(nullptr);
  ApplicationHandleException = TExceptionHandler::Bind<&TApplication::HandleException>(Application);
  ApplicationActionExecuteMessage = [](TBasicAction* Action) {
    return SendActionMessage(CM_ACTIONEXECUTE, Action);
  };
  ApplicationActionUpdateMessage = [](TBasicAction* Action) {
    return SendActionMessage(CM_ACTIONUPDATE, Action);
  };
  InstallMessageHooks();
}

void Finalization_Forms() {
  // Teardown runs in reverse: hooks and callbacks are removed before the objects they reach are
  // deleted, and the globals are cleared so later calls see null.
  RemoveMessageHooks();
  ApplicationActionExecuteMessage = nullptr;
  ApplicationActionUpdateMessage = nullptr;
  ApplicationHandleException = TExceptionHandler();
  delete Application;
  Application = nullptr;
  delete Screen;
  Screen = nullptr;
  UnregisterFindGlobalComponentProc(&FindScreenForm);
}
