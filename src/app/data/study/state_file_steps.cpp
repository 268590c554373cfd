#include "data/study/state_file_steps.h"

#include "base/errors.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

std::filesystem::path nativePath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// A rename is only durable once the folder that holds both names is on disk too.
void syncFolderOf(const QString &path)
{
    QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Replaces `to` in one step: there is never a moment without a file under that name.
void replaceFile(const QString &from, const QString &to, const QString &message)
{
    std::error_code error;
    std::filesystem::rename(nativePath(from), nativePath(to), error);
    if (error)
        throw FileSystemError(message, to, error.value());
}

QByteArray readAllOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(u"Não foi possível ler o arquivo de estudo."_s, path);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileSystemError(u"Não foi possível ler o arquivo de estudo."_s, path);
    return bytes;
}

} // namespace

StateFileSteps::~StateFileSteps() = default;

void StateFileSteps::write(QFile &file, const QByteArray &bytes)
{
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw FileSystemError(u"Não foi possível gravar o arquivo de estudo."_s, file.fileName());
    if (file.write(bytes) != bytes.size())
        throw FileSystemError(u"Não foi possível gravar o arquivo de estudo."_s, file.fileName());
}

void StateFileSteps::flush(QFile &file)
{
    if (!file.flush() || ::fsync(file.handle()) != 0)
        throw FileSystemError(u"Não foi possível gravar o arquivo de estudo."_s, file.fileName(), errno);
    file.close();
}

QByteArray StateFileSteps::readBack(const QString &path)
{
    return readAllOf(path);
}

void StateFileSteps::rotate(const QString &current, const QString &previous)
{
    replaceFile(current, previous, u"Não foi possível guardar a versão anterior do arquivo de estudo."_s);
}

void StateFileSteps::rename(const QString &from, const QString &to)
{
    replaceFile(from, to, u"Não foi possível substituir o arquivo de estudo."_s);
    // One sync of the folder makes both renames of a save durable, in their order.
    syncFolderOf(to);
}

QByteArray StateFileSteps::read(const QString &path)
{
    return readAllOf(path);
}

} // namespace tirven
