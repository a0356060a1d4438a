// oskrage, the Global Editor: creates the main window, connects it (command line or
// the Select Connection dialog, then the database and the login) and runs it. Without a
// connection the program ends without showing the window.
#include "globaleditor/GlobalEditorForm.h"
#include "globaleditor/GlobalEditorStartup.h"
#include "platform/ProgramArguments.h"
#include "platform/ThemedIcon.h"
#include "version/ProgramVersion.h"

#include <QApplication>

using namespace oskra::globaleditor;
using namespace oskra::platform;

int main(int argc, char* argv[])
{
    if (oskra::version::printVersionIfAsked(argc, argv, "oskrage"))
        return 0;
    // The program's options are read before Qt can take any of them as its own.
    ProgramArguments arguments(argc, argv, globalEditorOptions());
    QApplication application(arguments.qtArgc(), arguments.qtArgv());
    applyProgramIcon("org.oskra.oskrage", 0xffe07a10, QStringLiteral("G"));

    TForm1 form;
    if (!StartGlobalEditor(form, arguments.own()))
        return 0;
    form.show();
    return QApplication::exec();
}
