// A small UTF-8 text file of the data folder (layouts, recents, protected envelopes) that is
// never written in place: a write goes through the atomic write and replaces the file at once.
// Writes and deletions run one at a time, in call order, in workers.
#pragma once

#include "base/async.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace tirven {

class FileSidebarLayoutStore {
public:
    explicit FileSidebarLayoutStore(QString file);

    [[nodiscard]] const QString &file() const { return _file; }

    /** The file's text, or none when it does not exist; bytes that are not UTF-8 fail. */
    [[nodiscard]] QCoro::Task<std::optional<QString>> read() const;
    /** Replaces the file with `text`; on failure the file keeps its old text. */
    [[nodiscard]] QCoro::Task<> write(QString text) const;
    /** Deletes the file; nothing happens when it does not exist. */
    [[nodiscard]] QCoro::Task<> remove() const;

private:
    QString _file;
    // Copies of the store share it.
    mutable SerialChain _changes;
};

} // namespace tirven
