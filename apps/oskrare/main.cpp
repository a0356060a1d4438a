// oskrare, the Routine Editor: creates the main window, connects it (command line, or the
// Select Connection dialog offered until a connection works, then the database and the
// login) and runs it. Without a connection the program ends without showing the window.
#include "platform/ProgramArguments.h"
#include "platform/ThemedIcon.h"
#include "routineeditor/MainForm.h"
#include "routineeditor/RoutineEditorStartup.h"
#include "version/ProgramVersion.h"

#include <QApplication>

using namespace oskra::routineeditor;
using namespace oskra::platform;

int main(int argc, char* argv[])
{
    if (oskra::version::printVersionIfAsked(argc, argv, "oskrare"))
        return 0;
    // The program's options are read before Qt can take any of them ("-name") as its own.
    ProgramArguments arguments(argc, argv, routineEditorOptions());
    QApplication application(arguments.qtArgc(), arguments.qtArgv());
    applyProgramIcon("org.oskra.oskrare", 0xff2e6db4, QStringLiteral("R"));
    QApplication::setApplicationName("Oskra Routine Editor");

    TMainForm form;
    // Arguments left for Qt (all but the program name) still count as arguments.
    QStringList own = arguments.own();
    for (int i = 1; i < arguments.qtArgc(); ++i)
        own << QString::fromLocal8Bit(arguments.qtArgv()[i]);
    if (!StartRoutineEditor(form, own))
        return 0;
    form.show();
    return QApplication::exec();
}
