// The one message box every window shows: caption, text, icon and buttons in, the
// button pressed out. Tests answer it through a seam instead of a real dialog: while an
// answerer is set, each call is handed to it (with everything the user would have seen)
// and its answer is returned without showing anything. Also the application's standard
// display of an exception that reached an event handler.
#pragma once

#include <QMessageBox>
#include <QString>

#include <exception>
#include <functional>

class QWidget;

namespace oskra::platform {

// What a message box would have shown.
struct MessageBoxCall
{
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

using MessageBoxAnswerer = std::function<QMessageBox::StandardButton(const MessageBoxCall&)>;

// Shows a modal message box and returns the button pressed (QMessageBox::StandardButton).
// With no buttons given, an OK button is shown.
int showMessage(QWidget* parent, const QString& caption, const QString& text,
                QMessageBox::Icon icon, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// The application's title, used as the caption of messages that belong to no window.
QString applicationTitle();

// The standard display of an exception: its message with the error icon, captioned with
// the application's title.
void showException(QWidget* parent, const std::exception& error);

// Installs the test answerer (an empty function restores real dialogs); returns the one
// installed before, so a scope can put it back.
MessageBoxAnswerer setMessageBoxAnswerer(MessageBoxAnswerer answerer);

} // namespace oskra::platform
