// DatabasePropForm.h.
#include "controlcenter/config/DatabasePropForm.h"

#include "controlcenter/config/FileLimitForm.h"
#include "controlcenter/config/FilePropForm.h"
#include "platform/HourglassCursor.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace oskra::controlcenter {

namespace {

// Edits one DB through a dialog whose controls write straight into the caller's object, while
// m_changed records whether there is something to save. FormShow loads the files and copies the DB
// into the controls, with m_filling set so that this does not count as a change. Files are
// checked, and created if needed, while the dialog is open, but the definition is written only by
// save, reached from OK or from the question asked on leaving. A new name is checked against the
// server before a file is added and again before writing.
constexpr const char* Caption = "Database Properties";

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

TDatabasePropForm::TDatabasePropForm(ConfigServer& server, DB& db, DBList& list, bool editing,
                                     QWidget* parent)
    : QDialog(parent), m_definitions(server), m_server(server), m_db(db), m_list(list),
      m_editing(editing)
{
    setObjectName("DatabasePropForm");
    setWindowTitle(Caption);
    auto* layout = new QVBoxLayout(this);
    auto* nameRow = new QHBoxLayout;
    auto* nameLabel = new QLabel("Database name:", this);
    edtName = new QLineEdit(this);
    edtName->setObjectName("edtName");
    // An existing definition is found by its name, so the field is locked while editing.
    edtName->setReadOnly(editing);
    edtName->setEnabled(!editing);
    nameLabel->setBuddy(edtName);
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(edtName);
    layout->addLayout(nameRow);

    auto* group = new QGroupBox("Database properties:", this);
    auto* groupLayout = new QVBoxLayout(group);
    // Makes a check box tied to one bool member of DB. The flag is captured by value in the inner
    // handler because that handler outlives this call.
    auto box = [&](const char* name, const char* text, bool DB::*flag) {
        auto* check = new QCheckBox(text, group);
        check->setObjectName(name);
        groupLayout->addWidget(check);
        connect(check, &QCheckBox::toggled, this, [this, flag](bool on) {
            m_db.*flag = on;
            setChanged();
        });
        return check;
    };
    cbAutoExpand = box("cbAutoExpand", "Auto expand data files", &DB::AutoExpand);
    cbMount = box("cbMount", "Mount on server start", &DB::Mount);
    cbReadonly = box("cbReadonly", "Database is read only", &DB::ReadOnly);
    cbAutoCreate =
        box("cbAutoCreate", "Automatically create database on server start", &DB::AutoCreate);
    cbJournal = box("cbJournal", "Journal data changes", &DB::Journal);
    layout->addWidget(group);

    layout->addWidget(new QLabel("Database files:", this));
    lvFiles = new QTreeWidget(this);
    lvFiles->setObjectName("lvFiles");
    lvFiles->setHeaderLabels({"File name", "Limit (MB)"});
    lvFiles->setRootIsDecorated(false);
    lvFiles->header()->resizeSection(0, 250);
    lvFiles->header()->resizeSection(1, 70);
    lvFiles->setMinimumWidth(340);
    layout->addWidget(lvFiles);

    auto* buttons = new QHBoxLayout;
    // The member pointer lets one helper connect each button to its own handler; the button is
    // returned so that OK can be made the default.
    auto button = [&](const char* name, const char* text, void (TDatabasePropForm::*slot)()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, [this, slot] { (this->*slot)(); });
        buttons->addWidget(b);
        return b;
    };
    button("btnAdd", "&Add", &TDatabasePropForm::btnAddClick);
    button("btnDelete", "&Delete", &TDatabasePropForm::btnDeleteClick);
    button("btnLimit", "Limit...", &TDatabasePropForm::btnLimitClick);
    buttons->addStretch();
    button("btnOK", "&OK", &TDatabasePropForm::btnSaveClick)->setDefault(true);
    button("btnCancel", "&Cancel", &TDatabasePropForm::btnCancelClick);
    layout->addLayout(buttons);

    // textEdited fires only for the user's typing, not for setText, so neither the upper-casing
    // below nor FormShow triggers this handler again.
    connect(edtName, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Typed text becomes upper case.
        const QString upper = text.toUpper();
        if (upper != text) {
            // setText moves the caret to the end, which would disturb typing in the middle of a
            // name, so its position is put back.
            const int caret = edtName->cursorPosition();
            edtName->setText(upper);
            edtName->setCursorPosition(caret);
        }
        m_db.Name = upper.toStdString();
        setChanged();
    });
}

void TDatabasePropForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Loads only on the first show; a later show event would reset m_changed and lose track of
    // unsaved edits.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TDatabasePropForm::FormShow()
{
    try {
        platform::HourglassCursor hourglass;
        // A new definition has no name yet and so no files to look up.
        if (!m_db.Name.empty())
            m_definitions.readFiles(m_db);
    } catch (const std::exception& e) {
        platform::showException(this, e);
    }
    // setChecked emits toggled when the state changes. The handler then writes back the value the
    // DB already has, and this flag keeps setChanged from marking the dialog as changed.
    m_filling = true;
    edtName->setText(q(m_db.Name));
    cbAutoExpand->setChecked(m_db.AutoExpand);
    cbMount->setChecked(m_db.Mount);
    cbReadonly->setChecked(m_db.ReadOnly);
    cbAutoCreate->setChecked(m_db.AutoCreate);
    cbJournal->setChecked(m_db.Journal);
    fillFiles();
    m_filling = false;
    m_changed = false;
}

// Rebuilds the rows in the order of m_db.Files. The delete and limit handlers rely on this, using
// a row's index as the index into Files.
void TDatabasePropForm::fillFiles()
{
    lvFiles->clear();
    for (const DBFile& file : m_db.Files)
        lvFiles->addTopLevelItem(new QTreeWidgetItem({q(file.Name), q(limitText(file.SizeLimit))}));
}

void TDatabasePropForm::btnAddClick()
{
    if (std::string problem = DatabaseDefinitions::addFileProblem(m_db); !problem.empty()) {
        platform::showMessage(this, Caption, q(problem), QMessageBox::Information);
        return;
    }
    try {
        // No file is created for a definition that could not be saved.
        if (refuseTakenName())
            return;
        const QString dir = q(m_server.defaultDataDirectory());
        TFilePropForm form(dir, this);
        // A refused name shows the reason and opens the same form again; the loop ends when the
        // form is cancelled or a file has been added.
        while (form.exec() == QDialog::Accepted) {
            const std::string name = form.fileName();
            bool exists = false;
            // Returns the reason for a refusal, or "" if the name may be used, and reports through
            // exists whether the file is already there.
            std::string problem = m_definitions.checkNewFile(m_list, m_db, name, exists);
            if (!problem.empty()) {
                platform::showMessage(this, Caption, q(problem), QMessageBox::Information);
                continue;
            }
            // A missing file is created. For an existing one, Yes keeps it and adds it as it is,
            // No deletes it and creates a new one, and Cancel leaves without adding anything.
            bool create = true;
            if (exists) {
                int answer = platform::showMessage(
                    this, Caption, "File " + q(name) + " exist, use this file?",
                    QMessageBox::Question,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
                if (answer == QMessageBox::Cancel)
                    return;
                create = answer == QMessageBox::No;
                if (create)
                    m_server.deleteFile(name);
            }
            if (create) {
                platform::HourglassCursor hourglass;
                if (std::string failed = m_definitions.createFile(m_db, name); !failed.empty())
                    platform::showMessage(this, Caption, q(failed), QMessageBox::Information);
            }
            // An exception from the delete or create call above skips this line, so the file is
            // not listed then.
            m_db.Files.push_back({name, form.sizeLimit()});
            fillFiles();
            setChanged();
            return;
        }
    } catch (const std::exception& e) {
        platform::showException(this, e);
    }
}

void TDatabasePropForm::btnDeleteClick()
{
    QTreeWidgetItem* item = lvFiles->currentItem();
    if (!item)
        return;
    // Taken before any message is shown; it serves both the check and the erase below.
    const auto index = static_cast<std::size_t>(lvFiles->indexOfTopLevelItem(item));
    if (std::string problem = DatabaseDefinitions::deleteFileProblem(m_db, index);
        !problem.empty()) {
        platform::showMessage(this, Caption, q(problem), QMessageBox::Information);
        return;
    }
    if (platform::showMessage(
            this, Caption, "Are you sure to delete extent from database configuration?",
            QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    m_db.Files.erase(m_db.Files.begin() + static_cast<std::ptrdiff_t>(index));
    // Rows after the erased file have moved up by one, so the list is rebuilt to match Files
    // again.
    fillFiles();
    setChanged();
}

void TDatabasePropForm::btnLimitClick()
{
    QTreeWidgetItem* item = lvFiles->currentItem();
    if (!item)
        return;
    // A reference into Files, so the new limit lands in the DB itself. Files must not grow or
    // shrink while it is in use.
    DBFile& file = m_db.Files[static_cast<std::size_t>(lvFiles->indexOfTopLevelItem(item))];
    TFileLimitForm form(q(file.Name), file.SizeLimit, this);
    if (form.exec() != QDialog::Accepted)
        return;
    file.SizeLimit = form.newLimit();
    // The number and order of files are unchanged, so one cell is enough and the current row stays
    // selected.
    item->setText(1, q(limitText(file.SizeLimit)));
    setChanged();
}

// When editing, the name is expected to be in the file already, so the check applies to new
// definitions only. After a refusal the name field is focused and selected, ready to be typed
// over. Server errors pass through as exceptions, so callers need a try block.
bool TDatabasePropForm::refuseTakenName()
{
    if (m_editing)
        return false;
    std::string problem;
    {
        // The inner block ends the wait cursor before the message below is shown.
        platform::HourglassCursor hourglass;
        problem = m_definitions.newNameProblem(m_db);
    }
    if (problem.empty())
        return false;
    platform::showMessage(this, Caption, q(problem), QMessageBox::Information);
    edtName->setFocus();
    edtName->selectAll();
    return true;
}

// Returns true only once the definition is written. Each failure has already been shown to the
// user by then, and m_changed stays set, so the dialog can stay open and leaving it still asks.
bool TDatabasePropForm::save()
{
    // Checks the DB alone, before the name check that has to ask the server.
    if (std::string problem = DatabaseDefinitions::saveProblem(m_db); !problem.empty()) {
        platform::showMessage(this, Caption, q(problem), QMessageBox::Information);
        return false;
    }
    try {
        if (refuseTakenName())
            return false;
        platform::HourglassCursor hourglass;
        m_db.Name = upperName(m_db.Name);
        m_definitions.write(m_db);
    } catch (const std::exception& e) {
        platform::showException(this, e);
        return false;
    }
    platform::showMessage(this, Caption,
                          "Database configuration has been saved.\n\nThe server opens a new "
                          "database and new extents at once; other changes will accept on next "
                          "server start.",
                          QMessageBox::Information);
    m_changed = false;
    return true;
}

void TDatabasePropForm::btnSaveClick()
{
    // Without changes OK just closes; otherwise the dialog stays open when saving fails.
    if (!m_changed || save())
        accept();
}

void TDatabasePropForm::btnCancelClick()
{
    reject();
}

// QDialog sends Escape and the window's close button here as well as Cancel, so no way of
// dismissing the dialog skips the question.
void TDatabasePropForm::reject()
{
    if (m_changed &&
        platform::showMessage(
            this, Caption, "Database configuration has been changed.\nSave changes?",
            QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
        // Yes followed by a successful save ends as accepted, so the calling list refreshes its
        // row; after a failed save the dialog stays open.
        if (save())
            accept();
        return;
    }
    QDialog::reject();
}

} // namespace oskra::controlcenter
