#pragma once
// Pieces the benchmarks share: a temporary folder removed afterwards, and a favorites tree of
// 100 folders of 100 favorites, each folder with an order record listing half of its entries in
// reverse.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "favorites/MenuOrder.h"
#include "platform/RegistryStore.h"

namespace ravelo::bench {

struct TempFolder {
    explicit TempFolder(const char* prefix) {
        namespace fs = std::filesystem;
        std::string tmpl = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        dir = tmpl;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::filesystem::path dir;
};

inline constexpr int kFavoriteFolders = 100, kFavoritesPerFolder = 100;

inline void WriteFavoritesTree(const std::filesystem::path& favorites, RegistryStore& registry) {
    for (int f = 0; f < kFavoriteFolders; ++f) {
        const std::string name = "Folder " + std::to_string(f);
        std::filesystem::create_directories(favorites / name);
        std::vector<OrderItem> order;
        for (int i = 0; i < kFavoritesPerFolder; ++i) {
            const std::string file = "Site " + std::to_string(i) + ".url";
            std::ofstream(favorites / name / file)
                << "[InternetShortcut]\nURL=http://example.com/" << f << "/" << i << "\n";
            if (i % 2 == 0) order.insert(order.begin(), {file, false});
        }
        WriteFolderOrder(registry, name, order);
    }
}

} // namespace ravelo::bench
