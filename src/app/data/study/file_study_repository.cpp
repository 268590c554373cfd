#include "data/study/file_study_repository.h"

#include "base/errors.h"
#include "base/file_steps.h"
#include "base/files.h"
#include "data/study/future_schema_exception.h"
#include "data/study/state_file_codec.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tirven {

struct FileStudyRepository::Files {
    QString directory;
    std::shared_ptr<DisciplineFolderSync> folders;
    Clock *clock;
    std::shared_ptr<FileSteps> steps;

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

// Everything below named *OnDisk runs in a worker: the UI thread never waits for the disk, and
// a file's bytes are decoded where they were read, straight from UTF-8.

Found prepareFolderOnDisk(const Files &files)
{
    if (!QDir().mkpath(files->directory))
        throw FileSystemError(u"Não foi possível criar a pasta de dados."_s, files->directory);
    return {.current = QFileInfo::exists(files->current()),
            .next = QFileInfo::exists(files->next()),
            .previous = QFileInfo::exists(files->previous())};
}

QByteArray readOnDisk(const Files &files, const QString &path)
{
    return files->steps->read(path, u"Não foi possível ler o arquivo de estudo."_s);
}

// The state in "study.json.next" when it is a checked state left by a save that died between its
// two renames; none when the file is not a state this program can read (a save that died while
// writing it). A newer version's file is refused rather than passed over, and so is a file that
// cannot be read at all: either may hold the newest state.
StudyStateRef interruptedSaveOnDisk(const Files &files)
{
    const QByteArray bytes = readOnDisk(files, files->next());
    try {
        return StateCodec::decodeUtf8(bytes);
    } catch (const FutureSchemaException &) {
        throw;
    } catch (...) {
        return nullptr;
    }
}

StudyStateRef loadOnDisk(const Files &files)
{
    const Found found = prepareFolderOnDisk(files);
    if (found.current) {
        try {
            return StateCodec::decodeUtf8(readOnDisk(files, files->current()));
        } catch (const FutureSchemaException &) {
            throw;
        } catch (...) {
            throw FormatError(u"O arquivo de estudo não pôde ser lido. Ele foi preservado. "
                              u"Use uma cópia de segurança para recuperar."_s);
        }
    }
    if (found.next) {
        if (StudyStateRef state = interruptedSaveOnDisk(files))
            return state;
    }
    if (found.previous)
        return StateCodec::decodeUtf8(readOnDisk(files, files->previous()));
    return makeRef<StudyState>();
}

// The disk part of a save, in one worker. "study.json.next" only ever holds a checked state: the
// bytes go to a temporary of their own, are read back and decoded there, and only then take that
// name. Then the current file becomes the previous generation and the new one takes its place.
void writeStateOnDisk(const Files &files, const StudyStateRef &state, const DateTime &savedAt)
{
    const QByteArray bytes = StateCodec::encodeUtf8At(*state, savedAt);
    const Found found = prepareFolderOnDisk(files);
    // Replacing "study.json.next" would destroy the only copy of the newest state when an earlier
    // save died between its renames: finish that save first.
    if (!found.current && found.next && interruptedSaveOnDisk(files))
        files->steps->rename(files->next(), files->current());

    const AtomicWriteOptions checked{
        .verify = [](const QByteArray &readBack) { (void)StateCodec::decodeUtf8(readBack); },
        .steps = files->steps.get(),
    };
    writeFileAtomically(files->next(), bytes, checked);

    if (QFileInfo::exists(files->current()))
        files->steps->rename(files->current(), files->previous());
    files->steps->rename(files->next(), files->current());
    // One sync of the folder makes both renames durable, in their order.
    files->steps->syncFolder(files->directory);
}

QCoro::Task<> saveBody(Files files, StudyStateRef state)
{
    co_await files->folders->sync(state->disciplines());
    // The clock is read here, on its own thread; the worker only gets values.
    const DateTime savedAt = DateTime::fromUs(files->clock->nowUs(), true);
    co_await runInWorker(&writeStateOnDisk, files, std::move(state), savedAt);
}

QString copyStamp(const DateTime &time)
{
    auto two = [](int value) { return QString::number(value).rightJustified(2, u'0'); };
    return QString::number(time.year()) + two(time.month()) + two(time.day()) + u'-' + two(time.hour())
        + two(time.minute()) + two(time.second());
}

// Copies the file a load reads. Without "study.json" that is the interrupted save or the previous
// generation, and the copy matters most then: the save that follows would leave that state only in
// "study.previous.json", which the next save replaces.
std::optional<QString> keepCopyOnDisk(const Files &files, const QString &copy)
{
    QString source = files->current();
    if (!QFileInfo::exists(source)) {
        if (QFileInfo::exists(files->next()) && interruptedSaveOnDisk(files))
            source = files->next();
        else if (QFileInfo::exists(files->previous()))
            source = files->previous();
        else
            return std::nullopt;
    }
    writeFileAtomically(copy, readOnDisk(files, source), {.steps = files->steps.get()});
    return copy;
}

} // namespace

FileStudyRepository::FileStudyRepository(QString directory, std::shared_ptr<DisciplineFolderSync> folders,
                                         Clock &clock, std::shared_ptr<FileSteps> steps)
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
    return _chain.run([files = _files] { return runInWorker(&loadOnDisk, files); });
}

StudyStateRef FileStudyRepository::loadHere() const
{
    return loadOnDisk(_files);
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
