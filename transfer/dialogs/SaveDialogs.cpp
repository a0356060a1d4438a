// SaveDialogs.h.
#include "transfer/dialogs/SaveDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QRadioButton>

namespace oskra::transfer {

namespace {

// Save-file dialogs that carry extra options: a base class puts a panel under Qt's standard file
// controls, and the dialogs for routines, globals, bytecode and CSV fill it with their own
// widgets. What the user sets is copied from the widgets into plain fields in done(), which runs
// on accept and on cancel alike, so callers read those fields after exec() returns. ChosenFormat()
// then turns the published Format text into an enum value. The filter strings hold pairs of
// description and patterns split by '|', which NameFilters rewrites for Qt.
const char* const RoutineFilter = "Routine Files (*.rou;*.rtn;*.rsa;*.m)|*.rou;*.rtn;*.rsa;*.m|"
                                  "All Files (*.*)|*.*";
const char* const GlobalFilter = "Global Data Files (*.gsa;*.go;*.gbl)|*.gsa;*.go;*.gbl|"
                                 "All Files (*.*)|*.*";
const char* const ObjectFilter = "Oskra Object files (*.oko)|*.oko|All Files (*.*)|*.*";
const char* const CsvFilter = "CSV Files (*.csv)|*.csv|All Files (*.*)|*.*";

// The global layouts in the order of the dialog's list.
struct GlobalFormatItem
{
    const char* text;
    GlobalFormat format;
};
// The text is both the list entry and the key that ChosenFormat looks up, so it must be unique.
// The TGlbSaveDialog constructor picks the rows by index 0 to 3, so a new row has to be added
// there too.
constexpr GlobalFormatItem GlobalFormatItems[] = {
    {"Cache stream", GlobalFormat::CacheStream},
    {"MSM stream", GlobalFormat::MsmStream},
    {"Cache variable length", GlobalFormat::CacheVariableLength},
    {"MSM variable length", GlobalFormat::MsmVariableLength},
};

} // namespace

QStringList NameFilters(const QString& filter)
{
    const QStringList parts = filter.split('|');
    QStringList out;
    // Parts go in pairs; a last part without a partner is dropped. "Routine Files
    // (*.rou;*.m)|*.rou;*.m" gives "Routine Files (*.rou *.m)": the bracket is cut off the
    // description and rebuilt from the patterns, joined by spaces as Qt expects.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        const int open = description.indexOf('(');
        if (open >= 0)
            description = description.left(open).trimmed();
        out << description + " (" + parts[i + 1].split(';').join(' ') + ")";
    }
    return out;
}

TExtSaveDialog::TExtSaveDialog(QWidget* parent, const QString& filter) : QFileDialog(parent)
{
    // Must be Qt's own dialog: a native one has no grid layout for the panel to join.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setNameFilters(NameFilters(filter));
    // Under the standard controls, across the dialog's whole width.
    auto* extra = new QWidget(this);
    extra->setObjectName("pnlExtra");
    Panel = new QGridLayout(extra);
    Panel->setContentsMargins(0, 0, 0, 0);
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(extra, grid->rowCount(), 0, 1, grid->columnCount());
}

QString TExtSaveDialog::FileName() const
{
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : files.front().trimmed();
}

TFormatSaveDialog::TFormatSaveDialog(QWidget* parent, const QString& filter,
                                     const QStringList& formats, const QString& preselected)
    : TExtSaveDialog(parent, filter)
{
    auto* lblFormat = new QLabel("Format:", this);
    cbFormat = new QComboBox(this);
    cbFormat->setObjectName("cbFormat");
    cbFormat->addItems(formats);
    // The list is not editable, so a text that matches no entry would change nothing; preselected
    // must be spelled exactly as in formats.
    cbFormat->setCurrentText(preselected);
    lblFormat->setBuddy(cbFormat);
    auto* rgHeader = new QGroupBox("Header:", this);
    rgHeader->setObjectName("rgHeader");
    rbUseHeader = new QRadioButton("Use header:", rgHeader);
    rbUseHeader->setObjectName("rbUseHeader");
    rbUseHeader->setChecked(true);
    rbAutoLoad = new QRadioButton("Make autoload header", rgHeader);
    rbAutoLoad->setObjectName("rbAutoLoad");
    edtHeader = new QLineEdit(rgHeader);
    edtHeader->setObjectName("edtHeader");
    auto* headerGrid = new QGridLayout(rgHeader);
    headerGrid->addWidget(rbUseHeader, 0, 0);
    headerGrid->addWidget(edtHeader, 0, 1);
    headerGrid->addWidget(rbAutoLoad, 1, 0);
    headerGrid->setColumnStretch(1, 1);
    Panel->addWidget(lblFormat, 0, 0);
    Panel->addWidget(cbFormat, 0, 1);
    Panel->addWidget(rgHeader, 1, 0, 1, 3);
    Panel->setColumnStretch(2, 1);
    auto* group = new QButtonGroup(this);
    group->addButton(rbUseHeader);
    group->addButton(rbAutoLoad);
    // HeaderClick is virtual, so a click reaches the override in TRouSaveDialog although the
    // connection is made in this base constructor. The signal comes from user clicks, not from
    // setChecked.
    connect(group, &QButtonGroup::buttonClicked, this, &TFormatSaveDialog::HeaderClick);
}

// No coupling by default: in TGlbSaveDialog the header choice leaves the format alone, and
// RunGlobalExport checks the pair after the dialog closes.
void TFormatSaveDialog::HeaderClick() {}

// Copies the widgets before the base class ends the dialog, whatever the result. A cancel fills
// the fields too, so callers must look at the result of exec() first.
void TFormatSaveDialog::done(int result)
{
    Format = cbFormat->currentText();
    Header = edtHeader->text();
    AutoLoad = rbAutoLoad->isChecked();
    QFileDialog::done(result);
}

TRouSaveDialog::TRouSaveDialog(QWidget* parent)
    : TFormatSaveDialog(parent, RoutineFilter, {"ANSI", "Cache", "MSM"}, "ANSI")
{
    setObjectName("RouSaveDialog");
}

// Runs for either button, so it undoes as well as sets. Going back to "Use header:" unlocks the
// text and the list, but the list stays on "ANSI".
void TRouSaveDialog::HeaderClick()
{
    // The autoload loader reads the ANSI layout only.
    const bool autoLoad = rbAutoLoad->isChecked();
    edtHeader->setReadOnly(autoLoad);
    QPalette look = edtHeader->palette();
    // Colours come from the dialog's palette, since the field's own Base may already have been
    // replaced by an earlier click.
    look.setColor(QPalette::Base, palette().color(autoLoad ? QPalette::Button : QPalette::Base));
    edtHeader->setPalette(look);
    if (autoLoad)
        cbFormat->setCurrentText("ANSI");
    cbFormat->setEnabled(!autoLoad);
}

// Depends on Format, so call it after the dialog has closed. A name that is not recognised counts
// as ANSI.
RoutineFormat TRouSaveDialog::ChosenFormat() const
{
    return RoutineFormatFromName(Format.toStdString()).value_or(RoutineFormat::Ansi);
}

TGlbSaveDialog::TGlbSaveDialog(QWidget* parent)
    : TFormatSaveDialog(parent, GlobalFilter,
                        {GlobalFormatItems[0].text, GlobalFormatItems[1].text,
                         GlobalFormatItems[2].text, GlobalFormatItems[3].text},
                        "Cache variable length")
{
    setObjectName("GlbSaveDialog");
}

// Before the dialog has closed Format is still empty, matches no row and gives the fallback, which
// is also the layout preselected in the list.
GlobalFormat TGlbSaveDialog::ChosenFormat() const
{
    for (const GlobalFormatItem& item : GlobalFormatItems)
        if (Format == item.text)
            return item.format;
    return GlobalFormat::CacheVariableLength;
}

TBCSaveDialog::TBCSaveDialog(QWidget* parent) : TExtSaveDialog(parent, ObjectFilter)
{
    setObjectName("BCSaveDialog");
    auto* label = new QLabel("Header:", this);
    edtEdit = new QLineEdit(this);
    edtEdit->setObjectName("edtEdit");
    label->setBuddy(edtEdit);
    Panel->addWidget(label, 0, 0);
    Panel->addWidget(edtEdit, 0, 1);
    Panel->setColumnStretch(1, 1);
}

// Each exec() shows the dialog anew, so when RunBytecodeExport asks again after an empty file
// name, the header has to be typed again.
void TBCSaveDialog::showEvent(QShowEvent* event)
{
    edtEdit->clear();
    TExtSaveDialog::showEvent(event);
}

void TBCSaveDialog::done(int result)
{
    Header = edtEdit->text();
    QFileDialog::done(result);
}

TCSVSaveDialog::TCSVSaveDialog(QWidget* parent) : TExtSaveDialog(parent, CsvFilter)
{
    setObjectName("CSVSaveDialog");
    setOption(QFileDialog::DontConfirmOverwrite);
    auto* label = new QLabel("Delimiter:", this);
    edtDelimiter = new QLineEdit(";", this);
    edtDelimiter->setObjectName("edtDelimiter");
    edtDelimiter->setMaxLength(1);
    edtDelimiter->setMaximumWidth(edtDelimiter->fontMetrics().horizontalAdvance("MM") + 12);
    label->setBuddy(edtDelimiter);
    cbTab = new QCheckBox("Tab", this);
    cbTab->setObjectName("cbTab");
    cbHeader = new QCheckBox("With header", this);
    cbHeader->setObjectName("cbHeader");
    Panel->addWidget(label, 0, 0);
    Panel->addWidget(edtDelimiter, 0, 1);
    Panel->addWidget(cbTab, 0, 2);
    Panel->addWidget(cbHeader, 0, 3);
    Panel->setColumnStretch(4, 1);
    connect(cbTab, &QCheckBox::clicked, this, &TCSVSaveDialog::cbTabClick);
}

// The typed character is kept while the field is disabled and counts again once Tab is unticked.
void TCSVSaveDialog::cbTabClick()
{
    edtDelimiter->setEnabled(!cbTab->isChecked());
}

// Tab wins over whatever the field holds. Otherwise "," gives ',', and an empty field leaves
// Separator as it was, ';' on first use.
void TCSVSaveDialog::done(int result)
{
    TabSeparator = cbTab->isChecked();
    if (TabSeparator)
        Separator = '\t';
    else if (!edtDelimiter->text().isEmpty())
        Separator = static_cast<char>(edtDelimiter->text().front().toLatin1());
    Header = cbHeader->isChecked();
    QFileDialog::done(result);
}

} // namespace oskra::transfer
