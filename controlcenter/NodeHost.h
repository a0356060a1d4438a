// TNodeHost: what a node payload may use of the main window — the one connection of the
// program, the window as the parent of its dialogs and message boxes, the notebook, and
// the performance timer. Tests give the payloads a small host of their own.
#pragma once

class QTimer;
class QWidget;

namespace oskra::connection {
class TOskConnect;
}

namespace oskra::controlcenter {

class TNodeHost
{
public:
    virtual ~TNodeHost() = default;

    virtual connection::TOskConnect& Connection() = 0;
    // Parent window for dialogs and message boxes.
    virtual QWidget* DialogParent() = 0;
    // Brings a page of the notebook forward.
    virtual void ShowPage(QWidget* page) = 0;
    // Runs while the performance node is selected; every other selection stops it.
    virtual QTimer& PerfMonTimer() = 0;
};

} // namespace oskra::controlcenter
