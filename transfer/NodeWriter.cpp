// NodeWriter.h.
#include "transfer/NodeWriter.h"

#include "mvalue/ListCodec.h"
#include "transfer/TransferQueries.h"

namespace oskra::transfer {

// Writes nodes one by one or in batches passed through a variable on the server, and counts them.
// The constructor's probe fixes the mode; add() gathers pairs and flush() sends them and checks
// the server's count. Callers must flush() after the last add(), because the destructor only
// removes the variable and drops what is still gathered.
NodeWriter::NodeWriter(TransferServer& server, bool batched) : m_server(server), m_batched(false)
{
    if (!batched)
        return;
    // A server without the routine answers the probe with an M error.
    try {
        m_batched = m_server.read(queries::BatchProbe) == "0";
    } catch (const TransferError&) {
        // With the connection still up, a failed probe just means single writes; a lost connection
        // is passed on.
        if (!m_server.connection().GetActive())
            throw;
    }
}

NodeWriter::~NodeWriter()
{
    if (!m_batched)
        return;
    try {
        if (m_server.connection().GetActive())
            m_server.kill(queries::BatchVariable);
    } catch (...) {
        // The session's variable is left behind; it holds nothing the user needs.
    }
}

void NodeWriter::add(const std::string& reference, const std::string& value)
{
    if (!m_batched) {
        m_server.write(reference, value);
        ++m_written;
        return;
    }
    const std::string pair = mvalue::stringElement(reference) + mvalue::stringElement(value);
    if (m_batch.size() + pair.size() > BatchLimit)
        flush();
    // A pair this big has made the test above flush any gathered nodes, so writing it directly
    // keeps the order of the add() calls.
    if (pair.size() > BatchLimit) {
        m_server.write(reference, value);
        ++m_written;
        return;
    }
    m_batch += pair;
    ++m_pending;
}

void NodeWriter::flush()
{
    if (m_batch.empty())
        return;
    m_server.write(queries::BatchVariable, m_batch);
    const std::string count = m_server.read(queries::BatchWrite);
    if (count != std::to_string(m_pending))
        throw TransferError("the server wrote " + count + " of " + std::to_string(m_pending) +
                            " nodes of a batch");
    m_written += m_pending;
    m_pending = 0;
    m_batch.clear();
}

} // namespace oskra::transfer
