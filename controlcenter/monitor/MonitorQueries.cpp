/*
 * Sends the monitor's M commands through one connection and turns error replies into exceptions.
 * Requests take one of three ways: read() returns a value, execute() runs a command, and stream()
 * hands over many items from one reply. Several operations leave state in session variables
 * between requests, so order matters: firstLock() comes before the other lock steps of a walk, and
 * the log is opened, has its trap suspended, is read and is then closed.
 */
#include "controlcenter/monitor/MonitorQueries.h"

#include "connection/Oskconnect.h"
#include "connection/ServerReply.h"
#include "platform/LeadingNumber.h"
#include "protocol/Protocol.h"

namespace oskra::controlcenter {

namespace {

// A process id as an M string literal: quotes doubled, so a strange id stays one value.
std::string literal(const std::string& text)
{
    // For example, 12 becomes "12" and a"b becomes "a""b".
    std::string out = "\"";
    for (char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

void check(const std::string& reply)
{
    if (auto error = connection::ServerErrorText(reply))
        throw MonitorError(*error);
}

// Detaches the handler also when the request throws.
class GroupReadHandler
{
public:
    // The previous handler is moved out before the new one is put in, and the destructor puts it
    // back. Handlers can therefore nest, as long as they end in reverse order.
    GroupReadHandler(connection::TOskConnect& connection, connection::TMConnectGroupRead handler)
        : m_connection(connection), m_previous(std::move(connection.OnGroupRead))
    {
        m_connection.OnGroupRead = std::move(handler);
    }
    ~GroupReadHandler() { m_connection.OnGroupRead = std::move(m_previous); }
    GroupReadHandler(const GroupReadHandler&) = delete;
    GroupReadHandler& operator=(const GroupReadHandler&) = delete;

private:
    connection::TOskConnect& m_connection;
    connection::TMConnectGroupRead m_previous;
};

} // namespace

std::string MonitorQueries::read(const std::string& expression)
{
    std::string reply = m_connection.Read(expression);
    check(reply);
    return reply;
}

void MonitorQueries::execute(const std::string& commandLine)
{
    check(m_connection.Execute(commandLine));
}

void MonitorQueries::stream(const std::string& commandLine, const Sink& sink)
{
    // The reply's final frame reaches the handler too; an error text is not an item.
    GroupReadHandler handler(m_connection,
                             [&sink](connection::TOskConnect*, const std::string& value, bool&) {
                                 // The sink is captured by reference, which holds because the
                                 // handler is removed before stream() returns.
                                 if (!value.starts_with(protocol::ErrorMarker))
                                     sink(value);
                             });
    execute(commandLine);
}

std::string MonitorQueries::firstJob()
{
    return read("$o(^$J(\"\"))");
}

std::string MonitorQueries::nextJob(const std::string& pid)
{
    return read("$o(^$J(" + literal(pid) + "))");
}

std::string MonitorQueries::jobInfo(const std::string& pid)
{
    // $G gives an empty value when the job has ended since its id was read, where a plain
    // reference would raise an undefined error.
    return read("$G(^$J(" + literal(pid) + "))");
}

void MonitorQueries::killJob(const std::string& pid)
{
    execute("k ^$J(" + literal(pid) + ")");
}

std::string MonitorQueries::firstLock()
{
    // n stays set in the session after this request; nextLock() and currentLockInfo() both start
    // from it.
    execute("s n=$o(^$L(\"\"))");
    return read("n");
}

std::string MonitorQueries::nextLock()
{
    execute("s n=$o(^$L(n))");
    return read("n");
}

std::string MonitorQueries::currentLockInfo()
{
    return read("$g(^$L(n))");
}

void MonitorQueries::killLock(const std::string& name)
{
    // This is the same n that the lock walk uses, so a kill in the middle of a walk would move its
    // position.
    check(m_connection.Write("n", name));
    execute("k ^$L(n)");
}

bool MonitorQueries::openLog()
{
    // The timed open sets $TEST, and the argumentless else runs the rest of the line only when the
    // open timed out. A successful open thus leaves failed at 0. The two spaces after e are part
    // of the M syntax.
    execute("s filedev=\"|FILE|\"_$view(\"log\",1) s failed=0 o filedev::1 e  s failed=1");
    return read("failed") == "0";
}

void MonitorQueries::suspendEndOfFileTrap()
{
    // The result is kept in se, which closeLog() passes back, so this must run before closeLog().
    execute("s se=$view(\"proc\",5,0)");
}

bool MonitorQueries::readLogLine(std::string& line)
{
    execute("u filedev r line s eof=$zeof");
    // The end is tested before the text is fetched, so line keeps its old content when this
    // returns false.
    if (platform::leadingNumber(read("eof")) != 0)
        return false;
    line = read("line");
    return true;
}

void MonitorQueries::closeLog()
{
    execute("s se=$v(\"proc\",5,se) c filedev");
}

void MonitorQueries::counterNames(const Sink& sink)
{
    // Names and values are both sent for i from 1 to the same count, so a caller can pair them by
    // position. A count of 0 sends no items.
    stream("f i=1:1:$v(\"perf\",1) d wo^%srv($v(\"perf\",3,i))", sink);
}

void MonitorQueries::counterValues(const Sink& sink)
{
    stream("f i=1:1:$v(\"perf\",1) d wo^%srv($v(\"perf\",2,i))", sink);
}

} // namespace oskra::controlcenter
