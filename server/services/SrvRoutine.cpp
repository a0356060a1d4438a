// wo^%srv(value): streams one value to the client as one "<GO ON>" chunk, empty values
// included (the client hands every chunk on, so a list keeps its positions). When the
// client cancelled or vanished, the job gets an <INTERRUPT> so a producing loop ends.
#include "server/engine/Engine.h"
#include "server/services/ServiceChannel.h"
#include "server/services/Services.h"

namespace oskra::server {

void registerSrvRoutine(Engine& engine)
{
    engine.registerNative("%srv", "wo",
                          [](Job& job, std::vector<NativeArg>& args) -> std::optional<std::string> {
                              std::string value = args.empty() ? std::string() : args[0].value;
                              if (auto* channel = static_cast<ServiceChannel*>(job.userData())) {
                                  if (!channel->sendChunk(value))
                                      throw MError("INTERRUPT", "wo^%srv");
                              } else if (OutputDevice* device = job.device()) {
                                  device->write(value + "\r\n");
                              }
                              return std::nullopt;
                          });
}

} // namespace oskra::server
