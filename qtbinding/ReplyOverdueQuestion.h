// The question a program asks when the server has sent nothing for a whole time-out in
// the middle of a request: keep waiting (a long request may be legitimate) or give up,
// which fails the request with "Connection timed out." and leaves the program ready
// for Reconnect. Shown through the platform's message box, captioned with the window's
// title; the window's server timers are held while it is up so none of them sends a
// request into the one that waits.
#pragma once

#include "connection/Oskconnect.h"

#include <QString>

#include <initializer_list>

class QTimer;
class QWidget;

namespace oskra::qtbinding {

// "The server has not answered for N seconds.\nKeep waiting?"
QString replyOverdueQuestion(int waitedMilliseconds);

// Makes connect ask window's user before it gives up on a silent server. The window
// and the timers must outlive nothing: each is checked for being alive when asked.
void askWhenReplyOverdue(connection::TOskConnect& connect, QWidget* window,
                         std::initializer_list<QTimer*> heldTimers);

} // namespace oskra::qtbinding
