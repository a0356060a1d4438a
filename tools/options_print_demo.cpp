// options_print_demo: the Routine Editor's Options dialog, or the print preview of a routine,
// shown on its own so a person can look at it (under xvfb-run, then a screenshot of the
// screen). `options_print_demo options` shows the dialog with the stored settings
// (`codeeditor`: on its second page);
// `options_print_demo preview [--file ROUTINE]` previews a routine (by default a built-in
// one of a few pages); `options_print_demo font` shows the editor font dialog. --seconds N
// closes the window after N seconds. A demo, not a test.
#include "routineeditor/EditorSettings.h"
#include "routineeditor/MumpsLexer.h"
#include "routineeditor/SynHighlighterMumpsMAC.h"
#include "routineeditor/options/FontChoice.h"
#include "routineeditor/options/OptionsForm.h"
#include "routineeditor/print/PrintPreviewDlg.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QFile>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

using namespace oskra::routineeditor;

namespace {

QString builtInRoutine()
{
    QStringList lines{"#include SHAPESINC", "SHAPES ; areas of simple shapes", " q"};
    for (int i = 1; i <= 40; ++i) {
        const QString n = QString::number(i);
        lines << "AREA" + n + "(side) ; the area of shape " + n << " n r s r=$$$SQUARE(side)*" + n
              << " i r>100 w \"large: \",r,!"
              << " q r";
    }
    return lines.join('\n');
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 ||
        !QStringList({"options", "codeeditor", "preview", "font"}).contains(args[1])) {
        std::fprintf(stderr,
                     "usage: options_print_demo options|codeeditor|preview|font [--file ROUTINE] "
                     "[--seconds N]\n");
        return 2;
    }
    QString text = builtInRoutine();
    int seconds = 0;
    for (int i = 2; i + 1 < args.size(); i += 2) {
        if (args[i] == "--seconds") {
            seconds = args[i + 1].toInt();
        } else if (args[i] == "--file") {
            QFile file(args[i + 1]);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "options_print_demo: cannot read %s\n",
                             qPrintable(file.fileName()));
                return 1;
            }
            text = QString::fromLatin1(file.readAll());
        }
    }
    if (seconds > 0)
        QTimer::singleShot(seconds * 1000, &app, [] { QApplication::closeAllWindows(); });

    TSynMumpsMAC highlighter;
    applyDefaultColors(highlighter);
    loadColors(highlighter);
    EditorSettings settings = EditorSettings::read();
    if (args[1] == "font")
        return chooseEditorFont(nullptr, QFont(settings.FontName, settings.FontSize)) ? 0 : 1;
    if (args[1] == "options" || args[1] == "codeeditor") {
        TOptionsForm form;
        form.loadFrom(settings, highlighter);
        if (args[1] == "codeeditor") {
            QTimer::singleShot(500, &form, [&form] {
                form.findChild<QTabWidget*>(QStringLiteral("PageControl"))->setCurrentIndex(1);
            });
        }
        return form.exec() == QDialog::Accepted ? 0 : 1;
    }

    MumpsLexer lexer(&highlighter);
    QsciScintilla editor;
    editor.setUtf8(false);
    editor.setLexer(&lexer);
    lexer.setBaseFont(QFont(settings.FontName, settings.FontSize));
    editor.setText(text);
    TTestPrintPreviewDlg dialog(editor, "SHAPES");
    dialog.exec();
    editor.setLexer(nullptr);
    return 0;
}
