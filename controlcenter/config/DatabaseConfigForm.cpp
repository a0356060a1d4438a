// DatabaseConfigForm.h. Each row keeps a pointer to its DB, owned by the form's DBList.
#include "controlcenter/config/DatabaseConfigForm.h"

#include "controlcenter/config/DatabasePropForm.h"
#include "platform/HourglassCursor.h"
#include "platform/MessageBox.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace oskra::controlcenter {

namespace {

// Shows the database definitions as rows of a tree widget and keeps rows and DBList in step. The
// first show event reads the list and adds a row for each DB; after that the add, edit and delete
// handlers change one row at a time without reading the list again. A row finds its DB through a
// raw pointer stored in its first column, so a DB must outlive its row. Adding and editing hand
// the DB to the properties dialog, which changes it in place and does the writing.
constexpr const char* Caption = "Oskra Database Configuration";
// Item data role under which column 0 carries the DB pointer.
constexpr int DbRole = Qt::UserRole + 1;

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

// m_queries must be constructed before m_definitions, which is handed a reference to it; the
// member order in the class ensures this.
TDatabaseConfigForm::TDatabaseConfigForm(connection::TOskConnect& connection, QWidget* parent)
    : QDialog(parent), m_queries(connection), m_definitions(m_queries)
{
    setObjectName("DatabaseConfigForm");
    setWindowTitle(Caption);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Available databases:", this));
    lwDatabases = new QTreeWidget(this);
    lwDatabases->setObjectName("lwDatabases");
    lwDatabases->setRootIsDecorated(false);
    const QStringList columns = {"Name",     "Mount",      "AutoExpand",
                                 "ReadOnly", "AutoCreate", "Journal"};
    // One width for each column: the loop below runs over the columns, so a new column needs a
    // width here too.
    const int widths[] = {100, 60, 80, 70, 70, 70};
    lwDatabases->setHeaderLabels(columns);
    for (int i = 0; i < columns.size(); ++i) {
        lwDatabases->header()->resizeSection(i, widths[i]);
        lwDatabases->headerItem()->setTextAlignment(i, Qt::AlignCenter);
    }
    lwDatabases->setMinimumSize(470, 220);
    layout->addWidget(lwDatabases);
    connect(lwDatabases, &QTreeWidget::itemDoubleClicked, this, [this] { btnEditClick(); });

    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const char* text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        buttons->addWidget(b);
        return b;
    };
    connect(button("btnAdd", "&Add..."), &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(button("btnEdit", "&Edit..."), &QPushButton::clicked, this, [this] { btnEditClick(); });
    connect(button("btnDelete", "&Delete..."), &QPushButton::clicked, this,
            [this] { btnDeleteClick(); });
    buttons->addStretch();
    connect(button("btnClose", "&Close"), &QPushButton::clicked, this, [this] { accept(); });
    layout->addLayout(buttons);
}

void TDatabaseConfigForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can get further show events, for instance after being minimised. FormShow appends
    // rows without clearing, so a second run would list every database twice.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TDatabaseConfigForm::FormShow()
{
    try {
        // Its scope ends with the try block, so the wait cursor is gone before the handler shows
        // its message.
        platform::HourglassCursor hourglass;
        m_definitions.readList(m_list);
    } catch (const std::exception& e) {
        platform::showException(this, e);
    }
    // Runs after a failed read too, showing whatever m_list holds by then.
    for (const auto& db : m_list.items())
        showRow(new QTreeWidgetItem(lwDatabases), *db);
}

// Fills a new row or refreshes an existing one. An option that is on shows "+", one that is off an
// empty cell, so switching an option off also clears its old mark.
void TDatabaseConfigForm::showRow(QTreeWidgetItem* item, const DB& db)
{
    auto mark = [](bool on) { return on ? QString("+") : QString(); };
    const QStringList texts = {q(db.Name),        mark(db.Mount),      mark(db.AutoExpand),
                               mark(db.ReadOnly), mark(db.AutoCreate), mark(db.Journal)};
    for (int i = 0; i < texts.size(); ++i) {
        item->setText(i, texts[i]);
        item->setTextAlignment(i, Qt::AlignCenter);
    }
    // QVariant carries the pointer as a plain void*, which needs the const cast; dbOf casts it
    // back to the same type.
    item->setData(0, DbRole, QVariant::fromValue(static_cast<void*>(const_cast<DB*>(&db))));
}

DB* TDatabaseConfigForm::dbOf(QTreeWidgetItem* item) const
{
    return item ? static_cast<DB*>(item->data(0, DbRole).value<void*>()) : nullptr;
}

void TDatabaseConfigForm::btnAddClick()
{
    // The new DB stays outside m_list while it is being edited, and is freed here if the dialog is
    // not accepted. Only add hands it to the list, and the row must point at the DB held there.
    auto db = std::make_unique<DB>();
    TDatabasePropForm form(m_queries, *db, m_list, false, this);
    // The properties dialog refuses a name the file already has. OK without a change
    // closes it with nothing written, and a new definition is nameless until changed.
    if (form.exec() != QDialog::Accepted || db->Name.empty())
        return;
    showRow(new QTreeWidgetItem(lwDatabases), *m_list.add(std::move(db)));
}

void TDatabaseConfigForm::btnEditClick()
{
    QTreeWidgetItem* item = lwDatabases->currentItem();
    if (!item)
        return;
    TDatabasePropForm form(m_queries, *dbOf(item), m_list, true, this);
    if (form.exec() == QDialog::Accepted)
        showRow(item, *dbOf(item));
}

void TDatabaseConfigForm::btnDeleteClick()
{
    QTreeWidgetItem* item = lwDatabases->currentItem();
    if (!item)
        return;
    DB* db = dbOf(item);
    const QString name = q(db->Name);
    if (platform::showMessage(this, Caption, "Are you sure to delete database " + name,
                              QMessageBox::Question,
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    try {
        // The stored definition goes first: if that throws, both the row and the DB stay, and the
        // user can try again.
        m_definitions.remove(db->Name);
    } catch (const std::exception& e) {
        platform::showException(this, e);
        return;
    }
    platform::showMessage(this, Caption,
                          "Definition of database " + name +
                              " deleted.\n\nFiles keep unchanged.\nChanges will accept on next "
                              "server start.",
                          QMessageBox::Information);
    // Deleting the item also takes it out of the tree. The row goes before its DB so that no row
    // is left with a dangling pointer.
    delete item;
    m_list.remove(db);
}

} // namespace oskra::controlcenter
