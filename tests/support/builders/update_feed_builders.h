// Update feeds for tests: an Ed25519 key pair made from a fixed seed, and feed texts signed with
// it (or with a given signature), built field by field as the site would publish them.
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <QStringList>

#include <sodium.h>

#include <optional>

namespace tirven::test {

struct UpdateTestKeys {
    QByteArray publicKey;
    QByteArray secretKey;

    [[nodiscard]] QString publicHex() const { return QString::fromLatin1(publicKey.toHex()); }

    /** The pair of the fixed seed `fill` repeated 32 times. */
    static UpdateTestKeys fromSeed(char fill = 0x2a)
    {
        if (sodium_init() < 0)
            return {};
        const QByteArray seed(crypto_sign_SEEDBYTES, fill);
        UpdateTestKeys keys{QByteArray(crypto_sign_PUBLICKEYBYTES, 0),
                            QByteArray(crypto_sign_SECRETKEYBYTES, 0)};
        crypto_sign_seed_keypair(reinterpret_cast<unsigned char *>(keys.publicKey.data()),
                                 reinterpret_cast<unsigned char *>(keys.secretKey.data()),
                                 reinterpret_cast<const unsigned char *>(seed.constData()));
        return keys;
    }

    [[nodiscard]] QByteArray sign(const QByteArray &message) const
    {
        QByteArray signature(crypto_sign_BYTES, 0);
        crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(message.constData()),
                             std::size_t(message.size()),
                             reinterpret_cast<const unsigned char *>(secretKey.constData()));
        return signature;
    }
};

/** The fields of one feed, written into the JSON text as they stand. */
struct TestFeed {
    QString arquivo = QStringLiteral("Tirven-1.0.1-setup.exe");
    QString sha256 = QString(64, QLatin1Char('a'));
    qint64 bytes = 1000;
    QString canal = QStringLiteral("development");
    QString plataforma = QStringLiteral("windows-x64");
    QString versao = QStringLiteral("1.0.1");
    qint64 build = 344;
    qint64 esquemaMinimo = 34;

    /** A feed for the installer `bytes`: its size and digest. */
    static TestFeed forInstaller(const QByteArray &installer)
    {
        TestFeed feed;
        feed.bytes = installer.size();
        feed.sha256 =
            QString::fromLatin1(QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex());
        return feed;
    }

    /** The nine signed lines, as the site's signing tool writes them. */
    [[nodiscard]] QByteArray signedText() const
    {
        return QStringList{QStringLiteral("tirven-atualizacao-1"),
                           canal,
                           plataforma,
                           versao,
                           QString::number(build),
                           QString::number(esquemaMinimo),
                           arquivo,
                           QString::number(bytes),
                           sha256}
            .join(QLatin1Char('\n'))
            .toUtf8();
    }

    /** The feed text with `signature` (base64 of these bytes). */
    [[nodiscard]] QByteArray json(const QByteArray &signature) const
    {
        return QStringLiteral(
                   R"({"formato":1,"arquivo":"%1","sha256":"%2","bytes":%3,"assinatura":"%4",)"
                   R"("canal":"%5","plataforma":"%6","versao":"%7","build":%8,"esquemaMinimo":%9})")
            .arg(arquivo, sha256, QString::number(bytes), QString::fromLatin1(signature.toBase64()), canal,
                 plataforma, versao, QString::number(build), QString::number(esquemaMinimo))
            .toUtf8();
    }

    /** The feed text signed with `keys` over these very fields. */
    [[nodiscard]] QByteArray signedJson(const UpdateTestKeys &keys) const
    {
        return json(keys.sign(signedText()));
    }
};

} // namespace tirven::test
