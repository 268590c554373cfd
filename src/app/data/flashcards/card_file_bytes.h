// The bytes of one card file, read into pages of their own that go back to the system as soon as
// the reader lets them go: read into the heap, a large file's pages would stay behind in the
// allocator's arena of the worker that read it, beside the cards made after them.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

namespace tirven {

class CardFileBytes {
public:
    /** The file read whole. Anything this does not read whole (a small file, one that is no
     *  regular file, one that changes size while read, any failure) is read by storage::readFile,
     *  which fails, if it does, with its own message. */
    explicit CardFileBytes(const QString &path);
    CardFileBytes(const CardFileBytes &) = delete;
    CardFileBytes &operator=(const CardFileBytes &) = delete;
    ~CardFileBytes();

    /** The bytes, valid while this lives. */
    [[nodiscard]] QByteArray bytes() const;

private:
    void *_pages = nullptr;
    std::size_t _length = 0;
    qsizetype _size = 0;
    QByteArray _read;
};

} // namespace tirven
