// The local user's photo: a square PNG of 1 to 256 pixels a side, 57 to 524,288 bytes, checked
// chunk by chunk before it is accepted. Equal when the base64 texts are equal.
#pragma once

#include <QByteArray>
#include <QString>

namespace tirven {

class ProfilePhoto {
public:
    /** The largest photo in bytes, and its length in base64. */
    static constexpr qsizetype kMaxBytes = 524'288;
    static constexpr qsizetype kMaxEncoded = 699'052;

    /**
     * From the stored base64 text. FormatError "Foto do perfil grande demais.", "Codificação da
     * foto inválida." (the text is not exactly the standard base64 of its bytes, with padding) or
     * "Foto PNG inválida ou fora dos limites.".
     */
    [[nodiscard]] static ProfilePhoto fromEncoded(const QString &text);
    /** From PNG bytes; FormatError "Foto do perfil grande demais." or the PNG check's. */
    [[nodiscard]] static ProfilePhoto fromPng(const QByteArray &bytes);

    /** The standard base64 text (with padding) that the state file stores. */
    [[nodiscard]] const QString &encoded() const { return _encoded; }
    [[nodiscard]] const QByteArray &bytes() const { return _bytes; }

    friend bool operator==(const ProfilePhoto &a, const ProfilePhoto &b) { return a._encoded == b._encoded; }

private:
    ProfilePhoto(QString encoded, QByteArray bytes);

    QString _encoded;
    QByteArray _bytes;
};

[[nodiscard]] size_t qHash(const ProfilePhoto &photo, size_t seed = 0) noexcept;

} // namespace tirven
