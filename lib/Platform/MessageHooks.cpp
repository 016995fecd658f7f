// The thread's WH_GETMESSAGE and WH_CALLWNDPROC hooks.
#include "MessageHooks.h"

#include <utility>

#include "Classes.h"
#include "OwnMessages.h"
#include "SysUtils.h"

TTakenMessageFilter TakenMessageFilter;

namespace {

HHOOK TakenHook = nullptr;
HHOOK SentHook = nullptr;

LRESULT CALLBACK MessageTaken(int Code, WPARAM WParam, LPARAM LParam) {
  if (Code >= 0 && WParam == PM_REMOVE) {
    auto& msg = *reinterpret_cast<MSG*>(LParam);
    try {
      if (IsForeignPost(msg) || (TakenMessageFilter && TakenMessageFilter(msg)))
        msg.message = WM_NULL;
      NoteTaken(msg);
    } catch (...) {
      HandleCurrentException(nullptr);
    }
  }
  return CallNextHookEx(TakenHook, Code, WParam, LParam);
}

// Called right before the window procedure; WParam: sent by this thread.
LRESULT CALLBACK MessageSent(int Code, WPARAM WParam, LPARAM LParam) {
  if (Code >= 0) {
    const auto& sent = *reinterpret_cast<const CWPSTRUCT*>(LParam);
    NoteSend(sent.hwnd, sent.message, sent.wParam, sent.lParam, WParam != 0);
  }
  return CallNextHookEx(SentHook, Code, WParam, LParam);
}

HHOOK SetThreadHook(int Kind, HOOKPROC Proc) {
  return SetWindowsHookExW(Kind, Proc, nullptr, GetCurrentThreadId());
}

// Some hosts (the web server's worker, the component host) tear the thread's
// hooks down before the program's end.
void Unhook(HHOOK& Hook) {
  if (Hook && !UnhookWindowsHookEx(std::exchange(Hook, nullptr)))
    OutputDebugStringW(L"a message hook was gone before its removal\n");
}

}  // namespace

void InstallMessageHooks() {
  TakenHook = SetThreadHook(WH_GETMESSAGE, &MessageTaken);
  if (!TakenHook) RaiseLastOSError();
}

// Sends are many (every move of a window makes several): the hook is in only
// while it is asked for.
void WatchSends(bool On) {
  if (!On) return Unhook(SentHook);
  if (!SentHook && !(SentHook = SetThreadHook(WH_CALLWNDPROC, &MessageSent)))
    OutputDebugStringW(L"the send hook could not be set\n");
}

void RemoveMessageHooks() {
  Unhook(SentHook);
  Unhook(TakenHook);
}
