#pragma once
// Registry values the program keeps beside its settings. The interface matches what a Windows
// build would ask of the real registry; on this platform the values live in "Registry.ini" in
// the user folder: section = key path as written (e.g.
// "HKEY_CURRENT_USER\Software\Microsoft\Internet Explorer\Main"), entry = value name.
// Strings are stored quoted so surrounding blanks survive, numbers in decimal, binary data as
// hex text.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/IniFile.h"

namespace ravelo {

class RegistryStore {
  public:
    virtual ~RegistryStore() = default;
    virtual std::optional<std::string> GetString(std::string_view key,
                                                 std::string_view name) const = 0;
    virtual bool SetString(std::string_view key, std::string_view name, std::string_view value) = 0;
    virtual std::optional<std::uint32_t> GetDword(std::string_view key,
                                                  std::string_view name) const = 0;
    virtual bool SetDword(std::string_view key, std::string_view name, std::uint32_t value) = 0;
    virtual std::optional<std::vector<std::uint8_t>> GetBinary(std::string_view key,
                                                               std::string_view name) const = 0;
    virtual bool SetBinary(std::string_view key, std::string_view name,
                           const std::vector<std::uint8_t>& value) = 0;
    virtual bool DeleteValue(std::string_view key, std::string_view name) = 0;
    // Deletes the key and creates it again holding exactly these string values, in one step;
    // with none the key is gone.
    virtual bool ReplaceStrings(std::string_view key,
                                const std::vector<std::pair<std::string, std::string>>& values) = 0;
    // Deletes the key with all its subkeys (keys whose path continues it after a "\").
    virtual bool DeleteKeyTree(std::string_view key) { return false; }
};

// Key paths used by more than one part of the program.
inline constexpr std::string_view kEngineMainKey =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main";

// Gives a fresh store the engine's own defaults (inline images, videos and background sounds on),
// the values the engine's registry holds before anyone changes them. Existing values stay.
void SeedEngineDefaults(RegistryStore& registry);

class IniRegistryStore final : public RegistryStore {
  public:
    explicit IniRegistryStore(const std::filesystem::path& registryIni) : ini_(registryIni) {}
    // Registry.ini inside `userFolder`.
    static IniRegistryStore InUserFolder(const std::filesystem::path& userFolder) {
        return IniRegistryStore(userFolder / "Registry.ini");
    }

    std::optional<std::string> GetString(std::string_view key,
                                         std::string_view name) const override;
    bool SetString(std::string_view key, std::string_view name, std::string_view value) override;
    std::optional<std::uint32_t> GetDword(std::string_view key,
                                          std::string_view name) const override;
    bool SetDword(std::string_view key, std::string_view name, std::uint32_t value) override;
    std::optional<std::vector<std::uint8_t>> GetBinary(std::string_view key,
                                                       std::string_view name) const override;
    bool SetBinary(std::string_view key, std::string_view name,
                   const std::vector<std::uint8_t>& value) override;
    bool DeleteValue(std::string_view key, std::string_view name) override;
    bool ReplaceStrings(std::string_view key,
                        const std::vector<std::pair<std::string, std::string>>& values) override;
    bool DeleteKeyTree(std::string_view key) override;

    const IniFile& File() const { return ini_; }

  private:
    std::optional<std::string> Raw(std::string_view key, std::string_view name) const;
    IniFile ini_;
};

} // namespace ravelo
