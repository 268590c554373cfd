// The blocked-site list as "site-blocker.json" in the data folder: {"version":1,"sites":[...]},
// compact UTF-8. Reading is strict (a file that breaks any rule of the list is refused whole and
// left as it is); a write replaces the file in one step through the atomic write.
#pragma once

#include "base/async.h"
#include "base/json.h"
#include "data/sites/site_blocker_store.h"

#include <QString>

namespace tirven {

/** {"host": text, "enabled": boolean}, in that order. */
[[nodiscard]] Json toJson(const BlockedSite &site);

class FileSiteBlockerStore final : public SiteBlockerStore {
public:
    static constexpr qint64 kMaxFileBytes = 32'768;

    explicit FileSiteBlockerStore(QString file);

    [[nodiscard]] const QString &file() const { return _file; }

    /**
     * FormatError "Lista muito grande.", "Formato da lista não reconhecido.", "Limite de 50
     * sites.", "Regra inválida.", "Regra repetida ou não normalizada.", a message of
     * normalizeBlockedSite or the JSON reader's; FileSystemError when the file cannot be read.
     */
    [[nodiscard]] QCoro::Task<QList<BlockedSite>> load() override;
    /** FileSystemError when the file could not be replaced; it then keeps its old content. */
    [[nodiscard]] QCoro::Task<> save(QList<BlockedSite> sites) override;

    /** The file's bytes for `sites`. */
    [[nodiscard]] static QByteArray encode(const QList<BlockedSite> &sites);
    /** The list in `bytes`, with the errors of load (but the size). */
    [[nodiscard]] static QList<BlockedSite> decode(const QByteArray &bytes);

private:
    QString _file;
    SerialChain _writes;
};

} // namespace tirven
