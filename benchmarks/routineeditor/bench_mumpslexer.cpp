// bench_mumpslexer: the cost of styling a whole routine through MumpsLexer in a real
// QsciScintilla (offscreen): a full styling of 60 000 lines, and the re-styling after a
// one-line edit in the middle when the editor asks, as on a repaint, for one screen of 60
// lines from the edit on; that should scan about one line.
#include "routineeditor/MumpsLexer.h"
#include "routineeditor/SynHighlighterMumpsMAC.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>

#include <benchmark/benchmark.h>

using namespace oskra::routineeditor;

namespace {

constexpr int kLines = 60000;

QByteArray routineText()
{
    QByteArray text;
    for (int i = 0; i < kLines; ++i) {
        switch (i % 5) {
        case 0:
            text += "L" + QByteArray::number(i) + "(A,B) ; entry\n";
            break;
        case 1:
            text += " N X,Y S X=$P(^G(A,B),\"^\",2),Y=$$F^ROU(X) Q:Y=\"\"\n";
            break;
        case 2:
            text += " F  S X=$O(^G(X)) Q:X=\"\"  D\n";
            break;
        case 3:
            text += " . W !,$J(X,10),\"a\"\"b\",1.5E3 ; col\n";
            break;
        default:
            text += " s x=$$$MAC(1)+##class(Y).Z()#2\n";
            break;
        }
    }
    return text;
}

struct Fixture
{
    TSynMumpsMAC highlighter;
    QsciScintilla editor;
    MumpsLexer lexer{&highlighter};
    QByteArray text = routineText();

    Fixture()
    {
        editor.setUtf8(false);
        editor.setLexer(&lexer);
        editor.SendScintilla(QsciScintillaBase::SCI_SETTEXT, text.constData());
    }
    void styleAll() { editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L); }
    // What a repaint asks for: from the editor's styled end to the end of the screen.
    void styleScreen(int firstLine)
    {
        const long end = editor.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE,
                                              static_cast<unsigned long>(firstLine + 60));
        const auto from =
            static_cast<unsigned long>(editor.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED));
        editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, from, end);
    }
};

void BM_StyleWholeRoutine(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state) {
        f.lexer.restyleAll();
        f.styleAll();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * f.text.size());
    state.counters["lines/s"] =
        benchmark::Counter(kLines, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RestyleAfterOneLineEdit(benchmark::State& state)
{
    Fixture f;
    f.styleAll();
    const long long before = f.lexer.scannedLineCount();
    int edits = 0;
    for (auto _ : state) {
        // Type one character into the middle line and take it back out again.
        const int pos = static_cast<int>(f.editor.positionFromLineIndex(kLines / 2, 1));
        f.editor.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(pos),
                               "X");
        f.styleScreen(kLines / 2);
        f.editor.SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(pos),
                               1L);
        f.styleScreen(kLines / 2);
        edits += 2;
    }
    state.counters["lines scanned/edit"] =
        static_cast<double>(f.lexer.scannedLineCount() - before) / edits;
}

// The same two edits without any styling: what the editor itself costs.
void BM_EditOnly(benchmark::State& state)
{
    Fixture f;
    f.styleAll();
    for (auto _ : state) {
        const int pos = static_cast<int>(f.editor.positionFromLineIndex(kLines / 2, 1));
        f.editor.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(pos),
                               "X");
        f.editor.SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(pos),
                               1L);
    }
}

BENCHMARK(BM_StyleWholeRoutine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestyleAfterOneLineEdit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditOnly)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
