// The save dialogs of the exports: file dialogs (Qt's own, not the platform's, so that a
// panel of options can sit under the standard controls) that publish what the panel says
// when they close.
//   TRouSaveDialog  routine files: Format "ANSI", "Cache", "MSM"; Header "Use header:" with
//                   its text, or "Make autoload header", which forces "ANSI".
//   TGlbSaveDialog  global files: the four layouts; the same Header choice, no coupling.
//   TBCSaveDialog   bytecode files: a header text, emptied each time the dialog is shown.
//   TCSVSaveDialog  CSV files: a delimiter (";" at first) or Tab, and With header; it does
//                   not ask before replacing a file.
// The routine and global dialogs ask before replacing a file, as TBCSaveDialog does.
#pragma once

#include "transfer/GlobalFile.h"
#include "transfer/RoutineFile.h"

#include <QFileDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace oskra::transfer {

// "Description (a;b)|a;b|All Files (*.*)|*.*" as Qt's name filters.
QStringList NameFilters(const QString& filter);

// A save-file dialog with a panel of options under its standard controls.
class TExtSaveDialog : public QFileDialog
{
    Q_OBJECT

public:
    TExtSaveDialog(QWidget* parent, const QString& filter);
    // The chosen file, trimmed; empty when none.
    QString FileName() const;

protected:
    QGridLayout* Panel;
};

// The "Format:" list and the "Header:" choice of the routine and global dialogs.
class TFormatSaveDialog : public TExtSaveDialog
{
    Q_OBJECT

public:
    TFormatSaveDialog(QWidget* parent, const QString& filter, const QStringList& formats,
                      const QString& preselected);

    QComboBox* cbFormat;
    QRadioButton* rbUseHeader;
    QRadioButton* rbAutoLoad;
    QLineEdit* edtHeader;

    // Published when the dialog closes.
    QString Format;
    QString Header;
    bool AutoLoad = false;

public slots:
    virtual void HeaderClick();

protected:
    void done(int result) override;
};

class TRouSaveDialog : public TFormatSaveDialog
{
    Q_OBJECT

public:
    explicit TRouSaveDialog(QWidget* parent = nullptr);
    RoutineFormat ChosenFormat() const;
    void HeaderClick() override;
};

class TGlbSaveDialog : public TFormatSaveDialog
{
    Q_OBJECT

public:
    explicit TGlbSaveDialog(QWidget* parent = nullptr);
    GlobalFormat ChosenFormat() const;
};

class TBCSaveDialog : public TExtSaveDialog
{
    Q_OBJECT

public:
    explicit TBCSaveDialog(QWidget* parent = nullptr);

    QLineEdit* edtEdit;
    QString Header;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
};

class TCSVSaveDialog : public TExtSaveDialog
{
    Q_OBJECT

public:
    explicit TCSVSaveDialog(QWidget* parent = nullptr);

    QLineEdit* edtDelimiter;
    QCheckBox* cbTab;
    QCheckBox* cbHeader;

    bool TabSeparator = false;
    char Separator = ';';
    bool Header = false;

public slots:
    void cbTabClick();

protected:
    void done(int result) override;
};

} // namespace oskra::transfer
