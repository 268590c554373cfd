/*
 * Reads a card file whole into an anonymous mapping sized from fstat, or through storage::readFile
 * when the mapping does not apply or fails. The constructor settles which: a non-null _pages means
 * the mapping holds the bytes and _read stays empty, and both bytes() and the destructor decide by
 * it.
 */
#include "data/flashcards/card_file_bytes.h"

#include "data/storage_files.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tirven {

namespace {

// Below this a file is read into the heap as any other: its pages are few.
constexpr off_t kOwnPagesFrom = 256 * 1024;

} // namespace

CardFileBytes::CardFileBytes(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        struct stat st { };
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= kOwnPagesFrom
            && st.st_size < off_t(qsizetype(1) << 40)) {
            // One byte more than the file: a read that fills it finds a file that grew.
            _length = std::size_t(st.st_size) + 1;
            void *pages =
                ::mmap(nullptr, _length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (pages != MAP_FAILED) {
                _pages = pages;
                std::size_t got = 0;
                bool failed = false;
                while (got < _length) {
                    const ssize_t n = ::read(fd, static_cast<char *>(_pages) + got, _length - got);
                    if (n == 0)
                        break;
                    if (n < 0) {
                        if (errno == EINTR)
                            continue;
                        failed = true;
                        break;
                    }
                    got += std::size_t(n);
                }
                // A 300,000-byte file gets a 300,001-byte mapping: exactly 300,000 bytes read
                // means the size held, 300,001 that it grew, fewer that it shrank. The last two
                // drop the mapping.
                if (!failed && got == std::size_t(st.st_size)) {
                    _size = qsizetype(got);
                } else {
                    ::munmap(_pages, _length);
                    _pages = nullptr;
                }
            }
        }
        ::close(fd);
    }
    if (!_pages)
        _read = storage::readFile(path);
}

CardFileBytes::~CardFileBytes()
{
    if (_pages)
        ::munmap(_pages, _length);
}

QByteArray CardFileBytes::bytes() const
{
    // fromRawData copies nothing, so copies of this array still point into the mapping and dangle
    // once the destructor unmaps it.
    return _pages ? QByteArray::fromRawData(static_cast<const char *>(_pages), _size) : _read;
}

} // namespace tirven
