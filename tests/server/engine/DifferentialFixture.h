// The fixture of the differential tests: the same M runs on this engine and on the
// reference M implementation (fis-gtm), and the WRITE output must be identical. A test is
// skipped, with a message, where the reference is not installed.
#pragma once

#include "EngineFixture.h"
#include "GtmReference.h"

namespace oskra::server::test {

class DifferentialTest : public EngineTest
{
protected:
    void SetUp() override
    {
        if (!reference.available())
            GTEST_SKIP() << "fis-gtm is not installed (/usr/lib/x86_64-linux-gnu/fis-gtm); "
                            "install the Debian package fis-gtm to compare with the reference M";
    }

    // What this engine writes for one case, as the reference runs it: after "k  k ^dt,^du"
    // on a fresh line, line ends as LF; an M error as "<error> " and its text. A case of
    // two lines runs as two requests, as two routine lines would.
    std::string ours(const std::string& text)
    {
        job->execute("k  k ^dt,^du w !");
        std::string out;
        try {
            std::size_t nl = text.find('\n');
            out = withoutCarriageReturns(run(text.substr(0, nl)));
            if (nl != std::string::npos)
                out += withoutCarriageReturns(run(text.substr(nl + 1)));
        } catch (const MError& e) {
            out = "<error> " + e.text();
        }
        return out;
    }

    static std::string withoutCarriageReturns(const std::string& text)
    {
        std::string out;
        for (char c : text)
            if (c != '\r')
                out += c;
        return out;
    }

    GtmReference reference;
};

} // namespace oskra::server::test
