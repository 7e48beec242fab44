/*
 * Asks Qt for the documents location and converts an existing folder to a path in the file
 * system's encoding.
 */
#include "platform/qt/DocumentsFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace ravelo {

std::filesystem::path DocumentsFolder() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) return {};
    std::string s = QFile::encodeName(dir).toStdString();
    // A lone "/" is kept.
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return std::filesystem::path(s);
}

} // namespace ravelo
