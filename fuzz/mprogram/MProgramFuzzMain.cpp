// mprogram_fuzz: generated M programs against a live oskrad of this build, for a time or a
// number of programs, from a first seed (program k uses seed first+k, so any program can
// be made again). A server death is shrunk to a small reproduction, saved with the
// sanitizer's report, and the server restarted; with --gtm each program also runs on the
// reference M system and the two results are compared.
//
//   mprogram_fuzz [--seconds N] [--count N] [--seed S] [--out DIR] [--gtm]
//                 [--entry line|routine] [--disable FORM,FORM...] [--crash-log FILE]
//   mprogram_fuzz --replay FILE [--entry line|routine]     runs one saved program
//
// Exit status 1 when a program killed the server (or hung it), 0 otherwise.
#include "fuzz/mprogram/Differential.h"
#include "fuzz/mprogram/LiveServer.h"
#include "fuzz/mprogram/MProgramGenerator.h"
#include "fuzz/mprogram/ReferenceRunner.h"
#include "fuzz/mprogram/Shrinker.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace oskra::fuzz;

struct Settings
{
    double seconds = 60;
    // A negative count sets no limit, which leaves seconds as the only bound of the main loop.
    long long count = -1;
    std::uint64_t seed = 1;
    fs::path out = "mprogram-fuzz";
    bool gtm = false;
    Entry entry = Entry::Line;
    std::set<std::string> disabled;
    std::string crashLog;
    std::string replay; // a program file to run once, instead of generated ones
};

// Options apply from left to right, so a later one wins: "--gtm --entry line" ends with
// Entry::Line, while "--entry line --gtm" ends with Entry::RoutineLabel. False means that the
// arguments were not understood and main prints the usage.
bool parse(int argc, char** argv, Settings& s)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that needs a value but stands last fails its own branch and falls through to
        // the final else, so argv is never read past its end.
        const bool hasValue = i + 1 < argc;
        if (a == "--gtm") {
            s.gtm = true;
            s.entry = Entry::RoutineLabel;
        } else if (a == "--seconds" && hasValue) {
            s.seconds = std::atof(argv[++i]);
        } else if (a == "--count" && hasValue) {
            s.count = std::atoll(argv[++i]);
        } else if (a == "--seed" && hasValue) {
            s.seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (a == "--out" && hasValue) {
            s.out = argv[++i];
        } else if (a == "--replay" && hasValue) {
            s.replay = argv[++i];
        } else if (a == "--crash-log" && hasValue) {
            s.crashLog = argv[++i];
        } else if (a == "--entry" && hasValue) {
            const std::string e = argv[++i];
            if (e != "line" && e != "routine")
                return false;
            s.entry = e == "line" ? Entry::Line : Entry::RoutineLabel;
        } else if (a == "--disable" && hasValue) {
            std::stringstream list(argv[++i]);
            for (std::string form; std::getline(list, form, ',');)
                if (!form.empty())
                    s.disabled.insert(form);
        } else {
            return false;
        }
    }
    return true;
}

// The top frames of a sanitizer report that name this project's code: the crash's key.
std::string stackTop(const std::string& report, int frames)
{
    std::istringstream in(report);
    std::string top, line;
    int found = 0;
    while (std::getline(in, line) && found < frames) {
        // Error lines are copied whole and do not count towards frames; only lines with a frame of
        // this project do.
        if (line.find("runtime error") != std::string::npos ||
            line.find("ERROR: AddressSanitizer") != std::string::npos) {
            top += line + "\n";
        } else if (line.find(" in oskra::") != std::string::npos) {
            // The frame number and address are cut off but the source place stays: "#1 0x5 in
            // oskra::f() /s/a.cpp:9" becomes "oskra::f() /s/a.cpp:9".
            top += line.substr(line.find(" in ") + 4) + "\n";
            ++found;
        }
    }
    return top;
}

// The first frame of this project's code, without its place: what tells crashes apart.
std::string firstFrame(const std::string& report)
{
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);) {
        const std::size_t at = line.find(" in oskra::");
        // In "#1 0x5 in oskra::f() /s/a.cpp:9" at is 6 and the " /" stands at 20, so 20 - 6 - 4 =
        // 10 characters are taken from position 10: "oskra::f()". Without a " /" the length is
        // huge and substr stops at the end of the line.
        if (at != std::string::npos)
            return line.substr(at + 4, line.find(" /", at) - at - 4);
    }
    return {};
}

void save(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    // Binary mode keeps the line ends as LF on every platform; a file already there is replaced.
    std::ofstream(file, std::ios::binary) << text;
}

} // namespace

int main(int argc, char** argv)
{
    Settings s;
    if (!parse(argc, argv, s)) {
        std::cerr << "usage: mprogram_fuzz [--seconds N] [--count N] [--seed S] [--out DIR] "
                     "[--gtm] [--entry line|routine] [--disable FORM,...] [--crash-log FILE]\n";
        return 2;
    }
    fs::create_directories(s.out);
    // The path goes into the generated programs, which another process runs, so it must not depend
    // on this process's working directory.
    const fs::path deviceFile = fs::absolute(s.out) / "device.txt";
    save(deviceFile, "first line\nsecond line\n");

    GeneratorOptions options;
    // A comparison means something only for forms that both systems treat alike, hence the
    // narrower dialect with --gtm.
    options.dialect = s.gtm ? Dialect::Common : Dialect::Full;
    options.disabled = s.disabled;
    options.deviceFile = deviceFile.string();
    const MProgramGenerator generator(options);

    LiveServer server(fs::absolute(s.out) / "work");
    if (!server.start()) {
        std::cerr << "oskrad did not start: " << server.errorText() << "\n";
        // Status 2 stands for a failed set-up, apart from the 1 that reports a death or a hang.
        return 2;
    }
    // A replay ends before the reference system is prepared, so --gtm changes only its entry here.
    // The entry has to match the one the program was saved under, as the file does not record it.
    if (!s.replay.empty()) {
        std::ifstream in(s.replay, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const Program program = Program::fromText(text.str());
        const RunOutcome o = server.run(program, s.entry);
        // Indexed by the value of RunOutcome::Kind, so the texts must stay in the order of that
        // enum.
        const char* kinds[] = {"ok", "M error", "server died", "hung", "no session"};
        std::cout << kinds[static_cast<int>(o.kind)]
                  << (o.routineRefused ? " (routine refused)" : "") << "\noutput: " << o.output
                  << "\nerror: " << o.error << "\n"
                  << server.takeSanitizerReport();
        return o.kind == RunOutcome::Kind::ServerDied || o.kind == RunOutcome::Kind::Hung ? 1 : 0;
    }
    ReferenceRunner reference;
    if (s.gtm && !reference.prepare()) {
        std::cerr << "the reference M system is not usable: " << reference.error() << "\n";
        return 2;
    }

    const auto begin = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    };
    long long programs = 0, errors = 0, deaths = 0, hangs = 0, refused = 0;
    long long compared = 0, agreed = 0;
    std::map<std::string, long long> disagreements;
    std::map<std::string, std::string> disagreementExample;
    std::set<std::string> crashKeys;
    int unreported = 0;
    double lastReport = 0;

    // Both limits are checked only between programs, so a long run or a shrink in progress can
    // pass the time. With --seed 100 --count 3 the seeds are 100, 101 and 102.
    for (std::uint64_t seed = s.seed; elapsed() < s.seconds && (s.count < 0 || programs < s.count);
         ++seed) {
        const Program program = generator.generate(seed);
        ++programs;
        const RunOutcome outcome = server.run(program, s.entry);
        if (outcome.routineRefused)
            ++refused;
        if (outcome.kind == RunOutcome::Kind::Error)
            ++errors;
        // A hang is saved unshrunk, and needs no restart here because run() has already done it.
        if (outcome.kind == RunOutcome::Kind::Hung) {
            ++hangs;
            save(s.out / "hangs" / ("hang-" + std::to_string(seed) + ".m"), program.text());
            std::cout << "HANG seed " << seed << ": " << program.line() << std::endl;
        }
        if (outcome.kind == RunOutcome::Kind::ServerDied) {
            ++deaths;
            // Taken before the shrinking below, which makes the server die again and leave other
            // reports.
            const std::string report = server.takeSanitizerReport();
            // A death without a report (the sanitizer itself failed) is shrunk a few times.
            std::string key = firstFrame(report);
            // The first five deaths without a usable frame get keys of their own, "unreported 1"
            // to "unreported 5". The sixth keeps the empty key, which is also new once; from the
            // seventh on they count as known.
            if (key.empty() && unreported < 5)
                key = "unreported " + std::to_string(++unreported);
            // The shrinker's crashes() needs a running server, and so does the next program.
            server.restart();
            std::cout << "CRASH seed " << seed << ": " << program.line() << "\n"
                      << stackTop(report, 6) << std::flush;
            // Only the first death with a given key is shrunk and saved; later ones are just
            // counted and printed.
            if (crashKeys.insert(key).second) {
                const Program small = shrinkProgram(
                    program, [&](const Program& p) { return server.crashes(p, s.entry); });
                // Discards what the shrinker's deaths left, so that it is not taken for the report
                // of a later crash. The report saved below is that of the unshrunk program.
                server.takeSanitizerReport();
                const std::string name = "crash-" + std::to_string(seed);
                save(s.out / "crashes" / (name + ".m"), small.text());
                save(s.out / "crashes" / (name + ".txt"), report);
                std::cout << "  shrunk: " << small.line() << std::endl;
                if (!s.crashLog.empty()) {
                    // Opened for appending, so the entries of several runs collect in one file.
                    std::ofstream log(s.crashLog, std::ios::app);
                    log << "\n## mprogram_fuzz seed " << seed << " ("
                        << (s.entry == Entry::Line ? "as a request line" : "from label M^ZZFZ")
                        << ")\n\n    " << small.line() << "\n\n"
                        << (small.routine.empty()
                                ? ""
                                : "routine ZZFZ: " + (s.out / "crashes" / (name + ".m")).string() +
                                      "\n\n")
                        << "```\n"
                        << stackTop(report, 8) << "```\n";
                }
            }
        }
        // After a death or a hang there is no complete result to set against the reference.
        if (s.gtm && outcome.kind != RunOutcome::Kind::ServerDied &&
            outcome.kind != RunOutcome::Kind::Hung) {
            const Verdict v =
                compareResults(fromServer(outcome), fromReference(reference.run(program)));
            ++compared;
            if (v.agree) {
                ++agreed;
            } else {
                // operator[] starts a new class at 0, so the count is 1 exactly at its first
                // program, which becomes the example.
                if (++disagreements[v.disagreement] == 1)
                    disagreementExample[v.disagreement] = program.text();
            }
        }
        // Checked after each program, so progress lines come at least 30 seconds apart, and later
        // when one program takes long.
        if (elapsed() - lastReport >= 30) {
            lastReport = elapsed();
            std::cout << "[" << static_cast<long long>(lastReport) << "s] programs " << programs
                      << ", M errors " << errors << ", deaths " << deaths << ", hangs " << hangs
                      << (s.gtm ? ", agreed " + std::to_string(agreed) + "/" +
                                      std::to_string(compared)
                                : std::string())
                      << std::endl;
        }
    }

    std::cout << "programs " << programs << " in " << static_cast<long long>(elapsed())
              << " s; M errors " << errors << ", routines refused " << refused << ", server deaths "
              << deaths << " (" << crashKeys.size() << " distinct), hangs " << hangs << "\n";
    if (s.gtm) {
        std::cout << "compared with the reference: " << compared << ", agreeing " << agreed << "\n";
        std::ostringstream classes;
        // The map yields the classes in order of name, not of count.
        for (const auto& [name, n] : disagreements) {
            std::cout << "  " << n << "  " << name << "\n";
            classes << "### " << n << "  " << name << "\n" << disagreementExample[name] << "\n";
        }
        save(s.out / "disagreements.md", classes.str());
    }
    // M errors, refused routines and disagreements with the reference leave the status at 0.
    return deaths > 0 || hangs > 0 ? 1 : 0;
}
