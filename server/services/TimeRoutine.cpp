// INT^%T: sets the caller's %TIM to the server's time of day in the 12-hour form the
// export headers show after the date ("3:07 PM", "12:00 AM" at midnight). The clock is
// the job's own $HOROLOG, so the time agrees with $H read in the same request.
#include "server/engine/Engine.h"
#include "server/services/Services.h"

#include <string>

namespace oskra::server {

std::string timeOfDayText(long seconds)
{
    long hours = seconds / 3600 % 24;
    long minutes = seconds / 60 % 60;
    long h12 = hours % 12 == 0 ? 12 : hours % 12;
    return std::to_string(h12) + ":" + (minutes < 10 ? "0" : "") + std::to_string(minutes) +
           (hours < 12 ? " AM" : " PM");
}

void registerTimeRoutine(Engine& engine)
{
    engine.registerNative("%T", "INT",
                          [](Job& job, std::vector<NativeArg>&) -> std::optional<std::string> {
                              std::string seconds = job.evaluate("$p($h,\",\",2)");
                              job.setLocal("%TIM", timeOfDayText(std::stol(seconds)));
                              return std::nullopt;
                          });
}

} // namespace oskra::server
