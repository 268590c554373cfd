// A text file whose content is sealed for the current user (online session, conversations):
// the UTF-8 bytes go through a DataProtector and the file holds the compact envelope
// {"protegido":"windows","versao":1,"dados": base64}. Plain files of older versions are still
// read, and an old plain session is sealed on its first read.
#pragma once

#include "data/sidebar_layout_store.h"
#include "domain/data_protector.h"

#include <memory>

namespace tirven {

class ProtectedTextStore {
public:
    ProtectedTextStore(QString file, std::shared_ptr<const DataProtector> protector);

    [[nodiscard]] const QString &file() const { return _store.file(); }

    /** The opened text, or none when the file does not exist. */
    [[nodiscard]] QCoro::Task<std::optional<QString>> read() const;
    /**
     * Seals and writes `text`. Fails, leaving the old file, when sealing fails or when the
     * sealed bytes would be more than the host can open again.
     */
    [[nodiscard]] QCoro::Task<> write(QString text) const;
    /** Deletes the file; nothing happens when it does not exist. */
    [[nodiscard]] QCoro::Task<> remove() const;

private:
    FileSidebarLayoutStore _store;
    std::shared_ptr<const DataProtector> _protector;
    // Reads, writes and deletions, one at a time in call order; copies of the store share it.
    mutable SerialChain _chain;
};

} // namespace tirven
