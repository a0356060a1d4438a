// BLOB transfer of TOskConnect: a stream stored on the server as ^BLOB(Id) (a header
// whose second "~"-piece is the block count) and ^BLOB(Id,k) blocks of 2048 bytes,
// through the data commands and the server routines $$CreateBLOB, ClearBLOB,
// AddBLOBBlock and DeleteBLOB. Every transfer runs under LOCK ^BLOB(Id):
//
//   LockResult(session) = 0 ─► l +^BLOB(Id):10 e  s LockResult(session)=-1
//        ─► read LockResult: -1 ─► result -1, no work
//                           else ─► the work, result Id
//        ─► kill LockResult ─► l -^BLOB(Id)   (the unlock also when an exception passes)
#include "connection/Oskconnect.h"

#include "connection/BlockedScope.h"
#include "mvalue/MPiece.h"
#include "mvalue/ValueDisplay.h"

#include <charconv>
#include <istream>
#include <vector>

namespace oskra::connection {

namespace {

// The answer read as a decimal number; 0 when it is not one.
int decimalOrZero(const std::string& text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

std::string blobNode(int Id)
{
    return "^BLOB(" + std::to_string(Id) + ")";
}

void rewindStream(std::iostream& stream)
{
    stream.clear();
    stream.seekg(0);
    stream.seekp(0);
}

} // namespace

std::string TOskConnect::lockResultName() const
{
    std::string session = m_sessionId;
    if (!session.empty() && session.back() == '\0')
        session.pop_back();
    return "LockResult(\"" + session + "\")";
}

int TOskConnect::CreateBLOB(const std::string& Name)
{
    // The name travels inside an M string literal: its quotes are doubled so that it
    // arrives as it stands and no part of it runs as M code.
    return decimalOrZero(Read("$$CreateBLOB(\"" + mvalue::DoubleQuotas(Name) + "\")"));
}

int TOskConnect::lockedBlob(int Id, bool setByExecute, const std::function<void()>& work)
{
    BlockedScope blocked(*this);
    const std::string lock = blobNode(Id);
    const std::string result = lockResultName();
    int answer = Id;
    try {
        if (setByExecute)
            Execute("s " + result + "=0");
        else
            Write(result, "0");
        Execute("l +" + lock + ":10 e  s " + result + "=-1");
        if (Read(result) == "-1")
            answer = -1;
        else
            work();
        Kill(result);
    } catch (...) {
        try {
            Execute("l -" + lock);
        } catch (...) {
            // The first failure is the one the caller needs to see.
        }
        throw;
    }
    Execute("l -" + lock);
    return answer;
}

int TOskConnect::DeleteBLOB(int Id)
{
    return lockedBlob(Id, true, [&] { Execute("d DeleteBLOB(" + std::to_string(Id) + ")"); });
}

int TOskConnect::ReadBLOB(int Id, std::iostream& Stream)
{
    return ReadUncompressedBLOB(Id, Stream);
}

int TOskConnect::WriteBLOB(int Id, std::iostream& Stream)
{
    return WriteUncompressedBLOB(Id, Stream);
}

int TOskConnect::ReadUncompressedBLOB(int Id, std::iostream& Stream)
{
    return lockedBlob(Id, false, [&] {
        const mvalue::TMPiece header(Read(blobNode(Id)), '~');
        const int count = decimalOrZero(header.GetPiece(1));
        rewindStream(Stream);
        for (int k = 1; k <= count; ++k) {
            const std::string block =
                Read("^BLOB(" + std::to_string(Id) + "," + std::to_string(k) + ")");
            Stream.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        rewindStream(Stream);
        if (OnBlobRead)
            OnBlobRead(this, Stream);
        rewindStream(Stream);
    });
}

int TOskConnect::WriteUncompressedBLOB(int Id, std::iostream& Stream)
{
    return lockedBlob(Id, false, [&] {
        rewindStream(Stream);
        if (OnBlobWrite)
            OnBlobWrite(this, Stream);
        const std::string id = std::to_string(Id);
        Execute("d ClearBLOB(" + id + ",0)");
        rewindStream(Stream);
        std::vector<char> block(BlobBlockSize);
        for (;;) {
            Stream.read(block.data(), static_cast<std::streamsize>(block.size()));
            const auto got = static_cast<std::size_t>(Stream.gcount());
            if (got == 0)
                break;
            const std::string bytes(block.data(), got);
            Execute("d AddBLOBBlock(" + id + ",\"" + mvalue::DoubleQuotas(bytes) + "\")");
            if (got < block.size())
                break;
        }
        rewindStream(Stream);
    });
}

} // namespace oskra::connection
