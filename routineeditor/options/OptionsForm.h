// TOptionsForm: the Routine Editor's "Options" dialog. The "Colors" page edits the colours
// and text attributes of every highlighter attribute on a sample highlighter of its own,
// shown live in a read-only sample editor; the "Code Editor" page edits the editor font and
// options. Nothing outside the dialog changes until runOptionsDialog takes the values over
// after OK. The values and their crossing to the stored settings are plain code
// (OptionsValues.h, AttributeColors.h); this file only shows them.
#pragma once

#include "routineeditor/EditorSettings.h"
#include "routineeditor/SynHighlighterMumpsMAC.h"
#include "routineeditor/options/OptionsValues.h"

#include <QDialog>
#include <QFont>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QsciScintilla;

namespace oskra::platform {
class ColorComboBox;
}

namespace oskra::routineeditor {

class MumpsLexer;

// Runs the Options dialog; on OK stores every value and the colours (storeColors), updates
// `settings` and `defaultHighlighter`, and returns true; Cancel changes nothing and returns
// false. The caller suspends its timers around it and applies the new settings to its
// editor windows and output lists.
bool runOptionsDialog(QWidget* parent, EditorSettings& settings,
                      TSynCustomHighlighter& defaultHighlighter);

class TOptionsForm : public QDialog
{
    Q_OBJECT

public:
    explicit TOptionsForm(QWidget* parent = nullptr);
    ~TOptionsForm() override;

    // Fills the dialog: the editor options and font from `settings`, the colours copied by
    // attribute name from `highlighter`.
    void loadFrom(const EditorSettings& settings, const TSynCustomHighlighter& highlighter);
    // The dialog's values and colours, for the caller to take over after OK.
    EditorOptionsValues options() const;
    const TSynMumpsMAC& sampleHighlighter() const { return *m_sampleHighlighter; }
    QFont panelFont() const { return m_panelFont; }
    // Gives the font panel and the sample editor a font, as the font dialog's OK does.
    void setPanelFont(const QFont& font);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createColorsPage(QWidget* page);
    void createCodeEditorPage(QWidget* page);
    HighlighterAttribute* selectedAttribute() const;
    void showSelectedAttribute();
    void sampleChanged();

    void cbxAttrSelectChange();
    void cbxAttrForegroundChange(const QColor& color);
    void cbxAttrBackgroundChange(const QColor& color);
    void cbForegroundDefaultClick(bool checked);
    void cbBackgroundDefaultClick(bool checked);
    void cbStyleClick(int bit, bool checked);
    void btnChangeFontClick();

    std::unique_ptr<TSynMumpsMAC> m_sampleHighlighter; // SynMumpsMAC1
    MumpsLexer* m_sampleLexer = nullptr;
    QFont m_panelFont;
    int m_fontCharSet = 1;
    bool m_showing = false; // widgets are being filled: their change events edit nothing

    QTabWidget* m_pages = nullptr;
    QComboBox* cbxAttrSelect = nullptr;
    platform::ColorComboBox* cbxAttrForeground = nullptr;
    platform::ColorComboBox* cbxAttrBackground = nullptr;
    QCheckBox* cbForegroundDefault = nullptr;
    QCheckBox* cbBackgroundDefault = nullptr;
    QCheckBox* cbBold = nullptr;
    QCheckBox* cbItalic = nullptr;
    QCheckBox* cbUnderline = nullptr;
    QsciScintilla* SynEdit = nullptr;

    QLabel* FontPanel = nullptr;
    QPushButton* btnChangeFont = nullptr;
    QCheckBox* cbAutoIndent = nullptr;
    QCheckBox* cbSmartTab = nullptr;
    QCheckBox* cbReplaceTabs = nullptr;
    QSpinBox* edTabSize = nullptr;
    QCheckBox* cbGutterVisible = nullptr;
    QSpinBox* edGutterWidth = nullptr;
    QCheckBox* cbLineNumbers = nullptr;
    QCheckBox* cbCompileOnSave = nullptr;
    QCheckBox* cbShowDateTime = nullptr;
    QCheckBox* cbShowWelcome = nullptr;
};

} // namespace oskra::routineeditor
