// A job on a MemoryGlobalStore whose output is captured, shared by the engine's tests:
// run(text) executes a command line and returns what it wrote; value(expr) evaluates.
#pragma once

#include "server/engine/Engine.h"
#include "server/engine/MemoryGlobalStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace oskra::server::test {

class CaptureDevice : public OutputDevice
{
public:
    void write(std::string_view bytes) override { text.append(bytes); }
    std::string text;
};

class EngineTest : public ::testing::Test
{
protected:
    EngineTest() : engine(store), job(engine.createJob(options())) {}

    JobOptions options()
    {
        JobOptions o;
        o.device = &device;
        return o;
    }

    // Output of a command line, with the "\r\n" of "!" written as "\n".
    std::string run(const std::string& text)
    {
        device.text.clear();
        job->execute(text);
        std::string out;
        for (std::size_t i = 0; i < device.text.size(); ++i) {
            if (device.text[i] == '\r' && i + 1 < device.text.size() && device.text[i + 1] == '\n')
                continue;
            out += device.text[i];
        }
        return out;
    }

    std::string value(const std::string& expression) { return job->evaluate(expression); }

    // Stores routine lines as the editor saves them: line i in ^ROUTINE(name,i).
    void storeRoutine(const std::string& name, const std::vector<std::string>& lines)
    {
        job->killReference("^ROUTINE(\"" + name + "\")");
        for (std::size_t i = 0; i < lines.size(); ++i)
            job->setReference("^ROUTINE(\"" + name + "\"," + std::to_string(i + 1) + ")",
                              lines[i].empty() ? " " : lines[i]);
        job->execute("s ^ROUTINE(\"" + name + "\",0)=$h_\",\"_$i(^stamp)");
    }

    // The error text a command line raises, or "" when it runs.
    std::string errorOf(const std::string& text)
    {
        try {
            job->execute(text);
        } catch (const MError& e) {
            return e.text();
        }
        return {};
    }

    MemoryGlobalStore store;
    CaptureDevice device;
    Engine engine;
    std::unique_ptr<Job> job;
};

} // namespace oskra::server::test
