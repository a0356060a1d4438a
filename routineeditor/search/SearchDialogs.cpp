// Layout of the search dialogs and the confirmation's placement; see SearchDialogs.h.
#include "routineeditor/search/SearchDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace oskra::routineeditor {

// Builds the text search, replace and routine search dialogs and the question box of a prompted
// replace. The base search dialog lays out a field grid, options, direction and buttons; the two
// derived dialogs add rows to that grid and, on OK, update their own history box before handing
// over to the base accept. Histories go in as one text, are reordered only when a dialog is
// accepted, and come out as one text again. The question box stands apart: PrepareShow sets its
// text and place, its result code is the answer, and its destructor resets the pointer below.
TConfirmReplaceDialog* ConfirmReplaceDialog = nullptr;

namespace {

// Limits what HistoryText hands out, not what a box holds: a box may list up to 31 entries while
// it is open.
constexpr int HistoryLength = 10;

// The box belongs to parent. NoInsert keeps Qt from adding the typed text by itself when Enter is
// pressed, so the list changes only through moveBoxTextToTop and the history setters.
QComboBox* historyBox(QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxCount(31);
    return box;
}

// Reads the list entries only, not the edit line, so a text just typed is missing here until an
// accept has moved it into the list.
QStringList boxItems(const QComboBox& box)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

// Puts the box's text on top of its list, the text itself unchanged.
void moveBoxTextToTop(QComboBox& box)
{
    // The text is copied first because clear and addItems below also change the edit line;
    // setEditText then puts it back. With 31 entries and a new text the list grows to 32, and the
    // box drops the last one on refilling.
    const QString text = box.currentText();
    QStringList items = boxItems(box);
    MoveToTop(items, text);
    box.clear();
    box.addItems(items);
    box.setEditText(text);
}

} // namespace

// The comparison is exact and case-sensitive: moving "B" in A, B, C gives B, A, C, while moving
// "b" gives b, A, B, C. Removing before prepending keeps the text in the list once.
void MoveToTop(QStringList& items, const QString& text)
{
    items.removeAll(text);
    items.prepend(text);
}

QString HistoryText(const QStringList& items)
{
    return items.mid(0, HistoryLength).join("\r\n");
}

QStringList HistoryItems(const QString& text)
{
    // Splitting an empty text would give a list with one empty entry, so no history has to be
    // handled apart.
    if (text.isEmpty())
        return {};
    return text.split("\r\n");
}

// ---- Search Text ------------------------------------------------------------------------

TTextSearchDialog::TTextSearchDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("TextSearchDialog");
    setWindowTitle("Search Text");
    auto* layout = new QVBoxLayout(this);
    // Kept as a member because derived constructors add their rows to it; row 0 is taken here, so
    // theirs start at row 1.
    m_fields = new QGridLayout;
    lblSearchText = new QLabel("&Search for:", this);
    cbSearchText = historyBox(this, "cbSearchText");
    lblSearchText->setBuddy(cbSearchText);
    m_fields->addWidget(lblSearchText, 0, 0);
    m_fields->addWidget(cbSearchText, 0, 1);
    m_fields->setColumnStretch(1, 1);
    layout->addLayout(m_fields);

    auto* groups = new QHBoxLayout;
    gbSearchOptions = new QGroupBox("Options", this);
    auto* options = new QVBoxLayout(gbSearchOptions);
    // Makes an option box inside the group and adds it to the group's layout; the boxes appear in
    // the order of the calls.
    auto check = [&](const char* name, const char* caption) {
        auto* box = new QCheckBox(caption, gbSearchOptions);
        box->setObjectName(name);
        options->addWidget(box);
        return box;
    };
    cbSearchCaseSensitive = check("cbSearchCaseSensitive", "C&ase sensitivity");
    cbSearchWholeWords = check("cbSearchWholeWords", "&Whole words only");
    cbSearchFromCursor = check("cbSearchFromCursor", "Search from &caret");
    cbSearchSelectedOnly = check("cbSearchSelectedOnly", "&Selected text only");
    cbRegularExpression = check("cbRegularExpression", "&Regular expression");
    groups->addWidget(gbSearchOptions);
    rgSearchDirection = new QGroupBox("Direction", this);
    rgSearchDirection->setObjectName("rgSearchDirection");
    auto* direction = new QVBoxLayout(rgSearchDirection);
    // Both radio buttons share one parent, so Qt makes them exclusive: checking one unchecks the
    // other. Forward is checked at the start so that a direction is set from the beginning.
    rbForward = new QRadioButton("&Forward", rgSearchDirection);
    rbBackward = new QRadioButton("&Backward", rgSearchDirection);
    rbForward->setChecked(true);
    direction->addWidget(rbForward);
    direction->addWidget(rbBackward);
    direction->addStretch();
    groups->addWidget(rgSearchDirection, 0, Qt::AlignTop);
    layout->addLayout(groups);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton("OK", this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    // accept is virtual, so OK in a derived dialog runs the derived accept first, although the
    // base method is named here.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(332, 180);
    cbSearchText->setFocus();
}

// Only an accepted dialog changes the history; Cancel leaves the list as it was. The list is
// updated before QDialog::accept, which hides the dialog and ends its exec.
void TTextSearchDialog::accept()
{
    moveBoxTextToTop(*cbSearchText);
    QDialog::accept();
}

QString TTextSearchDialog::SearchText() const
{
    return cbSearchText->currentText();
}
void TTextSearchDialog::SetSearchText(const QString& text)
{
    cbSearchText->setEditText(text);
}
QString TTextSearchDialog::SearchTextHistory() const
{
    return HistoryText(boxItems(*cbSearchText));
}
// Refilling the box would replace the edit line, so the current text is saved and restored. That
// makes the order of SetSearchText and this call unimportant.
void TTextSearchDialog::SetSearchTextHistory(const QString& history)
{
    const QString text = cbSearchText->currentText();
    cbSearchText->clear();
    cbSearchText->addItems(HistoryItems(history));
    cbSearchText->setEditText(text);
}
bool TTextSearchDialog::SearchBackwards() const
{
    return rbBackward->isChecked();
}
// Checks the wanted button instead of unchecking the other, since Qt ignores setChecked(false) on
// the checked button of an exclusive pair.
void TTextSearchDialog::SetSearchBackwards(bool on)
{
    (on ? rbBackward : rbForward)->setChecked(true);
}
bool TTextSearchDialog::SearchCaseSensitive() const
{
    return cbSearchCaseSensitive->isChecked();
}
void TTextSearchDialog::SetSearchCaseSensitive(bool on)
{
    cbSearchCaseSensitive->setChecked(on);
}
bool TTextSearchDialog::SearchWholeWords() const
{
    return cbSearchWholeWords->isChecked();
}
void TTextSearchDialog::SetSearchWholeWords(bool on)
{
    cbSearchWholeWords->setChecked(on);
}
bool TTextSearchDialog::SearchFromCursor() const
{
    return cbSearchFromCursor->isChecked();
}
void TTextSearchDialog::SetSearchFromCursor(bool on)
{
    cbSearchFromCursor->setChecked(on);
}
bool TTextSearchDialog::SearchInSelection() const
{
    return cbSearchSelectedOnly->isChecked();
}
void TTextSearchDialog::SetSearchInSelection(bool on)
{
    cbSearchSelectedOnly->setChecked(on);
}
bool TTextSearchDialog::SearchRegularExpression() const
{
    return cbRegularExpression->isChecked();
}
void TTextSearchDialog::SetSearchRegularExpression(bool on)
{
    cbRegularExpression->setChecked(on);
}

// ---- Replace text -----------------------------------------------------------------------

TTextReplaceDialog::TTextReplaceDialog(QWidget* parent) : TTextSearchDialog(parent)
{
    setObjectName("TextReplaceDialog");
    setWindowTitle("Replace text");
    lblReplaceText = new QLabel("&Replace with:", this);
    cbReplaceText = historyBox(this, "cbReplaceText");
    lblReplaceText->setBuddy(cbReplaceText);
    // Row 1 lies directly below the search text that the base constructor put into row 0.
    m_fields->addWidget(lblReplaceText, 1, 0);
    m_fields->addWidget(cbReplaceText, 1, 1);
    // The base constructor has already created its options and buttons, so without this the
    // replace box would come after them in the Tab order.
    setTabOrder(cbSearchText, cbReplaceText);
}

// Updates the replace list first, then lets the base do the same for the search list and close the
// dialog.
void TTextReplaceDialog::accept()
{
    moveBoxTextToTop(*cbReplaceText);
    TTextSearchDialog::accept();
}

QString TTextReplaceDialog::ReplaceText() const
{
    return cbReplaceText->currentText();
}
void TTextReplaceDialog::SetReplaceText(const QString& text)
{
    cbReplaceText->setEditText(text);
}
QString TTextReplaceDialog::ReplaceTextHistory() const
{
    return HistoryText(boxItems(*cbReplaceText));
}
// As for the search text, the edit line survives the refill, so a text set earlier is kept.
void TTextReplaceDialog::SetReplaceTextHistory(const QString& history)
{
    const QString text = cbReplaceText->currentText();
    cbReplaceText->clear();
    cbReplaceText->addItems(HistoryItems(history));
    cbReplaceText->setEditText(text);
}

// ---- Search Text in Routines ------------------------------------------------------------

TRoutineSearchDialog::TRoutineSearchDialog(QWidget* parent) : TTextSearchDialog(parent)
{
    setObjectName("RoutineSearchDialog");
    setWindowTitle("Search Text in Routines");
    lblName = new QLabel("Search in routines:", this);
    cbName = historyBox(this, "cbName");
    lblName->setBuddy(cbName);
    lblType = new QLabel("Type of routines:", this);
    cbType = new QComboBox(this);
    cbType->setObjectName("cbType");
    cbType->addItems({"INT", "MAC", "INC", "MAC & INC", "ALL Types"});
    // Index 3 is "MAC & INC", counting from 0 at "INT". TypeIndex returns these positions, so
    // reordering the entries changes what its callers get.
    cbType->setCurrentIndex(3);
    lblType->setBuddy(cbType);
    m_fields->addWidget(lblName, 1, 0);
    m_fields->addWidget(cbName, 1, 1);
    m_fields->addWidget(lblType, 2, 0);
    m_fields->addWidget(cbType, 2, 1);
    // These controls are hidden, not removed: their getters still work and return unchecked and
    // forward unless a setter changes them.
    cbSearchFromCursor->hide();
    cbSearchSelectedOnly->hide();
    rgSearchDirection->hide();
    // Both added boxes were created after the base controls, so they are moved up here to follow
    // the search text.
    setTabOrder(cbSearchText, cbName);
    setTabOrder(cbName, cbType);
    resize(461, 319);
}

void TRoutineSearchDialog::accept()
{
    // The name is kept as it is searched: without surrounding blanks.
    const QString name = cbName->currentText().trimmed();
    // A blank name adds nothing to the history and stays in the box as typed. Otherwise "  ABC "
    // becomes "ABC" in the edit line first, because moveBoxTextToTop takes its text from there and
    // SearchName reads it afterwards.
    if (!name.isEmpty()) {
        cbName->setEditText(name);
        moveBoxTextToTop(*cbName);
    }
    TTextSearchDialog::accept();
}

QString TRoutineSearchDialog::SearchName() const
{
    return cbName->currentText();
}
QString TRoutineSearchDialog::NameHistory() const
{
    return HistoryText(boxItems(*cbName));
}
// Unlike the other history setters, this one replaces the edit line with the newest entry, or
// empties it when there is no history.
void TRoutineSearchDialog::SetNameHistory(const QString& history)
{
    cbName->clear();
    cbName->addItems(HistoryItems(history));
    cbName->setEditText(cbName->count() > 0 ? cbName->itemText(0) : QString());
}
void TRoutineSearchDialog::SetTypeText(const QString& text)
{
    // findText matches the whole text and its case. An unknown text gives -1, after which
    // TypeIndex returns -1 and TypeText an empty string.
    cbType->setCurrentIndex(cbType->findText(text));
}
QString TRoutineSearchDialog::TypeText() const
{
    return cbType->currentText();
}
int TRoutineSearchDialog::TypeIndex() const
{
    return cbType->currentIndex();
}

// ---- Confirm replace --------------------------------------------------------------------

TConfirmReplaceDialog::TConfirmReplaceDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("ConfirmReplaceDialog");
    setWindowTitle("Confirm replace");
    auto* layout = new QVBoxLayout(this);
    auto* question = new QHBoxLayout;
    Image = new QLabel(this);
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    Image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(size, size));
    lblConfirmation = new QLabel(this);
    lblConfirmation->setObjectName("lblConfirmation");
    lblConfirmation->setWordWrap(true);
    question->addWidget(Image, 0, Qt::AlignTop);
    question->addWidget(lblConfirmation, 1);
    layout->addLayout(question);
    auto* buttons = new QHBoxLayout;
    // result is captured by value because the click comes long after this helper has returned.
    // done ends the dialog with that number as its result: 10 for Yes, 11 for No, 12 for Yes to
    // all.
    auto button = [&](const char* name, const char* caption, int result) {
        auto* created = new QPushButton(caption, this);
        created->setObjectName(name);
        connect(created, &QPushButton::clicked, this, [this, result] { done(result); });
        buttons->addWidget(created);
        return created;
    };
    btnReplace = button("btnReplace", "&Yes", Yes);
    btnSkip = button("btnSkip", "&No", No);
    // Cancelled equals QDialog::Rejected, so Escape and closing the window give the same answer as
    // this button.
    btnCancel = button("btnCancel", "Cancel", Cancelled);
    btnReplaceAll = button("btnReplaceAll", "Yes to &all", YesToAll);
    btnReplace->setDefault(true);
    layout->addLayout(buttons);
    resize(328, 98);
}

TConfirmReplaceDialog::~TConfirmReplaceDialog()
{
    // Clears the global pointer only when it refers to this dialog, so destroying another instance
    // does not lose the one in use.
    if (ConfirmReplaceDialog == this)
        ConfirmReplaceDialog = nullptr;
}

QString TConfirmReplaceDialog::ConfirmationText(const QString& search)
{
    // With a single arg call, a "%1" inside the search text is shown as it stands and not replaced
    // again.
    return QString("Replace this occurence of \"%1\"?").arg(search);
}

// Works from the dialog's present width and height, so any resizing has to come before this call.
void TConfirmReplaceDialog::PrepareShow(const QRect& area, int x, int yBelowLine, int yLine,
                                        const QString& search)
{
    lblConfirmation->setText(ConfirmationText(search));
    const int w = width();
    const int h = height();
    // A dialog at least as wide as the area is centred on it. Otherwise it starts at the match but
    // is pulled left to keep its right edge inside: with an area from 0 to 800 and a width of 328,
    // x 600 becomes 472.
    int left = 0;
    if (w >= area.width())
        left = area.left() + (area.width() - w) / 2;
    else
        left = std::min(x, area.left() + area.width() - w);
    // The dialog goes below the line unless that line ends in the lowest third of the area. With
    // top 0 and height 600 the limit is 400: yBelowLine 300 gives top 304, while yBelowLine 420
    // with yLine 404 and height 98 gives 302, leaving 4 pixels above the line.
    const int top =
        (yBelowLine > area.top() + area.height() * 2 / 3) ? yLine - h - 4 : yBelowLine + 4;
    move(left, top);
}

} // namespace oskra::routineeditor
