// highlighter_demo: a QsciScintilla coloured by TSynMumpsMAC through MumpsLexer, showing the
// eight sample lines of the Options dialog (or a routine file given with --file) in the
// editor's default colours. With --screenshot FILE it saves a PNG of the window and exits, so
// it can run under xvfb-run; without it the window stays open. A demo, not a test.
#include "routineeditor/MumpsLexer.h"
#include "routineeditor/SynHighlighterMumpsMAC.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>

using namespace oskra::routineeditor;

namespace {

const char* const kSampleLines = "#define AA 789\n"
                                 " write $$$AA\n"
                                 " s $ZT=\"ProcErr\" ; some example\n"
                                 "Label(params)\n"
                                 " i $LL(parList)<2  d\n"
                                 " . s Number=1.5\n"
                                 " e  s str=\"CallProc^\"_$$userfunc()\n"
                                 " q";

// The colours an editor starts with before any stored setting is read.
void applyDefaultColors(TSynMumpsMAC& h)
{
    constexpr std::uint32_t gray = 0x808080, black = 0x000000, blue = 0x0000FF, purple = 0x800080,
                            green = 0x008000;
    const int bold = HighlighterAttribute::fsBold;
    struct Setting
    {
        HighlighterAttribute& attribute;
        std::uint32_t foreground;
        int style;
    };
    const Setting settings[] = {{h.CommentAttri(), gray, 0},      {h.FunctionAttri(), black, bold},
                                {h.IdentifierAttri(), black, 0},  {h.KeyAttri(), black, bold},
                                {h.NumberAttri(), blue, 0},       {h.StringAttri(), blue, 0},
                                {h.SymbolAttri(), black, 0},      {h.IndirectAttri(), black, 0},
                                {h.LabelAttri(), purple, 0},      {h.UserFunctionAttri(), black, 0},
                                {h.PreprocesorAttri(), green, 0}, {h.MacroAttri(), green, 0}};
    for (const Setting& s : settings) {
        s.attribute.foreground = s.foreground;
        s.attribute.style = s.style;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QString screenshot;
    QByteArray text = kSampleLines;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--screenshot" && i + 1 < args.size()) {
            screenshot = args[++i];
        } else if (args[i] == "--file" && i + 1 < args.size()) {
            QFile file(args[++i]);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "highlighter_demo: cannot read %s\n",
                             qPrintable(file.fileName()));
                return 1;
            }
            text = file.readAll();
        } else {
            std::fprintf(stderr, "usage: highlighter_demo [--file ROUTINE] [--screenshot PNG]\n");
            return 2;
        }
    }

    TSynMumpsMAC highlighter;
    applyDefaultColors(highlighter);
    QsciScintilla editor;
    editor.setUtf8(false);
    MumpsLexer lexer(&highlighter);
    QFont font("Courier New");
    font.setPixelSize(13);
    lexer.setBaseFont(font);
    editor.setLexer(&lexer);
    editor.setMarginWidth(0, 20); // the sample's gutter: 20 pixels, no line numbers
    editor.setMarginLineNumbers(0, false);
    editor.setMarginWidth(1, 0);
    editor.setText(QString::fromLatin1(text));
    editor.setReadOnly(true);
    editor.setWindowTitle("Options sample");
    editor.resize(440, 190);
    editor.show();

    if (!screenshot.isEmpty()) {
        QTimer::singleShot(500, &app, [&] {
            const bool saved = editor.grab().save(screenshot, "PNG");
            std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "saved" : "could not save",
                         qPrintable(screenshot));
            app.exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}
