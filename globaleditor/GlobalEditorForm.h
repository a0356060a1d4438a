// TForm1, the Global Editor's main window: the reference box with the list of globals,
// the database selector, the tree of the browsing unit, and the selected node's value
// as an M expression on two pages ("As String", "As List"), with Write and Kill. The
// window owns the program's connection and the tree's model (GlobalTreeModel.h), which
// TreeView shows. It holds widgets and forwards to the browsing unit (GlobalBrowse.h);
// start-up and reconnect are in GlobalEditorStartup.h.
#pragma once

#include "connection/Oskconnect.h"
#include "globaleditor/GlobalAccess.h"
#include "mvalue/ValueDisplay.h"

#include <QMainWindow>

#include <memory>
#include <string>

class QAction;
class QLabel;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolButton;
class QModelIndex;
class QTreeView;

namespace oskra::qtbinding {
class OskConnectBinding;
}
namespace oskra::platform {
class DropDownComboBox;
}

namespace oskra::globaleditor {

using mvalue::ValueDisplayOptions;

using connection::TOskConnect;

using qtbinding::OskConnectBinding;

using platform::DropDownComboBox;
class GlobalTreeModel;

class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    TOskConnect& Connection() { return *m_connect; }
    // The browser's access to the connection; tests may route it through a recorder.
    GlobalAccess& Access() { return *m_access; }
    void SetAccess(GlobalAccess* access);

    // The global reference shown when the window opens ("-name").
    std::string InitialGlobal;
    // Page size and caption length of the tree, stored with the window's settings.
    ValueDisplayOptions DisplayOptions;

    // ---- widgets (names as the window's designer gave them) ----------------------
    QLabel* lblGlobalName;
    DropDownComboBox* cbGlobals;
    QToolButton* sbReload;
    QToolButton* sbNext;
    QLabel* lblDatabase;
    DropDownComboBox* cbDatabases;
    QTreeView* TreeView;
    // What TreeView shows: the global tree.
    GlobalTreeModel* TreeModel;
    QSplitter* TreeValueSplitter;
    QTabWidget* ValuePages;
    QPlainTextEdit* memoString;
    QPlainTextEdit* memoList;
    QToolButton* sbWrite;
    QToolButton* sbKill;
    // One-shot timers started when the window is shown: StartTimer fills the database
    // list and opens the global of the command line; SettingsTimer restores the stored
    // page size, caption length and window placement.
    QTimer* StartTimer;
    QTimer* SettingsTimer;

    // ---- actions ----------------------------------------------------------------
    QAction* Reconnect1;
    QAction* Options1;
    QAction* Font1;
    QAction* Exit1;
    QAction* Reload1;
    QAction* FetchNext1;
    QAction* WriteData1;
    QAction* KillData1;
    QAction* About1;

public slots:
    void FormCreate();
    void FormShow();
    void StartTimerTimer();
    void SettingsTimerTimer();
    void cbDatabasesDropDown();
    void cbDatabasesChange();
    void cbGlobalsDropDown();
    void cbGlobalsKeyDown(int& Key, Qt::KeyboardModifiers Shift);
    void cbGlobalsClick();
    void sbReloadClick();
    void sbNextClick();
    void TreeViewExpanding(const QModelIndex& Node);
    void TreeViewDblClick(const QModelIndex& Node);
    void TreeViewChange();
    void TreeViewClick();
    void sbWriteClick();
    void sbKillClick();
    void Options1Click();
    void Font1Click();
    void Reconnect1Click();
    void About1Click();

    // Gives the font to both memos and the tree.
    void applyFont(const QFont& font);
    // The memo of the visible page.
    QPlainTextEdit* visibleMemo() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createWidgets();
    void connectSignals();
    // The reference check of Write and Kill: false (with the message for a non-empty
    // text) when the box's reference is refused.
    bool checkBoxReference(std::string& reference);
    // Shows why text cannot be sent (a character without a byte); true when refused.
    bool refuseUnsendable(const QString& text);
    // Asks before a Kill, naming the node and whether it has nodes below; true for Yes.
    bool confirmKill(const std::string& reference);
    // Ends the program without saving the settings (a failed Reconnect or login).
    void endAtOnce();
    void emptyMemos();
    // True while a memo holds an edit not yet written.
    bool editedValuePending() const;

    std::unique_ptr<TOskConnect> m_connect;
    std::unique_ptr<OskConnectAccess> m_ownAccess;
    GlobalAccess* m_access = nullptr;
    std::unique_ptr<OskConnectBinding> m_binding;
    bool m_shownOnce = false;
    bool m_fillingDatabases = false;
    bool m_endWithoutSaving = false;
};

} // namespace oskra::globaleditor
