// The hourglass cursor for the length of a scope: shown on construction, the previous
// cursor restored on destruction, also when an exception leaves the scope. Guards nest
// (Qt keeps a stack of override cursors). Needs a QGuiApplication; it does nothing
// without one, so plain code under test may use it too.
#pragma once

namespace oskra::platform {

class HourglassCursor
{
public:
    HourglassCursor();
    ~HourglassCursor();

    HourglassCursor(const HourglassCursor&) = delete;
    HourglassCursor& operator=(const HourglassCursor&) = delete;

private:
    bool m_set = false;
};

} // namespace oskra::platform
