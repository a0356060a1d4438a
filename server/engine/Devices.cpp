// The device commands OPEN, USE, CLOSE and READ over the device types the services
// register (Engine::registerDeviceType). The principal device is the session's output;
// reading from it is not supported. Not the devices themselves.
#include "server/engine/internal/EngineImpl.h"
#include "server/engine/internal/Intrinsics.h"
#include "server/engine/internal/JobContext.h"
#include "server/engine/internal/Number.h"

namespace oskra::server {

Flow cmdOpen(JobContext& job, const Line& line, std::size_t index)
{
    for (const Argument& a : line.commands[index].args) {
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
    for (const Argument& a : line.commands[index].args) {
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
    for (const Argument& a : line.commands[index].args) {
        std::string name = job.eval(*a.value);
        if (job.currentDevice == name)
            job.currentDevice.clear();
        job.openDevices.erase(name);
    }
    return Flow::Next;
}

Flow cmdRead(JobContext& job, const Line& line, std::size_t index)
{
    for (const Argument& a : line.commands[index].args) {
        if (a.names.empty()) {
            // a prompt or format: written like WRITE writes it
            if (a.format == '!' || a.format == '#')
                job.write("\r\n");
            else if (a.value)
                job.write(job.eval(*a.value));
            continue;
        }
        if (job.currentDevice.empty())
            throw MError("NOTOPEN", job.place(), job.deviceName);
        Ref target = job.resolve(*a.names[0]);
        std::optional<std::string> text = job.openDevices.at(job.currentDevice)->readLine();
        job.zeof = !text;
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
