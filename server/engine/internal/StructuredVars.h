// The structured system variables: ^$G (global directory: "^NAME" per global), ^$R
// (routine names), ^$J (one $LIST per job: database, routine, device, last global;
// KILL ends that job) and ^$L (lock name → "job:count"; KILL releases it). Read-only
// views over the store, job table and lock table; the evaluator dispatches here.
#pragma once

#include <optional>
#include <string>

namespace oskra::server {

class JobContext;
struct Ref;

std::optional<std::string> ssvnGet(JobContext& job, const Ref& ref);
int ssvnData(JobContext& job, const Ref& ref);
std::string ssvnOrder(JobContext& job, const Ref& ref, int direction);
void ssvnKill(JobContext& job, const Ref& ref);

} // namespace oskra::server
