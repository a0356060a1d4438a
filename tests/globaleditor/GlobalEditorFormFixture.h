// The fixture of the main window's end-to-end tests: a TForm1 started from the command
// line against the test program's oskrad, shown, with its start timers run; typing into
// the reference box; the stored value of a node; an isolated settings store.
#pragma once

#include "tests/globaleditor/GlobalEditorTestSupport.h"
#include "tests/harness/IsolatedSettings.h"
#include "tests/harness/ModalScript.h"

#include "globaleditor/DropDownComboBox.h"
#include "globaleditor/GlobalEditorForm.h"
#include "globaleditor/GlobalEditorStartup.h"
#include "savedconnections/ConnectForm.h"
#include "savedconnections/ConnectionStore.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <memory>

class GlobalEditorFormTest : public ServerTest
{
protected:
    // A window started from the command line, shown, with its start timers run.
    std::unique_ptr<TForm1> startForm(const QString& name = QString())
    {
        clearQuitRequest();
        auto form = std::make_unique<TForm1>();
        QStringList arguments{"-host",     "127.0.0.1",
                              "-port",     QString::number(sharedServer().port()),
                              "-database", "SAMPLES"};
        if (!name.isEmpty())
            arguments << "-name" << name;
        EXPECT_TRUE(StartGlobalEditor(*form, arguments));
        form->show();
        // The start timers run once, soon after the window is shown.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !form->StartTimer->isActive() && !form->SettingsTimer->isActive(); },
            10000));
        return form;
    }

    // A window that ended the program called QApplication::exit outside any event loop,
    // which leaves a quit request that ends every later dialog's exec at once. Running
    // the application's loop once, ended from inside, clears it.
    static void clearQuitRequest()
    {
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }

    // Saves a connection, chooses Reconnect and confirms the Select Connection dialog on
    // it; false when the dialog never came up.
    static bool reconnectTo(TForm1& form, const oskra::savedconnections::TConnection& record)
    {
        oskra::savedconnections::saveConnection(record);
        ModalScript dialogs;
        dialogs.expect("ConnectForm", [](QDialog* dialog) {
            static_cast<oskra::savedconnections::TConnectForm*>(dialog)->btnOK->click();
        });
        form.Reconnect1->trigger();
        return dialogs.pending() == 0;
    }

    // Types a reference into the box and presses Enter there.
    static void enter(TForm1& form, const QString& reference)
    {
        form.cbGlobals->setEditText(reference);
        QTest::keyClick(form.cbGlobals->lineEdit(), Qt::Key_Return);
    }

    // The raw value of a node, read through the test's own connection.
    std::string value(const std::string& reference) { return connect.Read(reference); }

    IsolatedSettings settings;
};
