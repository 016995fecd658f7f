// The messages whose pointers are trusted only from the program itself, the
// records of those it sends and posts, and the note of who sent a message.
#include "OwnMessages.h"

#include <commctrl.h>

#include <algorithm>
#include <iterator>
#include <mutex>
#include <vector>

#include "Controls.h"
#include "MessageHooks.h"
#include "Scoped.h"

namespace {

// How the program itself delivers a message of the list.
enum class TDelivery {
  Recorded,    // SendOwnMessage or PostOwnMessage
  ThreadSend,  // sent on the window's own thread, by the program or the system's dialogs and
               // controls; never posted
};

struct TListedMessage {
  UINT Msg;
  TDelivery Delivery;
};

// A message added to the framework with a pointer in a parameter, or one
// that frees its receiver, takes a recorded entry. A message of the system
// or of a common control that one of our window procedures (a file dialog's
// hook among them) reads as a pointer takes a thread-send entry.
using enum TDelivery;
constexpr TListedMessage Listed[] = {
    {CM_HINTSHOW, Recorded},         {CM_ACTIONEXECUTE, Recorded},
    {CM_ACTIONUPDATE, Recorded},     {CM_CONTROLLISTCHANGE, Recorded},
    {CM_RELEASE, Recorded},          {CM_DOCKCLIENT, Recorded},
    {CM_DOCKNOTIFICATION, Recorded}, {CN_DRAWITEM, Recorded},
    {CN_NOTIFY, Recorded},           {WM_NOTIFY, ThreadSend},
    {WM_INITDIALOG, ThreadSend},     {TCM_INSERTITEMA, ThreadSend},
    {TCM_SETITEMA, ThreadSend},      {SB_SETPARTS, ThreadSend},
};

const TListedMessage* FindListed(UINT Msg) {
  auto it = std::find_if(std::begin(Listed), std::end(Listed),
                         [Msg](const TListedMessage& m) { return m.Msg == Msg; });
  return it == std::end(Listed) ? nullptr : it;
}

struct TOwnMessage {
  HWND Wnd = nullptr;
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  bool operator==(const TOwnMessage&) const = default;
};
thread_local TOwnMessage Sending;

// Posts wait in the queue of the window's thread, which may not be the poster.
std::mutex PostedLock;
std::vector<TOwnMessage> Posted;

bool TakePosted(const TOwnMessage& Message) {
  std::lock_guard<std::mutex> lock(PostedLock);
  auto it = std::find(Posted.begin(), Posted.end(), Message);
  if (it == Posted.end()) return false;
  Posted.erase(it);
  return true;
}

bool TakeOwn(const TOwnMessage& Message) {
  if (Sending == Message) {
    Sending = TOwnMessage();  // taken once: a copy arriving later is somebody else's
    return true;
  }
  return TakePosted(Message);
}

// The send that the thread's hook saw last while it watches: the next one to
// reach a window procedure, unless the procedure is the system's.
struct TNotedSend {
  TOwnMessage Message;
  bool FromOtherThread = false;
};
thread_local TNotedSend LastSend;
thread_local bool WatchingSends = false;
// The post that a loop of the thread took last: the one it dispatches next.
thread_local TOwnMessage LastTaken;

constexpr DWORD OtherThread = ISMEX_SEND | ISMEX_NOTIFY | ISMEX_CALLBACK;

// While the thread serves another thread's send, InSendMessageEx says so for
// every send the thread makes meanwhile too (a control's notification
// among them); the hook's note tells the other thread's own send apart.
bool SentFromOtherThread(const TOwnMessage& Message) {
  return (InSendMessageEx(nullptr) & OtherThread) && LastSend.FromOtherThread &&
         LastSend.Message == Message;
}

bool Dropped(const wchar_t* Trace) {
  OutputDebugStringW(Trace);
  return true;
}

}  // namespace

LRESULT SendOwnMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  TRestore<TOwnMessage> sending(Sending, TOwnMessage{Wnd, Msg, WParam, LParam});
  return SendMessageA(Wnd, Msg, WParam, LParam);
}

BOOL PostOwnMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  // Held across the post: the window's thread must not look before the record is in.
  std::lock_guard<std::mutex> lock(PostedLock);
  if (!PostMessageA(Wnd, Msg, WParam, LParam)) return FALSE;
  Posted.push_back({Wnd, Msg, WParam, LParam});
  return TRUE;
}

void ForgetOwnPosts(HWND Wnd) {
  std::lock_guard<std::mutex> lock(PostedLock);
  std::erase_if(Posted, [Wnd](const TOwnMessage& m) { return m.Wnd == Wnd; });
}

void NoteTaken(const MSG& Msg) { LastTaken = {Msg.hwnd, Msg.message, Msg.wParam, Msg.lParam}; }

void NoteSend(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam, bool FromThisThread) {
  LastSend = {{Wnd, Msg, WParam, LParam}, !FromThisThread};
}

TMessageArrival::TMessageArrival(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  const TOwnMessage message{Wnd, Msg, WParam, LParam};
  if (!WatchingSends && (InSendMessageEx(nullptr) & OtherThread)) {
    // The other thread's send itself, unless a loop that its handling runs
    // took this as a post (whose pointers the posts' rules guard).
    LastSend = {message, !(message == LastTaken)};
    WatchSends(true);
    WatchingSends = Watching_ = true;
  }
  const TListedMessage* listed = FindListed(Msg);
  if (!listed) return;
  if (SentFromOtherThread(message))
    Foreign_ = Dropped(L"a message with a pointer sent from another thread was dropped\n");
  else if (listed->Delivery == Recorded && !TakeOwn(message))
    Foreign_ = Dropped(L"a message of the program's own from elsewhere was dropped\n");
}

TMessageArrival::~TMessageArrival() {
  if (!Watching_) return;
  WatchSends(false);
  WatchingSends = false;
  LastSend = TNotedSend();
}

// The framework's own posts are matched with their records where they are
// delivered, in the window procedure. The system's messages of the list are
// read by the system's windows on the thread too (a file dialog's), so
// they go before any window sees them; from WM_USER on a number means
// something else to each class of window, and only ours are spoken for.
bool IsForeignPost(const MSG& Msg) {
  const TListedMessage* listed = FindListed(Msg.message);
  if (!listed || listed->Delivery != ThreadSend) return false;
  if (Msg.message >= WM_USER && !FindControl(Msg.hwnd)) return false;
  return Dropped(L"a posted message with a pointer was dropped\n");
}
