// Salted, deliberately slow password hashes (Argon2id through libsodium's crypto_pwhash)
// in libsodium's self-describing text form, and the login records kept in %SYS as
// ^%SYS("login",user). Passwords pass through here only; they are never stored or logged.
#pragma once

#include <string>

namespace oskra::server {

class GlobalStore;

// The judging expression oskra.ini [Login] GUI holds once a password is set.
inline constexpr const char* LoginJudgingExpression = "$$check^%LOGIN(%username,%password)";

// Throws std::runtime_error when libsodium cannot be initialised or runs out of memory.
std::string hashPassword(const std::string& password);
bool verifyPassword(const std::string& hash, const std::string& password);

void storeLogin(GlobalStore& store, const std::string& user, const std::string& password);
// True when the user has a login record and the password matches it.
bool checkLogin(GlobalStore& store, const std::string& user, const std::string& password);

} // namespace oskra::server
