// The BLOB store behind TOskConnect's BLOB transfer: a byte stream kept in the global
// ^BLOB of the job's namespace as a header and numbered blocks.
//
//   ^BLOB                 the last Id handed out ($INCREMENT)
//   ^BLOB(Id)             header "flag~count~size~name": the flag ClearBLOB was given
//                         (0: stored uncompressed), the number of blocks, the number of
//                         bytes, and the name from CreateBLOB (the rest of the header, so
//                         a "~" inside the name moves no other piece)
//   ^BLOB(Id,k)           block k, k = 1 to count
//
//   $$CreateBLOB(name)    a new empty BLOB; answers its Id
//   d ClearBLOB(id,flag)  drops the blocks (the name stays); an Id without a header
//                         starts an unnamed BLOB, so a write is never lost
//   d AddBLOBBlock(id,b)  appends block b
//   d DeleteBLOB(id)      removes the BLOB
//
// Registered under %srv and called by label alone from a client's command line. The
// client holds LOCK ^BLOB(Id) around a transfer; these entries take no lock of their own.
#include "server/engine/Engine.h"
#include "server/services/Services.h"

#include <charconv>

namespace oskra::server {

namespace {

struct BlobHeader
{
    std::string flag = "0";
    long long count = 0;
    long long size = 0;
    std::string name;

    std::string text() const
    {
        return flag + "~" + std::to_string(count) + "~" + std::to_string(size) + "~" + name;
    }
};

long long leadingInteger(std::string_view text)
{
    long long value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

BlobHeader parseHeader(const std::string& text)
{
    BlobHeader header;
    std::size_t start = 0;
    std::string_view pieces[3];
    for (std::string_view& piece : pieces) {
        const std::size_t tilde = text.find('~', start);
        piece = std::string_view(text).substr(start, tilde == std::string::npos ? std::string::npos
                                                                                : tilde - start);
        start = tilde == std::string::npos ? text.size() : tilde + 1;
    }
    header.flag = std::string(pieces[0]);
    header.count = leadingInteger(pieces[1]);
    header.size = leadingInteger(pieces[2]);
    header.name = text.substr(start);
    return header;
}

// The Id argument as the canonic digits of a positive integer; anything else would
// splice foreign text into the references below.
std::string blobId(const std::vector<NativeArg>& args, const char* entry)
{
    const std::string text = args.empty() ? std::string() : args[0].value;
    const bool digits = !text.empty() && text.size() <= 15 && text[0] != '0' &&
                        text.find_first_not_of("0123456789") == std::string::npos;
    if (!digits)
        throw MError("FUNCTION", std::string(entry) + "^%srv", "BLOB Id " + text);
    return text;
}

std::string headerRef(const std::string& id)
{
    return "^BLOB(" + id + ")";
}

std::optional<BlobHeader> readHeader(Job& job, const std::string& id)
{
    if (job.evaluate("$D(" + headerRef(id) + ")#2") != "1")
        return std::nullopt;
    return parseHeader(job.evaluate(headerRef(id)));
}

std::optional<std::string> createBlob(Job& job, std::vector<NativeArg>& args)
{
    BlobHeader header;
    header.name = args.empty() ? std::string() : args[0].value;
    // Ids a client wrote to without creating them are skipped.
    for (;;) {
        const std::string id = job.evaluate("$I(^BLOB)");
        if (job.evaluate("$D(" + headerRef(id) + ")") == "0") {
            job.setReference(headerRef(id), header.text());
            return id;
        }
    }
}

std::optional<std::string> clearBlob(Job& job, std::vector<NativeArg>& args)
{
    const std::string id = blobId(args, "ClearBLOB");
    BlobHeader header = readHeader(job, id).value_or(BlobHeader{});
    header.flag = args.size() > 1 && args[1].present ? args[1].value : std::string("0");
    header.count = 0;
    header.size = 0;
    job.killReference(headerRef(id));
    job.setReference(headerRef(id), header.text());
    return std::nullopt;
}

std::optional<std::string> addBlobBlock(Job& job, std::vector<NativeArg>& args)
{
    const std::string id = blobId(args, "AddBLOBBlock");
    std::optional<BlobHeader> header = readHeader(job, id);
    if (!header)
        throw MError("UNDEFINED", "AddBLOBBlock^%srv", headerRef(id));
    const std::string block = args.size() > 1 ? args[1].value : std::string();
    ++header->count;
    header->size += static_cast<long long>(block.size());
    job.setReference("^BLOB(" + id + "," + std::to_string(header->count) + ")", block);
    job.setReference(headerRef(id), header->text());
    return std::nullopt;
}

std::optional<std::string> deleteBlob(Job& job, std::vector<NativeArg>& args)
{
    job.killReference(headerRef(blobId(args, "DeleteBLOB")));
    return std::nullopt;
}

} // namespace

void registerBlobRoutines(Engine& engine)
{
    engine.registerNative("%srv", "CreateBLOB", createBlob);
    engine.registerNative("%srv", "ClearBLOB", clearBlob);
    engine.registerNative("%srv", "AddBLOBBlock", addBlobBlock);
    engine.registerNative("%srv", "DeleteBLOB", deleteBlob);
}

} // namespace oskra::server
