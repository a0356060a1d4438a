// TForm1's handlers: timers, the database and global lists, the reference box, the tree,
// Write and Kill, Options, Font, Reconnect, close. Every handler that talks to the server
// shows a failure in the standard exception box instead of letting it leave the slot.
#include "globaleditor/GlobalEditorForm.h"

#include "connection/ServerReply.h"
#include "globaleditor/AboutBox.h"
#include "globaleditor/DataOptionsForm.h"
#include "globaleditor/DropDownComboBox.h"
#include "globaleditor/GlobalBrowse.h"
#include "globaleditor/GlobalEditorStartup.h"
#include "globaleditor/GlobalQueries.h"
#include "globaleditor/GlobalReference.h"
#include "globaleditor/GlobalTreeModel.h"
#include "globaleditor/TypedBytes.h"
#include "mvalue/ValueDisplay.h"
#include "platform/ByteText.h"
#include "platform/HourglassCursor.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "savedconnections/ApplyConnection.h"
#include "savedconnections/ConnectForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QTreeView>

#include <vector>

namespace oskra::globaleditor {

using namespace oskra::mvalue;

using namespace oskra::platform;
using namespace oskra::savedconnections;
using namespace oskra::connection;

namespace {

// Runs a handler's work; a failure goes to the standard exception box.
template <class Work> void guarded(QWidget* window, Work work)
{
    // Only exceptions derived from std::exception are caught here. A return inside the work leaves
    // the lambda, not the handler, so whatever the handler does after guarded() still runs, also
    // after a failure.
    try {
        work();
    } catch (const std::exception& error) {
        showException(window, error);
    }
}

// A memo's text. The raw text keeps no-break spaces (byte 160) that the plain text
// would turn into spaces; paragraph separators become line feeds.
QString memoText(const QPlainTextEdit* memo)
{
    QString text = memo->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    // A soft line break inside one paragraph is stored as a line separator, so it needs its own
    // replacement to reach the server as a line feed.
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

// Font styles stored as a set: bold 1, italic 2, underline 4, strike-out 8.
int fontStyleBits(const QFont& font)
{
    // A bold and underlined font gives 1 + 4 = 5; FormShow takes the number apart with the same
    // masks, so the bits must stay the same in both places.
    return (font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0) |
           (font.strikeOut() ? 8 : 0);
}

// Written beside the other font values by Font1Click; FormShow does not read it back.
constexpr int DefaultCharSet = 1;

} // namespace

// ---- window life --------------------------------------------------------------------

void TForm1::showEvent(QShowEvent* event)
{
    // Qt can send a show event more than once in a window's life, for instance after it was
    // minimized; the flag keeps the font, the timers and the page choice to the first one.
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

// Each stored font value falls back to the window's present font, so a first run without settings
// changes nothing. Work that needs the server or the final window placement is left to the two
// timers, which fire from the event loop.
void TForm1::FormShow()
{
    const SettingsKey key(QString::fromLatin1(RegKey));
    QFont font = this->font();
    const int style = key.readIntegerOr("FontStyle", fontStyleBits(font));
    font.setFamily(key.readString("FontName", font.family()));
    // pointSize() is -1 for a font whose size was set in pixels, and a point size must be above
    // zero, so such a value leaves the size as it is.
    const int size = key.readIntegerOr("FontSize", font.pointSize());
    if (size > 0)
        font.setPointSize(size);
    font.setBold(style & 1);
    font.setItalic(style & 2);
    font.setUnderline(style & 4);
    font.setStrikeOut(style & 8);
    applyFont(font);
    raise();
    activateWindow();
    SettingsTimer->start();
    StartTimer->start();
    ValuePages->setCurrentWidget(memoString);
}

void TForm1::SettingsTimerTimer()
{
    // The present options serve as defaults, so a missing entry keeps the value that
    // DisplayOptions already has.
    const SettingsKey key(QString::fromLatin1(RegKey));
    DisplayOptions.Times = key.readIntegerOr("FetchTimes", DisplayOptions.Times);
    DisplayOptions.MaxLen = key.readIntegerOr("MaxLen", DisplayOptions.MaxLen);
    // The normal geometry is the placement the window has when not maximized; the plain geometry
    // stands in while Qt has no valid one.
    const QRect current = normalGeometry().isValid() ? normalGeometry() : geometry();
    const int left = key.readIntegerOr("Left", current.left());
    const int top = key.readIntegerOr("Top", current.top());
    const int width = key.readIntegerOr("Width", current.width());
    const int height = key.readIntegerOr("Height", current.height());
    // Saved as the normal geometry (without the frame), restored the same way.
    if (QRect(left, top, width, height) != current)
        setGeometry(left, top, width, height);
    // State 2 means maximized. The placement is set before this, so that leaving the maximized
    // state returns the window to the stored rectangle.
    const int state = key.readIntegerOr("WindowState", isMaximized() ? 2 : 0);
    if (state == 2)
        showMaximized();
}

void TForm1::StartTimerTimer()
{
    // cbDatabasesDropDown shows its own failures and returns normally, so the start global is
    // still tried when the database list could not be read. Reconnect1Click starts the same timer
    // again, which is when an edit can be pending.
    guarded(this, [this] {
        cbDatabasesDropDown();
        // Showing the start global would replace a value the user is still editing.
        if (!InitialGlobal.empty() && !editedValuePending()) {
            cbGlobals->setEditText(toQString(InitialGlobal));
            cbGlobalsClick();
        }
    });
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // endAtOnce sets the flag before it closes the window, which skips the saving here.
    if (!m_endWithoutSaving)
        GEFormClose(this, DisplayOptions);
    // An exception must not leave a Qt event handler, so a failure to close the session is
    // swallowed here.
    try {
        m_connect->SetActive(false);
    } catch (const std::exception&) {
        // The window goes anyway; a failing close of the session changes nothing.
    }
    QMainWindow::closeEvent(event);
}

void TForm1::applyFont(const QFont& font)
{
    memoString->setFont(font);
    memoList->setFont(font);
    TreeView->setFont(font);
}

// ---- databases and globals ----------------------------------------------------------

void TForm1::cbDatabasesDropDown()
{
    // The list is filled once and kept. It is read again only while it is empty: after a failed
    // first try or after Reconnect1Click has cleared it.
    if (cbDatabases->count() > 0)
        return;
    guarded(this, [this] {
        // Adding items to an empty box selects the first one. Without the flag cbDatabasesChange
        // could take that, or the selection set below, for the user's choice and switch the
        // session.
        m_fillingDatabases = true;
        std::vector<std::string> names;
        GlobalQueries queries(*m_access);
        SetCommaText(names, queries.databaseNames(), ',');
        QStringList list;
        for (const std::string& name : names)
            list << toQString(name);
        list.sort();
        cbDatabases->addItems(list);
        // findText gives -1 when the current namespace is not in the list; the box then shows no
        // selection.
        cbDatabases->setCurrentIndex(cbDatabases->findText(toQString(queries.currentNamespace())));
        m_fillingDatabases = false;
    });
    // Repeated outside the guarded work because an exception skips the reset inside it, and a flag
    // left set would make cbDatabasesChange ignore the user from then on.
    m_fillingDatabases = false;
}

void TForm1::cbDatabasesChange()
{
    if (m_fillingDatabases || cbDatabases->currentIndex() < 0)
        return;
    // NameSpace changes only after the server has accepted a switch, so until then it names the
    // database to which the selector must return.
    const std::string previous = m_connect->NameSpace;
    auto restoreSelection = [this, &previous] {
        m_fillingDatabases = true;
        cbDatabases->setCurrentIndex(cbDatabases->findText(toQString(previous)));
        m_fillingDatabases = false;
    };
    try {
        const std::string name = toBytes(cbDatabases->currentText());
        const std::string reply = GlobalQueries(*m_access).switchNamespace(name);
        if (!reply.empty()) {
            // The session stays where it was, and so does the selector.
            restoreSelection();
            showMessage(this, windowTitle(), toQString(ReplyMessageText(reply)),
                        QMessageBox::Critical);
            return;
        }
        // Set only after the empty reply that means success; a later failed switch restores the
        // selector from this value.
        m_connect->NameSpace = name;
        // Nothing of the old database may stay on screen: same-named nodes of the new
        // one would be the ones read, written or killed.
        TreeModel->clear();
        emptyMemos();
        cbGlobals->clear();
        cbGlobals->setEditText(QString());
    } catch (const std::exception& error) {
        restoreSelection();
        showException(this, error);
    }
}

void TForm1::cbGlobalsDropDown()
{
    cbGlobals->clear();
    cbGlobals->setEditText(QString());
    // The loop walks the globals by feeding each reply back as the next start: an empty name
    // gives, say, ^A, then ^A gives ^B, and an empty reply after ^B ends the list. A reply equal
    // to the name just sent would repeat without end, so it stops the loop as well.
    std::string name;
    std::string failure;
    try {
        for (;;) {
            const std::string reply = GlobalQueries(*m_access).nextGlobal(name);
            if (reply.empty())
                break;
            // Anything but a global name after the last one is an error reply: it is
            // neither listed nor asked about again.
            if (reply[0] != '^' || reply.find('"') != std::string::npos || reply == name) {
                failure = reply;
                break;
            }
            name = reply;
            cbGlobals->addItem(toQString(name));
        }
    } catch (const std::exception&) {
        // A failure ends the filling; the names read so far stay.
    }
    // Adding the first name would make it the box's text; the box stays empty.
    cbGlobals->setCurrentIndex(-1);
    // Whatever was typed in the box before the list was opened is gone after this, also when the
    // filling failed.
    cbGlobals->setEditText(QString());
    if (!failure.empty())
        showMessage(this, windowTitle(), toQString(ReplyMessageText(failure)),
                    QMessageBox::Critical);
}

void TForm1::cbGlobalsKeyDown(int& Key, Qt::KeyboardModifiers Shift)
{
    if (Key != Qt::Key_Return && Key != Qt::Key_Enter)
        return;
    // Key is a reference: zero tells the caller that the key has been used up. The lookup below
    // therefore gets a Return key of its own.
    Key = 0;
    const QString text = cbGlobals->currentText();
    // The check comes before toBytes, while the text still holds the characters that have no byte.
    if (refuseUnsendable(text))
        return;
    guarded(this, [&] {
        HourglassCursor hourglass;
        int key = Qt::Key_Return;
        GEReferenceEditKeyDown(this, key, Shift, TreeView, *m_access, toBytes(text),
                               DisplayOptions);
    });
}

// Acts as if Return were pressed in the reference box, so that choosing a global, Reload and the
// start global all take the same path, including the check of the text.
void TForm1::cbGlobalsClick()
{
    int key = Qt::Key_Return;
    cbGlobalsKeyDown(key, Qt::NoModifier);
}

void TForm1::sbReloadClick()
{
    cbGlobalsClick();
}

void TForm1::sbNextClick()
{
    guarded(this, [this] {
        // The callback lets the paging code show the selected node through TreeViewClick, with the
        // box, memos and caption brought up to date together.
        GENextBtnClick([this] { TreeViewClick(); }, TreeView, *m_access, DisplayOptions);
    });
}

// ---- the tree -------------------------------------------------------------------------

void TForm1::TreeViewExpanding(const QModelIndex& Node)
{
    // A level that needs no loading is left alone, so expanding it again costs no server request.
    if (!TreeModel->needsLevel(Node))
        return;
    // Loading inserts rows into the model, and a plain index is not valid across such changes; the
    // persistent one follows its node.
    const QPersistentModelIndex node = Node;
    guarded(this, [&] {
        HourglassCursor hourglass;
        GEAddSubnodes(*TreeModel, node, {}, *m_access, DisplayOptions);
    });
}

void TForm1::TreeViewDblClick(const QModelIndex& Node)
{
    if (!TreeModel->isContinuationMarker(Node))
        return;
    // The level to continue is the marker's parent. It is taken before the fetch and kept as a
    // persistent index, since the rows below it change.
    const QPersistentModelIndex level = Node.parent();
    guarded(this, [&] {
        HourglassCursor hourglass;
        FetchNextPage(*TreeModel, level, *m_access, DisplayOptions,
                      [this](const QModelIndex& first) { TreeView->setCurrentIndex(first); });
        // Reads the node that is current after the fetch, so the memos and the reference box agree
        // with the new selection.
        TreeViewClick();
    });
}

void TForm1::TreeViewChange()
{
    TreeViewClick();
}

bool TForm1::editedValuePending() const
{
    // Filling or clearing a memo from code resets its modified mark, so the mark stands for typing
    // since the last load. Both pages count, not just the visible one.
    return memoString->document()->isModified() || memoList->document()->isModified();
}

void TForm1::emptyMemos()
{
    memoString->clear();
    memoList->clear();
}

// Shows the current node: reference into the box, value into both memos, fresh caption into the
// tree. It asks the server each time, and it replaces an edit in the memos without a question.
void TForm1::TreeViewClick()
{
    const QPersistentModelIndex item = TreeView->currentIndex();
    const TMNode* node = TreeModel->node(item);
    if (!node)
        return;
    guarded(this, [&] {
        // A node keeps its reference unclosed, ready for a further subscript. Thus ^X(1 is
        // completed to ^X(1), while the top node's ^X( loses its parenthesis and becomes ^X.
        std::string reference = node->Reference;
        if (!reference.empty() && reference.back() == '(')
            reference.pop_back();
        else
            reference += ")";
        cbGlobals->setEditText(toQString(reference));
        GlobalQueries queries(*m_access);
        const std::string data = queries.data(reference);
        // These are the M $DATA results for a node without a value: 0 has nothing below it either,
        // 10 has nodes below. Only 1 and 11 have a value to read.
        if (data == "0" || data == "10") {
            emptyMemos();
            TreeModel->setCaption(item, ViewAsCaption(reference, false));
            return;
        }
        // value() takes no reference, so it must follow data(reference) on the same queries
        // object.
        const std::string value = queries.value();
        // Both pages are filled from the same value, so either can be edited and written without
        // visiting the other.
        memoString->setPlainText(toQString(ViewAsText(value)));
        memoList->setPlainText(toQString(ViewAsList(value)));
        TreeModel->setCaption(
            item,
            ViewAsCaption(reference + "=" + ViewAsCaption(value, true, DisplayOptions), false));
    });
}

// ---- Write and Kill -------------------------------------------------------------------

bool TForm1::refuseUnsendable(const QString& text)
{
    const QString message = unsendableCharacterMessage(text);
    if (message.isEmpty())
        return false;
    showMessage(this, windowTitle(), message, QMessageBox::Critical);
    return true;
}

// Fills reference from the box and returns true only when it may be written or killed. On false
// the text may already have been copied into reference, so callers must not use it. An empty box
// is refused without a message.
bool TForm1::checkBoxReference(std::string& reference)
{
    const QString text = cbGlobals->currentText();
    if (text.isEmpty() || refuseUnsendable(text))
        return false;
    reference = toBytes(text);
    QString message;
    if (!IsReferenceAccepted(reference)) {
        message = QString::fromLatin1(IllegalReferenceMessage);
    } else if (HasWildcards(reference)) {
        message = toQString(refusedReferenceMessage(
            reference, "a wildcard pattern names no single node to write or kill"));
    } else {
        const ReferenceCheck check = checkGlobalReference(reference);
        if (check.verdict == ReferenceVerdict::Accepted)
            return true;
        message = toQString(refusedReferenceMessage(reference, check.reason));
    }
    showMessage(this, windowTitle(), message, QMessageBox::Critical);
    return false;
}

void TForm1::sbWriteClick()
{
    std::string reference;
    if (!checkBoxReference(reference))
        return;
    // Checked before the conversion to bytes, so that a character that cannot be sent stops the
    // Write before the server is asked.
    if (refuseUnsendable(memoText(visibleMemo())))
        return;
    guarded(this, [&] {
        HourglassCursor hourglass;
        // Only the visible page is sent. An edit on the other page is not written, and it is lost
        // when the node is read again after the Write.
        const std::string expression = toBytes(memoText(visibleMemo()));
        const std::string reply = GlobalQueries(*m_access).setValue(reference, expression);
        if (!reply.empty()) {
            // The server refused the expression: nothing was written.
            showMessage(this, windowTitle(), toQString(ReplyMessageText(reply)),
                        QMessageBox::Critical);
            return;
        }
        const TMNode* node = TreeModel->node(TreeView->currentIndex());
        // The selected node is the one written, so reading it again is enough; this also clears
        // the memos' modified marks. For another reference the tree is brought to the node through
        // the same lookup as Return in the box.
        if (node && node->Reference + ")" == reference) {
            TreeViewClick();
        } else {
            int key = Qt::Key_Return;
            GEReferenceEditKeyDown(this, key, Qt::NoModifier, TreeView, *m_access, reference,
                                   DisplayOptions);
        }
    });
}

void TForm1::sbKillClick()
{
    std::string reference;
    if (!checkBoxReference(reference))
        return;
    guarded(this, [&] {
        // The question is asked inside the guarded work because confirmKill itself queries the
        // server; if that query fails, nothing is killed. The hourglass starts only after the
        // answer.
        if (!confirmKill(reference))
            return;
        HourglassCursor hourglass;
        const std::string reply = GlobalQueries(*m_access).kill(reference);
        if (!reply.empty()) {
            // The server refused: the node is still there, and so is its tree item.
            showMessage(this, windowTitle(), toQString(ReplyMessageText(reply)),
                        QMessageBox::Critical);
            return;
        }
        // Must be persistent: the selection moves on below before this item is removed.
        const QPersistentModelIndex item = TreeView->currentIndex();
        if (!item.isValid()) {
            emptyMemos();
            return;
        }
        const TMNode* node = TreeModel->node(item);
        // The same completion of the stored reference as in TreeViewClick, so that it can be
        // compared with the text of the box.
        std::string shown = node ? node->Reference : std::string();
        if (!shown.empty() && shown.back() == '(')
            shown.pop_back();
        else
            shown += ")";
        if (!node || shown != reference) {
            // The box named another node than the selected one: show the tree afresh
            // rather than drop a node that still exists.
            emptyMemos();
            int key = Qt::Key_Return;
            GEReferenceEditKeyDown(this, key, Qt::NoModifier, TreeView, *m_access,
                                   toBytes(cbGlobals->currentText()), DisplayOptions);
            return;
        }
        // The next sibling, else the one before, else the parent takes the selection.
        const QModelIndex parent = item.parent();
        // With three rows and the last one killed, index is 2, 3 < 3 fails and row 1 is taken. A
        // sole child passes the selection to its parent, which at the top level is an invalid
        // index and so means no selection.
        const int index = item.row();
        const int count = TreeModel->rowCount(parent);
        const QModelIndex next = index + 1 < count ? TreeModel->index(index + 1, 0, parent)
                                 : index > 0       ? TreeModel->index(index - 1, 0, parent)
                                                   : parent;
        // The order matters: the memos are emptied first so that a value loaded by the change of
        // selection is not wiped, and the item goes last, when it is no longer the current one.
        emptyMemos();
        TreeView->setCurrentIndex(next);
        TreeModel->removeNode(item);
    });
}

bool TForm1::confirmKill(const std::string& reference)
{
    // Asked afresh instead of judged by the tree, whose levels may not be loaded. 10 and 11 are
    // the $DATA results with nodes below.
    const std::string data = GlobalQueries(*m_access).data(reference);
    const bool below = data == "10" || data == "11";
    const QString question =
        "Kill " + toQString(reference) + (below ? " and everything below it?" : "?");
    // No is the default button, so a stray Return does not kill anything.
    return showMessage(this, windowTitle(), question, QMessageBox::Question,
                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

QPlainTextEdit* TForm1::visibleMemo() const
{
    return ValuePages->currentWidget() == memoList ? memoList : memoString;
}

// ---- dialogs --------------------------------------------------------------------------

void TForm1::Options1Click()
{
    TDataOptionsForm dialog(this);
    dialog.FetchEdit->setValue(DisplayOptions.Times);
    dialog.LenEdit->setValue(DisplayOptions.MaxLen);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The new values count from the next fetch or caption on; the tree is not reloaded here. They
    // are not stored here either, but handed to GEFormClose when the window closes.
    DisplayOptions.Times = dialog.FetchEdit->value();
    DisplayOptions.MaxLen = dialog.LenEdit->value();
}

void TForm1::Font1Click()
{
    bool ok = false;
    // The string memo can speak for all three widgets because applyFont gives them the same font.
    const QFont font = QFontDialog::getFont(&ok, memoString->font(), this);
    if (!ok)
        return;
    applyFont(font);
    // Unlike the options, the font is stored at once, under the names that FormShow reads.
    SettingsKey key(QString::fromLatin1(RegKey));
    key.writeString("FontName", font.family());
    key.writeInteger("FontStyle", fontStyleBits(font));
    key.writeInteger("FontSize", font.pointSize());
    key.writeInteger("FontCharSet", DefaultCharSet);
}

void TForm1::About1Click()
{
    TAboutBox box(this);
    box.exec();
}

void TForm1::endAtOnce()
{
    // Must come before close(), because closeEvent reads the flag to decide whether to save.
    m_endWithoutSaving = true;
    QApplication::exit(0);
    close();
}

void TForm1::Reconnect1Click()
{
    // Until the dialog has delivered a record nothing is touched, so cancelling keeps the old
    // session, tree and lists.
    TConnectForm dialog(this);
    TConnection record;
    if (dialog.exec() != QDialog::Accepted || !dialog.GetConnection(record))
        return;
    TreeModel->clear();
    // A value being edited stays, still marked changed, with the reference it goes to:
    // often the Reconnect is made to store it after the server was lost.
    if (!editedValuePending())
        emptyMemos();
    // An empty list is what makes cbDatabasesDropDown ask the new server. The selection becomes -1
    // here, which cbDatabasesChange ignores.
    cbDatabases->clear();
    try {
        // The old session is closed before the record is applied, so that the new settings are in
        // place when the connection is opened again.
        m_connect->SetActive(false);
        applyConnection(record, *m_connect);
        m_connect->SetActive(true);
    } catch (const std::exception&) {
        // Judged below by whether the connection is active.
    }
    if (!m_connect->GetActive()) {
        showMessage(this, windowTitle(), "Failed to connect to " + record.Name,
                    QMessageBox::Critical);
        endAtOnce();
        return;
    }
    if (!OpenDatabase(*m_connect, this)) {
        endAtOnce();
        return;
    }
    // Fills the database list from the new server and shows the start global again, unless an edit
    // was kept.
    StartTimer->start();
}

} // namespace oskra::globaleditor
