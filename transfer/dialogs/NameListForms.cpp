// NameListForms.h.
#include "transfer/dialogs/NameListForms.h"

#include "mvalue/ValueDisplay.h"
#include "platform/ByteText.h"
#include "platform/HourglassCursor.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "transfer/NameLists.h"
#include "transfer/TransferServer.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace oskra::transfer {

using platform::toBytes;
using platform::toQString;

namespace {

// Runs the selection dialogs that list server names by mask and collect the names typed or picked.
// Showing the dialog starts a short timer that calls FillList, which asks the derived form's
// ListNames for the names; picking rows writes them into the name box, and OK either lists again
// or accepts. The name box's drop-down doubles as the history, loaded in the constructor and
// stored in the destructor.
constexpr int HistoryLimit = 32;
// Where the routine dialogs keep the names typed last.
platform::SettingsKey historyKey()
{
    return platform::SettingsKey("RouEditor/OpenSave");
}
const char* const HistoryValue = "cbName.Items";

// Strips spaces and tabs at both ends; text made up of them alone gives an empty string. For two
// spaces, "A B" and a tab, first is 2 and the last other character is at 4, so 4 - 2 + 1 = 3
// characters remain.
std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

// The connection is kept by reference and must outlive the dialog. Nothing is listed here, because
// ListNames is pure virtual and the derived form is not yet constructed.
TNameListForm::TNameListForm(connection::TOskConnect& connection, QWidget* parent)
    : QDialog(parent), m_connection(connection)
{
    setModal(true);
    lblNames = new QLabel(this);
    lwNames = new QListWidget(this);
    lwNames->setObjectName("lwNames");
    lwNames->setViewMode(QListView::ListMode);
    lwNames->setFlow(QListView::TopToBottom);
    lwNames->setWrapping(true);
    lwNames->setResizeMode(QListView::Adjust);
    lwNames->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lwNames->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lblName = new QLabel(this);
    cbName = new QComboBox(this);
    cbName->setObjectName("cbName");
    cbName->setEditable(true);
    // Enter must not add the typed text by itself; AddToHistory controls the order and the limit.
    cbName->setInsertPolicy(QComboBox::NoInsert);
    // Without a completer, a typed mask or name is not extended to an older history entry.
    cbName->setCompleter(nullptr);
    lblName->setBuddy(cbName);
    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");

    auto* grid = new QGridLayout(this);
    grid->addWidget(lblNames, 0, 0, 1, 2);
    grid->addWidget(lwNames, 1, 0, 1, 2);
    grid->addWidget(lblName, 2, 0);
    grid->addWidget(cbName, 3, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 3, 1);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(1, 1);
    resize(661, 334);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setSingleShot(true);
    // The short delay lets the dialog come up before the server call holds the event loop.
    Timer1->setInterval(10);

    cbName->addItems(historyKey().readStringList(HistoryValue));
    // Adding items to an empty box makes the first one current, so the text is cleared again;
    // otherwise the first listing would use the latest history entry as its mask.
    cbName->setEditText(QString());

    connect(Timer1, &QTimer::timeout, this, &TNameListForm::FillList);
    connect(btnOK, &QPushButton::clicked, this, &TNameListForm::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The first press of a double click selects the row, which has already written its name into
    // the name box by the time OK is run.
    connect(lwNames, &QListWidget::itemDoubleClicked, this, &TNameListForm::btnOKClick);
    connect(lwNames, &QListWidget::itemSelectionChanged, this, &TNameListForm::lwNamesSelectItem);
}

// Stores the history however the dialog was closed. The combo box is still alive here, as child
// widgets are deleted later, in the base destructor.
TNameListForm::~TNameListForm()
{
    QStringList history;
    for (int i = 0; i < cbName->count(); ++i)
        history << cbName->itemText(i);
    historyKey().writeStringList(HistoryValue, history);
}

QString TNameListForm::NameText() const
{
    return cbName->currentText().trimmed();
}

std::vector<std::string> TNameListForm::Names() const
{
    std::vector<std::string> parts;
    mvalue::SetCommaText(parts, toBytes(NameText()), ',');
    std::vector<std::string> names;
    for (const std::string& part : parts)
        if (!trimmed(part).empty())
            names.push_back(trimmed(part));
    return names;
}

void TNameListForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Timer1->start();
    cbName->setFocus();
}

void TNameListForm::FillList()
{
    // Drops a timer still pending when OK asks for a listing first, so the names are not fetched
    // twice.
    Timer1->stop();
    platform::HourglassCursor hourglass;
    // Records the mask this listing was made with; the name box may change afterwards.
    NameMask = NameText();
    lwNames->setUpdatesEnabled(false);
    lwNames->clear();
    try {
        TransferServer server(m_connection);
        for (const std::string& name : ListNames(server, toBytes(NameMask)))
            lwNames->addItem(toQString(name));
    } catch (const std::exception& error) {
        // Painting must be back on before the message box opens, or the list would stay frozen
        // behind it and after it. The list has been cleared, so old names do not pass for the
        // answer to the new mask.
        lwNames->setUpdatesEnabled(true);
        platform::showMessage(this, windowTitle(), QString::fromLocal8Bit(error.what()),
                              QMessageBox::Critical);
        return;
    }
    lwNames->setUpdatesEnabled(true);
}

void TNameListForm::AddToHistory(const QString& name)
{
    // Removing and inserting items can change the edit text, so it is saved here and put back at
    // the end.
    const QString typed = cbName->currentText();
    const int present = cbName->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A name already present moves to the top instead of appearing twice.
    if (present >= 0)
        cbName->removeItem(present);
    // Makes room before inserting: with 32 entries and a new name, the last goes, 31 remain, and
    // the insert brings it back to 32.
    while (cbName->count() >= HistoryLimit)
        cbName->removeItem(cbName->count() - 1);
    cbName->insertItem(0, name);
    cbName->setEditText(typed);
}

void TNameListForm::btnOKClick()
{
    const QString name = NameText();
    if (name.isEmpty())
        return;
    // Masks go into the history too, since this runs before the test for a mask.
    AddToHistory(name);
    // A mask is a request to list, so the dialog stays open; other text closes it as accepted.
    if (MaskFilters(toBytes(name))) {
        FillList();
        return;
    }
    accept();
}

void TNameListForm::lwNamesSelectItem()
{
    std::vector<std::string> names;
    // Walking the rows gives the names in list order, whatever order they were selected in.
    for (int row = 0; row < lwNames->count(); ++row)
        if (lwNames->item(row)->isSelected())
            names.push_back(toBytes(lwNames->item(row)->text()));
    // Losing the selection leaves the name box alone, so a typed mask or name is not wiped.
    if (names.empty())
        return;
    cbName->setEditText(toQString(mvalue::GetCommaText(names, ',')));
}

TOpenGlobalsForm::TOpenGlobalsForm(connection::TOskConnect& connection, QWidget* parent)
    : TNameListForm(connection, parent)
{
    setObjectName("OpenGlobalsForm");
    setWindowTitle("Select Globals");
    lblNames->setText("Available Globals:");
    lblName->setText("Global Name or Mask:");
}

std::vector<std::string> TOpenGlobalsForm::ListNames(TransferServer& server,
                                                     const std::string& mask)
{
    return ListGlobalNames(server, mask);
}

TOpenBytecodeForm::TOpenBytecodeForm(connection::TOskConnect& connection, QWidget* parent)
    : TNameListForm(connection, parent)
{
    setObjectName("OpenBytecodeForm");
    setWindowTitle("Select Bytecodes");
    lblNames->setText("Available Bytecodes:");
    lblName->setText("Bytecode Name or Mask:");
}

std::vector<std::string> TOpenBytecodeForm::ListNames(TransferServer& server,
                                                      const std::string& mask)
{
    return ListObjectNames(server, mask);
}

} // namespace oskra::transfer
