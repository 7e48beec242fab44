#include "frame/PagePassword.h"

#include <sodium.h>

#include <cstring>

namespace ravelo {

namespace {

bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

PagePassword::~PagePassword() {
    Clear();
}

bool PagePassword::Set(std::string_view password) {
    if (password.empty() || !SodiumReady()) return false;
    std::array<unsigned char, kSaltBytes> salt;
    std::array<unsigned char, kDigestBytes> digest;
    randombytes_buf(salt.data(), salt.size());
    // The salt is the key of a keyed hash: equal passwords of two pages give unrelated digests.
    if (crypto_generichash(digest.data(), digest.size(),
                           reinterpret_cast<const unsigned char*>(password.data()), password.size(),
                           salt.data(), salt.size()) != 0) {
        sodium_memzero(digest.data(), digest.size());
        return false;
    }
    salt_ = salt;
    digest_ = digest;
    sodium_memzero(digest.data(), digest.size());
    set_ = true;
    return true;
}

bool PagePassword::Matches(std::string_view entered) const {
    if (!set_ || !SodiumReady()) return false;
    std::array<unsigned char, kDigestBytes> digest;
    if (crypto_generichash(digest.data(), digest.size(),
                           reinterpret_cast<const unsigned char*>(entered.data()), entered.size(),
                           salt_.data(), salt_.size()) != 0)
        return false;
    const bool same = sodium_memcmp(digest.data(), digest_.data(), digest.size()) == 0;
    sodium_memzero(digest.data(), digest.size());
    return same;
}

void PagePassword::Clear() {
    sodium_memzero(salt_.data(), salt_.size());
    sodium_memzero(digest_.data(), digest_.size());
    set_ = false;
}

RememberedSecret::~RememberedSecret() {
    Wipe();
}

bool RememberedSecret::Update(std::string_view entered, bool remember) {
    Wipe();
    remember_ = remember;
    if (!remember || entered.empty()) return true;
    if (!SodiumReady()) return false;
    // sodium_malloc keeps the copy off swap where it can and between guard pages.
    auto* buffer = static_cast<char*>(sodium_malloc(entered.size()));
    if (!buffer) return false;
    std::memcpy(buffer, entered.data(), entered.size());
    buffer_ = buffer;
    size_ = entered.size();
    return true;
}

std::string_view RememberedSecret::Password() const {
    return buffer_ ? std::string_view(buffer_, size_) : std::string_view();
}

void RememberedSecret::Clear() {
    Wipe();
    remember_ = false;
}

void RememberedSecret::Wipe() {
    if (buffer_) sodium_free(buffer_); // zeroes before it frees
    buffer_ = nullptr;
    size_ = 0;
}

void WipeSecret(std::string& text) {
    // Growing to the capacity stays in the same buffer and makes every byte of it addressable.
    text.resize(text.capacity());
    sodium_memzero(text.data(), text.size());
    text.clear();
}

} // namespace ravelo
