// The message box function and its test seam; see MessageBox.h.
#include "platform/MessageBox.h"

#include "platform/ByteText.h"

#include <QApplication>
#include <QWidget>

#include <utility>

namespace oskra::platform {

namespace {

// The one slot that showMessage reads and setMessageBoxAnswerer replaces; it is built empty on
// first use, which means real dialogs.
MessageBoxAnswerer& currentAnswerer()
{
    static MessageBoxAnswerer answerer;
    return answerer;
}

} // namespace

int showMessage(QWidget* parent, const QString& caption, const QString& text,
                QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                QMessageBox::StandardButton defaultButton)
{
    // Done before the answerer is asked, so that it sees the same OK button as the user would.
    if (buttons == QMessageBox::NoButton)
        buttons = QMessageBox::Ok;
    // The test is whether a function is installed. The answerer gets neither the parent nor the
    // default button.
    if (const MessageBoxAnswerer& answerer = currentAnswerer())
        return answerer(MessageBoxCall{caption, text, icon, buttons});

    QMessageBox box(icon, caption, text, buttons, parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return box.exec();
}

QString applicationTitle()
{
    const QString title = QGuiApplication::applicationDisplayName();
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

void showException(QWidget* parent, const std::exception& error)
{
    // The answer is dropped, as OK is the only button. With an answerer installed this call goes
    // to it too.
    showMessage(parent, applicationTitle(), toQString(error.what()), QMessageBox::Critical,
                QMessageBox::Ok);
}

MessageBoxAnswerer setMessageBoxAnswerer(MessageBoxAnswerer answerer)
{
    // The new function is moved into the slot and the old one handed back in one step.
    return std::exchange(currentAnswerer(), std::move(answerer));
}

} // namespace oskra::platform
