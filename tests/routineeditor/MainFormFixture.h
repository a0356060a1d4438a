// The fixture of the main window's end-to-end tests: a TMainForm started from the command
// line against the test program's oskrad in SAMPLES, shown, its connection check run, the
// change check stopped (tests run it by hand), every routine request recorded; an isolated
// settings store; helpers to drive the routine dialogs.
#pragma once

#include "tests/harness/IsolatedSettings.h"
#include "tests/harness/MessageBoxScript.h"
#include "tests/harness/ModalScript.h"
#include "tests/routineeditor/RoutineServerTest.h"

#include "routineeditor/ChildForm.h"
#include "routineeditor/MainForm.h"
#include "routineeditor/RoutineEditorStartup.h"
#include "routineeditor/RoutineQueries.h"
#include "routineeditor/RoutinesForm.h"
#include "savedconnections/ConnectForm.h"
#include "savedconnections/ConnectionStore.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

using namespace oskra::routineeditor;

class MainFormTest : public RoutineServerTest
{
protected:
    void SetUp() override
    {
        RoutineServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        form = startForm();
    }

    void TearDown() override
    {
        if (form) {
            // Nothing is left to ask about: the window goes without questions.
            for (TChildForm* window : form->ChildForms())
                window->SetModified(false);
            form->close();
            form->SetAccess(nullptr);
            form.reset();
        }
    }

    std::unique_ptr<TMainForm> startForm(const QStringList& extra = {})
    {
        auto created = std::make_unique<TMainForm>();
        QStringList arguments{"-host",     "127.0.0.1",
                              "-port",     QString::number(sharedServer().port()),
                              "-database", "SAMPLES"};
        arguments << extra;
        EXPECT_TRUE(StartRoutineEditor(*created, arguments));
        created->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !created->ConnectTimer->isActive(); }, 10000));
        created->CheckUpdate->stop();
        // The window's own session, every request recorded.
        formAccess = std::make_unique<OskConnectRoutineAccess>(created->Connection());
        formRecorder = std::make_unique<RecordingRoutineAccess>(*formAccess);
        created->SetAccess(formRecorder.get());
        return created;
    }

    // Chooses a name and type in the routine dialog and presses OK.
    static ModalScript::Action chooseRoutine(const QString& name, const QString& type)
    {
        return [name, type](QDialog* dialog) {
            auto* form = static_cast<TRoutinesForm*>(dialog);
            // The list is filled (and a preset name written) by the dialog's own timer.
            EXPECT_TRUE(QTest::qWaitFor([form] { return !form->Timer1->isActive(); }, 5000));
            form->SelectType(type);
            form->cbName->setEditText(name);
            form->btnOK->click();
        };
    }

    // Runs the event loop the way the program does, so the idle handler runs when it
    // waits (QTest::qWait only polls and never waits).
    static void runEventLoop(int milliseconds)
    {
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        loop.exec();
    }

    static void cancelDialog(QDialog* dialog)
    {
        static_cast<TRoutinesForm*>(dialog)->btnCancel->click();
    }

    // Puts a routine on the server through the test's own connection.
    void putRoutine(const std::string& name, const std::string& type,
                    const std::vector<std::string>& lines)
    {
        RoutineQueries(access).store("SAMPLES", name, type, lines);
    }

    TChildForm* openRoutine(const std::string& name, const std::string& type)
    {
        return form->OpenRoutine(name, type, "");
    }

    // Reconnect, choosing in the connect dialog a saved connection to server's SAMPLES.
    static void reconnect(TMainForm& window, const OskradServer& server)
    {
        oskra::savedconnections::saveConnection(
            {"LOCALTEST", "127.0.0.1", "", QString::number(server.port()), "SAMPLES"});
        ModalScript dialogs;
        dialogs.expect("ConnectForm", [](QDialog* dialog) {
            auto* connect = static_cast<oskra::savedconnections::TConnectForm*>(dialog);
            connect->lwConnections->setCurrentItem(connect->lwConnections->topLevelItem(0));
            connect->btnOK->click();
        });
        window.miReconnect->trigger();
        EXPECT_EQ(dialogs.pending(), 0);
    }

    // Reconnect, cancelling the connect dialog.
    static void cancelReconnect(TMainForm& window)
    {
        ModalScript dialogs;
        dialogs.expect("ConnectForm", [](QDialog* dialog) { dialog->reject(); });
        window.miReconnect->trigger();
        EXPECT_EQ(dialogs.pending(), 0);
    }

    IsolatedSettings settings;
    std::unique_ptr<OskConnectRoutineAccess> formAccess;
    std::unique_ptr<RecordingRoutineAccess> formRecorder;
    std::unique_ptr<TMainForm> form;
};
