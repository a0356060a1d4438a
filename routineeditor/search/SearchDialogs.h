// The dialogs of Search, Replace and Search in Files, and the confirmation asked for each
// match of a prompted replace. They show the options and histories they are given and hand
// back what the user chose; the main window reads and stores them (MainFormSearch.cpp).
// Histories are texts of entries separated by CR LF, at most ten of them.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace oskra::routineeditor {

// Moves text to the top of the list, removing an equal entry further down.
void MoveToTop(QStringList& items, const QString& text);
// The first ten entries joined by CR LF, and back.
QString HistoryText(const QStringList& items);
QStringList HistoryItems(const QString& text);

class TTextSearchDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TTextSearchDialog(QWidget* parent = nullptr);

    QString SearchText() const;
    void SetSearchText(const QString& text);
    QString SearchTextHistory() const;
    void SetSearchTextHistory(const QString& history);
    bool SearchBackwards() const;
    void SetSearchBackwards(bool on);
    bool SearchCaseSensitive() const;
    void SetSearchCaseSensitive(bool on);
    bool SearchWholeWords() const;
    void SetSearchWholeWords(bool on);
    bool SearchFromCursor() const;
    void SetSearchFromCursor(bool on);
    bool SearchInSelection() const;
    void SetSearchInSelection(bool on);
    bool SearchRegularExpression() const;
    void SetSearchRegularExpression(bool on);

    QLabel* lblSearchText;
    QComboBox* cbSearchText;
    QGroupBox* gbSearchOptions;
    QCheckBox* cbSearchCaseSensitive;
    QCheckBox* cbSearchWholeWords;
    QCheckBox* cbSearchFromCursor;
    QCheckBox* cbSearchSelectedOnly;
    QCheckBox* cbRegularExpression;
    QGroupBox* rgSearchDirection;
    QRadioButton* rbForward;
    QRadioButton* rbBackward;
    QPushButton* btnOK;
    QPushButton* btnCancel;

public slots:
    void accept() override;

protected:
    // The rows a derived dialog adds go into this grid, below the search text.
    QGridLayout* m_fields;
};

class TTextReplaceDialog : public TTextSearchDialog
{
    Q_OBJECT

public:
    explicit TTextReplaceDialog(QWidget* parent = nullptr);

    QString ReplaceText() const;
    void SetReplaceText(const QString& text);
    QString ReplaceTextHistory() const;
    void SetReplaceTextHistory(const QString& history);

    QLabel* lblReplaceText;
    QComboBox* cbReplaceText;

public slots:
    void accept() override;
};

class TRoutineSearchDialog : public TTextSearchDialog
{
    Q_OBJECT

public:
    explicit TRoutineSearchDialog(QWidget* parent = nullptr);

    QString SearchName() const;
    QString NameHistory() const;
    void SetNameHistory(const QString& history);
    // Selects the entry with this text; none when it is not one of the five.
    void SetTypeText(const QString& text);
    QString TypeText() const;
    int TypeIndex() const;

    QLabel* lblName;
    QComboBox* cbName;
    QLabel* lblType;
    QComboBox* cbType;

public slots:
    void accept() override;
};

class TConfirmReplaceDialog : public QDialog
{
    Q_OBJECT

public:
    // The result of each button ("&No" is Rejected's sibling: not Cancel).
    enum Answer
    {
        Cancelled = QDialog::Rejected,
        Yes = 10,
        No,
        YesToAll,
    };

    explicit TConfirmReplaceDialog(QWidget* parent = nullptr);
    ~TConfirmReplaceDialog() override;

    // Sets the question and places the dialog in area (screen coordinates) beside the match
    // so that it does not cover it: x of the match, the y below its line and of its line.
    void PrepareShow(const QRect& area, int x, int yBelowLine, int yLine, const QString& search);

    // The question for a search text.
    static QString ConfirmationText(const QString& search);

    QLabel* Image;
    QLabel* lblConfirmation;
    QPushButton* btnReplace;
    QPushButton* btnSkip;
    QPushButton* btnCancel;
    QPushButton* btnReplaceAll;
};

// The application's one confirmation dialog while a search command runs: created on first
// use, freed after each command (which clears this reference).
extern TConfirmReplaceDialog* ConfirmReplaceDialog;

} // namespace oskra::routineeditor
