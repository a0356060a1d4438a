// Every reader on truncated and random bytes: it must end (no crash, no endless loop, no
// read past the data under the sanitizers) with the documented partial result.
#include "transfer/BytecodeFile.h"
#include "transfer/GlobalFile.h"
#include "transfer/RoutineFile.h"

#include "mvalue/LiteralReference.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace oskra::transfer {
namespace {

// Relies on nextLine() ending at the end of a routine and nextHeader() at the end of the data. A
// reader that keeps returning something would hang the test here.
std::size_t drainRoutines(const std::string& bytes, RoutineFormat format,
                          RoutineFileReader::Pass pass)
{
    std::istringstream in(bytes);
    RoutineFileReader reader(in, format, pass);
    reader.skipHeader();
    std::size_t lines = 0;
    while (reader.nextHeader())
        while (reader.nextLine())
            ++lines;
    return lines;
}

std::size_t drainGlobals(const std::string& bytes, GlobalFormat format)
{
    std::istringstream in(bytes);
    GlobalFileReader reader(in, format);
    reader.readHeader();
    std::size_t pairs = 0;
    while (std::optional<GlobalPair> p = reader.next()) {
        ++pairs;
        // The parsed result is dropped: the parser merely has to cope with whatever reference a
        // damaged file yields.
        mvalue::parseLiteralReference(p->reference);
    }
    return pairs;
}

std::size_t drainBytecode(const std::string& bytes)
{
    std::istringstream in(bytes);
    BytecodeFileReader reader(in);
    reader.readHeader();
    std::size_t sound = 0;
    // IsSoundObject reads lengths out of the object itself, so damaged entries are passed to it as
    // well.
    while (std::optional<BytecodeEntry> e = reader.next())
        sound += IsSoundObject(e->object) ? 1 : 0;
    return sound;
}

// Gives the bytes to each reader whatever layout they were written in: three routine layouts in
// two passes, four global layouts and the bytecode reader, eleven readings in all. The counts are
// not used here.
void drainAll(const std::string& bytes)
{
    for (RoutineFormat f : {RoutineFormat::Ansi, RoutineFormat::Msm, RoutineFormat::Cache})
        for (auto pass : {RoutineFileReader::Pass::List, RoutineFileReader::Pass::Import})
            drainRoutines(bytes, f, pass);
    for (GlobalFormat f : {GlobalFormat::CacheStream, GlobalFormat::MsmStream,
                           GlobalFormat::CacheVariableLength, GlobalFormat::MsmVariableLength})
        drainGlobals(bytes, f);
    drainBytecode(bytes);
}

std::string sampleGlobalFile(GlobalFormat format)
{
    std::ostringstream out;
    GlobalFileOptions options;
    options.format = format;
    GlobalFileWriter writer(out, options);
    writer.begin();
    // Values grow from 0 to 19 * 7 = 133 bytes, so the first one is empty, and each reference
    // holds a doubled quote inside a string subscript.
    for (int i = 0; i < 20; ++i)
        writer.pair("^G(" + std::to_string(i) + ",\"s\"\"\")",
                    std::string(static_cast<std::size_t>(i) * 7, 'v'));
    writer.endGlobal();
    writer.end();
    return out.str();
}

TEST(ReaderRobustness, EveryPrefixOfValidFiles)
{
    std::vector<std::string> files;
    for (GlobalFormat f : {GlobalFormat::CacheStream, GlobalFormat::MsmStream,
                           GlobalFormat::CacheVariableLength, GlobalFormat::MsmVariableLength})
        files.push_back(sampleGlobalFile(f));
    std::ostringstream routines;
    RoutineFileOptions options;
    options.format = RoutineFormat::Cache;
    RoutineFileWriter writer(routines, options);
    writer.begin();
    // The lone dot as a routine line puts the Cache layout's dot rule within reach of the cuts
    // below.
    writer.write("A", "INT", "1,2", {"A ; x", ".", " q"});
    writer.end();
    files.push_back(routines.str());
    // The bound is inclusive, so both the empty input and the whole file are tried.
    for (const std::string& file : files)
        for (std::size_t n = 0; n <= file.size(); ++n)
            drainAll(file.substr(0, n));
    // A stream file cut anywhere yields a prefix of its pairs, never a made-up pair.
    const std::string cache = files[0];
    const std::size_t whole = drainGlobals(cache, GlobalFormat::CacheStream);
    EXPECT_EQ(whole, 20u);
    for (std::size_t n = 0; n <= cache.size(); ++n)
        EXPECT_LE(drainGlobals(cache.substr(0, n), GlobalFormat::CacheStream), whole);
}

TEST(ReaderRobustness, RandomBytes)
{
    // The fixed seed makes a failing round come up again on the next run with the same library.
    std::mt19937 random(20261216);
    // Drawn as int because the standard does not allow character types for this distribution.
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 3000);
    for (int round = 0; round < 300; ++round) {
        std::string bytes(static_cast<std::size_t>(length(random)), '\0');
        for (char& c : bytes)
            c = static_cast<char>(byte(random));
        // Every other round, the bytes are made mostly of line breaks, carets and records
        // of small lengths, where the readers' rules are exercised most.
        if (round % 2)
            for (std::size_t i = 0; i < bytes.size(); i += 3)
                bytes[i] = "\n^.\x02\x00*"[static_cast<std::size_t>(byte(random)) % 6];
        // In odd rounds every third byte has been replaced by one of six characters, chosen by a
        // random byte modulo 6. With eleven readings a round, the test makes 3300 readings.
        drainAll(bytes);
    }
}

} // namespace
} // namespace oskra::transfer
