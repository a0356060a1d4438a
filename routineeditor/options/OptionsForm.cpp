// The Options dialog; see OptionsForm.h.
//
// The colour page edits the sample highlighter's attributes in place: each change of a colour
// box, a "Default" box or a style box writes the selected attribute and repaints the sample.
// While the page shows an attribute (m_showing), those change events edit nothing.
#include "routineeditor/options/OptionsForm.h"

#include "platform/ColorComboBox.h"
#include "platform/DialogParts.h"
#include "routineeditor/MumpsLexer.h"
#include "routineeditor/options/AttributeColors.h"
#include "routineeditor/options/FontChoice.h"

#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace oskra::routineeditor {

namespace {

// The sample text of the colour page: a directive, a macro, a comment, a label with
// parameters, functions, a dot block, a number, a string and a user function.
constexpr const char* kSampleText = "#define AA 789\n"
                                    " write $$$AA\n"
                                    " s $ZT=\"ProcErr\" ; some example\n"
                                    "Label(params)\n"
                                    " i $LL(parList)<2  d\n"
                                    " . s Number=1.5\n"
                                    " e  s str=\"CallProc^\"_$$userfunc()\n"
                                    " q";

// An up-down edit whose text may be anything: the value follows the leading number of the
// text, and the text is read as typed (the gutter width is taken from it).
class TextSpinBox : public QSpinBox
{
public:
    using QSpinBox::QSpinBox;

protected:
    // No keystroke is refused, where a plain QSpinBox would reject letters or a number out of
    // range. That keeps the box's text free for options(), which reads it raw.
    QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }
    // The same function later reads the typed text in takeOverOptions, so the box's value and the
    // stored width follow one rule: "12px" counts as 12, "abc" and "-5" as 0.
    int valueFromText(const QString& text) const override { return gutterWidthFromText(text); }
};

// The box belongs to `parent`, which deletes it, so callers keep a bare pointer. The object name
// makes it reachable through findChild.
QCheckBox* newCheckBox(QWidget* parent, const QString& text, const QString& name)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

QString fontPanelText(const QFont& font)
{
    return QStringLiteral("%1 %2").arg(font.family()).arg(font.pointSize());
}

} // namespace

// The order of the steps matters: the highlighter exists before the pages, because the colour page
// fills its list and lexer from it, and both pages exist before setPanelFont, which touches a
// widget of each. The values set here only stand until loadFrom replaces them.
TOptionsForm::TOptionsForm(QWidget* parent)
    : QDialog(parent), m_sampleHighlighter(std::make_unique<TSynMumpsMAC>())
{
    setObjectName(QStringLiteral("OptionsForm"));
    setWindowTitle(QStringLiteral("Options"));
    applyDefaultColors(*m_sampleHighlighter);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl"));
    // Both pages start without a parent; addTab hands them to the tab widget, which then owns them
    // and everything built on them.
    auto* colors = new QWidget;
    auto* codeEditor = new QWidget;
    m_pages->addTab(colors, QStringLiteral("Colors"));
    m_pages->addTab(codeEditor, QStringLiteral("Code Editor"));
    // This call creates m_sampleLexer and the next one FontPanel. setPanelFont below dereferences
    // both without a check.
    createColorsPage(colors);
    createCodeEditorPage(codeEditor);

    const platform::DialogButtons buttons =
        platform::makeOkCancelButtons(this, QStringLiteral("OK"), QStringLiteral("Cancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons.row);
    setFixedSize(458, 435);

    // A starting font of 10 points with no style bits, so that m_panelFont, the label and the
    // sample agree even before loadFrom runs.
    setPanelFont(fontFromOptions(QStringLiteral("Courier New"), 10, 0));
    // The list's first entry was selected before its signal was connected, so no handler has
    // filled the colour and style boxes yet.
    showSelectedAttribute();
}

// Members are destroyed before the QWidget base deletes its children, so m_sampleHighlighter goes
// while SynEdit and its lexer still exist. Detaching the lexer here closes that gap.
TOptionsForm::~TOptionsForm()
{
    // The editor lets go of its lexer before the highlighter the lexer reads goes away.
    SynEdit->setLexer(nullptr);
}

// Builds the colour page in three stages: widgets filled from the sample highlighter, then the
// layout, then the connections. Because the connections come last, filling the widgets here runs
// none of the change handlers.
void TOptionsForm::createColorsPage(QWidget* page)
{
    cbxAttrSelect = new QComboBox(page);
    cbxAttrSelect->setObjectName(QStringLiteral("cbxAttrSelect"));
    // The entries are added in attribute order, so an entry's position is the attribute's index.
    // selectedAttribute depends on this; sorting the list or leaving out an entry would make edits
    // land on the wrong attribute.
    for (int i = 0; i < m_sampleHighlighter->attributeCount(); ++i)
        cbxAttrSelect->addItem(QString::fromStdString(m_sampleHighlighter->attribute(i)->name));
    cbxAttrSelect->setCurrentIndex(0);

    cbxAttrForeground = new platform::ColorComboBox(page);
    cbxAttrForeground->setObjectName(QStringLiteral("cbxAttrForeground"));
    cbxAttrBackground = new platform::ColorComboBox(page);
    cbxAttrBackground->setObjectName(QStringLiteral("cbxAttrBackground"));
    cbForegroundDefault = newCheckBox(page, QStringLiteral("Default"), "cbForegroundDefault");
    cbForegroundDefault->setToolTip(QStringLiteral("Use default foreground color"));
    cbBackgroundDefault = newCheckBox(page, QStringLiteral("Default"), "cbBackgroundDefault");
    cbBackgroundDefault->setToolTip(QStringLiteral("Use default background color"));

    auto* attributes = new QGroupBox(QStringLiteral(" Text attributes: "), page);
    cbBold = newCheckBox(attributes, QStringLiteral("&Bold"), "cbBold");
    cbItalic = newCheckBox(attributes, QStringLiteral("&Italic"), "cbItalic");
    cbUnderline = newCheckBox(attributes, QStringLiteral("&Underline"), "cbUnderline");
    auto* attributeRow = new QHBoxLayout(attributes);
    attributeRow->addWidget(cbBold);
    attributeRow->addWidget(cbItalic);
    attributeRow->addWidget(cbUnderline);

    SynEdit = new QsciScintilla(page);
    SynEdit->setObjectName(QStringLiteral("SynEdit"));
    SynEdit->setUtf8(false);
    // The lexer gets a bare pointer to the highlighter, and m_sampleHighlighter keeps the
    // ownership. Edits made to the attributes therefore reach the lexer without being copied to
    // it, but it has to be told to redraw, which is what sampleChanged does.
    m_sampleLexer = new MumpsLexer(m_sampleHighlighter.get(), SynEdit);
    SynEdit->setLexer(m_sampleLexer);
    SynEdit->setText(QString::fromLatin1(kSampleText));
    SynEdit->setReadOnly(true);
    // The gutter: 20 pixels, without line numbers.
    SynEdit->setMarginType(0, QsciScintilla::SymbolMargin);
    SynEdit->setMarginWidth(0, 20);
    SynEdit->setMarginsFont(QFont(QStringLiteral("Terminal")));
    // QScintilla gives this second margin a width by default; zero hides it, so that only the
    // 20-pixel gutter shows.
    SynEdit->setMarginWidth(1, 0);
    // The sample takes focus on a click but is left out of the Tab order, so the keyboard moves
    // between the controls that edit something.
    SynEdit->setFocusPolicy(Qt::ClickFocus);
    // The horizontal scroll range follows the longest line, not the component's default.
    SynEdit->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1L);
    // Tracking only ever widens the scroll range, which is why the line above starts it at 1
    // pixel: from a wide starting value it would never shrink to the text.
    SynEdit->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1L);

    auto* selectLabel = new QLabel(QStringLiteral("Language Element:"), page);
    selectLabel->setBuddy(cbxAttrSelect);
    auto* foregroundLabel = new QLabel(QStringLiteral("Foreground Color:"), page);
    foregroundLabel->setBuddy(cbxAttrForeground);
    auto* backgroundLabel = new QLabel(QStringLiteral("Background Color:"), page);
    backgroundLabel->setBuddy(cbxAttrBackground);

    auto* grid = new QGridLayout;
    grid->addWidget(selectLabel, 0, 0);
    grid->addWidget(cbxAttrSelect, 0, 1);
    grid->addWidget(foregroundLabel, 1, 0);
    grid->addWidget(cbxAttrForeground, 1, 1);
    grid->addWidget(cbForegroundDefault, 1, 2);
    grid->addWidget(backgroundLabel, 2, 0);
    grid->addWidget(cbxAttrBackground, 2, 1);
    grid->addWidget(cbBackgroundDefault, 2, 2);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(grid);
    layout->addWidget(attributes);
    layout->addWidget(SynEdit, 1);

    // From here on, changes made by code reach the handlers as well as those made by the user.
    // Whoever fills these controls must set m_showing first, as showSelectedAttribute does.
    connect(cbxAttrSelect, &QComboBox::currentIndexChanged, this,
            &TOptionsForm::cbxAttrSelectChange);
    connect(cbxAttrForeground, &platform::ColorComboBox::colorChanged, this,
            &TOptionsForm::cbxAttrForegroundChange);
    connect(cbxAttrBackground, &platform::ColorComboBox::colorChanged, this,
            &TOptionsForm::cbxAttrBackgroundChange);
    connect(cbForegroundDefault, &QCheckBox::toggled, this,
            &TOptionsForm::cbForegroundDefaultClick);
    connect(cbBackgroundDefault, &QCheckBox::toggled, this,
            &TOptionsForm::cbBackgroundDefaultClick);
    // One handler serves the three style boxes, each lambda supplying its own bit. The signal is
    // toggled, not clicked, so a setChecked call that changes the state fires it too.
    connect(cbBold, &QCheckBox::toggled, this,
            [this](bool on) { cbStyleClick(HighlighterAttribute::fsBold, on); });
    connect(cbItalic, &QCheckBox::toggled, this,
            [this](bool on) { cbStyleClick(HighlighterAttribute::fsItalic, on); });
    connect(cbUnderline, &QCheckBox::toggled, this,
            [this](bool on) { cbStyleClick(HighlighterAttribute::fsUnderline, on); });
}

// Only the font button is connected. The other controls on this page act on nothing while the
// dialog is open: loadFrom fills them and options() reads them back, so a new setting needs a line
// in both.
void TOptionsForm::createCodeEditorPage(QWidget* page)
{
    FontPanel = new QLabel(page);
    FontPanel->setObjectName(QStringLiteral("FontPanel"));
    FontPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    FontPanel->setAlignment(Qt::AlignCenter);
    FontPanel->setMinimumHeight(40);
    btnChangeFont = new QPushButton(QStringLiteral("Change"), page);
    btnChangeFont->setObjectName(QStringLiteral("btnChangeFont"));
    auto* fontBox = new QGroupBox(QStringLiteral("Code Editor Font:"), page);
    auto* fontRow = new QHBoxLayout(fontBox);
    fontRow->addWidget(FontPanel, 1);
    fontRow->addWidget(btnChangeFont);

    auto* source = new QGroupBox(QStringLiteral("Source Options:"), page);
    cbAutoIndent = newCheckBox(source, QStringLiteral("Auto Indent Mode"), "cbAutoIndent");
    cbSmartTab = newCheckBox(source, QStringLiteral("Smart Tab"), "cbSmartTab");
    cbReplaceTabs =
        newCheckBox(source, QStringLiteral("Replace Tabs with Spaces"), "cbReplaceTabs");
    edTabSize = new QSpinBox(source);
    edTabSize->setObjectName(QStringLiteral("edTabSize"));
    // setValue clamps to this range, so a stored tab size of 250 is shown as 100, and OK then
    // stores 100.
    edTabSize->setRange(0, 100);
    auto* tabLabel = new QLabel(QStringLiteral("Tab Size:"), source);
    tabLabel->setBuddy(edTabSize);
    auto* sourceGrid = new QGridLayout(source);
    sourceGrid->addWidget(cbAutoIndent, 0, 0, 1, 2);
    sourceGrid->addWidget(cbSmartTab, 1, 0, 1, 2);
    sourceGrid->addWidget(cbReplaceTabs, 2, 0, 1, 2);
    sourceGrid->addWidget(tabLabel, 3, 0);
    sourceGrid->addWidget(edTabSize, 3, 1);

    auto* gutter = new QGroupBox(QStringLiteral("Gutter:"), page);
    cbGutterVisible = newCheckBox(gutter, QStringLiteral("Visible"), "cbGutterVisible");
    // Held as a plain QSpinBox pointer, the box still uses the overrides of TextSpinBox, since
    // they are virtual.
    edGutterWidth = new TextSpinBox(gutter);
    edGutterWidth->setObjectName(QStringLiteral("edGutterWidth"));
    // The range bounds the value given by loadFrom: a stored width of 1200 shows as 999.
    edGutterWidth->setRange(0, 999);
    auto* widthLabel = new QLabel(QStringLiteral("Gutter Width:"), gutter);
    widthLabel->setBuddy(edGutterWidth);
    cbLineNumbers = newCheckBox(gutter, QStringLiteral("Show Line Numbers"), "cbLineNumbers");
    auto* gutterGrid = new QGridLayout(gutter);
    gutterGrid->addWidget(cbGutterVisible, 0, 0, 1, 2);
    gutterGrid->addWidget(widthLabel, 1, 0);
    gutterGrid->addWidget(edGutterWidth, 1, 1);
    gutterGrid->addWidget(cbLineNumbers, 2, 0, 1, 2);

    cbCompileOnSave =
        newCheckBox(page, QStringLiteral("Compile Routine on Save"), "cbCompileOnSave");
    cbShowDateTime =
        newCheckBox(page, QStringLiteral("Show Date and Time while Compile"), "cbShowDateTime");
    cbShowWelcome =
        newCheckBox(page, QStringLiteral("Show Welcome dialog at startup"), "cbShowWelcome");

    auto* groups = new QHBoxLayout;
    groups->addWidget(source);
    groups->addWidget(gutter);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(fontBox);
    layout->addLayout(groups);
    layout->addWidget(cbCompileOnSave);
    layout->addWidget(cbShowDateTime);
    layout->addWidget(cbShowWelcome);
    layout->addStretch();

    connect(btnChangeFont, &QPushButton::clicked, this, &TOptionsForm::btnChangeFontClick);
}

// Can be called again on the same form, as it sets every value the dialog shows. The colours need
// three steps in order: copy them, let the sample redraw, then refill the controls of the selected
// attribute.
void TOptionsForm::loadFrom(const EditorSettings& settings,
                            const TSynCustomHighlighter& highlighter)
{
    const EditorOptionsValues values = optionsFromSettings(settings);
    cbAutoIndent->setChecked(values.autoIndent);
    cbSmartTab->setChecked(values.smartTab);
    cbReplaceTabs->setChecked(values.replaceTab);
    edTabSize->setValue(values.tabSize);
    // The style goes with the name and size, so that OK without a font change keeps it.
    setPanelFont(fontFromOptions(values.fontName, values.fontSize, values.fontStyle));
    // No widget shows the character set. It is kept aside here and returned unchanged by
    // options(), so that OK does not lose it.
    m_fontCharSet = values.fontCharSet;
    cbGutterVisible->setChecked(values.gutterVisible);
    // The width arrives as text and goes through a number, which also removes a sign: a stored -3
    // comes as "-3" and is shown as 0.
    edGutterWidth->setValue(gutterWidthFromText(values.gutterWidthText));
    cbLineNumbers->setChecked(values.gutterNumbering);
    // The colours are copied into the dialog's own highlighter; the caller's is const here, so
    // edits on the page cannot reach it before OK.
    m_sampleHighlighter->copyColorsByName(highlighter);
    sampleChanged();
    cbShowDateTime->setChecked(values.showDateTime);
    cbShowWelcome->setChecked(values.showWelcome);
    cbCompileOnSave->setChecked(values.compileOnSave);
    // The selected entry has not changed, so no signal announces that its colours have. Without
    // this call the boxes would go on showing the old ones.
    showSelectedAttribute();
}

// Reads the widgets at the moment of the call and changes nothing. The font comes from m_panelFont
// and the character set from m_fontCharSet, since neither can be read back from a control.
EditorOptionsValues TOptionsForm::options() const
{
    EditorOptionsValues values;
    values.autoIndent = cbAutoIndent->isChecked();
    values.smartTab = cbSmartTab->isChecked();
    values.replaceTab = cbReplaceTabs->isChecked();
    values.tabSize = edTabSize->value();
    values.fontName = m_panelFont.family();
    values.fontSize = m_panelFont.pointSize();
    values.fontStyle = fontStyleBits(m_panelFont);
    values.fontCharSet = m_fontCharSet;
    values.gutterVisible = cbGutterVisible->isChecked();
    // Takes the text and not value(), leaving its reading to gutterWidthFromText when the options
    // are taken over.
    values.gutterWidthText = edGutterWidth->text();
    values.gutterNumbering = cbLineNumbers->isChecked();
    values.compileOnSave = cbCompileOnSave->isChecked();
    values.showDateTime = cbShowDateTime->isChecked();
    values.showWelcome = cbShowWelcome->isChecked();
    return values;
}

// The one place where the editor font changes. It keeps three things in step: the font that
// options() reports, the label that shows it, and the base font the sample is drawn in. Assigning
// m_panelFont elsewhere would let them drift apart.
void TOptionsForm::setPanelFont(const QFont& font)
{
    m_panelFont = font;
    FontPanel->setFont(font);
    FontPanel->setText(fontPanelText(font));
    m_sampleLexer->setBaseFont(font);
}

// Each showing starts on the "Colors" page with the controls refilled, whichever tab was open
// before. This is done before the base class handles the event.
void TOptionsForm::showEvent(QShowEvent* event)
{
    showSelectedAttribute();
    m_pages->setCurrentIndex(0);
    FontPanel->setText(fontPanelText(m_panelFont));
    QDialog::showEvent(event);
}

// The list position serves directly as the attribute index. The result points into the sample
// highlighter and may be written through; callers check it for null before use.
HighlighterAttribute* TOptionsForm::selectedAttribute() const
{
    return m_sampleHighlighter->attribute(cbxAttrSelect->currentIndex());
}

// Copies one attribute into the colour, "Default" and style controls, the reverse of what the
// change handlers do. It writes no attribute itself.
void TOptionsForm::showSelectedAttribute()
{
    const HighlighterAttribute* attribute = selectedAttribute();
    if (attribute == nullptr)
        return;
    // The setters below fire the change signals, and the selection has already moved on. Without
    // the flag the handlers would write half-filled controls into the attribute being shown. A
    // return added before the flag is cleared would leave every later edit ignored.
    m_showing = true;
    // The default entries show what the editor draws when an attribute has no colour.
    cbxAttrForeground->setDefaultEntry(QStringLiteral("Default"), m_sampleLexer->defaultColor());
    cbxAttrBackground->setDefaultEntry(QStringLiteral("Default"), m_sampleLexer->defaultPaper());
    const AttributeView view = viewOfAttribute(*attribute);
    cbxAttrForeground->setColor(view.foreground);
    cbForegroundDefault->setChecked(view.foregroundDefault);
    cbxAttrBackground->setColor(view.background);
    cbBackgroundDefault->setChecked(view.backgroundDefault);
    cbBold->setChecked(view.bold);
    cbItalic->setChecked(view.italic);
    cbUnderline->setChecked(view.underline);
    m_showing = false;
}

// Has to follow every change to the sample highlighter's attributes, because writing to them does
// not by itself redraw the sample.
void TOptionsForm::sampleChanged()
{
    m_sampleLexer->attributesChanged();
}

// Choosing another element only refills the controls. Edits to the previous one were written as
// they were made, so nothing has to be saved first.
void TOptionsForm::cbxAttrSelectChange()
{
    showSelectedAttribute();
}

// Carries a new colour from the box to the attribute, then to the "Default" check, then to the
// sample. It runs for a colour picked by the user and for one set by cbForegroundDefaultClick.
void TOptionsForm::cbxAttrForegroundChange(const QColor& color)
{
    HighlighterAttribute* attribute = selectedAttribute();
    if (m_showing || attribute == nullptr)
        return;
    attribute->foreground = fromBoxColor(color);
    // Picking red while "Default" is checked unchecks that box. Without the blocker, the toggle
    // would run cbForegroundDefaultClick, which would put the lexer's default colour in the box
    // and overwrite the red.
    const QSignalBlocker blocker(cbForegroundDefault);
    // An invalid QColor stands for "no colour of its own", so it is what checks the box.
    cbForegroundDefault->setChecked(!color.isValid());
    sampleChanged();
}

// The background counterpart of cbxAttrForegroundChange, with the same steps and the same meaning
// of an invalid colour.
void TOptionsForm::cbxAttrBackgroundChange(const QColor& color)
{
    HighlighterAttribute* attribute = selectedAttribute();
    if (m_showing || attribute == nullptr)
        return;
    attribute->background = fromBoxColor(color);
    // Keeps the check from calling cbBackgroundDefaultClick, which would replace the picked colour
    // with the default paper.
    const QSignalBlocker blocker(cbBackgroundDefault);
    cbBackgroundDefault->setChecked(!color.isValid());
    sampleChanged();
}

// Writes no attribute directly. It sets the colour box and relies on that box's colorChanged
// signal, so that cbxAttrForegroundChange remains the only place that stores a foreground.
void TOptionsForm::cbForegroundDefaultClick(bool checked)
{
    if (m_showing)
        return;
    // Unchecking turns the default into the colour it stands for, so box and check agree.
    cbxAttrForeground->setColor(checked ? QColor() : m_sampleLexer->defaultColor());
}

void TOptionsForm::cbBackgroundDefaultClick(bool checked)
{
    if (m_showing)
        return;
    // As for the foreground, an invalid colour selects the default entry, and unchecking fills in
    // the paper the sample is already drawn on.
    cbxAttrBackground->setColor(checked ? QColor() : m_sampleLexer->defaultPaper());
}

// The bit comes from the lambda that createColorsPage connected to the box. The colours are left
// alone, and the sample is redrawn at once.
void TOptionsForm::cbStyleClick(int bit, bool checked)
{
    HighlighterAttribute* attribute = selectedAttribute();
    if (m_showing || attribute == nullptr)
        return;
    setStyleBit(*attribute, bit, checked);
    sampleChanged();
}

// An empty result means no font was chosen, and the current one stays. The dialog for choosing
// starts from m_panelFont, and the character set is not touched.
void TOptionsForm::btnChangeFontClick()
{
    if (const std::optional<QFont> chosen = chooseEditorFont(this, m_panelFont))
        setPanelFont(*chosen);
}

bool runOptionsDialog(QWidget* parent, EditorSettings& settings,
                      TSynCustomHighlighter& defaultHighlighter)
{
    // The form lives on the stack, so its values and colours have to be taken before this function
    // returns.
    TOptionsForm form(parent);
    form.loadFrom(settings, defaultHighlighter);
    // Closing the window or pressing Escape also counts as not accepted, and leaves before
    // anything has been written.
    if (form.exec() != QDialog::Accepted)
        return false;
    // This has to come before storeOptions, which writes what is in `settings` and not what is in
    // the form. The colours follow the same pattern: first copied into the caller's highlighter,
    // then stored from it.
    takeOverOptions(form.options(), settings);
    defaultHighlighter.copyColorsByName(form.sampleHighlighter());
    storeOptions(settings);
    storeColors(defaultHighlighter);
    return true;
}

} // namespace oskra::routineeditor
