// The routine list dialogs; see RoutinesForm.h. The list is filled from the group-read
// stream of the list request, one name a call, while Filling blocks Cancel and the
// double-click (window messages run during the request).
#include "routineeditor/RoutinesForm.h"

#include "mvalue/MatchString.h"
#include "mvalue/ValueDisplay.h"
#include "platform/ByteText.h"
#include "platform/HourglassCursor.h"
#include "platform/MessageBox.h"
#include "routineeditor/EditorSettings.h"
#include "routineeditor/RoutineQueries.h"
#include "routineeditor/RoutineStorage.h"
#include "routineeditor/RoutineTypeIcons.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace oskra::routineeditor {

using platform::toBytes;
using platform::toQString;

namespace {

// AddToHistory keeps the name box within this count.
constexpr int HistoryLimit = 32;
// The constructor reads the history under this name and the destructor writes it back. The name
// doesn't depend on the dialog's class, so the open and save dialogs share one history.
const char* const HistoryValue = "cbName.Items";

} // namespace

TRoutinesForm::TRoutinesForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("RoutinesForm");
    lblNames = new QLabel("Available Routines:", this);
    lwNames = new QListWidget(this);
    lwNames->setObjectName("lwNames");
    lwNames->setViewMode(QListView::ListMode);
    lwNames->setFlow(QListView::TopToBottom);
    lwNames->setWrapping(true);
    lwNames->setResizeMode(QListView::Adjust);
    lwNames->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lwNames->setIconSize(QSize(16, 16));
    lblName = new QLabel("Routine Name or Mask:", this);
    cbName = new QComboBox(this);
    cbName->setObjectName("cbName");
    cbName->setEditable(true);
    // Pressing Enter must not add items by itself; with NoInsert and no completer, the history
    // changes only through AddToHistory and typed text is not completed.
    cbName->setInsertPolicy(QComboBox::NoInsert);
    cbName->setCompleter(nullptr);
    lblName->setBuddy(cbName);
    lblType = new QLabel("Routine Type:", this);
    cbType = new QComboBox(this);
    cbType->setObjectName("cbType");
    for (const char* type : RoutineTypes)
        cbType->addItem(type);
    // Adding the first item made it current. Index -1 marks "no type chosen yet", which lets
    // FormShow tell a fresh dialog from one where SelectType was called before showing.
    cbType->setCurrentIndex(-1);
    lblType->setBuddy(cbType);
    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");

    auto* grid = new QGridLayout(this);
    grid->addWidget(lblNames, 0, 0, 1, 3);
    grid->addWidget(lwNames, 1, 0, 1, 3);
    grid->addWidget(lblName, 2, 0);
    grid->addWidget(lblType, 2, 1);
    grid->addWidget(cbName, 3, 0);
    grid->addWidget(cbType, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 3, 2);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(1, 1);
    resize(661, 334);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setSingleShot(true);
    // The short delay lets the dialog appear before the list request starts.
    Timer1->setInterval(10);

    cbName->addItems(openSaveKey().readStringList(HistoryValue));
    // Filling the box selects its first entry; left there, that text would become the mask of the
    // first FillList.
    cbName->setEditText(QString());

    // Timer1Timer is virtual, so this one connection also reaches the override in
    // TSaveRoutineForm.
    connect(Timer1, &QTimer::timeout, this, &TRoutinesForm::Timer1Timer);
    connect(btnOK, &QPushButton::clicked, this, &TRoutinesForm::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TRoutinesForm::btnCancelClick);
    connect(lwNames, &QListWidget::itemDoubleClicked, this, &TRoutinesForm::lwNamesDblClick);
    connect(lwNames, &QListWidget::itemSelectionChanged, this, &TRoutinesForm::lwNamesSelectItem);
    // The activated signal comes only from a user's choice, so SelectType and FormShow can set the
    // index without starting a request.
    connect(cbType, &QComboBox::activated, this, &TRoutinesForm::cbTypeChange);
}

TRoutinesForm::~TRoutinesForm()
{
    // The child widgets are deleted later, by the base destructors, so cbName can still be read
    // here.
    QStringList history;
    for (int i = 0; i < cbName->count(); ++i)
        history << cbName->itemText(i);
    openSaveKey().writeStringList(HistoryValue, history);
}

QString TRoutinesForm::NameText() const
{
    return cbName->currentText().trimmed();
}

QString TRoutinesForm::TypeText() const
{
    return cbType->currentText().trimmed();
}

void TRoutinesForm::SelectType(const QString& type)
{
    // MatchFixedString ignores case, so "mac" finds "MAC". An unknown type gives -1, which becomes
    // index 0.
    const int index = cbType->findText(type, Qt::MatchFixedString);
    cbType->setCurrentIndex(index >= 0 ? index : 0);
}

void TRoutinesForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TRoutinesForm::FormShow()
{
    if (cbType->currentIndex() < 0)
        cbType->setCurrentIndex(0);
    Timer1->start();
    cbName->setFocus();
}

void TRoutinesForm::Timer1Timer()
{
    Timer1->stop();
    FillList();
}

// Called for each name as it arrives. An empty mask takes every name, "AB*" goes through
// MatchString, and "AB" without wildcards takes only the name that is exactly "AB", case included.
void TRoutinesForm::addName(const std::string& name, int image)
{
    if (name.empty())
        return;
    // NameMask was fixed when the fill began, so typing in the name box during the request doesn't
    // change the filter halfway.
    const std::string mask = toBytes(NameMask);
    bool take = mask.empty();
    if (!take && mvalue::HasWildcards(mask))
        take = mvalue::MatchString(name, mask, true, '?', '*');
    else if (!take)
        take = name == mask;
    if (take)
        new QListWidgetItem(routineTypeIcon(image), toQString(name), lwNames);
}

void TRoutinesForm::FillList()
{
    platform::HourglassCursor hourglass;
    NameMask = NameText();
    // Cleared before the connection test, so without a connection the list ends up empty instead
    // of showing old names.
    lwNames->clear();
    const std::string type = toBytes(TypeText());
    const int image = RoutineTypeImage(type);
    if (!Connection)
        return;
    Filling = true;
    try {
        RoutineQueries(*Connection).listNames(type, [this, image](const std::string& name) {
            addName(name, image);
        });
    } catch (const std::exception& error) {
        // Must be reset before the message box, whose event loop would otherwise run with Cancel
        // still blocked. Names added before the failure stay in the list.
        Filling = false;
        platform::showMessage(this, windowTitle(),
                              "Error occured while read routine names.\r\n" +
                                  QString::fromLocal8Bit(error.what()),
                              QMessageBox::Critical);
        return;
    }
    Filling = false;
}

void TRoutinesForm::AddToHistory(const QString& name)
{
    // Changing the items may replace the box's text; what was typed stays as typed.
    const QString typed = cbName->currentText();
    const int present = cbName->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Removing the old entry before trimming means that reusing a name moves it to the top without
    // pushing another one out.
    if (present >= 0)
        cbName->removeItem(present);
    // Leaves room for one: with 32 entries and a new name, the last is dropped, 31 remain and the
    // insertion makes 32 again. A longer stored list is cut down too.
    while (cbName->count() >= HistoryLimit)
        cbName->removeItem(cbName->count() - 1);
    cbName->insertItem(0, name);
    cbName->setEditText(typed);
}

void TRoutinesForm::btnOKClick()
{
    const QString name = NameText();
    if (name.isEmpty())
        return;
    AddToHistory(name);
    // A mask is not an answer but a new filter: the list is refilled and the dialog stays open.
    // Only text without wildcards closes it as accepted.
    if (name.contains('*') || name.contains('?')) {
        FillList();
        return;
    }
    accept();
}

void TRoutinesForm::btnCancelClick()
{
    if (!Filling)
        QDialog::reject();
}

// Escape and the window's close button arrive here, so they obey the same Filling rule as the
// Cancel button.
void TRoutinesForm::reject()
{
    btnCancelClick();
}

void TRoutinesForm::lwNamesDblClick()
{
    if (Filling || lwNames->selectedItems().isEmpty())
        return;
    // The selection change has already put the name into cbName, so OK finds it there.
    btnOKClick();
}

void TRoutinesForm::lwNamesSelectItem()
{
    const QList<QListWidgetItem*> selected = lwNames->selectedItems();
    if (Filling || selected.isEmpty())
        return;
    if (selected.size() == 1) {
        cbName->setEditText(selected.front()->text());
        return;
    }
    std::vector<std::string> names;
    // Walking the rows gives the names in list order, which selectedItems() doesn't promise.
    for (int row = 0; row < lwNames->count(); ++row) {
        if (lwNames->item(row)->isSelected())
            names.push_back(toBytes(lwNames->item(row)->text()));
    }
    cbName->setEditText(toQString(mvalue::GetCommaText(names, ',')));
}

void TRoutinesForm::cbTypeChange()
{
    FillList();
}

TOpenRoutineForm::TOpenRoutineForm(QWidget* parent) : TRoutinesForm(parent)
{
    setObjectName("OpenRoutineForm");
    setWindowTitle("Open Routine");
    lwNames->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

TSaveRoutineForm::TSaveRoutineForm(QWidget* parent) : TRoutinesForm(parent)
{
    setObjectName("SaveRoutineForm");
    setWindowTitle("Save Routine As");
    lwNames->setSelectionMode(QAbstractItemView::SingleSelection);
}

void TSaveRoutineForm::Timer1Timer()
{
    // The order matters: FillList uses the name box as its mask, so a preset entered first would
    // reduce the list to that one name.
    TRoutinesForm::Timer1Timer();
    cbName->setEditText(PresetName);
    cbName->lineEdit()->selectAll();
}

} // namespace oskra::routineeditor
