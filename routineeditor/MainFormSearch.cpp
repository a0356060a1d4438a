// The main window's search commands: Search, Replace and Search Again in the active editor
// window (the dialog procedure and FindText), and Search in Files into the Search page.
// The matching and the walk over the routines are in routineeditor/search/; here are the
// dialogs, the stored options and histories, the message boxes and the progress box.
#include "routineeditor/MainForm.h"

#include "platform/ByteText.h"
#include "platform/MessageBox.h"
#include "platform/TimerSuspension.h"
#include "routineeditor/ChildForm.h"
#include "routineeditor/RoutineQueries.h"
#include "routineeditor/search/EditorSearch.h"
#include "routineeditor/search/RoutineSearch.h"
#include "routineeditor/search/SearchDialogs.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QListWidget>
#include <QProgressDialog>
#include <QStackedWidget>
#include <QTabBar>
#include <QWindow>

namespace oskra::routineeditor {

using platform::showMessage;
using platform::toBytes;
using platform::toQString;

namespace {

// How often the progress box gets its events during Search in Files (milliseconds):
// often enough to repaint and notice Cancel, seldom enough to cost nothing.
constexpr int ProgressSlice = 40;

// Called for a match when a replace asks first; FindText hands it to the child window as
// ConfirmReplace. One box is created at the first question and reused for the later ones, until
// FindText deletes it.
TSynReplaceAction askConfirmation(const QString& search, const QRect& area, const QPoint& match,
                                  int lineHeight)
{
    if (!ConfirmReplaceDialog)
        ConfirmReplaceDialog = new TConfirmReplaceDialog;
    // The box gets two heights, the one just below the matched line and the line's own top. With
    // the match at y 100 and a line height of 16 it receives 116 and 100.
    ConfirmReplaceDialog->PrepareShow(area, match.x(), match.y() + lineHeight, match.y(), search);
    switch (ConfirmReplaceDialog->exec()) {
    case TConfirmReplaceDialog::Yes:
        return raReplace;
    case TConfirmReplaceDialog::No:
        return raSkip;
    case TConfirmReplaceDialog::YesToAll:
        return raReplaceAll;
    // Any result other than the three buttons above counts as cancel, so an unexpected answer
    // changes no text.
    default:
        return raCancel;
    }
}

// While Search in Files owns the connection, user input reaches only its progress box: a
// click or key anywhere else could start another request in the middle of the search.
// (The box itself is not modal, so it never blocks the window's repaint.)
class InputGuard : public QObject
{
public:
    // A filter on the application object sees the events of all objects in the GUI thread before
    // they do, so one filter covers every window. It works for exactly as long as this object
    // lives.
    explicit InputGuard(QWidget& allowed) : m_allowed(allowed) { qApp->installEventFilter(this); }
    ~InputGuard() override { qApp->removeEventFilter(this); }

protected:
    // Returning true swallows the event, false lets it through. Paint, timer and other events that
    // are not user input take the default branch, so windows still repaint during the search.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        // Close is in the list so that the main window cannot be closed while the search still
        // uses it; the progress box can be closed. The QWindow test below relies on
        // windowHandle(), which exists once the box has been shown.
        case QEvent::Close: {
            // The window system's input comes first to a top-level's QWindow, and only
            // then to the widget under the pointer or with the focus.
            if (auto* window = qobject_cast<QWindow*>(watched))
                return window != m_allowed.windowHandle();
            auto* widget = qobject_cast<QWidget*>(watched);
            // window() gives the top-level widget, so the Cancel button inside the box passes as
            // part of it. A target that is no widget, such as the QAction that receives a menu
            // shortcut, is blocked.
            return !widget || widget->window() != &m_allowed;
        }
        default:
            return false;
        }
    }

private:
    // Held by reference, so the box must outlive the guard.
    QWidget& m_allowed;
};

} // namespace

// Must run once, because a second call would connect each action twice and run its command twice
// per click. The settings have to be loaded before it, since SearchFromCaret takes its first value
// from them.
void TMainForm::createSearchCommands()
{
    for (QAction* item : {miSearch, miSearchInFiles, miReplace, miSearchAgain})
        item->setEnabled(true);
    connect(miSearch, &QAction::triggered, this, &TMainForm::miSearchClick);
    connect(miReplace, &QAction::triggered, this, &TMainForm::miReplaceClick);
    connect(miSearchAgain, &QAction::triggered, this, &TMainForm::miSearchAgainClick);
    connect(miSearchInFiles, &QAction::triggered, this, &TMainForm::miSearchInFilesClick);
    SearchFromCaret = Settings.SearchFromCursor;
}

void TMainForm::miSearchClick()
{
    if (ActiveChild())
        ShowSearchDialog(false);
}

void TMainForm::miReplaceClick()
{
    if (ActiveChild())
        ShowSearchDialog(true);
}

void TMainForm::miSearchAgainClick()
{
    if (!ActiveChild())
        return;
    // Nothing searched yet: ask for the text instead of looking for nothing.
    if (SearchText.isEmpty()) {
        ShowSearchDialog(false);
        return;
    }
    // The false means that Search Again after a Replace just finds the next match and changes
    // nothing.
    FindText(false, Settings.SearchBackwards);
}

// Fills the dialog from the stored values, and once it is accepted saves the options and
// histories, then runs the search through FindText. Cancelling leaves settings, histories and
// SearchText as they were.
void TMainForm::ShowSearchDialog(bool replace)
{
    platform::SettingsKey key = routineEditorKey();
    std::unique_ptr<TTextSearchDialog> dialog;
    TTextReplaceDialog* replaceDialog = nullptr;
    if (replace) {
        auto created = std::make_unique<TTextReplaceDialog>(this);
        // A borrowed pointer to the same object that dialog owns, kept for the members that only
        // the replace dialog has. It is null for a plain search, and the later checks use that to
        // tell the two cases apart.
        replaceDialog = created.get();
        dialog = std::move(created);
    } else {
        dialog = std::make_unique<TTextSearchDialog>(this);
    }
    dialog->SetSearchBackwards(key.readBool("SearchBackwards", false));
    dialog->SetSearchCaseSensitive(Settings.SearchCaseSensitive);
    dialog->SetSearchWholeWords(Settings.SearchWholeWords);
    dialog->SetSearchFromCursor(Settings.SearchFromCursor);
    dialog->SetSearchInSelection(Settings.SearchInSelectionOnly);
    dialog->SetSearchRegularExpression(Settings.SearchRegularExpression);
    dialog->SetSearchTextHistory(key.readString("SearchTextHistory"));
    // The box starts with the last search text, as the history's first entry.
    if (dialog->cbSearchText->count() > 0)
        dialog->SetSearchText(dialog->cbSearchText->itemText(0));
    if (replaceDialog) {
        replaceDialog->SetReplaceTextHistory(key.readString("ReplaceTextHistory"));
        if (replaceDialog->cbReplaceText->count() > 0)
            replaceDialog->SetReplaceText(replaceDialog->cbReplaceText->itemText(0));
    }
    if (dialog->exec() != QDialog::Accepted)
        return;

    QStringList items;
    // At most 31 entries are taken over, indexes 0 to 30; from a list of 40 the last 9 are
    // dropped.
    for (int i = 0; i < dialog->cbSearchText->count() && i < 31; ++i)
        items << dialog->cbSearchText->itemText(i);
    // Blanks at both ends are removed, so " abc " is searched as "abc". Search in Files, in
    // contrast, keeps the text as typed.
    SearchText = dialog->SearchText().trimmed();
    MoveToTop(items, SearchText);
    key.writeString("SearchTextHistory", HistoryText(items));
    if (replaceDialog)
        key.writeString("ReplaceTextHistory", replaceDialog->ReplaceTextHistory());
    key.writeBool("SearchBackwards", dialog->SearchBackwards());
    key.writeBool("SearchCaseSensitive", dialog->SearchCaseSensitive());
    key.writeBool("SearchWholeWords", dialog->SearchWholeWords());
    key.writeBool("SearchFromCursor", dialog->SearchFromCursor());
    key.writeBool("SearchInSelectionOnly", dialog->SearchInSelection());
    key.writeBool("SearchRegularExpression", dialog->SearchRegularExpression());
    // The key keeps the options for later sessions, while FindText reads them from Settings, so
    // both must be written.
    Settings.SearchBackwards = dialog->SearchBackwards();
    Settings.SearchCaseSensitive = dialog->SearchCaseSensitive();
    Settings.SearchWholeWords = dialog->SearchWholeWords();
    Settings.SearchFromCursor = dialog->SearchFromCursor();
    // The user's choice applies to this first search only; after it the flag becomes true so that
    // Search Again goes on from the caret instead of finding the first match again.
    SearchFromCaret = dialog->SearchFromCursor();
    Settings.SearchInSelectionOnly = dialog->SearchInSelection();
    Settings.SearchRegularExpression = dialog->SearchRegularExpression();
    if (replaceDialog)
        ReplaceText = replaceDialog->ReplaceText();
    // Closes the dialog's life before the search opens boxes of its own. replaceDialog dangles
    // from here on, so everything needed from it must be copied above.
    dialog.reset();

    // The options are already saved at this point. SearchText stays empty, so the next Search
    // Again opens the dialog.
    if (SearchText.isEmpty()) {
        showMessage(this, windowTitle(), "The search string cannot be blank.",
                    QMessageBox::Information);
        return;
    }
    FindText(replace, Settings.SearchBackwards);
    SearchFromCaret = true;
}

void TMainForm::FindText(bool replace, bool backwards)
{
    TChildForm* active = ActiveChild();
    if (!active)
        return;
    QsciScintilla& editor = *active->SynEdit;
    TSynSearchOptions options;
    // A plain search sets none of the three. A replace sets them together, so it runs over the
    // matches and asks, until the answer is Yes to all or cancel.
    options.ssoPrompt = options.ssoReplace = options.ssoReplaceAll = replace;
    options.ssoBackwards = backwards;
    options.ssoMatchCase = Settings.SearchCaseSensitive;
    options.ssoEntireScope = !SearchFromCaret;
    if (Settings.SearchInSelectionOnly) {
        // A selection equal to the search text is treated as none: it is what a previous hit looks
        // like, and searching inside it could find nothing but itself.
        if (editor.hasSelectedText() && editor.selectedText() != SearchText) {
            options.ssoSelectedOnly = true;
        } else {
            if (showMessage(
                    this, windowTitle(), "There is no selection available, search whole text?",
                    QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
                return;
            // Switched off in Settings but not in the stored key, so Search Again does not repeat
            // the question, while the saved option stays.
            Settings.SearchInSelectionOnly = false;
        }
    }
    options.ssoWholeWord = Settings.SearchWholeWords;
    const TSynSearchEngine engine = Settings.SearchRegularExpression
                                        ? TSynSearchEngine::SynEditRegexSearch
                                        : TSynSearchEngine::SynEditSearch;
    active->ConfirmReplace = askConfirmation;
    try {
        // The editor's engine reports a bad expression as "not found"; compiling it here
        // first gives the user the reason.
        if (engine == TSynSearchEngine::SynEditRegexSearch) {
            mvalue::LineMatchOptions check;
            check.regularExpression = true;
            // The temporary matcher is built only for the exception a bad expression throws; the
            // handler below then shows its text and SearchReplace is not reached.
            mvalue::LineMatcher(toBytes(SearchText), check);
        }
        const int handled = SearchReplace(
            editor, SearchText, ReplaceText, options, engine, [active, this](int line, int index) {
                return active->SynEditReplaceText(SearchText, ReplaceText, line, index);
            });
        if (handled == 0) {
            showMessage(this, windowTitle(), "Search text \"" + SearchText + "\" not found.",
                        QMessageBox::Information);
            // Without a match the selection collapses to the edge that lies in the search
            // direction. With 10 to 15 selected, the caret ends at 15 going forwards and at 10
            // going backwards.
            const long start = editor.SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
            const long end = editor.SendScintilla(QsciScintilla::SCI_GETSELECTIONEND);
            editor.SendScintilla(QsciScintilla::SCI_SETEMPTYSELECTION,
                                 static_cast<unsigned long>(backwards ? start : end));
        }
    } catch (const std::exception& error) {
        showError(error);
    }
    // Reached after a caught exception too, so the next search starts with a new box. For a search
    // that asked nothing the pointer is null and delete does nothing.
    delete ConfirmReplaceDialog;
}

// ---- Search in Files ----------------------------------------------------------------------

void TMainForm::ShowSearchPage()
{
    miOutputWindowClick(true);
    // The tab is chosen by position and the page by widget, so index 1 has to stay the Search tab
    // if tabs are added or moved.
    TabSet1->setCurrentIndex(1);
    NB->setCurrentWidget(lbSearch);
}

void TMainForm::miSearchInFilesClick()
{
    // Lives to the end of the method and so covers both the dialog and the search. Both process
    // events, and InputGuard does not hold back timers.
    platform::TimerSuspension suspended{CheckUpdate, DebugWait};
    platform::SettingsKey key = routineEditorKey();
    TRoutineSearchDialog dialog(this);
    dialog.SetSearchTextHistory(key.readString("SearchTextHistory"));
    if (dialog.cbSearchText->count() > 0)
        dialog.SetSearchText(dialog.cbSearchText->itemText(0));
    dialog.SetNameHistory(key.readString("SearchRoutinesMask"));
    dialog.SetTypeText(Settings.SearchRoutineType);
    dialog.SetSearchCaseSensitive(Settings.SearchCaseSensitive);
    dialog.SetSearchWholeWords(Settings.SearchWholeWords);
    dialog.SetSearchRegularExpression(Settings.SearchRegularExpression);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (dialog.SearchText().trimmed().isEmpty()) {
        showMessage(this, windowTitle(), "The search string cannot be blank.",
                    QMessageBox::Critical);
        return;
    }
    const QString name = dialog.SearchName().trimmed();
    const QString text = dialog.SearchText();
    // Without a routine name there is nothing to walk over; the method ends without a message and
    // before anything is stored.
    if (name.isEmpty())
        return;

    key.writeBool("SearchCaseSensitive", dialog.SearchCaseSensitive());
    key.writeBool("SearchWholeWords", dialog.SearchWholeWords());
    key.writeBool("SearchRegularExpression", dialog.SearchRegularExpression());
    key.writeString("SearchTextHistory", dialog.SearchTextHistory());
    key.writeString("SearchRoutinesMask", dialog.NameHistory());
    key.writeString("SearchRoutineType", dialog.TypeText());
    Settings.SearchCaseSensitive = dialog.SearchCaseSensitive();
    Settings.SearchWholeWords = dialog.SearchWholeWords();
    Settings.SearchRegularExpression = dialog.SearchRegularExpression();
    Settings.SearchRoutineType = dialog.TypeText();
    // Shared with the editor commands, so Search Again in an opened routine looks for the same
    // text.
    SearchText = text;

    SearchInFilesRequest request;
    request.text = toBytes(text);
    request.name = toBytes(name);
    request.typeIndex = dialog.TypeIndex();
    request.options.caseSensitive = Settings.SearchCaseSensitive;
    request.options.wholeWords = Settings.SearchWholeWords;
    request.options.regularExpression = Settings.SearchRegularExpression;
    ShowSearchPage();
    RunSearchInFiles(request);
}

void TMainForm::RunSearchInFiles(const SearchInFilesRequest& request)
{
    // Shown at once, so Escape or Cancel can end the search from its start.
    QProgressDialog progress("Searching...", "Cancel", 0, 0, this);
    progress.setObjectName("SearchProgress");
    progress.setWindowTitle("Search in Files");
    progress.setWindowModality(Qt::NonModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.show();
    progress.activateWindow();
    // Created after show(), when the box has its window handle, and declared after the box, so it
    // is destroyed first and its reference stays valid.
    InputGuard guard(progress);
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    // Events are processed at most once per slice: a call after 10 ms only checks the cancel flag,
    // one after 41 ms processes events and restarts the clock. The search stops when this returns
    // false.
    auto keepGoing = [&] {
        if (sinceEvents.elapsed() >= ProgressSlice) {
            QApplication::processEvents();
            sinceEvents.restart();
        }
        return !progress.wasCanceled();
    };
    // Selecting the new last row keeps the latest line in view while results arrive.
    auto addLine = [this](const std::string& line) {
        lbSearch->addItem(toQString(line));
        lbSearch->setCurrentRow(lbSearch->count() - 1);
    };
    auto showRoutine = [&progress](const std::string& type, const std::string& name) {
        progress.setLabelText("Searching " + toQString(name) + "." + toQString(type) + "...");
    };

    // Declared before the source that is chosen from it, so it is destroyed after it.
    RoutineQueries queries(Access());
    std::unique_ptr<RoutineLineSource> source;
    try {
        source = ChooseRoutineLineSource(queries, m_connect->NameSpace);
    } catch (const std::exception& error) {
        // A failure here becomes a line on the Search page instead of a message box; returning
        // then removes the guard and the progress box.
        addLine("Search error: " + std::string(error.what()));
        return;
    }
    SearchInFiles search(*source, addLine, keepGoing, showRoutine);
    // The list is not cleared between searches; the second argument tells run whether it was empty
    // before this search added its lines.
    search.run(request, lbSearch->count() == 0);
    lbSearch->setCurrentRow(lbSearch->count() - 1);
}

} // namespace oskra::routineeditor
