// oskracc, the Control Center: creates the main window, connects it (a connection given
// on the command line, else the Select Connection dialog offered until a connection
// works, then the database and the login), builds its tree and runs it. Without a
// connection the program ends.
#include "controlcenter/MainForm.h"
#include "platform/MessageBox.h"
#include "platform/ProgramArguments.h"

#include <QApplication>

using namespace oskra::controlcenter;
using namespace oskra::platform;

int main(int argc, char* argv[])
{
    ProgramArguments arguments(argc, argv, controlCenterOptions());
    QApplication application(arguments.qtArgc(), arguments.qtArgv());
    QApplication::setApplicationName("Oskra Control Center");

    try {
        TMainForm form;
        if (!form.FormShow(ParseCCCommandLine(arguments.own())))
            return 0;
        return QApplication::exec();
    } catch (const std::exception& error) {
        showException(nullptr, error);
        return 1;
    }
}
