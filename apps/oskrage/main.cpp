// oskrage, the Global Editor: creates the main window, connects it (command line or
// the Select Connection dialog, then the database and the login) and runs it. Without a
// connection the program ends without showing the window.
#include "globaleditor/GlobalEditorForm.h"
#include "globaleditor/GlobalEditorStartup.h"

#include <QApplication>

using namespace oskra::globaleditor;

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();

    TForm1 form;
    if (!StartGlobalEditor(form, arguments))
        return 0;
    form.show();
    return QApplication::exec();
}
