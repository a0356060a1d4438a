// CallbackDevice.h.
#include "server/lunsk/CallbackDevice.h"

#include "server/lunsk/EngineValue.h"

#include <algorithm>
#include <memory>

namespace oskra::server {

// Copies the three callbacks out of the record but keeps the record's address, which every
// callback receives, so the record must outlive the device.
CallbackDevice::CallbackDevice(protocol::EngineSettings* settings)
    : m_context(settings), m_value(settings->valueOutput), m_lineEnd(settings->lineEndOutput),
      m_formFeed(settings->formFeedOutput)
{
}

void CallbackDevice::write(std::string_view bytes)
{
    // Line end and form feed are matched against the whole write; the same bytes inside a longer
    // text stay part of the value.
    if (bytes == "\r\n") {
        if (m_lineEnd)
            m_lineEnd(m_context);
        return;
    }
    if (bytes == "\r\f") {
        if (m_formFeed)
            m_formFeed(m_context);
        return;
    }
    if (!m_value)
        return;
    // 32 KiB is too much for every WRITE's stack frame.
    auto value = std::make_unique<EngineValue>();
    // The test comes last, so an empty write still makes one call, with a value of length 0.
    do {
        const std::size_t size = std::min(bytes.size(), protocol::CountedTextMax);
        value->assign(bytes.substr(0, size));
        m_value(m_context, value.get());
        bytes.remove_prefix(size);
    } while (!bytes.empty());
}

} // namespace oskra::server
