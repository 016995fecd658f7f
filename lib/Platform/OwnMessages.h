// Messages whose wParam or lParam our window procedures read as a pointer
// into this program, and that the system does not copy between processes,
// or that free an object (CM_RELEASE). Any program may send or post any
// message to our windows:
// - the framework's own messages are taken only when the program itself sent
//   them through SendOwnMessage or posted them through PostOwnMessage;
// - the system's messages of the list (WM_NOTIFY, ...) are taken only when
//   sent on the window's own thread; a post of one is dropped by the
//   thread's message hook, in every loop.
// A send from another thread or process is never taken. Messages delivered
// with Perform never pass a window procedure (reflected CN_ messages among
// them) and need no record; standard messages whose pointers the system
// copies between processes (WM_SETTEXT, WM_GETTEXT, WM_GETMINMAXINFO,
// WM_DRAWITEM, WM_MEASUREITEM, WM_HELP), and whose posts it refuses, are not
// listed.
#pragma once

#include "WinApi.h"

// Sends a message through the window as this program's own; the record is
// per thread, so the window must belong to the calling thread.
LRESULT SendOwnMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);

// Posts a message to the window as this program's own; it is taken once.
BOOL PostOwnMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);

// The window is gone: its own posts still queued die with it.
void ForgetOwnPosts(HWND Wnd);

// From the thread's message hooks: a loop took a posted message; a send is
// about to reach its window procedure, from this thread or another one.
void NoteTaken(const MSG& Msg);
void NoteSend(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam, bool FromThisThread);

// A message arriving at one of the program's window procedures. While the
// thread serves another thread's send, the first of them that it reaches has
// the thread's sends watched until it returns: that tells the other thread's
// sends from those the thread makes meanwhile (a control's notification),
// which the system reports alike. Watching costs a hook call per send, so it
// is on only then.
class TMessageArrival {
 public:
  TMessageArrival(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
  ~TMessageArrival();
  TMessageArrival(const TMessageArrival&) = delete;
  TMessageArrival& operator=(const TMessageArrival&) = delete;

  // A listed message that the program did not send or post itself: the
  // window procedure drops it.
  bool Foreign() const { return Foreign_; }

 private:
  bool Watching_ = false;
  bool Foreign_ = false;
};

// A listed post that the program never makes: the thread's message hook
// drops it.
bool IsForeignPost(const MSG& Msg);
