// ServerConfigForm.h.
#include "controlcenter/config/ServerConfigForm.h"

#include "platform/HourglassCursor.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace oskra::controlcenter {

namespace {

// Builds a tabbed dialog from the table returned by serverSettings, one control per entry, and
// keeps the controls in step with a ServerSettings object. On first show the values are loaded
// from the server and copied into the controls; from then on each edit passes through
// controlChanged into m_settings, which remembers what is unsaved. Saving writes the marked values
// through m_queries. Closing runs through done, which offers to save first.
constexpr const char* Caption = "Oskra Server Configuration";
constexpr const char* Pages[] = {"Common", "Telnet", "Process", "Journal"};

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

QString statusText()
{
    QString used;
    for (const SettingDef& def : serverSettings()) {
        // An entry with an empty effect is one the bundled server doesn't use, so it is left out
        // of the sentence.
        if (*def.effect)
            used += (used.isEmpty() ? "" : ", ") + QString(def.label).chopped(1).toLower();
    }
    return "Changes take effect when the server is next started. The bundled server uses: " + used +
           "; it keeps the other keys in the file for other servers.";
}

} // namespace

TServerConfigForm::TServerConfigForm(connection::TOskConnect& connection, QWidget* parent)
    : QDialog(parent), m_queries(connection)
{
    setObjectName("ServerConfigForm");
    setWindowTitle(Caption);
    buildPages();
}

void TServerConfigForm::buildPages()
{
    auto* layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName("PageControl");
    std::map<std::string, QFormLayout*> forms;
    for (const char* page : Pages) {
        auto* widget = new QWidget(m_pages);
        forms[page] = new QFormLayout(widget);
        m_pages->addTab(widget, page);
    }
    for (const SettingDef& def : serverSettings()) {
        // Each page name in the table must also occur in Pages; an unknown one would make the map
        // insert a null layout, which the next line dereferences.
        QFormLayout* form = forms[def.page];
        QWidget* page = form->parentWidget();
        const std::string control = def.control;
        QWidget* widget = nullptr;
        switch (def.kind) {
        case SettingKind::Flag:
        case SettingKind::FlagOnWhenEmpty: {
            auto* box = new QCheckBox(def.label, page);
            // The control name is captured by value, because the local string is gone by the time
            // the signal fires.
            connect(box, &QCheckBox::toggled, this,
                    [this, control](bool on) { controlChanged(control, on ? "1" : "0"); });
            form->addRow(box);
            widget = box;
            break;
        }
        case SettingKind::Collation:
        case SettingKind::OnHalt: {
            auto* combo = new QComboBox(page);
            // The items are added before the signal is connected, since the first one becomes
            // current at once and would otherwise count as a user's change. Their spelling must
            // match what the settings return for this kind, as showValues looks them up by text.
            if (def.kind == SettingKind::OnHalt)
                combo->addItems({"Commit", "Rollback", "Nothing"});
            connect(combo, &QComboBox::currentTextChanged, this, [this, control](const QString& t) {
                controlChanged(control, t.toStdString());
            });
            form->addRow(def.label, combo);
            widget = combo;
            break;
        }
        default: {
            auto* edit = new QLineEdit(page);
            edit->setReadOnly(def.kind == SettingKind::ReadOnly);
            connect(edit, &QLineEdit::textChanged, this, [this, control](const QString& t) {
                controlChanged(control, t.toStdString());
            });
            form->addRow(def.label, edit);
            widget = edit;
        }
        }
        // The object name is also the key in m_controls and in ServerSettings, so all three must
        // agree.
        widget->setObjectName(def.control);
        if (*def.effect)
            widget->setToolTip("The bundled server applies this " + QString(def.effect) + ".");
        m_controls[def.control] = widget;
    }
    layout->addWidget(m_pages);
    m_status = new QLabel(statusText(), this);
    m_status->setObjectName("lblStatus");
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* save = new QPushButton("&Save", this);
    save->setObjectName("btnSave");
    auto* close = new QPushButton("&Close", this);
    close->setObjectName("btnClose");
    connect(save, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(close, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    buttons->addWidget(save);
    buttons->addWidget(close);
    layout->addLayout(buttons);
}

void TServerConfigForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_loaded) {
        // Set before loading, so that a further show event, even one arriving while an error
        // message is open, doesn't load again and overwrite edits.
        m_loaded = true;
        FormShow();
    }
}

void TServerConfigForm::FormShow()
{
    try {
        platform::HourglassCursor hourglass;
        m_settings.load(m_queries);
    } catch (const std::exception& e) {
        platform::showException(this, e);
    }
    // Runs after a failed load too; settings that were not reached have no value and appear empty
    // or unchecked.
    showValues();
    m_pages->setCurrentIndex(0);
}

// Filling the controls fires the same signals as typing. m_filling makes controlChanged ignore
// them, or every loaded value would be marked as changed.
void TServerConfigForm::showValues()
{
    m_filling = true;
    for (const auto& [control, widget] : m_controls) {
        const QString value = q(m_settings.value(control));
        if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            box->setChecked(value == "1");
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            // The collation choices come from the server, so they are known only after loading and
            // are rebuilt here, before the current one is looked up.
            if (control == "cbCollation") {
                combo->clear();
                for (const std::string& choice : m_settings.collations())
                    combo->addItem(q(choice));
            }
            // findText returns -1 for a value that isn't among the choices, which leaves the box
            // with nothing selected.
            combo->setCurrentIndex(combo->findText(value));
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            edit->setText(value);
        }
    }
    m_filling = false;
}

void TServerConfigForm::controlChanged(const std::string& control, const std::string& value)
{
    if (!m_filling)
        m_settings.setValue(control, value);
}

void TServerConfigForm::btnSaveClick()
{
    if (!m_settings.anyChanged())
        return;
    // Worked out before saving but shown after it: save skips a bad cache size and still writes
    // the other changes, and the user then learns the reason. An unchanged size isn't checked.
    const std::string cacheProblem =
        m_settings.isChanged("edtDBCacheSize")
            ? ServerSettings::cacheSizeProblem(m_settings.value("edtDBCacheSize"))
            : std::string();
    bool saved = false;
    try {
        platform::HourglassCursor hourglass;
        saved = m_settings.save(m_queries);
    } catch (const std::exception& e) {
        platform::showException(this, e);
        // Settings written before the exception are no longer marked, while the rest stay marked,
        // so another save continues with those.
        return;
    }
    if (!cacheProblem.empty())
        platform::showMessage(this, Caption, q(cacheProblem), QMessageBox::Information);
    if (!saved) {
        platform::showMessage(this, Caption, "Some changes made are not saved.",
                              QMessageBox::Information);
        return;
    }
    platform::showMessage(this, Caption,
                          "All changes made are saved successfully.\n\nOskra server accept "
                          "configuration changes on next start.",
                          QMessageBox::Information);
}

bool TServerConfigForm::askToSave()
{
    if (!m_settings.anyChanged())
        return true;
    if (platform::showMessage(
            this, Caption, "You change some settings.\nNeed to save changes made?",
            QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        btnSaveClick();
    return true;
}

void TServerConfigForm::btnCloseClick()
{
    reject();
}

void TServerConfigForm::done(int result)
{
    // The flag lets the question appear only once, even if done is entered again while a message
    // box is open.
    if (!m_closing) {
        m_closing = true;
        askToSave();
    }
    QDialog::done(result);
}

} // namespace oskra::controlcenter
