// The in-process engine's principal device: WRITE output goes to the program through
// the output callbacks of the settings record. A line end ("!") is callback 3, a form
// feed ("#") callback 4, and everything else (values, "?" padding, "*n" characters)
// callback 1 with an engine value holding the bytes, split into values of at most
// CountedTextMax bytes. The context handed to each callback is the settings record.
#pragma once

#include "protocol/LunskInterface.h"
#include "server/engine/Engine.h"

namespace oskra::server {

class CallbackDevice : public OutputDevice
{
public:
    // The callbacks are copied: the record may change after creation.
    explicit CallbackDevice(protocol::EngineSettings* settings);

    void write(std::string_view bytes) override;

private:
    protocol::EngineSettings* m_context;
    protocol::ValueOutput m_value;
    protocol::LineEndOutput m_lineEnd;
    protocol::FormFeedOutput m_formFeed;
};

} // namespace oskra::server
