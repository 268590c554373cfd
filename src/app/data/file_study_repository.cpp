/*
 * Keeps the study state as JSON text in one data folder, replacing it through a side file and two
 * renames. A save syncs the discipline folders, writes study.json.next, reads it back and decodes
 * it, and only then moves study.json to study.previous.json and the new file into its place. A
 * load takes study.json, else the side file, else the previous one, else a fresh state. Loads,
 * saves and copies go through _chain and share one immutable Files.
 */
#include "data/file_study_repository.h"

#include "base/errors.h"
#include "base/files.h"
#include "base/json.h"
#include "data/future_schema_exception.h"
#include "data/state_worker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tirven {

struct FileStudyRepository::Files {
    QString directory;
    std::shared_ptr<DisciplineFolderSync> folders;
    Clock *clock;
    std::shared_ptr<StateFileSteps> steps;

    [[nodiscard]] QString path(const QString &name) const { return QDir(directory).filePath(name); }
    [[nodiscard]] QString current() const { return path(u"study.json"_s); }
    [[nodiscard]] QString previous() const { return path(u"study.previous.json"_s); }
    [[nodiscard]] QString next() const { return path(u"study.json.next"_s); }
};

namespace {

using Files = std::shared_ptr<const FileStudyRepository::Files>;

struct Found {
    bool current = false;
    bool next = false;
    bool previous = false;
};

// Everything below named *OnDisk runs in a worker: the UI thread never waits for the disk.

Found prepareFolderOnDisk(const Files &files)
{
    if (!QDir().mkpath(files->directory))
        throw FileSystemError(u"Não foi possível criar a pasta de dados."_s, files->directory);
    return {.current = QFileInfo::exists(files->current()),
            .next = QFileInfo::exists(files->next()),
            .previous = QFileInfo::exists(files->previous())};
}

void writeNextOnDisk(const Files &files, const QByteArray &bytes)
{
    QFile file(files->next());
    files->steps->write(file, bytes);
    files->steps->flush(file);
}

QByteArray readBackOnDisk(const Files &files)
{
    return files->steps->readBack(files->next());
}

QByteArray readOnDisk(const Files &files, const QString &path)
{
    return files->steps->read(path);
}

// Between the two renames no study.json exists: the new state is in study.json.next and the old
// one in study.previous.json. A first save has nothing to rotate.
void putInPlaceOnDisk(const Files &files)
{
    if (QFileInfo::exists(files->current()))
        files->steps->rotate(files->current(), files->previous());
    files->steps->rename(files->next(), files->current());
}

void renameOnDisk(const Files &files, const QString &from, const QString &to)
{
    files->steps->rename(from, to);
}

QString stateText(const QByteArray &bytes)
{
    std::optional<QString> text = decodeUtf8Strict(bytes);
    if (!text)
        throw FormatError(u"Texto UTF-8 inválido."_s);
    return *text;
}

QCoro::Task<StudyStateRef> readState(Files files, QString path)
{
    QByteArray bytes = co_await runInWorker(&readOnDisk, files, path);
    co_return co_await decodeStateFromDisk(stateText(bytes));
}

// The checked new file of a save that died between its two renames, or none when the file is
// not a state this program can read. A newer version's file is refused, never passed over.
QCoro::Task<StudyStateRef> interruptedSave(Files files)
{
    try {
        co_return co_await readState(files, files->next());
    } catch (const FutureSchemaException &) {
        throw;
    } catch (const FileSystemError &) {
        // A failed read does not show that the file is bad, so it stops the operation instead of
        // letting load fall back to an older state or save overwrite the file.
        throw;
    } catch (...) {
    }
    co_return StudyStateRef{};
}

QCoro::Task<StudyStateRef> loadBody(Files files)
{
    Found found = co_await runInWorker(&prepareFolderOnDisk, files);
    // A study.json that exists decides the load: when it cannot be read the load fails, even with
    // an older state at hand, since a save made from that older state would rotate the unreadable
    // file away.
    if (found.current) {
        try {
            co_return co_await readState(files, files->current());
        } catch (const FutureSchemaException &) {
            throw;
        } catch (...) {
            throw FormatError(u"O arquivo de estudo não pôde ser lido. Ele foi preservado. "
                              u"Use uma cópia de segurança para recuperar."_s);
        }
    }
    // Looked at only without study.json. Beside a study.json, the side file is what a save left
    // when it stopped before its first rename, perhaps half written, and the next save overwrites
    // it.
    if (found.next) {
        if (StudyStateRef state = co_await interruptedSave(files))
            co_return state;
    }
    if (found.previous)
        co_return co_await readState(files, files->previous());
    co_return makeRef<StudyState>();
}

QCoro::Task<> saveBody(Files files, StudyStateRef state)
{
    // Runs first, so a failed sync ends the save before a state file is touched.
    co_await files->folders->sync(state->disciplines());
    QString text = co_await encodeStateForDisk(state, *files->clock);
    QByteArray bytes = text.toUtf8();
    Found found = co_await runInWorker(&prepareFolderOnDisk, files);
    // Writing "study.json.next" would destroy the only copy of the newest state when an earlier
    // save died between its renames: finish that save first.
    if (!found.current && found.next) {
        if (co_await interruptedSave(files))
            co_await runInWorker(&renameOnDisk, files, files->next(), files->current());
    }
    co_await runInWorker(&writeNextOnDisk, files, bytes);
    QByteArray back = co_await runInWorker(&readBackOnDisk, files);
    if (back != bytes)
        throw FileSystemError(u"O arquivo gravado não confere com o conteúdo esperado."_s, files->next());
    // The result is dropped: the call is there to throw when the written text does not decode. A
    // failure up to here leaves the new text in the side file only.
    co_await decodeStateFromDisk(stateText(back));
    co_await runInWorker(&putInPlaceOnDisk, files);
}

// Pads the parts after the year to two digits so that names sort by time: month 3, day 7, 14:05:09
// ends in 0307-140509.
QString copyStamp(const DateTime &time)
{
    auto two = [](int value) { return QString::number(value).rightJustified(2, u'0'); };
    return QString::number(time.year()) + two(time.month()) + two(time.day()) + u'-' + two(time.hour())
        + two(time.minute()) + two(time.second());
}

// Copies the raw bytes without decoding them, so a study.json that load refuses can still be kept.
std::optional<QString> keepCopyOnDisk(const Files &files, const QString &copy)
{
    if (!QFileInfo::exists(files->current()))
        return std::nullopt;
    writeFileAtomically(copy, files->steps->read(files->current()));
    return copy;
}

} // namespace

// `directory` is copied into _directory and then moved into Files, so _directory must stay
// declared before _files. The clock is held by address and must outlive the queued saves.
FileStudyRepository::FileStudyRepository(QString directory, std::shared_ptr<DisciplineFolderSync> folders,
                                         Clock &clock, std::shared_ptr<StateFileSteps> steps)
    : _directory(directory)
    , _files(std::make_shared<const Files>(
          Files{std::move(directory), std::move(folders), &clock, std::move(steps)}))
{
}

QString FileStudyRepository::stateFile() const
{
    return _files->current();
}

QString FileStudyRepository::previousFile() const
{
    return _files->previous();
}

QString FileStudyRepository::nextFile() const
{
    return _files->next();
}

QCoro::Task<StudyStateRef> FileStudyRepository::load()
{
    return _chain.run([files = _files] { return loadBody(files); });
}

QCoro::Task<> FileStudyRepository::save(StudyStateRef state)
{
    return _chain.run([files = _files, state = std::move(state)] { return saveBody(files, state); });
}

QCoro::Task<std::optional<QString>> FileStudyRepository::keepCopy(DateTime time)
{
    QString copy = _files->path(u"study.antes-de-apagar-pastas-"_s + copyStamp(time) + u".json"_s);
    return _chain.run([files = _files, copy] { return runInWorker(&keepCopyOnDisk, files, copy); });
}

} // namespace tirven
