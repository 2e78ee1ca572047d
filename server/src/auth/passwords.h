#pragma once

#include <string>
#include <string_view>

namespace pv::server {

// The shortest password an account may be given.
constexpr std::size_t kMinPasswordLength = 8;

// An argon2id hash of `password` in the self-describing text form, salt and cost included.
std::string hashPassword(std::string_view password);

// Whether `password` matches `hash`. Costs as much as hashing, whatever the outcome.
bool verifyPassword(std::string_view password, const std::string& hash);

// Spends the time of one verification without any account, so that an unknown address answers
// no faster than a known one with a wrong password.
void burnPasswordCheck(std::string_view password);

}  // namespace pv::server
