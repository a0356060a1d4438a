// ReferenceRunner: the routine file is rewritten and its object removed for every
// program, so mumps compiles the program's own text.
#include "fuzz/mprogram/ReferenceRunner.h"

#include "fuzz/mprogram/LiveServer.h"
#include "tests/support/ReferenceM.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace oskra::fuzz {

ReferenceRunner::ReferenceRunner() : m_reference(std::make_unique<oskra::testing::ReferenceM>()) {}

ReferenceRunner::~ReferenceRunner() = default;

bool ReferenceRunner::prepare()
{
    return m_reference->prepare();
}

const std::string& ReferenceRunner::error() const
{
    return m_reference->error();
}

std::string ReferenceRunner::run(const Program& program)
{
    const std::string file = m_reference->routineFile(ProgramRoutine);
    {
        std::ofstream out(file, std::ios::binary);
        for (const std::string& line : routineWithEntry(program))
            out << line << "\n";
    }
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(file).replace_extension(".o"), ec);
    std::string text = m_reference->run("mumps -run M^ZZFZ");
    // After an error mumps -run drops into direct mode, which ends at the end of input.
    const std::size_t prompt = text.rfind("\nGTM>");
    if (prompt != std::string::npos)
        text.erase(prompt);
    return text;
}

} // namespace oskra::fuzz
