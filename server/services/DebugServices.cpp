// $v("dbg",code,...): the Routine Editor's debugger requests, answered for the calling
// session as the debugging one (the engine's Debugger does the work). The replies:
//   1000 pid              status: "7" stopped, "0" running, "1" gone (or no longer held)
//   1001 pid              attach: "0" attached, "1" gone, "2" debugged elsewhere (or self)
//   1002 pid              detach; 1009 pid reset; 1010 pid run: "0", or "1" gone
//   1003 pid              pause: "0" (then ask 1000), or "1" gone
//   1004 pid,level,label,offset,line,ns,routine   set a breakpoint: "0", or "1" gone
//   1005 pid,line,ns,routine                      clear one: "0", or "1" gone
//   1006 pid,expression   "0": the locals dbg (value) and dbgerr (error text, or "") are
//                         set; "1" gone; "2" the job does not stand
//   1007 pid,i            "0": dbg is system variable i (0..14); "2": dbg is killed
//   1008 pid,-1           "0": dbg is the innermost $STACK level; "1"/"2": dbg is -1
//   1008 pid,level        "0": dbg is $LB(context,place,code); "1"/"2": dbg is ""
//   1014                  wait for the next job: "0", or "2" when another debugger waits
//   1015                  stop waiting; 1016: the job caught, or "0"
// dbg is always left defined where the debugger's command lines use it unguarded.
#include "server/engine/Debugger.h"

#include "mvalue/ListCodec.h"
#include "server/engine/Engine.h"
#include "server/services/ServiceChannel.h"
#include "server/services/Services.h"

#include <charconv>

namespace oskra::server {

namespace {

// The number a request argument holds; nullopt when it holds none.
std::optional<int> number(const std::string& text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    auto [at, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || at != end)
        return std::nullopt;
    return value;
}

// The reply codes of the per-job requests.
std::string reply(DebugStatus status)
{
    switch (status) {
    case DebugStatus::Gone:
        return "1";
    case DebugStatus::Refused:
        return "2";
    case DebugStatus::Stopped:
        return "7";
    case DebugStatus::Running:
        break;
    }
    return "0";
}

// "1" gone, "2" not standing: what an inspection answers when it got nothing.
std::string missed(DebugStatus status)
{
    return status == DebugStatus::Gone ? "1" : "2";
}

class DebugRequest
{
public:
    DebugRequest(Job& job, const std::vector<std::string>& args)
        : m_job(job), m_args(args), m_debugger(job.engine(), [&job] {
              auto* channel = static_cast<ServiceChannel*>(job.userData());
              return channel && channel->clientGone();
          })
    {
    }

    std::string answer()
    {
        const int code = number(text(0)).value_or(0);
        const int self = m_job.pid();
        switch (code) {
        case 1000:
            return reply(m_debugger.status(self, pid()));
        case 1001: {
            DebugStatus s = m_debugger.attach(self, pid());
            return s == DebugStatus::Gone || s == DebugStatus::Refused ? reply(s) : "0";
        }
        case 1002:
            return reply(m_debugger.detach(self, pid()));
        case 1003:
            return m_debugger.pause(self, pid()) == DebugStatus::Gone ? "1" : "0";
        case 1004:
            return setBreakpoint(self);
        case 1005:
            return plain(m_debugger.clearBreakpoint(self, pid(), integer(2), text(3), text(4)));
        case 1006:
            return evaluate(self);
        case 1007:
            return systemVariable(self);
        case 1008:
            return stack(self);
        case 1009:
            return reply(m_debugger.reset(self, pid()));
        case 1010:
            return reply(m_debugger.run(self, pid()));
        case 1014:
            return reply(m_debugger.waitNext(self));
        case 1015:
            m_debugger.cancelWait(self);
            return "0";
        case 1016:
            return std::to_string(m_debugger.caughtJob(self));
        default:
            throw MError("FUNCTION", "", "$v(\"dbg\"," + text(0) + ")");
        }
    }

private:
    const std::string& text(std::size_t i) const
    {
        if (i >= m_args.size())
            throw MError("FUNCTION", "", "$v(\"dbg\"," + m_args[0] + ") argument missing");
        return m_args[i];
    }
    int integer(std::size_t i) const
    {
        std::optional<int> value = number(text(i));
        if (!value)
            throw MError("FUNCTION", "", "$v(\"dbg\"," + m_args[0] + ") " + text(i));
        return *value;
    }
    // A process number that is none names no job: such a request finds it gone.
    int pid() const { return number(text(1)).value_or(0); }
    static std::string plain(DebugStatus s) { return s == DebugStatus::Gone ? "1" : "0"; }

    std::string setBreakpoint(int self)
    {
        DebugBreakpoint b;
        b.level = integer(2);
        b.label = text(3);
        b.offset = integer(4);
        b.line = integer(5);
        b.nspace = text(6);
        b.routine = text(7);
        return plain(m_debugger.setBreakpoint(self, pid(), b));
    }

    std::string evaluate(int self)
    {
        DebugStatus s;
        std::optional<DebugValue> v = m_debugger.evaluate(self, pid(), text(2), s);
        if (!v)
            return missed(s);
        m_job.setLocal("dbg", v->value);
        m_job.setLocal("dbgerr", v->error);
        return "0";
    }

    std::string systemVariable(int self)
    {
        DebugStatus s;
        std::optional<std::string> v = m_debugger.systemVariable(self, pid(), integer(2), s);
        if (!v) {
            m_job.killLocal("dbg");
            return missed(s);
        }
        m_job.setLocal("dbg", *v);
        return "0";
    }

    std::string stack(int self)
    {
        DebugStatus s;
        const int level = integer(2);
        if (level < 0) {
            std::optional<int> innermost = m_debugger.stackLevel(self, pid(), s);
            m_job.setLocal("dbg", std::to_string(innermost.value_or(-1)));
            return innermost ? "0" : missed(s);
        }
        std::optional<DebugFrame> f = m_debugger.frame(self, pid(), level, s);
        if (!f) {
            m_job.setLocal("dbg", "");
            return missed(s);
        }
        m_job.setLocal("dbg", mvalue::stringElement(f->context) + mvalue::stringElement(f->place) +
                                  mvalue::stringElement(f->code));
        return "0";
    }

    Job& m_job;
    const std::vector<std::string>& m_args;
    Debugger m_debugger;
};

} // namespace

void registerDebugServices(Engine& engine)
{
    engine.registerView("dbg", [](Job& job, const std::vector<std::string>& args) {
        if (args.empty())
            throw MError("FUNCTION", "", "$v(\"dbg\")");
        return DebugRequest(job, args).answer();
    });
}

} // namespace oskra::server
