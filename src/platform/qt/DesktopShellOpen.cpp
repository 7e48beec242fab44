#include "platform/qt/DesktopShellOpen.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace ravelo {

namespace {

QString Text(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

bool DesktopShellOpen::Open(const std::string& target) {
    if (target.empty() || target.find('\0') != std::string::npos) return false;
    const QString text = Text(target);
    // A URL with a scheme of its own ("file:", "ftp:", ...) goes as it is; a one-letter
    // "scheme" is a drive letter, and anything else a local path.
    const QUrl asUrl(text, QUrl::StrictMode);
    if (asUrl.isValid() && asUrl.scheme().size() > 1) return QDesktopServices::openUrl(asUrl);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::current().absoluteFilePath(text)));
}

bool DesktopShellOpen::Run(const std::string& program, const std::vector<std::string>& args,
                           const std::string& workDir) {
    if (program.empty() || program.find('\0') != std::string::npos) return false;
    QStringList list;
    for (const std::string& a : args)
        list << Text(a);
    return QProcess::startDetached(Text(program), list, Text(workDir));
}

} // namespace ravelo
