// TConnection: one saved connection, a record of five texts as the user typed them.
// The port stays text until a program applies the record to its TOskConnect (where it is
// read as a decimal number). The record knows nothing of where it is stored.
#pragma once

#include <QString>

namespace oskra::savedconnections {

struct TConnection
{
    QString Name;     // unique in the list (without regard to case); the settings key name
    QString Host;     // server host name
    QString Address;  // server address, used when Host is empty
    QString Port;     // listener port, as text
    QString Database; // namespace to work in

    bool operator==(const TConnection&) const = default;
};

} // namespace oskra::savedconnections
