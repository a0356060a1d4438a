// bench_highlighter: lines and bytes per second of TSynMumps and TSynMumpsMAC scanning every
// token of a large M text, beside a plain pass that only reads each byte of the same lines
// (the upper limit of any scanner). The text is 60 000 generated lines of varied M; the
// "gtm" set is the M sources that the fis-gtm package installs, when they are there.
#include "routineeditor/SynHighlighterMumpsMAC.h"

#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace oskra::routineeditor;

namespace {

using Lines = std::vector<std::string>;

// Templates of typical routine lines; "@N" is a name, "@D" a number, "@S" a string literal.
const std::array<const char*, 20> kTemplates = {
    "@N(@N,@N) ; entry point with a formal list",
    " N @N,@N,@N S @N=$G(^@N(@N,@D)),@N=\"\" I @N=\"\" Q",
    " F  S @N=$O(^@N(@N,@N)) Q:@N=\"\"  D",
    " . S @N=$P(^@N(@N,@N),\"^\",@D),@N=@N+@D*@D.5E2",
    " . I $D(^@N(@N,@N))#10 S @N=@N_$C(@D)_@S",
    " . . W !,$J(@N,@D),?@D,$E(@N,1,@D) ; column output",
    "@D ; numeric label",
    " Q:'$D(@N) $$@N^@N(@N,.@N)",
    " S @N=$$@N(@N) D @N^@N(@N,@S) G @N:@N>@D",
    " S X=@S_@S_\"\"\"\"_$TR(@N,\"abc\",\"ABC\")",
    " K ^$JOB(@N) L +^@N(@N):@D E  W \"locked\"",
    " X @N S @N=@@N,@N=$SELECT(@N:@D,1:@D)",
    " S $ZT=\"ERR^\"_$T(+0) H @D",
    " ;; documentation line with \"quotes\" and ; semicolons",
    " TS  S ^@N(@N)=$LB(@N,@D,@S) TC",
    " S @N=$ZDATE($H,@D)_\" \"_$ZTIME($P($H,\",\",2))",
    "#define @N @D",
    " s @N=$$$@N(@N)+##class(@N).@N(@N)#@D",
    " Do ##super(@N) Quit:$$$ISERR(@N) @N",
    " I @N'[@S,@N]]@N,@N?1.N S @N=@N\\@D#@D",
};

// Each call takes exactly one number from rng, so adding a call or a draw changes all the text
// generated after it.
std::string generatedName(std::mt19937& rng)
{
    static const char* const names[] = {"X", "Y", "ID", "NODE", "%ZIS", "tmp", "Result", "SUB",
                                        "I", "J", "K",  "ROU",  "GLO",  "ptr", "VAL"};
    return names[rng() % (sizeof(names) / sizeof(names[0]))];
}

// Builds each line from a randomly chosen template and fills in its placeholders. The seed is
// fixed, and the standard defines the output of mt19937 exactly; with plain modulo in place of a
// library distribution, each run scans the same text and timings can be compared.
Lines generateLines(int count)
{
    std::mt19937 rng(20261215);
    Lines lines;
    lines.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string tpl = kTemplates[rng() % kTemplates.size()];
        std::string line;
        for (std::size_t p = 0; p < tpl.size(); ++p) {
            // Only an "@" followed by N, D or S is a placeholder; any other "@" is copied. In
            // "@@N" the first "@" is followed by another "@" and stays, then "@N" is replaced,
            // which gives an indirection such as "@ID".
            if (tpl[p] == '@' && p + 1 < tpl.size() &&
                (tpl[p + 1] == 'N' || tpl[p + 1] == 'D' || tpl[p + 1] == 'S')) {
                // Steps onto the letter; the loop's own increment then moves past it.
                const char what = tpl[++p];
                if (what == 'N')
                    line += generatedName(rng);
                else if (what == 'D')
                    line += std::to_string(rng() % 1000);
                else
                    line += "\"text " + std::to_string(rng() % 100) + "\"";
            } else {
                line += tpl[p];
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// Returns an empty set when the directory does not exist, which the benchmarks turn into a skip
// with an error message. The error_code argument keeps a failed existence check from throwing.
Lines loadGtmSources()
{
    Lines lines;
    const std::filesystem::path root = "/usr/lib/x86_64-linux-gnu/fis-gtm";
    std::error_code ec;
    if (!std::filesystem::exists(root, ec))
        return lines;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root, ec)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".m")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    return lines;
}

// Both sets are built on the first call, whichever one is asked for. Callers fetch their set
// before the timed loop, so that cost stays out of the results. The references stay valid until
// the program ends.
const Lines& textSet(int which)
{
    static const Lines generated = generateLines(60000);
    static const Lines gtm = loadGtmSources();
    return which == 0 ? generated : gtm;
}

// Two lines "ab" and "" count as 3 + 1 = 4 bytes.
std::int64_t byteCount(const Lines& lines)
{
    std::int64_t bytes = 0;
    for (const std::string& line : lines)
        bytes += static_cast<std::int64_t>(line.size()) + 1; // with its line end
    return bytes;
}

// Reads range(0) for the label, so a benchmark that calls this must be registered with an Arg. The
// lines/s counter is given the lines of one pass; the library multiplies it by the iterations and
// divides by the time, while the byte total is multiplied here.
void report(benchmark::State& state, const Lines& lines)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * byteCount(lines));
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate);
    state.counters["lines"] = static_cast<double>(lines.size());
    state.SetLabel(state.range(0) == 0 ? "generated" : "gtm");
}

// Reads every byte of every line once: what any scanner must at least do.
void BM_PlainPass(benchmark::State& state)
{
    const Lines& lines = textSet(static_cast<int>(state.range(0)));
    if (lines.empty()) {
        state.SkipWithError("no M sources found");
        return;
    }
    for (auto _ : state) {
        unsigned sum = 0;
        for (const std::string& line : lines) {
            for (const char* p = line.c_str(); *p != 0; ++p)
                sum += static_cast<unsigned char>(*p);
        }
        // Without this the sum would be unused and the compiler could drop the whole loop.
        benchmark::DoNotOptimize(sum);
    }
    report(state, lines);
}

// Works for any scanner with SetLine, GetEol, GetTokenKind and Next. The order matters: SetLine
// loads a line, then the kind is read before Next moves on, until GetEol is true. An empty set is
// refused first, as the division by the line count below needs at least one line.
template <class Scanner> void BM_Scan(benchmark::State& state)
{
    const Lines& lines = textSet(static_cast<int>(state.range(0)));
    if (lines.empty()) {
        state.SkipWithError("no M sources found");
        return;
    }
    Scanner scanner;
    std::int64_t tokens = 0;
    for (auto _ : state) {
        int kinds = 0;
        int lineNumber = 0;
        for (const std::string& line : lines) {
            // Line numbers start at 1 and start over in each pass, while the scanner object itself
            // is kept for all passes.
            scanner.SetLine(line, ++lineNumber);
            while (!scanner.GetEol()) {
                kinds += scanner.GetTokenKind();
                ++tokens;
                scanner.Next();
            }
        }
        benchmark::DoNotOptimize(kinds);
    }
    report(state, lines);
    // tokens grows over all passes but lines holds one pass, hence the two divisions: 6 000 000
    // tokens in 10 passes over 60 000 lines are 10 per line.
    state.counters["tokens/line"] = static_cast<double>(tokens) /
                                    static_cast<double>(state.iterations()) /
                                    static_cast<double>(lines.size());
}

// Arg 0 selects the generated text and Arg 1 the installed M sources, so each scanner has a plain
// pass over the same lines to compare with.
BENCHMARK(BM_PlainPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Scan, TSynMumps)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Scan, TSynMumpsMAC)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
