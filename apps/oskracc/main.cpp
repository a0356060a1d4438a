// oskracc, the Control Center: creates the main window, connects it (a connection given
// on the command line, else the Select Connection dialog offered until a connection
// works, then the database and the login), builds its tree and runs it. Without a
// connection the program ends.
#include "controlcenter/MainForm.h"
#include "platform/MessageBox.h"
#include "platform/ProgramArguments.h"
#include "platform/ThemedIcon.h"
#include "version/ProgramVersion.h"

#include <QApplication>

using namespace oskra::controlcenter;
using namespace oskra::platform;

int main(int argc, char* argv[])
{
    if (oskra::version::printVersionIfAsked(argc, argv, "oskracc"))
        return 0;
    ProgramArguments arguments(argc, argv, controlCenterOptions());
    QApplication application(arguments.qtArgc(), arguments.qtArgv());
    applyProgramIcon("org.oskra.oskracc", 0xff2e7d32, QStringLiteral("C"));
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
