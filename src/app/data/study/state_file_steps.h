// The file steps of saving and loading the state file, one virtual call each, so that tests
// can fail any single step the way a full disk, a flaky drive or a dying process would. The
// repository calls them from worker threads; implementations keep no state of their own.
#pragma once

#include <QByteArray>
#include <QString>

class QFile;

namespace tirven {

class StateFileSteps {
public:
    virtual ~StateFileSteps();

    /** Opens `file` for writing (created, or emptied first) and writes all of `bytes`. */
    virtual void write(QFile &file, const QByteArray &bytes);
    /** Pushes what was written to the disk itself, then closes the file. */
    virtual void flush(QFile &file);
    /** Reads the file just written, to check it before it replaces anything. */
    virtual QByteArray readBack(const QString &path);
    /** Makes the current state file the previous generation, replacing the older one. */
    virtual void rotate(const QString &current, const QString &previous);
    /** Puts the checked new file in place of `to`. */
    virtual void rename(const QString &from, const QString &to);
    /** Reads a state file when loading. */
    virtual QByteArray read(const QString &path);
};

} // namespace tirven
