// What the routine editor's end-to-end tests share: the test program's one oskrad with a
// connection of the test's own in SAMPLES (SamplesServerTest), the editor's routine access
// over that connection, and a recorder of its requests.
#pragma once

#include "tests/harness/SamplesServerTest.h"
#include "tests/routineeditor/RecordingRoutineAccess.h"

#include "routineeditor/RoutineAccess.h"

#include <string>

class RoutineServerTest : public SamplesServerTest
{
protected:
    oskra::routineeditor::OskConnectRoutineAccess access{connect};
    RecordingRoutineAccess recorder{access};
};
