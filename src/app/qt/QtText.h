#pragma once
// Byte strings of the core <-> QString. Core text is UTF-8; bytes that are not valid UTF-8 (an old
// single-byte language file, say) are read as Latin-1 so nothing is lost or replaced by "?".
#include <QString>
#include <QStringDecoder>

#include <string>
#include <string_view>

namespace ravelo {

inline QString ToQString(std::string_view bytes) {
    if (bytes.empty()) return QString();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text =
        decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!decoder.hasError()) return text;
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline std::string ToBytes(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

} // namespace ravelo
