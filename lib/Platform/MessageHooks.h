// The main thread's message hooks. Every loop on the thread passes them: the
// program's own, a dialog's or a message box's of the system, menu tracking,
// moving and sizing a window.
#pragma once

#include "Events.h"
#include "WinApi.h"

// Sees each message that a loop of the thread takes from its queue, once the
// posts that the program never makes are dropped; true turns it into WM_NULL,
// which the loop passes by. The Unicode layer takes typed characters here.
using TTakenMessageFilter = TEvent<bool(MSG& Msg)>;
extern TTakenMessageFilter TakenMessageFilter;

// On the thread that owns the program's windows; a refusal raises.
void InstallMessageHooks();
void RemoveMessageHooks();
// Has each send on the calling thread noted (NoteSend) before it reaches its
// window procedure, or no longer; a refusal is traced, never raised.
void WatchSends(bool On);
