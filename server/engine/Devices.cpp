// The device commands OPEN, USE, CLOSE and READ over the device types the services
// register (Engine::registerDeviceType). The principal device is the session's output;
// it can be read only while somebody types at it (a console's terminal, through the
// job's InputDevice). Not the devices themselves.
#include "server/engine/internal/EngineImpl.h"
#include "server/engine/internal/Intrinsics.h"
#include "server/engine/internal/JobContext.h"
#include "server/engine/internal/Number.h"

namespace oskra::server {

void writeArgumentOutput(JobContext& job, const Argument& a); // Commands.cpp

Flow cmdOpen(JobContext& job, const Line& line, std::size_t index)
{
    const Command& cmd = line.commands[index];
    for (const Argument& a : cmd.args) {
        if (a.indirect) {
            job.runArgumentIndirection(cmd, *a.indirect);
            continue;
        }
        std::string name = job.eval(*a.value);
        std::vector<std::string> parameters;
        for (const NodePtr& p : a.names)
            parameters.push_back(job.eval(*p));
        bool timed = a.timeout != nullptr;
        if (timed)
            job.eval(*a.timeout); // the open itself does not wait
        if (job.openDevices.count(name) || name == job.deviceName) {
            if (timed)
                job.test = true;
            continue;
        }
        DeviceOpener opener = job.shared.deviceOpener(name);
        if (!opener)
            throw MError("NOTOPEN", job.place(), name);
        std::unique_ptr<MDevice> device = opener(*job.job, name, parameters);
        if (!device) {
            if (!timed)
                throw MError("NOTOPEN", job.place(), name);
            job.test = false;
            continue;
        }
        job.openDevices[name] = std::move(device);
        if (timed)
            job.test = true;
    }
    return Flow::Next;
}

Flow cmdUse(JobContext& job, const Line& line, std::size_t index)
{
    const Command& cmd = line.commands[index];
    for (const Argument& a : cmd.args) {
        if (a.indirect) {
            job.runArgumentIndirection(cmd, *a.indirect);
            continue;
        }
        std::string name = job.eval(*a.value);
        if (name == job.deviceName || name.empty() || name == "0") {
            job.currentDevice.clear();
            continue;
        }
        if (!job.openDevices.count(name))
            throw MError("NOTOPEN", job.place(), name);
        job.currentDevice = name;
    }
    return Flow::Next;
}

Flow cmdClose(JobContext& job, const Line& line, std::size_t index)
{
    const Command& cmd = line.commands[index];
    for (const Argument& a : cmd.args) {
        if (a.indirect) {
            job.runArgumentIndirection(cmd, *a.indirect);
            continue;
        }
        std::string name = job.eval(*a.value);
        if (job.currentDevice == name)
            job.currentDevice.clear();
        job.openDevices.erase(name);
    }
    return Flow::Next;
}

namespace {

// The time-out of a READ argument in milliseconds; a negative one counts as 0.
long timeoutMs(JobContext& job, const Node& timeout)
{
    MNumber seconds = toNumber(job.eval(timeout));
    if (seconds <= 0)
        return 0;
    constexpr long limit = 1000L * 60 * 60 * 24 * 365; // a year is as good as forever
    return seconds * 1000 >= limit ? limit : static_cast<long>(seconds * 1000);
}

// READ of the principal device: one argument's line, characters or character code.
void readPrincipal(JobContext& job, const Argument& a)
{
    if (!job.input || !job.input->interactive())
        throw MError("NOTOPEN", job.place(), job.deviceName);
    Ref target = job.resolve(*a.names[0]);
    TerminalRead request;
    if (a.format == '*') {
        request.kind = TerminalRead::Kind::Char;
    } else if (a.value) {
        long long count = toInteger(job.eval(*a.value));
        if (count <= 0)
            throw MError("SYNTAX", job.place());
        request.kind = TerminalRead::Kind::Chars;
        request.count = static_cast<long>(std::min<long long>(count, maxStringLength));
    }
    if (a.timeout)
        request.timeoutMs = timeoutMs(job, *a.timeout);
    TerminalInput input = job.input->read(request, [&job] { return job.stopRequested(); });
    job.checkHalt();
    if (input.text.size() > maxStringLength)
        input.text.resize(maxStringLength);
    job.zeof = input.end == TerminalInput::End::EndOfInput;
    const bool complete = input.end == TerminalInput::End::Complete;
    if (request.kind == TerminalRead::Kind::Char) {
        // READ *x: the character's code, -1 when none came
        job.set(target, complete && !input.text.empty()
                            ? std::to_string(static_cast<unsigned char>(input.text[0]))
                            : "-1");
    } else {
        job.set(target, input.text);
        // The terminal echoed the text; a line end moves to the next line.
        if (complete && request.kind == TerminalRead::Kind::Line) {
            job.x = 0;
            ++job.y;
        } else {
            job.x += static_cast<long>(input.text.size());
        }
    }
    if (a.timeout)
        job.test = complete;
}

} // namespace

Flow cmdRead(JobContext& job, const Line& line, std::size_t index)
{
    const Command& cmd = line.commands[index];
    for (const Argument& a : cmd.args) {
        if (a.indirect) {
            job.runArgumentIndirection(cmd, *a.indirect);
            continue;
        }
        if (a.names.empty() || a.format == '!' || a.format == '?') {
            // a prompt or format: written like WRITE writes it
            writeArgumentOutput(job, a);
            continue;
        }
        if (job.currentDevice.empty()) {
            readPrincipal(job, a);
            continue;
        }
        Ref target = job.resolve(*a.names[0]);
        std::optional<std::string> text = job.openDevices.at(job.currentDevice)->readLine();
        job.zeof = !text;
        if (!text && job.endOfFileTrap)
            throw MError("ENDOFFILE", job.place(), job.currentDevice);
        std::string value = text.value_or("");
        if (a.value) {
            long long limit = toInteger(job.eval(*a.value));
            if (limit >= 0 && value.size() > static_cast<std::size_t>(limit))
                value.resize(static_cast<std::size_t>(limit));
        }
        job.set(target, value);
        if (a.timeout) {
            job.eval(*a.timeout);
            job.test = text.has_value();
        }
    }
    return Flow::Next;
}

} // namespace oskra::server
