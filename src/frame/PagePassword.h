#pragma once
// Secrets of page protection. The protection password itself is never kept: only a keyed digest
// of it under a random salt, compared in constant time. The password dialog's "remember" copy
// lives for the session in guarded memory that is wiped whenever it changes or goes away.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace ravelo {

class PagePassword {
  public:
    PagePassword() = default;
    ~PagePassword();
    PagePassword(const PagePassword&) = delete;
    PagePassword& operator=(const PagePassword&) = delete;

    // Keeps a digest of `password` in place of any earlier one. An empty password is refused
    // and leaves the state as it was.
    bool Set(std::string_view password);
    // Whether `entered` is exactly the password last set; false when none is set.
    bool Matches(std::string_view entered) const;
    bool IsSet() const { return set_; }
    void Clear();

    static constexpr std::size_t kSaltBytes = 16;
    static constexpr std::size_t kDigestBytes = 32;

  private:
    std::array<unsigned char, kSaltBytes> salt_{};
    std::array<unsigned char, kDigestBytes> digest_{};
    bool set_ = false;
};

// The last password typed into the password dialog and its check box, for this session only.
class RememberedSecret {
  public:
    RememberedSecret() = default;
    ~RememberedSecret();
    RememberedSecret(const RememberedSecret&) = delete;
    RememberedSecret& operator=(const RememberedSecret&) = delete;

    // After the dialog's OK: the check box is kept; the password is kept only while the box is
    // checked, so unchecking it forgets the copy instead of leaving it to pre-fill later dialogs.
    // Returns false when guarded memory could not be had (nothing is kept then).
    bool Update(std::string_view entered, bool remember);
    // The remembered password ("" when none); valid until the next Update or Clear.
    std::string_view Password() const;
    bool Remember() const { return remember_; }
    void Clear();

  private:
    void Wipe();

    char* buffer_ = nullptr; // guarded allocation of size_ bytes
    std::size_t size_ = 0;
    bool remember_ = false;
};

// Overwrites every byte the string holds, its spare capacity included, and empties it.
void WipeSecret(std::string& text);

} // namespace ravelo
