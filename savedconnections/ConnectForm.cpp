// The Select Connection dialog; see ConnectForm.h.
#include "savedconnections/ConnectForm.h"

#include "platform/MessageBox.h"
#include "savedconnections/ConnectionStore.h"
#include "savedconnections/EditConnectionForm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace oskra::savedconnections {

using namespace platform;

namespace {

// Shows the saved connections as rows and lets the user pick, add, edit or delete one. Each row
// carries its own full record, so picking and editing work on the row and do not read the store
// again. The store is read whenever the dialog is shown, and each confirmed change is written to
// it before the list is updated. The selected row is the state the handlers share: opening an
// entry, editing, deleting and GetConnection all start from it.
enum Column
{
    ConnectionColumn,
    ServerColumn,
    DatabaseColumn
};

// A row that holds its own record; the record goes with the row.
class TConnectionItem : public QTreeWidgetItem
{
public:
    explicit TConnectionItem(const TConnection& connection) : Connection(connection)
    {
        // Connection is already initialised here, as members are set before the constructor body
        // runs.
        showColumns();
    }

    // Must be called again after Connection changes, since the columns hold copies of its texts.
    // hasRowNamed also reads the name from here.
    void showColumns()
    {
        setText(ConnectionColumn, Connection.Name);
        setText(ServerColumn, connectionServerText(Connection));
        setText(DatabaseColumn, Connection.Database);
    }

    TConnection Connection;
};

} // namespace

TConnectForm::TConnectForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConnectForm"));
    setWindowTitle(QStringLiteral("Select Connection"));

    lwConnections = new QTreeWidget(this);
    lwConnections->setObjectName(QStringLiteral("lwConnections"));
    lwConnections->setColumnCount(3);
    lwConnections->setHeaderLabels(
        {QStringLiteral("Connection"), QStringLiteral("Server"), QStringLiteral("Database")});
    lwConnections->setColumnWidth(ConnectionColumn, 130);
    lwConnections->setColumnWidth(ServerColumn, 120);
    lwConnections->setColumnWidth(DatabaseColumn, 120);
    lwConnections->header()->setStretchLastSection(false);
    lwConnections->header()->setSectionsMovable(false);
    lwConnections->setRootIsDecorated(false);
    lwConnections->setItemsExpandable(false);
    lwConnections->setAllColumnsShowFocus(true);
    lwConnections->setSelectionBehavior(QAbstractItemView::SelectRows);
    // At most one row can be selected, which selectedRow relies on when it takes the first of the
    // list.
    lwConnections->setSelectionMode(QAbstractItemView::SingleSelection);
    lwConnections->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Wide enough for the three columns without scrolling sideways: 130 + 120 + 120 = 370, plus
    // the frame on both sides and 4 pixels to spare.
    lwConnections->setMinimumSize(130 + 120 + 120 + 2 * lwConnections->frameWidth() + 4, 180);

    lblConnections = new QLabel(QStringLiteral("Select Available Connection:"), this);
    lblConnections->setObjectName(QStringLiteral("lblConnections"));
    lblConnections->setBuddy(lwConnections);

    const auto makeButton = [this](const QString& text, const QString& name) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(name);
        return button;
    };
    btnOK = makeButton(QStringLiteral("OK"), QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = makeButton(QStringLiteral("Cancel"), QStringLiteral("btnCancel"));
    btnAdd = makeButton(QStringLiteral("Add..."), QStringLiteral("btnAdd"));
    btnEdit = makeButton(QStringLiteral("Edit..."), QStringLiteral("btnEdit"));
    btnDelete = makeButton(QStringLiteral("Delete..."), QStringLiteral("btnDelete"));

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnAdd, &QPushButton::clicked, this, &TConnectForm::btnAddClick);
    connect(btnEdit, &QPushButton::clicked, this, &TConnectForm::btnEditClick);
    connect(btnDelete, &QPushButton::clicked, this, &TConnectForm::btnDeleteClick);
    connect(lwConnections, &QTreeWidget::itemDoubleClicked, this,
            &TConnectForm::lwConnectionsDblClick);

    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(lblConnections);
    listColumn->addWidget(lwConnections);

    auto* buttonColumn = new QVBoxLayout;
    // Leaves the height of the label free so that the buttons start about level with the list, not
    // with its caption.
    buttonColumn->addSpacing(lblConnections->sizeHint().height());
    buttonColumn->addWidget(btnOK);
    buttonColumn->addWidget(btnCancel);
    buttonColumn->addSpacing(12);
    buttonColumn->addWidget(btnAdd);
    buttonColumn->addWidget(btnEdit);
    buttonColumn->addWidget(btnDelete);
    buttonColumn->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(listColumn, 1);
    layout->addLayout(buttonColumn);

    setTabOrder(lwConnections, btnOK);
    setTabOrder(btnOK, btnCancel);
    setTabOrder(btnCancel, btnAdd);
    setTabOrder(btnAdd, btnEdit);
    setTabOrder(btnEdit, btnDelete);
}

// Leaves connection untouched when it returns false. The cast holds because addRow creates each
// row as a TConnectionItem.
bool TConnectForm::GetConnection(TConnection& connection) const
{
    const auto* row = static_cast<const TConnectionItem*>(selectedRow());
    if (!row)
        return false;
    connection = row->Connection;
    return true;
}

void TConnectForm::showEvent(QShowEvent* event)
{
    // A spontaneous event comes from the window system, for example after minimising. Reloading
    // then would throw away the user's selection and jump back to the first row.
    QDialog::showEvent(event);
    // A window restored by the window system is not shown anew.
    if (!event->spontaneous())
        FormShow();
}

void TConnectForm::FormShow()
{
    // clear deletes the old rows with their records, so row pointers from before this call are no
    // longer valid.
    lwConnections->clear();
    for (const TConnection& connection : loadAllConnections())
        addRow(connection);
    // Selects the first row so that OK has a record to give at once; with an empty list nothing is
    // selected and GetConnection returns false.
    if (QTreeWidgetItem* first = lwConnections->topLevelItem(0))
        lwConnections->setCurrentItem(first);
    lwConnections->setFocus();
}

// Accepts only with a selected row, so a double click cannot end the dialog without a choice.
void TConnectForm::lwConnectionsDblClick()
{
    if (selectedRow())
        accept();
}

void TConnectForm::btnAddClick()
{
    // Lives outside the loop so that after a refused name the next form opens with all that was
    // typed. Cancelling the form leaves the loop with nothing saved.
    TConnection typed;
    for (;;) {
        TEditConnectionForm form(this);
        form.setConnection(typed);
        if (form.exec() != QDialog::Accepted)
            return;
        typed = form.connection();
        // Checked before saving because saveConnection writes over an entry of the same name
        // without asking.
        if (hasRowNamed(typed.Name)) {
            showMessage(this, windowTitle(),
                        QStringLiteral("This connection name already exist. Change name."),
                        QMessageBox::Critical, QMessageBox::Ok);
            continue;
        }
        saveConnection(typed);
        // The new row becomes the current one, so OK right after Add returns the new connection.
        lwConnections->setCurrentItem(addRow(typed));
        return;
    }
}

void TConnectForm::btnEditClick()
{
    auto* row = static_cast<TConnectionItem*>(selectedRow());
    if (lwConnections->topLevelItemCount() == 0 || !row)
        return;
    TEditConnectionForm form(this);
    form.setConnection(row->Connection);
    // The name is also the key in the store. A changed name would be saved as a second entry and
    // leave the old one behind.
    form.setNameReadOnly(true);
    if (form.exec() != QDialog::Accepted)
        return;
    const TConnection edited = form.connection();
    // Only the four editable fields are copied back; Name stays the row's own, so the save goes to
    // the same key as before.
    row->Connection.Host = edited.Host;
    row->Connection.Address = edited.Address;
    row->Connection.Port = edited.Port;
    row->Connection.Database = edited.Database;
    saveConnection(row->Connection);
    row->showColumns();
}

void TConnectForm::btnDeleteClick()
{
    QTreeWidgetItem* row = selectedRow();
    if (lwConnections->topLevelItemCount() == 0 || !row)
        return;
    // Taken as a copy, since the row that holds the record is deleted below.
    const QString name = static_cast<TConnectionItem*>(row)->Connection.Name;
    const int answer =
        showMessage(this, QStringLiteral("Confirm Connection Delete"),
                    QStringLiteral("Are you sure delete connection\n'%1'?").arg(name),
                    QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
    // Any answer but Yes keeps the connection, in the store and in the list.
    if (answer != QMessageBox::Yes)
        return;
    deleteConnection(name);
    // Deleting the item also takes it out of the tree widget.
    delete row;
}

// The tree widget owns the row once it is added; the returned pointer is only for selecting it.
QTreeWidgetItem* TConnectForm::addRow(const TConnection& connection)
{
    auto* row = new TConnectionItem(connection);
    lwConnections->addTopLevelItem(row);
    return row;
}

QTreeWidgetItem* TConnectForm::selectedRow() const
{
    const QList<QTreeWidgetItem*> selected = lwConnections->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

bool TConnectForm::hasRowNamed(const QString& name) const
{
    for (int i = 0; i < lwConnections->topLevelItemCount(); ++i) {
        const QString caption = lwConnections->topLevelItem(i)->text(ConnectionColumn);
        // Case is ignored, so an existing "Prod" also blocks "PROD". The rows are compared, not
        // the store, so the check covers what was loaded at the last show and the changes made
        // since.
        if (caption.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace oskra::savedconnections
