// Messages carrying a pointer into the program or freeing a form, sent and
// posted to a form's windows as another program would: from a thread that
// does not own them, first while the application's loop serves them, then
// while a loop of the system does. Wine hands another process's wParam and
// lParam of these over unchanged, as it does another thread's; only its
// refusal of a WM_NOTIFY sent from another process differs (Windows passes it on).
#pragma once

#include "WinApi.h"  // before the common controls' header

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Forms.h"
#include "Scoped.h"

class TForeignSender {
 public:
  // Every message with every bogus pointer, sent and then posted to the
  // application window, Form and each window inside it, while the
  // application's loop serves them; then again while SystemLoop runs a dialog
  // of the system on this thread (by default a message box over Form), whose
  // loop serves them, and the child dialog that a file dialog hands to the
  // program's hook; the dialog is cancelled last. Exceptions reported
  // meanwhile land in Faults.
  void Attack(TCustomForm* Form, const std::function<void()>& SystemLoop = nullptr) {
    TRestore<TExceptionEvent> log(Application->OnException,
                                  TExceptionEvent::Bind<&TForeignSender::Record>(this));
    Windows_ = {Application->Handle(), Form->Handle()};
    EnumChildWindows(Form->Handle(), &AddWindow, reinterpret_cast<LPARAM>(&Windows_));
    ASSERT_TRUE(Start());
    // Through the application's loop, as the programs take their messages.
    HANDLE thread = Thread_.get();
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, 20000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1)
      Application->ProcessMessages();
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 0));
    Application->ProcessMessages();  // the last posted ones

    // The timer comes once the system's loop waits for messages.
    Thread_.reset();
    Current = this;
    SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &StartInLoop);
    if (SystemLoop) SystemLoop();
    else MessageBoxW(Form->Handle(), L"Foreign messages", L"Test", MB_OK);
    ASSERT_TRUE(Thread_) << "the system's loop never waited";
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(Thread_.get(), 20000));
    Application->ProcessMessages();
  }
  std::vector<WideString> Faults;
  // No handler wrote through the pointer to zeros.
  bool ZerosUntouched() const {
    return std::all_of(std::begin(Zeros_), std::end(Zeros_), [](char c) { return c == 0; });
  }

 private:
  struct TForeignMessage {
    UINT Msg;
    bool PointerInWParam;
    bool PostedOnly;  // Wine's own procedure of a file dialog's child reads a sent one first
  };
  static constexpr TForeignMessage Messages[] = {
      {CM_HINTSHOW, false, false},     {CM_ACTIONEXECUTE, false, false},
      {CM_ACTIONUPDATE, false, false}, {CM_CONTROLLISTCHANGE, true, false},
      {CM_RELEASE, false, false},      {CN_DRAWITEM, false, false},
      {CN_NOTIFY, false, false},       {WM_NOTIFY, false, false},
      {CM_DOCKCLIENT, true, false},    {CM_DOCKNOTIFICATION, true, false},
      {WM_INITDIALOG, false, true},    {TCM_SETITEMA, false, false},
      {TCM_INSERTITEMA, false, false}, {SB_SETPARTS, false, false}};

  static BOOL CALLBACK AddWindow(HWND Wnd, LPARAM List) {
    reinterpret_cast<std::vector<HWND>*>(List)->push_back(Wnd);
    return TRUE;
  }
  static bool IsDialog(HWND Wnd) {
    wchar_t name[16] = {};
    GetClassNameW(Wnd, name, 16);
    return std::wstring(name) == L"#32770";
  }
  // The system's dialog on this thread, and the child dialogs inside it.
  static BOOL CALLBACK FindDialog(HWND Wnd, LPARAM Self) {
    if (!IsDialog(Wnd) || !IsWindowVisible(Wnd)) return TRUE;
    auto* self = reinterpret_cast<TForeignSender*>(Self);
    self->Dialog_ = Wnd;
    std::vector<HWND> inside;
    EnumChildWindows(Wnd, &AddWindow, reinterpret_cast<LPARAM>(&inside));
    std::copy_if(inside.begin(), inside.end(), std::back_inserter(self->Windows_), &IsDialog);
    return FALSE;
  }
  static inline TForeignSender* Current = nullptr;
  static void CALLBACK StartInLoop(HWND, UINT, UINT_PTR Timer, DWORD) {
    KillTimer(nullptr, Timer);
    EnumThreadWindows(GetCurrentThreadId(), &FindDialog, reinterpret_cast<LPARAM>(Current));
    Current->Start();
  }
  bool Start() {
    Thread_.reset(CreateThread(nullptr, 0, &Send, this, 0, nullptr));
    return Thread_ != nullptr;
  }

  static DWORD WINAPI Send(void* Self) {
    auto* self = static_cast<TForeignSender*>(Self);
    const LPARAM pointers[] = {1, reinterpret_cast<LPARAM>(self->Zeros_),
                               static_cast<LPARAM>(0xFEEEFEEEFEEEFEEEull & ~std::uintptr_t(0))};
    for (bool post : {false, true})
      for (HWND wnd : self->Windows_)
        for (const TForeignMessage& m : Messages)
          for (LPARAM p : pointers) {
            if (m.PostedOnly && !post) continue;
            const WPARAM w = m.PointerInWParam ? static_cast<WPARAM>(p) : 0;
            const LPARAM l = m.PointerInWParam ? 0 : p;
            if (post) PostMessageW(wnd, m.Msg, w, l);
            else SendMessageW(wnd, m.Msg, w, l);
          }
    if (self->Dialog_) PostMessageW(self->Dialog_, WM_COMMAND, IDCANCEL, 0);
    return 0;
  }
  void Record(TObject*, Exception* E) { Faults.push_back(E->Message); }

  std::vector<HWND> Windows_;
  HWND Dialog_ = nullptr;
  THandleOwner Thread_;
  char Zeros_[512] = {};
};
