// PasswordHash.h on libsodium. The interactive cost limits keep one check well under a
// second while making guessing expensive.
#include "server/services/PasswordHash.h"

#include "server/engine/GlobalStore.h"

#include <sodium.h>
#include <stdexcept>

namespace oskra::server {

namespace {

void initSodium()
{
    // sodium_init may be called repeatedly: it answers 1 when the library is already initialised
    // and a negative value only on failure.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot be initialised");
}

const char* const LoginGlobal = "%SYS";

} // namespace

std::string hashPassword(const std::string& password)
{
    initSodium();
    char out[crypto_pwhash_STRBYTES];
    // Each call draws a new random salt, so the same password gives a different text every time;
    // compare through verifyPassword, not by equality.
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return out;
}

bool verifyPassword(const std::string& hash, const std::string& password)
{
    initSodium();
    // crypto_pwhash_STRBYTES counts the closing null, so a hash text is always shorter than that.
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    // Salt and cost limits are read from the hash itself, so existing records still verify after
    // the limits in hashPassword change.
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void storeLogin(GlobalStore& store, const std::string& user, const std::string& password)
{
    store.set("%SYS", LoginGlobal, {"login", user}, hashPassword(password));
}

bool checkLogin(GlobalStore& store, const std::string& user, const std::string& password)
{
    if (user.empty())
        return false;
    auto hash = store.get("%SYS", LoginGlobal, {"login", user});
    return hash && verifyPassword(*hash, password);
}

} // namespace oskra::server
