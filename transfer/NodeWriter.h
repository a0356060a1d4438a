// Sends global nodes to the server: gathered into $LIST batches for $$gset^%srv (each batch
// no longer than a local variable may be), or one Write each when the server has no batch
// write or a node is too big for a batch. flush() sends what is gathered.
#pragma once

#include "transfer/TransferServer.h"

#include <cstdint>
#include <string>

namespace oskra::transfer {

class NodeWriter
{
public:
    // batched: try the batch write (probed once, here).
    NodeWriter(TransferServer& server, bool batched);
    ~NodeWriter();
    NodeWriter(const NodeWriter&) = delete;
    NodeWriter& operator=(const NodeWriter&) = delete;

    // reference: a checked reference in its formatted form.
    void add(const std::string& reference, const std::string& value);
    void flush();
    bool batched() const { return m_batched; }
    std::uint64_t written() const { return m_written; }

    // The largest batch: the longest string a local variable holds.
    static constexpr std::size_t BatchLimit = MaxServerString;

private:
    TransferServer& m_server;
    bool m_batched;
    std::string m_batch;
    std::uint64_t m_pending = 0;
    std::uint64_t m_written = 0;
};

} // namespace oskra::transfer
